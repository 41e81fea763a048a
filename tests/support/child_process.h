#pragma once
// A program started by a test the way a user starts it: its own folder, environment, output files
// and, when asked, limits or another user.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct ChildOptions {
  std::string program;
  std::vector<std::string> arguments;              // after the program's name
  std::string folder;                              // working directory
  std::map<std::string, std::string> environment;  // added to the test's own
  std::vector<std::string> unset;                  // removed from the test's own
  bool onlyThisEnvironment = false;                // environment replaces the test's own
  uint64_t addressSpaceLimit = 0;                  // bytes; 0 = no limit
  bool noCoreFile = false;                         // for programs that crash on purpose
  uid_t user = 0;                                  // run as this user and group; 0 = as the test
  // Standard output and error; one file for both when they name the same one.
  std::string stdoutFile, stderrFile;
};

// A started program; killed at the end of the scope if still running.
class ChildProcess {
 public:
  explicit ChildProcess(const ChildOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void signal(int number);
  // Waits up to seconds for the end; true when it ended, with its exit code (or 128 + signal).
  bool waitForExit(double seconds, int* code);
  // Waits for text in a file while the program runs; false at once when it ends first.
  bool waitForText(const std::string& fileName, const std::string& text, double seconds, int* code);

 private:
  pid_t pid_ = -1;
};

}  // namespace e2e
