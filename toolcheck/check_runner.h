#pragma once
// Runs one check in a child process, so that a tool that crashes or hangs takes only the child
// with it. The child tells the parent, line by line through a pipe, each message it is about to
// send to the tool and when the tool answered; the parent gives up on an answer after a time limit.
#include <functional>
#include <string>

namespace TOOLCHECK {

// What a child says to the parent.
class REPORTER {
 public:
  explicit REPORTER(int fd) : fd_(fd) {}
  // Before and after every call into the tool.
  void calling(int message, const std::string& context);
  void answered();
  // The check's outcome (the last one counts).
  void pass(const std::string& reason);
  void fail(const std::string& reason);

 private:
  void line(const std::string& text);
  int fd_;
};

struct OUTCOME {
  enum STATUS { PASS, FAIL } status = FAIL;
  std::string reason;
  int stuckMessage = -1;  // the message the tool crashed or hung in, -1 for none
};

// Forks; the child runs body with its reporter and ends with the exit code body gives (with
// _exit, so nothing of the process's end runs, unless body ends the process itself). The parent
// waits, at most timeLimit seconds for each answer of the tool.
OUTCOME RUNCHILD(const std::function<int(REPORTER&)>& body, double timeLimit);

// "message 2 (frame start)".
std::string MESSAGENAME(int message);

}  // namespace TOOLCHECK
