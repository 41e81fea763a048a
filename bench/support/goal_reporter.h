#pragma once
// The console report of a Google Benchmark program, keeping each run's times by name as well, so
// that main can print GOAL lines (goal.h) from figures of the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace benchgoal {

class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  // Counters in columns; colours only on a terminal (scripts/bench keeps the output in a file too).
  KeepingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  struct TIMES {
    double wall = 0.0;  // per iteration, in the benchmark's time unit
    double cpu = 0.0;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      kept[run.benchmark_name()] = TIMES{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
  }

  // The times of the run of that name, or null when it did not run (filtered out).
  const TIMES* find(const std::string& name) const {
    auto found = kept.find(name);
    return found == kept.end() ? nullptr : &found->second;
  }

 private:
  std::map<std::string, TIMES> kept;
};

}  // namespace benchgoal
