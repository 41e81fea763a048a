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

  // Every wait is bounded. The time limit runs from the last step of the check: a message sent, or
  // its answer. Other output moves nothing, so a child that keeps writing is stopped at the limit
  // like one that is silent; and a child that closed its end of the pipe is waited for only as
  // long, since a tool can close it and go on running.
  using clock = std::chrono::steady_clock;
  const auto limitSpan = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(timeLimit));
  const auto checkEnd = clock::now() + limitSpan * WHOLECHECK;
  std::string pending, calling, result;
  int callingMessage = -1;
  bool hung = false, wholeCheck = false, open = true;
  int status = 0;
  auto deadline = clock::now() + limitSpan;
  auto ended = [&] {
    for (;;) {
      const pid_t done = waitpid(child, &status, WNOHANG);
      if (done == child) return true;
      if (done < 0 && errno == EINTR) continue;
      return false;
    }
  };
  auto takeLines = [&] {
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      const std::string line = pending.substr(0, end);
      if (line.rfind("CALL ", 0) == 0) {
        if (callingMessage < 0) deadline = clock::now() + limitSpan;  // the wait for this answer
        callingMessage = std::atoi(line.c_str() + 5);
        const size_t space = line.find(' ', 5);
        const std::string context = space == std::string::npos ? "" : line.substr(space + 1);
        calling = MESSAGENAME(callingMessage) + (context.empty() ? "" : " " + context);
      } else if (line == "BACK") {
        if (callingMessage >= 0) deadline = clock::now() + limitSpan;  // the tool answered
        callingMessage = -1;
        calling.clear();
      } else {
        result = line;
      }
    }
  };
  // Reads what is there now (waiting at most ms); false once the pipe is closed.
  auto readSome = [&](int ms) {
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, ms);
    if (ready <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    pending.append(buffer, static_cast<size_t>(n));
    takeLines();
    if (pending.size() > 65536) pending.clear();  // no line of ours is that long
    return true;
  };
  for (;;) {
    if (ended()) {
      // What it wrote before it ended still counts; a process it left holding the pipe does not
      // keep the checker waiting.
      for (pollfd p{fds[0], POLLIN, 0}; open && clock::now() < deadline && poll(&p, 1, 0) > 0;) open = readSome(0);
      break;
    }
    const auto now = clock::now();
    if (now >= deadline || now >= checkEnd) {
      hung = true;
      wholeCheck = now < deadline;
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(deadline, checkEnd) - now).count();
    // Short slices: the child's end is looked for between them.
    const int slice = static_cast<int>(std::clamp<long long>(left, 1, 20));
    if (open) {
      open = readSome(slice);
    } else {
      poll(nullptr, 0, slice);
    }
  }
  close(fds[0]);

  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", timeLimit);
  if (hung) {
    // The whole check's bound names no message: one that was under way when it ran out had not had
    // its own time limit yet.
    outcome.stuckMessage = wholeCheck ? -1 : callingMessage;
    if (wholeCheck) {
      std::snprintf(limit, sizeof limit, "%g", timeLimit * WHOLECHECK);
      outcome.reason = std::string("the check did not finish within ") + limit + " s";
    } else if (!calling.empty()) {
      outcome.reason = "no answer to " + calling + " within " + limit + " s: the tool hangs";
    } else if (!open) {
      outcome.reason = std::string("the check closed its output and did not end within ") + limit + " s";
    } else {
      outcome.reason = std::string("the check did not finish within ") + limit + " s";
    }
  } else if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const std::string signal = std::string("SIG") + (sigabbrev_np(sig) != nullptr ? sigabbrev_np(sig) : "?");
    outcome.stuckMessage = callingMessage;
    if (!calling.empty()) {
      outcome.reason = "crashed (" + signal + ") in " + calling;
    } else if (result.rfind("PASS", 0) == 0) {
      outcome.reason = "crashed (" + signal + ") after the tool was released";
    } else {
      outcome.reason = "crashed (" + signal + ") between messages, on what the tool handed back";
    }
  } else if (result.rfind("PASS ", 0) == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    outcome.status = OUTCOME::PASS;
    outcome.reason = result.substr(5);
  } else if (result.rfind("FAIL ", 0) == 0) {
    outcome.reason = result.substr(5);
  } else {
    outcome.stuckMessage = callingMessage;
    outcome.reason = "ended with code " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                     (calling.empty() ? std::string(" before the check was done") : " in " + calling);
  }
  return outcome;
}

}  // namespace TOOLCHECK
