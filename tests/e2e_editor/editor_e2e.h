#pragma once
// What the end-to-end tests of the editor share: the real halcyra-editor on an Xvfb server of its own, started in a temporary folder with the
// shipped configuration, driven with xdotool's clicks and keys and looked at through screenshots.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "foundation/tree.h"
#include "foundation/tree_text.h"
#include "test_support.h"
#include "window_picture.h"
#include "x_server.h"

namespace editore2e {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using testsupport::pause;
inline double now() { return testsupport::secondsNow(); }
using e2e::changedPixels;
using e2e::Picture;
using e2e::screenshot;
using e2e::waitForChange;
using e2e::waitForPicture;
using e2e::XServer;
inline constexpr auto& waitForLog = testsupport::waitForFileText;

// The editor as a child process in its folder, its recovery copies, recent games and user games in
// the folder too, not in the user's own; killed at the end of the scope if still running.
class Editor : public e2e::ChildProcess {
 public:
  // state: the state folder (recovery copies) when not the folder's own.
  Editor(const std::string& folder, const std::string& display, const std::string& game = "",
         const std::string& exe = EDITOR_EXE, const std::string& state = "")
      : ChildProcess(options(folder, display, game, exe, state)) {}

 private:
  static e2e::ChildOptions options(const std::string& folder, const std::string& display, const std::string& game,
                                   const std::string& exe, const std::string& state) {
    e2e::ChildOptions o;
    o.program = exe;
    if (!game.empty()) o.arguments = {game};
    o.folder = folder;
    o.environment = {{"DISPLAY", display},
                     {"XDG_STATE_HOME", state.empty() ? folder + "/state" : state},
                     {"XDG_CONFIG_HOME", folder + "/config"},
                     {"XDG_DATA_HOME", folder + "/data"}};
    o.noCoreFile = true;  // an editor that crashes on purpose leaves no core file
    o.stdoutFile = o.stderrFile = folder + "/editor.out";
    return o;
  }
};

// The command's standard output as it came (binary pictures included).
inline std::string output(const std::string& display, const std::string& command) {
  return e2e::runOnDisplay(display, command + " 2>/dev/null");
}

// The command's text output without its final line break.
inline std::string run(const std::string& display, const std::string& command) {
  return e2e::lineOnDisplay(display, command);
}

// Pixels of a rectangle that are strongly coloured (particles and their glow; the window's own
// greys and the white margins are not).
inline int colouredPixels(const Picture& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* c = p.rgbAt(x, y);
      const int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
      if (hi > 120 && hi - lo > 80) ++n;
    }
  return n;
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

  // File, then Open, clicked as a user does: true once the menu and then the chooser showed (the
  // chooser's name field then takes the keyboard). Each is looked for by its own colours, not by a
  // change of the picture, which the running view changes all the time: the open menu's title in
  // the highlight's blue, the chooser's title bar in the active title's.
  bool openTheChooser(const std::string& window) {
    const Picture before = screenshot(x.display(), window);
    if (before.width <= 400) return false;
    run(x.display(), "xdotool mousemove --window " + window + " 20 9 click 1");
    const auto menuOpen = [](const Picture& p) {
      int blue = 0;
      for (int y = 0; y < std::min(18, p.height); ++y)
        for (int x = 0; x < std::min(40, p.width); ++x) {
          const uint8_t* c = p.rgbAt(x, y);
          blue += c[2] > 150 && c[2] > c[0] + 80;
        }
      return blue > 100;
    };
    if (!menuOpen(waitForPicture(x.display(), window, menuOpen))) return false;
    run(x.display(), "xdotool mousemove --window " + window + " 30 50 click 1");
    const auto chooserOpen = [](const Picture& p) {
      int title = 0;
      for (int y = p.height / 4; y < 3 * p.height / 4; ++y)
        for (int x = p.width / 4; x < 3 * p.width / 4; ++x) {
          const uint8_t* c = p.rgbAt(x, y);
          title += std::abs(c[0] - 41) <= 4 && std::abs(c[1] - 74) <= 4 && std::abs(c[2] - 122) <= 4;
        }
      return title > 3000;
    };
    return chooserOpen(waitForPicture(x.display(), window, chooserOpen));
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
  return testsupport::waitUntil(seconds, [&] { return run(display, "xdotool getwindowname " + window) == name; }, 0.2);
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
  return testsupport::waitUntil(seconds, [&] { return recoveryCopies(state).size() == count; });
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


// The editor's window on a display, once its log shows the start-up done.
inline std::string findWindow(const std::string& display, const std::string& log) {
  EXPECT_TRUE(waitForLog(log, "[MUSIC.INIT]", 60.0)) << testsupport::readFile(log);
  const std::string window = run(display, "xdotool search --sync --name 'Halcyra Particle Editor' | head -1");
  EXPECT_FALSE(window.empty());
  return window;
}

// Clicks the value field of the panel and types there.
inline void typeValue(const std::string& display, const std::string& window, const std::string& text) {
  run(display, "xdotool mousemove --window " + window + " " + panelPoint(12, 387, 80, 12) + " click 1");
  pause(1.0);
  run(display, "xdotool type --delay 100 " + text);
}

}  // namespace editore2e
