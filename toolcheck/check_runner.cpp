#include "toolcheck/check_runner.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace TOOLCHECK {

namespace {
// A check as a whole ends within this many time limits, however often its tool answers.
constexpr int WHOLECHECK = 30;
const char* const NAMES[] = {"unload", "load", "frame start", "reset", "create instance", "set", "get",
                             "first draw pass", "second draw pass", "third draw pass", "blur pass"};
}

std::string MESSAGENAME(int message) {
  std::string name = "message " + std::to_string(message);
  if (message >= 0 && message <= 10) name += std::string(" (") + NAMES[message] + ")";
  return name;
}

void REPORTER::line(const std::string& text) {
  std::string all = text;
  for (char& c : all)
    if (c == '\n') c = ' ';
  all += '\n';
  const char* p = all.data();
  size_t left = all.size();
  while (left > 0) {
    const ssize_t n = write(fd_, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void REPORTER::calling(int message, const std::string& context) { line("CALL " + std::to_string(message) + " " + context); }
void REPORTER::answered() { line("BACK"); }
void REPORTER::pass(const std::string& reason) { line("PASS " + reason); }
void REPORTER::fail(const std::string& reason) { line("FAIL " + reason); }

namespace {

using CLOCK = std::chrono::steady_clock;

// What the checker knows of a running check from the lines it writes: the message under way and
// the last verdict, and until when it may stay silent.
struct WATCH {
  int fd;
  CLOCK::duration limitSpan;
  CLOCK::time_point deadline, checkEnd;
  std::string pending, calling, result;
  int callingMessage = -1;
  bool open = true;

  WATCH(int readEnd, double timeLimit)
      : fd(readEnd),
        limitSpan(std::chrono::duration_cast<CLOCK::duration>(std::chrono::duration<double>(timeLimit))),
        deadline(CLOCK::now() + limitSpan),
        checkEnd(CLOCK::now() + limitSpan * WHOLECHECK) {}

  void takeLines() {
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      const std::string line = pending.substr(0, end);
      if (line.rfind("CALL ", 0) == 0) {
        if (callingMessage < 0) deadline = CLOCK::now() + limitSpan;  // the wait for this answer
        callingMessage = std::atoi(line.c_str() + 5);
        const size_t space = line.find(' ', 5);
        const std::string context = space == std::string::npos ? "" : line.substr(space + 1);
        calling = MESSAGENAME(callingMessage) + (context.empty() ? "" : " " + context);
      } else if (line == "BACK") {
        if (callingMessage >= 0) deadline = CLOCK::now() + limitSpan;  // the tool answered
        callingMessage = -1;
        calling.clear();
      } else {
        result = line;
      }
    }
  }

  // Reads what is there now (waiting at most ms); open turns false once the pipe is closed.
  void readSome(int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return;
    if (n <= 0) {
      open = false;
      return;
    }
    pending.append(buffer, static_cast<size_t>(n));
    takeLines();
    if (pending.size() > 65536) pending.clear();  // no line of ours is that long
  }
};

// Whether the child has ended (its status then in *status), without waiting.
bool ended(pid_t child, int* status) {
  for (;;) {
    const pid_t done = waitpid(child, status, WNOHANG);
    if (done == child) return true;
    if (done < 0 && errno == EINTR) continue;
    return false;
  }
}

// Every wait is bounded. The time limit runs from the last step of the check: a message sent, or
// its answer. Other output moves nothing, so a child that keeps writing is stopped at the limit
// like one that is silent; and a child that closed its end of the pipe is waited for only as
// long, since a tool can close it and go on running. A child that overstays is killed: *hung, and
// *wholeCheck when it was the whole check's bound that ran out.
void watchChild(pid_t child, WATCH& watch, int* status, bool* hung, bool* wholeCheck) {
  for (;;) {
    if (ended(child, status)) {
      // What it wrote before it ended still counts; a process it left holding the pipe does not
      // keep the checker waiting.
      for (pollfd p{watch.fd, POLLIN, 0}; watch.open && CLOCK::now() < watch.deadline && poll(&p, 1, 0) > 0;)
        watch.readSome(0);
      return;
    }
    const auto now = CLOCK::now();
    if (now >= watch.deadline || now >= watch.checkEnd) {
      *hung = true;
      *wholeCheck = now < watch.deadline;
      kill(child, SIGKILL);
      while (waitpid(child, status, 0) < 0 && errno == EINTR) {
      }
      return;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::min(watch.deadline, watch.checkEnd) - now).count();
    // Short slices: the child's end is looked for between them.
    const int slice = static_cast<int>(std::clamp<long long>(left, 1, 20));
    if (watch.open) watch.readSome(slice);
    else poll(nullptr, 0, slice);
  }
}

// The reason a check that overstayed is given.
void judgeHung(const WATCH& watch, bool wholeCheck, double timeLimit, OUTCOME& outcome) {
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", wholeCheck ? timeLimit * WHOLECHECK : timeLimit);
  // The whole check's bound names no message: one that was under way when it ran out had not had
  // its own time limit yet.
  outcome.stuckMessage = wholeCheck ? -1 : watch.callingMessage;
  if (wholeCheck) outcome.reason = std::string("the check did not finish within ") + limit + " s";
  else if (!watch.calling.empty()) outcome.reason = "no answer to " + watch.calling + " within " + limit + " s: the tool hangs";
  else if (!watch.open) outcome.reason = std::string("the check closed its output and did not end within ") + limit + " s";
  else outcome.reason = std::string("the check did not finish within ") + limit + " s";
}

// The verdict of a check that ended by itself: its own PASS or FAIL line, or how it ended.
void judgeEnded(const WATCH& watch, int status, OUTCOME& outcome) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const std::string signal = std::string("SIG") + (sigabbrev_np(sig) != nullptr ? sigabbrev_np(sig) : "?");
    outcome.stuckMessage = watch.callingMessage;
    if (!watch.calling.empty()) outcome.reason = "crashed (" + signal + ") in " + watch.calling;
    else if (watch.result.rfind("PASS", 0) == 0) outcome.reason = "crashed (" + signal + ") after the tool was released";
    else outcome.reason = "crashed (" + signal + ") between messages, on what the tool handed back";
  } else if (watch.result.rfind("PASS ", 0) == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    outcome.status = OUTCOME::PASS;
    outcome.reason = watch.result.substr(5);
  } else if (watch.result.rfind("FAIL ", 0) == 0) {
    outcome.reason = watch.result.substr(5);
  } else {
    outcome.stuckMessage = watch.callingMessage;
    outcome.reason = "ended with code " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                     (watch.calling.empty() ? std::string(" before the check was done") : " in " + watch.calling);
  }
}

}  // namespace

OUTCOME RUNCHILD(const std::function<int(REPORTER&)>& body, double timeLimit) {
  int fds[2];
  OUTCOME outcome;
  if (pipe(fds) != 0) {
    outcome.reason = std::string("cannot make a pipe: ") + std::strerror(errno);
    return outcome;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    outcome.reason = std::string("cannot start a child process: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return outcome;
  }
  if (child == 0) {
    close(fds[0]);
    REPORTER reporter(fds[1]);
    const int code = body(reporter);
    std::fflush(nullptr);
    _exit(code);
  }
  close(fds[1]);

  WATCH watch(fds[0], timeLimit);
  int status = 0;
  bool hung = false, wholeCheck = false;
  watchChild(child, watch, &status, &hung, &wholeCheck);
  close(fds[0]);
  if (hung) judgeHung(watch, wholeCheck, timeLimit, outcome);
  else judgeEnded(watch, status, outcome);
  return outcome;
}

}  // namespace TOOLCHECK
