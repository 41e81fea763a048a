#pragma once
// One summary line per goal, which scripts/bench collects from every benchmark's output and prints
// again at its end. The line is tab-separated:
//
//   GOAL <tab> what <tab> figure <tab> reference (same run) <tab> ratio or difference <tab> goal <tab> met|missed
//
// Each field is plain text with its unit ("27.4 ms", "61.2 fps"); the benchmark that measured the
// figure works out the relation and whether the goal is met, so that a reader adds nothing up.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace benchgoal {

inline std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

inline void print(const std::string& what, const std::string& figure, const std::string& reference,
                  const std::string& relation, const std::string& goal, bool met) {
  std::printf("GOAL\t%s\t%s\t%s\t%s\t%s\t%s\n", what.c_str(), figure.c_str(), reference.c_str(), relation.c_str(),
              goal.c_str(), met ? "met" : "missed");
  std::fflush(stdout);
}

// The steady clock in seconds, for the plain programs' own timings.
inline double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The machine's load beside a figure: "load average 0.71 (1 min), 0.90 (5 min)".
inline std::string machineLoad() {
  std::ifstream in("/proc/loadavg");
  std::string one, five;
  in >> one >> five;
  return "load average " + one + " (1 min), " + five + " (5 min)";
}

}  // namespace benchgoal
