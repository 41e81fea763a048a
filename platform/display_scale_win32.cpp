// On Windows SDL's display resolution is the system's own setting: nothing more to read.
#include "platform/display_scale.h"

namespace DISPLAYSCALE {

double SYSTEMFONTDPI() { return 0.0; }
double SYSTEMSCREENDPI() { return 0.0; }

}  // namespace DISPLAYSCALE
