/*
 * Reports the last logged error on stderr first, flushed, so that the reason is already out while
 * the message box waits.
 */
#include "editor/start_failure.h"

#include <cstdio>
#include <string>

#include "foundation/log.h"
#include "platform/alert.h"

namespace STARTFAILURE {

void TELL() {
  // "[ERROR] hh:mm:ss [TAG]: message": the message alone.
  const std::string line = LOG::LASTERROR();
  const size_t at = line.find("]: ");
  // "[ERROR] 10:20:30 [GL]: no context" gives "no context"; a line without the mark is shown
  // whole.
  const std::string reason = at == std::string::npos ? line : line.substr(at + 3);
  const std::string log = LOG::FILENAME();
  std::fprintf(stderr, "halcyra-editor: cannot start: %s%s\n", reason.c_str(),
               log.empty() ? "" : (" (the log: " + log + ")").c_str());
  std::fflush(stderr);
  ALERT::ASK("Halcyra Particle Editor cannot start",
             "The editor cannot start:\n" + reason + (log.empty() ? "" : "\n\nThe log has the whole start: " + log), {"OK"});
}

}  // namespace STARTFAILURE
