#pragma once
// A private X server for the tests of the real programs, and shell commands run against it.
#include <sys/types.h>

#include <string>

namespace e2e {

// An Xvfb server on a display number it picks itself, stopped at the end of the scope.
class XServer {
 public:
  // screen: width x height x depth; dpi: the screen's resolution when not the server's own (100).
  explicit XServer(const std::string& screen = "1280x1024x24", int dpi = 0);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  bool running() const { return pid_ > 0 && !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Runs a shell command with DISPLAY set to display; returns its standard output as it came (binary
// pictures included) and, when asked, the exit code (-1 when it did not end by itself).
std::string runOnDisplay(const std::string& display, const std::string& command, int* status = nullptr);
// The same without its trailing line breaks, for commands that print one line (window ids, names).
std::string lineOnDisplay(const std::string& display, const std::string& command);

// The id of the first window whose name matches the pattern (xdotool's --name), waiting up to
// seconds for one to appear; "" when none did.
std::string findWindow(const std::string& display, const std::string& namePattern, double seconds);

}  // namespace e2e
