// On X: Xft.dpi from the resource database of the root window (what the desktop's settings
// daemon or `xrdb` puts there), and the screen's size in pixels over its size in millimetres.
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdlib>

#include "platform/display_scale.h"

namespace DISPLAYSCALE {

namespace {

// A connection of our own for the two readings: SDL's is not ours to query behind its back.
struct Connection {
  Display* display = XOpenDisplay(nullptr);
  ~Connection() {
    if (display != nullptr) XCloseDisplay(display);
  }
};

}  // namespace

double SYSTEMFONTDPI() {
  Connection x;
  if (x.display == nullptr) return 0.0;
  const char* resources = XResourceManagerString(x.display);
  if (resources == nullptr) return 0.0;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return 0.0;
  double dpi = 0.0;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
    dpi = std::strtod(value.addr, nullptr);
  XrmDestroyDatabase(database);
  return dpi > 0.0 ? dpi : 0.0;
}

double SYSTEMSCREENDPI() {
  Connection x;
  if (x.display == nullptr) return 0.0;
  const int screen = DefaultScreen(x.display);
  const int millimetres = DisplayWidthMM(x.display, screen);
  if (millimetres <= 0) return 0.0;
  return DisplayWidth(x.display, screen) * 25.4 / millimetres;
}

}  // namespace DISPLAYSCALE
