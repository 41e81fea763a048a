#pragma once
// The status line along the bottom of the main window: the game's file (its name while it has
// none), frames per second, the number of live particles, the last change live reload made to the
// tools, "paused" or the speed when it is not 1x, what the level panel says of the user's last
// action (a value the tool kept in its range, a refused name or size, links a deleted level took
// along), and the last ERROR line logged (a failed save, a missing song, a tool that failed to
// reload) until the game changes after it.
#include <string>
#include <vector>

namespace STATUSLINE {

// Counts one presented frame at the given timer seconds; the rate is taken over half a second.
void FRAME(double seconds);

// The pieces shown, in order.
std::vector<std::string> PIECES();

// Frames per second over the last full half second (0 before one has passed).
double FPS();

// The live particles in the particle list.
long PARTICLECOUNT();

void RESETFORTESTS();

}  // namespace STATUSLINE
