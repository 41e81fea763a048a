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
std::map<std::string, double> slowFor;  // seconds each tool has taken over SLOW_MS a frame, in a row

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
  std::map<std::string, double> slow;
  for (const auto& [file, ms] : toolMilliseconds)
    if (ms > SLOW_MS) slow[file] = slowFor[file] + elapsed;
  slowFor.swap(slow);
  beginSpan(seconds);
}

std::string SLOWTOOL() {
  const std::string* named = nullptr;
  double most = 0.0;
  for (const auto& [file, seconds] : slowFor) {
    const auto cost = toolMilliseconds.find(file);
    if (seconds < SLOW_SECONDS || cost == toolMilliseconds.end() || cost->second <= most) continue;
    named = &file;
    most = cost->second;
  }
  if (named == nullptr) return "";
  // Whole milliseconds with a separator between thousands: "6,012".
  std::string digits = std::to_string(static_cast<long long>(most + 0.5));
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return *named + " takes " + digits + " ms a frame";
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
  slowFor.clear();
}

}  // namespace STATISTICS
