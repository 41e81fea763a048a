/*
 * Holds the value of the shared test clock and reduces captured log lines with one regular
 * expression, keeping their order.
 */
#include "tests/music/music_test_helpers.h"

#include <regex>

namespace musictest {

double Clock::now = 0.0;

std::vector<std::string> logEntries(const testsupport::LogCapture& log) {
  static const std::regex format(R"(\[(ERROR|INFO )\] \d\d:\d\d:\d\d \[([^\]]*)\]: (.*))");
  std::vector<std::string> out;
  for (const std::string& line : log.lines()) {
    std::smatch m;
    if (std::regex_match(line, m, format)) {
      // INFO is padded to five characters in the log, so the matched level is rebuilt without its
      // space.
      std::string level = m[1].str() == "ERROR" ? "ERROR" : "INFO";
      out.push_back(level + " " + m[2].str() + ": " + m[3].str());
    } else {
      // Kept with a mark, so that a malformed line fails the comparison instead of vanishing.
      out.push_back("unformatted: " + line);
    }
  }
  return out;
}

}  // namespace musictest
