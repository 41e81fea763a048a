/*
 * Reduces the desktop's readings to one drawing factor: CURRENT gathers them and FROM takes the
 * first usable one, then rounds and clamps it.
 */
#include "platform/display_scale.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace DISPLAYSCALE {

double FROM(const std::string& gdkScale, double xftDpi, double displayDpi) {
  double scale = 1.0;
  char* end = nullptr;
  const long gdk = gdkScale.empty() ? 0 : std::strtol(gdkScale.c_str(), &end, 10);
  // Text with anything after the number, such as "2x", is rejected whole and the resolutions
  // decide.
  if (gdk >= 1 && end != nullptr && *end == '\0') scale = static_cast<double>(gdk);
  else if (xftDpi > 0.0) scale = xftDpi / 96.0;
  else if (displayDpi > 0.0) scale = displayDpi / 96.0;
  // 72 dpi rounds to 0.75 and is raised to 1.
  return std::clamp(std::round(scale * 4.0) / 4.0, 1.0, 4.0);
}

double CURRENT() {
  const char* gdk = std::getenv("GDK_SCALE");
  float ddpi = 0.0f, hdpi = 0.0f, vdpi = 0.0f;
  double display = SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) == 0 ? hdpi : 0.0;
  if (!(display > 0.0)) display = SYSTEMSCREENDPI();
  return FROM(gdk != nullptr ? gdk : "", SYSTEMFONTDPI(), display);
}

}  // namespace DISPLAYSCALE
