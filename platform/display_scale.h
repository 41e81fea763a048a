#pragma once
// How large the interface should be drawn on this display, as a factor of the 96 dots per inch the
// dialog tables were laid out for.
#include <string>

namespace DISPLAYSCALE {

// From what the desktop says, first found wins: GDK_SCALE (a whole number from 1; the user's own
// choice for every program), the desktop's font resolution Xft.dpi, the display's resolution.
// Resolutions of 0 or less are unknown. Rounded to quarter steps, from 1 to 4: a display of 100 dpi
// stays at 1, 144 dpi gives 1.5, 192 dpi gives 2.
double FROM(const std::string& gdkScale, double xftDpi, double displayDpi);

// Reads the sources of this system (SDL's display resolution, on X its screen's size in millimetres
// and the resource database's Xft.dpi; the environment's GDK_SCALE) and gives FROM of them. Needs
// SDL's video subsystem.
double CURRENT();

// The system's own readings, one file per system (display_scale_x11.cpp, display_scale_win32.cpp):
// the desktop's font resolution and the screen's resolution, 0 where the system has none.
double SYSTEMFONTDPI();
double SYSTEMSCREENDPI();

}  // namespace DISPLAYSCALE
