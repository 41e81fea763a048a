#pragma once
// Shared by the music tests: a clock the tests drive, and log lines reduced to level, tag and
// message so that expected lines can be written without the time of day.
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace musictest {

// The timer the player reads; tests set the time.
struct Clock {
  static double now;
  static double read() { return now; }
};

// "[ERROR] 12:34:56 [MUSIC.LOAD]: text" becomes "ERROR MUSIC.LOAD: text".
std::vector<std::string> logEntries(const testsupport::LogCapture& log);

}  // namespace musictest
