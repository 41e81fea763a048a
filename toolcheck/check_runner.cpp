#include "toolcheck/check_runner.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace TOOLCHECK {

namespace {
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

  using clock = std::chrono::steady_clock;
  std::string pending, calling, result;
  int callingMessage = -1;
  bool hung = false;
  auto deadline = clock::now() + std::chrono::duration<double>(timeLimit);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) {
      hung = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the deadline is looked at above
    char buffer[4096];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;  // the child is done (or dead)
    pending.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      const std::string line = pending.substr(0, end);
      if (line.rfind("CALL ", 0) == 0) {
        callingMessage = std::atoi(line.c_str() + 5);
        const size_t space = line.find(' ', 5);
        calling = MESSAGENAME(callingMessage) + (space == std::string::npos ? "" : " " + line.substr(space + 1));
      } else if (line == "BACK") {
        callingMessage = -1;
        calling.clear();
      } else {
        result = line;
      }
      deadline = clock::now() + std::chrono::duration<double>(timeLimit);
    }
  }
  close(fds[0]);
  if (hung) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", timeLimit);
  if (hung) {
    outcome.stuckMessage = callingMessage;
    outcome.reason = calling.empty() ? std::string("the check did not finish within ") + limit + " s"
                                     : "no answer to " + calling + " within " + limit + " s: the tool hangs";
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
