#include "editor/statistics.h"

#include <cstdio>
#include <map>

#include "editor/status_line.h"
#include "tools/tool_host.h"

namespace STATISTICS {
namespace {

constexpr double SPAN = 0.5;  // seconds over which the figures are taken
bool shown = false;
double spanStart = -1.0;
long framesInSpan = 0;
double frameMilliseconds = 0.0;
// Each tool's time in its calls when the span began (by file: a reloaded tool is a new record),
// and its cost per frame over the last span.
std::map<std::string, double> secondsAtStart;
std::map<std::string, double> toolMilliseconds;

void beginSpan(double seconds) {
  spanStart = seconds;
  framesInSpan = 0;
  secondsAtStart.clear();
  for (const TOOL* tool = TOOLS::toolList; tool != nullptr; tool = tool->next) secondsAtStart[tool->file] = tool->seconds;
}

std::string milliseconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f ms", value);
  return text;
}

}  // namespace

bool SHOWN() { return shown; }

void SETSHOWN(bool on) { shown = on; }

void FRAME(double seconds) {
  if (spanStart < 0.0 || seconds < spanStart) {
    beginSpan(seconds);
    return;
  }
  ++framesInSpan;
  const double elapsed = seconds - spanStart;
  if (elapsed < SPAN) return;
  frameMilliseconds = 1000.0 * elapsed / static_cast<double>(framesInSpan);
  toolMilliseconds.clear();
  for (const TOOL* tool = TOOLS::toolList; tool != nullptr; tool = tool->next) {
    const auto before = secondsAtStart.find(tool->file);
    // A tool loaded (or reloaded) during the span counts from its loading.
    const double spent = before != secondsAtStart.end() && before->second <= tool->seconds
                             ? tool->seconds - before->second
                             : tool->seconds;
    toolMilliseconds[tool->file] = 1000.0 * spent / static_cast<double>(framesInSpan);
  }
  beginSpan(seconds);
}

double FRAMEMILLISECONDS() { return frameMilliseconds; }

std::vector<TOOLCOST> TOOLCOSTS() {
  std::vector<TOOLCOST> costs;
  for (const TOOL* tool = TOOLS::toolList; tool != nullptr; tool = tool->next) {
    const auto cost = toolMilliseconds.find(tool->file);
    costs.push_back(TOOLCOST{tool->file, cost != toolMilliseconds.end() ? cost->second : 0.0});
  }
  return costs;
}

std::vector<std::string> PIECES() {
  char particles[48];
  std::snprintf(particles, sizeof particles, "%ld particles", STATUSLINE::PARTICLECOUNT());
  std::vector<std::string> pieces{"frame " + milliseconds(frameMilliseconds), particles};
  for (const TOOLCOST& cost : TOOLCOSTS()) pieces.push_back(cost.file + " " + milliseconds(cost.milliseconds));
  return pieces;
}

void RESETFORTESTS() {
  shown = false;
  spanStart = -1.0;
  framesInSpan = 0;
  frameMilliseconds = 0.0;
  secondsAtStart.clear();
  toolMilliseconds.clear();
}

}  // namespace STATISTICS
