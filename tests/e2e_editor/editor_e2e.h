#pragma once
// What the end-to-end tests of the editor share: the real halcyra-editor on an Xvfb server of its own, started in a temporary folder with the
// shipped configuration, driven with xdotool's clicks and keys and looked at through screenshots.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tree.h"
#include "foundation/tree_text.h"
#include "test_support.h"

namespace editore2e {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

inline void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

inline double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// An Xvfb server on a display number it picks itself; stopped at the end of the scope.
class XServer {
 public:
  // dpi: the screen's resolution when not the server's own (100 dpi).
  explicit XServer(const char* dpi = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      const std::string fd = std::to_string(fds[1]);
      if (dpi != nullptr)
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-dpi", dpi,
               static_cast<char*>(nullptr));
      else
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The editor as a child process in its folder; killed at the end of the scope if still running.
class Editor {
 public:
  // state: the state folder (recovery copies) when not the folder's own.
  Editor(const std::string& folder, const std::string& display, const std::string& game = "",
         const std::string& exe = EDITOR_EXE, const std::string& state = "") {
    pid_ = fork();
    if (pid_ != 0) return;
    if (chdir(folder.c_str()) != 0) _exit(126);
    const struct rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // an editor that crashes on purpose leaves no core file
    setenv("DISPLAY", display.c_str(), 1);
    // Its recovery copies, recent games and user games stay in the folder, not in the user's own.
    setenv("XDG_STATE_HOME", (state.empty() ? folder + "/state" : state).c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    const int out = open((folder + "/editor.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    if (game.empty()) execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    else execl(exe.c_str(), exe.c_str(), game.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ~Editor() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  void signal(int number) { kill(pid_, number); }
  pid_t pid() const { return pid_; }
  // Waits for the end; true with its exit code (128 + signal when killed).
  bool waitForExit(double seconds, int* code) {
    const double end = now() + seconds;
    while (now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        *code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      }
      pause(0.05);
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
};

// The command's standard output as it came (binary pictures included).
inline std::string output(const std::string& display, const std::string& command) {
  const std::string full = "DISPLAY=" + display + " " + command + " 2>/dev/null";
  std::string out;
  if (FILE* p = popen(full.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// The command's text output without its final line break.
inline std::string run(const std::string& display, const std::string& command) {
  std::string out = output(display, command);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// The window's picture as the X server shows it, read as binary PPM.
inline Picture screenshot(const std::string& display, const std::string& window) {
  const std::string bytes = output(display, "import -window " + window + " -depth 8 ppm:-");
  Picture p;
  int maxValue = 0, used = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxValue, &used) != 3 || maxValue != 255)
    return Picture{};
  const size_t size = static_cast<size_t>(p.width) * p.height * 3;
  if (bytes.size() < used + 1 + size) return Picture{};
  p.rgb.assign(bytes.begin() + used + 1, bytes.begin() + used + 1 + static_cast<long>(size));
  return p;
}

// Pixels of a rectangle that differ between two pictures, and those that are strongly coloured
// (particles and their glow; the window's own greys and the white margins are not).
inline int changedPixels(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (std::abs(a.at(x, y)[0] - b.at(x, y)[0]) + std::abs(a.at(x, y)[1] - b.at(x, y)[1]) +
              std::abs(a.at(x, y)[2] - b.at(x, y)[2]) > 30)
        ++n;
  return n;
}

inline int colouredPixels(const Picture& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* c = p.at(x, y);
      const int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
      if (hi > 120 && hi - lo > 80) ++n;
    }
  return n;
}

// Waits until the picture of a rectangle differs from the one given (a menu or dialog appeared).
inline bool waitForChange(const std::string& display, const std::string& window, const Picture& from, int x0, int y0,
                   int x1, int y1, double seconds) {
  const double end = now() + seconds;
  while (now() < end) {
    const Picture p = screenshot(display, window);
    if (p.width == from.width && p.height == from.height && changedPixels(from, p, x0, y0, x1, y1) > 200) return true;
    pause(0.2);
  }
  return false;
}

inline bool waitForLog(const std::string& file, const std::string& text, double seconds) {
  const double end = now() + seconds;
  while (now() < end) {
    if (testsupport::readFile(file).find(text) != std::string::npos) return true;
    pause(0.1);
  }
  return false;
}

inline const char* const END_BANNER = "========= End Halcyra Particle Editor =========";

class EditorEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    // The shipped configuration in the working folder, so the log is written there; its folders
    // name the program folder's tools, textures, shaders, songs and SoundFont (the links here are
    // not needed for that, and show that the working folder's are not the ones taken).
    fs::copy_file(fs::path(RUN_EDITOR_DIR) / "Config.hlc", dir.path() / "Config.hlc");
    for (const char* folder : {"tools", "textures", "shaders"})
      fs::create_directory_symlink(fs::path(RUN_EDITOR_DIR) / folder, dir.path() / folder);
    log = dir.file("halcyra.log");
  }

  std::string startAndFindWindow(Editor& editor) {
    EXPECT_TRUE(waitForLog(log, "[MUSIC.INIT]", 60.0)) << testsupport::readFile(log);
    // This editor's own window: an editor that ran before in the same folder may still have one.
    const std::string window = run(x.display(), "xdotool search --sync --onlyvisible --pid " + std::to_string(editor.pid()) +
                                                    " --name 'Halcyra Particle Editor' | head -1");
    EXPECT_FALSE(window.empty());
    return window;
  }

  std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    const std::string text = testsupport::readFile(log);
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  XServer x;
  testsupport::TempDir dir;
  std::string log;
};

}  // namespace editore2e

namespace editore2e {

// Where the editor's controls are in its 1024 x 720 window (the shipped configuration's screen):
// dialog units become pixels with the dialog font's 7-pixel average width and 13-pixel height,
// below a 19-pixel menu bar; the panel (105 units wide) sits at the right edge.
inline constexpr int WINDOW_WIDTH = 1024, WINDOW_HEIGHT = 720, BAR = 19;
inline int unitsX(int units) { return (units * 7 + 2) / 4; }
inline int unitsY(int units) { return (units * 13 + 4) / 8; }
// Middle of a panel control given in dialog units.
inline std::string panelPoint(int x, int y, int width, int height) {
  const int left = WINDOW_WIDTH - unitsX(105);
  return std::to_string(left + (unitsX(x) + unitsX(x + width)) / 2) + " " +
         std::to_string(BAR + (unitsY(y) + unitsY(y + height)) / 2);
}
// Middle of a button of a modal dialog 220 units wide (52 high unless told), centred over the main
// window's client area (between the menu bar and the status line), below its title bar.
inline std::string dialogPoint(int x, int y, int width, int height, int dialogHeight = 52) {
  const int left = (WINDOW_WIDTH - unitsX(220)) / 2;
  const int top = BAR + (WINDOW_HEIGHT - 2 * BAR - unitsY(dialogHeight)) / 2 + BAR;
  return std::to_string(left + (unitsX(x) + unitsX(x + width)) / 2) + " " +
         std::to_string(top + (unitsY(y) + unitsY(y + height)) / 2);
}

inline bool waitForName(const std::string& display, const std::string& window, const std::string& name, double seconds) {
  const double end = now() + seconds;
  while (now() < end) {
    if (run(display, "xdotool getwindowname " + window) == name) return true;
    pause(0.2);
  }
  return false;
}

// The recovery offer is 76 units high: its buttons.
inline constexpr int OFFER_HEIGHT = 76;
inline std::string openRecoveredPoint() { return dialogPoint(84, 56, 70, 14, OFFER_HEIGHT); }
inline std::string discardPoint() { return dialogPoint(158, 56, 54, 14, OFFER_HEIGHT); }

// The recovery copies in a state folder.
inline std::vector<fs::path> recoveryCopies(const fs::path& state) {
  std::vector<fs::path> copies;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(state / "halcyra-editor", ec))
    if (entry.path().extension() == ".hlv") copies.push_back(entry.path());
  return copies;
}

inline bool waitForCopies(const fs::path& state, size_t count, double seconds) {
  const double end = now() + seconds;
  while (now() < end) {
    if (recoveryCopies(state).size() == count) return true;
    pause(0.1);
  }
  return false;
}

// A game file as the tree reader reads it and the writer writes it back, for comparing contents.
inline std::string normalised(const fs::path& file, const std::string& key = "", int32_t value = 0) {
  TREE::HEADER tree = TREE::LOAD(file.string());
  if (!key.empty()) TREE::SETINT(tree, key, value);
  testsupport::TempDir temp;
  const std::string out = temp.file("game.hlv");
  const bool saved = TREE::SAVE(out, tree);
  TREE::CLEAR(tree);
  return saved ? testsupport::readFile(out) : std::string("(not saved)");
}

inline int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace editore2e
