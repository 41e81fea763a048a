/*
 * Starts Xvfb as a child and learns its display number through a pipe, blocking until the server
 * reports it or ends. Shell commands then reach that display through a DISPLAY assignment put in
 * front of them. findWindow builds on this by repeating an xdotool search until it prints an id or
 * the time is up.
 */
#include "x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>


#include "test_support.h"

namespace e2e {

XServer::XServer(const std::string& screen, int dpi) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    const std::string dots = std::to_string(dpi);
    if (dpi > 0)
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-dpi",
             dots.c_str(), static_cast<char*>(nullptr));
    else
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    _exit(127);
  }
  // Otherwise the parent would hold a write end itself, and the read below would never end if Xvfb
  // failed to start.
  close(fds[1]);
  // Xvfb writes the display number it took once it is ready for clients.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string runOnDisplay(const std::string& display, const std::string& command, int* status) {
  // In a pipeline the assignment reaches only the first command.
  testsupport::CommandRun run = testsupport::runCommand("DISPLAY=" + display + " " + command);
  if (status) *status = run.code;
  // A member of a local is not moved on return by itself, and pictures can be large.
  return std::move(run.output);
}

std::string lineOnDisplay(const std::string& display, const std::string& command) {
  std::string out = runOnDisplay(display, command + " 2>/dev/null");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string findWindow(const std::string& display, const std::string& namePattern, double seconds) {
  std::string id;
  testsupport::waitUntil(seconds, [&] {
    id = lineOnDisplay(display, "xdotool search --name '" + namePattern + "' | head -1");
    return !id.empty();
  });
  return id;
}

}  // namespace e2e
