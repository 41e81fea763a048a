#pragma once
// The statistics line (View > Statistics, F3): what a frame of the editor costs, taken over half a
// second at a time: the wall time from one frame to the next, the live particles, and the wall time
// spent in each tool library per frame, so that a slow tool is found at once. The tool host times
// every call into a tool (TOOL::seconds); this reads those sums.
#include <string>
#include <vector>

namespace STATISTICS {

// Whether the line is shown (off at the start).
bool SHOWN();
void SETSHOWN(bool shown);

// Counts one frame presented at the given timer seconds.
void FRAME(double seconds);

// Over the last full span (0 before one has passed): milliseconds per frame, and each loaded tool
// library's milliseconds per frame, by file name, in the order of the tool list.
struct TOOLCOST {
  std::string file;
  double milliseconds;
};
double FRAMEMILLISECONDS();
std::vector<TOOLCOST> TOOLCOSTS();

// A tool that has taken more than SLOW_MS a frame for SLOW_SECONDS or longer, for the status line:
// "emitter.so takes 6,012 ms a frame" (the slowest such tool); "" while none does.
constexpr double SLOW_MS = 100.0, SLOW_SECONDS = 1.0;
std::string SLOWTOOL();

// The line's pieces: "frame 16.7 ms", "3120 particles", then "emitter.so 1.25 ms" for each tool.
std::vector<std::string> PIECES();

void RESETFORTESTS();

}  // namespace STATISTICS
