#pragma once
// What the end-to-end test needs around the real program: a private X server, a child process
// with its own folder, environment and limits, X tools run against the server, and screenshots.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace e2e {

// An Xvfb server on a display number of its own, stopped at the end of the scope.
class XServer {
 public:
  explicit XServer(const std::string& screen = "1280x1024x24");  // width x height x depth
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  bool running() const { return pid_ > 0 && !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct ChildOptions {
  std::string program;
  std::vector<std::string> arguments;          // after the program's name
  std::string folder;                          // working directory
  std::map<std::string, std::string> environment;  // added to the test's own
  std::vector<std::string> unset;              // removed from the test's own
  uint64_t addressSpaceLimit = 0;              // bytes; 0 = no limit
  std::string stdoutFile, stderrFile;
};

// A started program; killed at the end of the scope if still running.
class Child {
 public:
  explicit Child(const ChildOptions& options);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const { return pid_ > 0; }
  // Waits up to seconds for the end; true when it ended, with its exit code (or 128 + signal).
  bool waitForExit(double seconds, int* code);

 private:
  pid_t pid_ = -1;
};

// Runs a shell command with DISPLAY set to display; returns its standard output.
std::string runOnDisplay(const std::string& display, const std::string& command, int* status = nullptr);

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, row by row
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

// The window's picture as the X server shows it.
Picture screenshot(const std::string& display, const std::string& windowId);
bool savePng(const std::string& display, const std::string& windowId, const std::string& fileName);

// Reads a line of 8 x 8 glyphs of the viewer's font drawn in colour (0xRRGGBB) at (x, y);
// cells that match no glyph read as '?'. Trailing blanks are dropped.
std::string readText(const Picture& picture, int x, int y, uint32_t colour, int maxChars);

std::string readFile(const std::string& fileName);
bool waitForFileText(const std::string& fileName, const std::string& text, double seconds);
void pause(double seconds);

}  // namespace e2e
