// The real halcyra-editor on an Xvfb server of its own, started in a temporary folder with the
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

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// An Xvfb server on a display number it picks itself; stopped at the end of the scope.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      const std::string fd = std::to_string(fds[1]);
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
std::string output(const std::string& display, const std::string& command) {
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
std::string run(const std::string& display, const std::string& command) {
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
Picture screenshot(const std::string& display, const std::string& window) {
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
int changedPixels(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (std::abs(a.at(x, y)[0] - b.at(x, y)[0]) + std::abs(a.at(x, y)[1] - b.at(x, y)[1]) +
              std::abs(a.at(x, y)[2] - b.at(x, y)[2]) > 30)
        ++n;
  return n;
}

int colouredPixels(const Picture& p, int x0, int y0, int x1, int y1) {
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
bool waitForChange(const std::string& display, const std::string& window, const Picture& from, int x0, int y0,
                   int x1, int y1, double seconds) {
  const double end = now() + seconds;
  while (now() < end) {
    const Picture p = screenshot(display, window);
    if (p.width == from.width && p.height == from.height && changedPixels(from, p, x0, y0, x1, y1) > 200) return true;
    pause(0.2);
  }
  return false;
}

bool waitForLog(const std::string& file, const std::string& text, double seconds) {
  const double end = now() + seconds;
  while (now() < end) {
    if (testsupport::readFile(file).find(text) != std::string::npos) return true;
    pause(0.1);
  }
  return false;
}

const char* const END_BANNER = "========= End Halcyra Particle Editor =========";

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

TEST_F(EditorEndToEnd, OpensAnExampleGameThroughTheFileMenuShowsItRunningAndClosesOnAltF4) {
  Editor editor(dir.path().string(), x.display());
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());

  const std::string text = testsupport::readFile(log);
  EXPECT_THAT(text, HasSubstr("[INIT_GL]: GL Init finished"));
  int tools = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(RUN_EDITOR_DIR) / "tools"))
    if (entry.path().extension() == ".so") {
      ++tools;
      EXPECT_THAT(text, HasSubstr("Tool \"" + entry.path().filename().string() + "\" instalized"));
    }
  EXPECT_EQ(tools, 3);
  for (const double until = now() + 20.0; now() < until;) {  // the caption follows the start-up's last step
    if (run(x.display(), "xdotool getwindowname " + window) == "Halcyra Particle Editor - Untitled") break;
    pause(0.1);
  }
  EXPECT_EQ(run(x.display(), "xdotool getwindowname " + window), "Halcyra Particle Editor - Untitled");

  pause(1.0);
  const Picture before = screenshot(x.display(), window);
  ASSERT_GT(before.width, 400);

  // File, then Open: the open chooser takes the typed path and Enter.
  run(x.display(), "xdotool mousemove --window " + window + " 20 9 click 1");
  ASSERT_TRUE(waitForChange(x.display(), window, before, 0, 20, 120, 120, 20.0)) << "no File menu";
  const Picture menu = screenshot(x.display(), window);
  run(x.display(), "xdotool mousemove --window " + window + " 30 50 click 1");
  ASSERT_TRUE(waitForChange(x.display(), window, menu, before.width / 3, before.height / 3, before.width / 2,
                            before.height / 2, 20.0))
      << "no open chooser";
  pause(1.0);  // the chooser's name field takes the keyboard
  const std::string game = std::string(RUN_EDITOR_DIR) + "/games/nebula.hlv";
  // A slip put right with BackSpace, keys sent faster than frames come: each must count.
  run(x.display(), "xdotool type --delay 40 '" + game + "xy'");
  run(x.display(), "xdotool key --delay 5 BackSpace BackSpace Return");
  ASSERT_TRUE(waitForLog(log, "aurora.mid", 30.0)) << testsupport::readFile(log);

  // The level runs: the view fills with coloured particles and keeps moving.
  pause(4.0);
  const Picture running = screenshot(x.display(), window);
  pause(1.0);
  const Picture later = screenshot(x.display(), window);
  ASSERT_EQ(running.width, before.width);
  ASSERT_EQ(later.width, before.width);
  const int viewRight = before.width - 200, top = 30, bottom = before.height - 30;
  EXPECT_GT(changedPixels(before, running, 0, top, viewRight, bottom), 2000);
  EXPECT_GT(colouredPixels(running, 0, top, viewRight, bottom), 300);
  EXPECT_EQ(colouredPixels(before, 0, top, viewRight, bottom), 0);
  EXPECT_GT(changedPixels(running, later, 0, top, viewRight, bottom), 200);

  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  const std::vector<std::string> lines = logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), END_BANNER);
  EXPECT_EQ(lines.front(), "======== Start Halcyra Particle Editor ========");
}

TEST_F(EditorEndToEnd, SigtermAndSigintCloseTheEditorWithItsEndBannerAlsoFromAnOpenChooser) {
  const struct {
    int number;
    bool chooserOpen;
  } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGTERM, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + (c.chooserOpen ? " with the open chooser up" : ""));
    fs::remove(log);  // the last run's log would say this one had started, and name its window
    Editor editor(dir.path().string(), x.display());
    const std::string window = startAndFindWindow(editor);
    ASSERT_FALSE(window.empty());
    if (c.chooserOpen) {
      pause(1.0);
      const Picture before = screenshot(x.display(), window);
      run(x.display(), "xdotool mousemove --window " + window + " 20 9 click 1");
      ASSERT_TRUE(waitForChange(x.display(), window, before, 0, 20, 120, 120, 20.0)) << "no File menu";
      const Picture menu = screenshot(x.display(), window);
      run(x.display(), "xdotool mousemove --window " + window + " 30 50 click 1");
      ASSERT_TRUE(waitForChange(x.display(), window, menu, before.width / 3, before.height / 3, before.width / 2,
                                before.height / 2, 20.0));
    }
    editor.signal(c.number);
    int code = -1;
    ASSERT_TRUE(editor.waitForExit(20.0, &code));
    EXPECT_EQ(code, 0);
    const std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), END_BANNER);
  }
}

// Songs that once froze the editor for good when chosen as a level's song (the looping player spun
// inside the mixing): a format 1 file with SysEx in the F7 form, and one with a karaoke chunk
// between its header and first track. Each plays, the view keeps drawing, and Alt+F4 still closes.
TEST_F(EditorEndToEnd, SongsThatOnceFrozeTheEditorPlayWhileItKeepsDrawingAndClosesOnAltF4) {
  auto bytes = [](std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out += char(b);
    return out;
  };
  const std::string header = bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0});
  auto track = [&](const std::string& events) {
    const size_t n = events.size() + 4;
    return "MTrk" + bytes({0, 0, int(n >> 8), int(n & 0xFF)}) + events + bytes({0x00, 0xFF, 0x2F, 0x00});
  };
  // A melody on four channels for four seconds, quarter notes with running status.
  std::string melody = bytes({0x00, 0xC0, 0x00, 0x00, 0xC1, 0x30});
  for (int beat = 0; beat < 8; ++beat) {
    const int note = 60 + (beat * 5) % 12;
    melody += bytes({0x00, 0x90, note, 100, 0x00, 0x91, note - 12, 90, 0x83, 0x60, 0x80, note, 0, 0x00, 0x81, note - 12, 0});
  }
  const std::string conductor = bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
  const struct {
    const char* song;
    std::string bytes;
  } songs[] = {
      {"escape.mid", header + track(conductor + bytes({0x00, 0xF7, 0x06, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7})) +
                         track(melody)},
      {"karaoke.mid", header + "XFIH" + bytes({0, 0, 0, 4}) + "karo" + track(conductor) + track(melody)},
  };
  fs::create_directory(dir.path() / "music");
  for (const auto& s : songs) testsupport::writeFile(dir.file("music/" + std::string(s.song)), s.bytes);
  // The songs are found from the program's folder, as the configuration's music folder says.
  std::string config = testsupport::readFile(dir.file("Config.hlc"));
  const std::string musicKey = "<MusicFile = \"music/\">";
  ASSERT_NE(config.find(musicKey), std::string::npos);
  const std::string musicFolder = fs::relative(dir.path() / "music", fs::canonical(EDITOR_EXE).parent_path()).string();
  config.replace(config.find(musicKey), musicKey.size(), "<MusicFile = \"" + musicFolder + "/\">");
  testsupport::writeFile(dir.file("Config.hlc"), config);
  // One game per song: a level of one emitter that plays it.
  for (const auto& s : songs) {
    testsupport::writeFile(dir.file(std::string(s.song) + ".hlv"),
                           "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Song\">\r\n<Song>\r\n"
                           " <NextLevel = \"Song\">\r\n <MusicFile = \"" + std::string(s.song) + "\">\r\n"
                           " <Emitter>\r\n  <x = 400>\r\n  <y = 100>\r\n  <rate = 145>\r\n  <speed = 260>\r\n"
                           "  <direction = 0>\r\n  <spread = 26>\r\n  <life = 45>\r\n  <hue = 170>\r\n"
                           "  <huespread = 30>\r\n </Emitter>\r\n</Song>\r\n");
  }

  Editor editor(dir.path().string(), x.display());
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  pause(1.0);
  const Picture start = screenshot(x.display(), window);
  ASSERT_GT(start.width, 400);
  const int viewRight = start.width - 200, top = 30, bottom = start.height - 30;

  for (const auto& s : songs) {
    SCOPED_TRACE(s.song);
    // File, then Open, the game's path typed into the chooser: its level takes the song.
    const Picture before = screenshot(x.display(), window);
    run(x.display(), "xdotool mousemove --window " + window + " 20 9 click 1");
    ASSERT_TRUE(waitForChange(x.display(), window, before, 0, 20, 120, 120, 20.0)) << "no File menu";
    const Picture menu = screenshot(x.display(), window);
    run(x.display(), "xdotool mousemove --window " + window + " 30 50 click 1");
    ASSERT_TRUE(waitForChange(x.display(), window, menu, start.width / 3, start.height / 3, start.width / 2,
                              start.height / 2, 20.0))
        << "no open chooser";
    pause(1.0);
    run(x.display(), "xdotool type --delay 40 '" + dir.file(std::string(s.song) + ".hlv") + "'");
    run(x.display(), "xdotool key Return");
    ASSERT_TRUE(waitForLog(log, std::string(s.song) + "\"", 30.0)) << testsupport::readFile(log);

    // The view keeps drawing: the emitter's sparks show and move (a frozen editor never changes its
    // picture again).
    pause(2.0);
    const Picture a = screenshot(x.display(), window);
    ASSERT_EQ(a.width, start.width);
    EXPECT_GT(colouredPixels(a, 0, top, viewRight, bottom), 100);
    EXPECT_TRUE(waitForChange(x.display(), window, a, 0, top, viewRight, bottom, 30.0)) << "the view stopped";
  }
  // Both songs opened, neither was refused.
  const std::string text = testsupport::readFile(log);
  for (const auto& s : songs) {
    EXPECT_THAT(text, HasSubstr("[MUSIC.LOAD]: Midi opened\"" + fs::canonical(EDITOR_EXE).parent_path().string() + "/" +
                                musicFolder + "/" + s.song + "\""));
  }
  EXPECT_THAT(text, ::testing::Not(HasSubstr("Midi opened failed")));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("[ERROR]")));

  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code)) << "the editor did not close";
  EXPECT_EQ(code, 0);
  const std::vector<std::string> lines = logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), END_BANNER);
}

}  // namespace

namespace {

// Where the editor's controls are in its 1024 x 720 window (the shipped configuration's screen):
// dialog units become pixels with the dialog font's 7-pixel average width and 13-pixel height,
// below a 19-pixel menu bar; the panel (105 units wide) sits at the right edge.
constexpr int WINDOW_WIDTH = 1024, WINDOW_HEIGHT = 720, BAR = 19;
int unitsX(int units) { return (units * 7 + 2) / 4; }
int unitsY(int units) { return (units * 13 + 4) / 8; }
// Middle of a panel control given in dialog units.
std::string panelPoint(int x, int y, int width, int height) {
  const int left = WINDOW_WIDTH - unitsX(105);
  return std::to_string(left + (unitsX(x) + unitsX(x + width)) / 2) + " " +
         std::to_string(BAR + (unitsY(y) + unitsY(y + height)) / 2);
}
// Middle of a button of a modal dialog 220 units wide (52 high unless told), centred over the main
// window's client area (between the menu bar and the status line), below its title bar.
std::string dialogPoint(int x, int y, int width, int height, int dialogHeight = 52) {
  const int left = (WINDOW_WIDTH - unitsX(220)) / 2;
  const int top = BAR + (WINDOW_HEIGHT - 2 * BAR - unitsY(dialogHeight)) / 2 + BAR;
  return std::to_string(left + (unitsX(x) + unitsX(x + width)) / 2) + " " +
         std::to_string(top + (unitsY(y) + unitsY(y + height)) / 2);
}

bool waitForName(const std::string& display, const std::string& window, const std::string& name, double seconds) {
  const double end = now() + seconds;
  while (now() < end) {
    if (run(display, "xdotool getwindowname " + window) == name) return true;
    pause(0.2);
  }
  return false;
}

// The recovery offer is 76 units high: its buttons.
constexpr int OFFER_HEIGHT = 76;
std::string openRecoveredPoint() { return dialogPoint(84, 56, 70, 14, OFFER_HEIGHT); }
std::string discardPoint() { return dialogPoint(158, 56, 54, 14, OFFER_HEIGHT); }

// The recovery copies in a state folder.
std::vector<fs::path> recoveryCopies(const fs::path& state) {
  std::vector<fs::path> copies;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(state / "halcyra-editor", ec))
    if (entry.path().extension() == ".hlv") copies.push_back(entry.path());
  return copies;
}

bool waitForCopies(const fs::path& state, size_t count, double seconds) {
  const double end = now() + seconds;
  while (now() < end) {
    if (recoveryCopies(state).size() == count) return true;
    pause(0.1);
  }
  return false;
}

// A game file as the tree reader reads it and the writer writes it back, for comparing contents.
std::string normalised(const fs::path& file, const std::string& key = "", int32_t value = 0) {
  TREE::HEADER tree = TREE::LOAD(file.string());
  if (!key.empty()) TREE::SETINT(tree, key, value);
  testsupport::TempDir temp;
  const std::string out = temp.file("game.hlv");
  const bool saved = TREE::SAVE(out, tree);
  TREE::CLEAR(tree);
  return saved ? testsupport::readFile(out) : std::string("(not saved)");
}

int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

// The nebula example is opened from the command line; the last parameter of the last instance of
// its first level (the fourth Resonator's hue, 40) shows in the panel's value field.
TEST_F(EditorEndToEnd, AChangeAsksBeforeAltF4ClosesCancelKeepsItCtrlZUndoesItAndThenNothingIsAsked) {
  fs::copy_file(fs::path(RUN_EDITOR_DIR) / "games" / "nebula.hlv", dir.path() / "nebula.hlv");
  const fs::path state = dir.path() / "state";
  Editor editor(dir.path().string(), x.display(), dir.file("nebula.hlv"));
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - nebula.hlv", 20.0));
  pause(1.0);
  const Picture before = screenshot(x.display(), window);
  ASSERT_EQ(before.width, WINDOW_WIDTH);
  ASSERT_EQ(before.height, WINDOW_HEIGHT);

  // A digit typed into the value field: the game is modified, and a recovery copy is kept.
  run(x.display(), "xdotool mousemove --window " + window + " " + panelPoint(12, 387, 80, 12) + " click 1");
  pause(1.0);
  run(x.display(), "xdotool type --delay 100 5");
  ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - nebula.hlv *", 20.0));
  EXPECT_TRUE(waitForCopies(state, 1, 20.0));

  // Alt+F4 asks first.
  const Picture modified = screenshot(x.display(), window);
  run(x.display(), "xdotool key --window " + window + " alt+F4");
  const int qx0 = (WINDOW_WIDTH - unitsX(220)) / 2, qy0 = WINDOW_HEIGHT / 2 - 40;
  ASSERT_TRUE(waitForChange(x.display(), window, modified, qx0, qy0, qx0 + unitsX(220), qy0 + 80, 20.0))
      << "no question";
  pause(1.0);
  const std::string question = output(x.display(), "import -window " + window + " -depth 8 ppm:-");
  testsupport::writeFile("editor_question.ppm", question);  // beside the test, to look at
  int exitCode = -1;
  EXPECT_FALSE(editor.waitForExit(1.0, &exitCode)) << "closed without asking";

  // Cancel: the editor runs on with the change.
  const Picture asked = screenshot(x.display(), window);
  run(x.display(), "xdotool mousemove --window " + window + " " + dialogPoint(158, 32, 54, 14) + " click 1");
  ASSERT_TRUE(waitForChange(x.display(), window, asked, qx0, qy0, qx0 + unitsX(220), qy0 + 80, 20.0))
      << "the question stayed";
  EXPECT_FALSE(editor.waitForExit(1.0, &exitCode));
  EXPECT_EQ(run(x.display(), "xdotool getwindowname " + window), "Halcyra Particle Editor - nebula.hlv *");

  // Ctrl+Z: the panel shows the old value again, and the copy goes with the last change.
  run(x.display(), "xdotool key --window " + window + " ctrl+z");
  ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - nebula.hlv", 20.0));
  EXPECT_TRUE(waitForCopies(state, 0, 20.0));
  pause(1.0);
  const Picture undone = screenshot(x.display(), window);
  const int fx0 = WINDOW_WIDTH - unitsX(105) + unitsX(12), fy0 = BAR + unitsY(387);
  const int fx1 = WINDOW_WIDTH - unitsX(105) + unitsX(92), fy1 = BAR + unitsY(399);
  EXPECT_GT(changedPixels(before, modified, fx0, fy0, fx1, fy1), 10) << "the typed digit never showed";
  EXPECT_LT(changedPixels(before, undone, fx0, fy0, fx1, fy1), 10) << "the field does not show the old value";

  // Nothing unsaved: Alt+F4 closes at once, and no copy is left.
  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(logLines().back(), END_BANNER);
  EXPECT_TRUE(recoveryCopies(state).empty());
  EXPECT_EQ(testsupport::readFile(dir.file("nebula.hlv")),
            testsupport::readFile((fs::path(RUN_EDITOR_DIR) / "games" / "nebula.hlv").string()));
}

// SIGTERM ends a modified editor at once but keeps the work in the recovery copy, which opens to the
// same game; the next start offers it.
TEST_F(EditorEndToEnd, SigtermKeepsUnsavedWorkInARecoveryCopyThatTheNextStartOffers) {
  fs::copy_file(fs::path(RUN_EDITOR_DIR) / "games" / "nebula.hlv", dir.path() / "nebula.hlv");
  const fs::path state = dir.path() / "state";
  {
    Editor editor(dir.path().string(), x.display(), dir.file("nebula.hlv"));
    const std::string window = startAndFindWindow(editor);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - nebula.hlv", 20.0));
    pause(1.0);
    run(x.display(), "xdotool mousemove --window " + window + " " + panelPoint(12, 387, 80, 12) + " click 1");
    pause(1.0);
    run(x.display(), "xdotool type --delay 100 5");
    ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - nebula.hlv *", 20.0));
    editor.signal(SIGTERM);
    int code = -1;
    ASSERT_TRUE(editor.waitForExit(20.0, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(logLines().back(), END_BANNER);
  }
  const std::vector<fs::path> copies = recoveryCopies(state);
  ASSERT_EQ(copies.size(), 1u);
  // The copy is the game with the one change: the hue typed as 405 is kept by the tool as 359.
  const std::string game = testsupport::readFile(dir.file("nebula.hlv"));
  EXPECT_EQ(normalised(copies[0]), normalised(dir.file("nebula.hlv"), "Aurora[1].Resonator[4].hue", 359));
  EXPECT_EQ(testsupport::readFile(dir.file("nebula.hlv")), game);  // the user's file untouched

  // The next start offers the copy; opened, it is a modified game without a file of its own.
  Editor editor(dir.path().string(), x.display());
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  pause(1.0);
  const int qx0 = (WINDOW_WIDTH - unitsX(220)) / 2, qy0 = WINDOW_HEIGHT / 2 - 40;
  const Picture offered = screenshot(x.display(), window);
  run(x.display(), "xdotool mousemove --window " + window + " " + openRecoveredPoint() + " click 1");
  ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - nebula.hlv (recovered) *", 20.0))
      << run(x.display(), "xdotool getwindowname " + window);
  ASSERT_TRUE(waitForChange(x.display(), window, offered, qx0, qy0, qx0 + unitsX(220), qy0 + 80, 20.0));

  // Closing asks; Don't Save closes, and the copy goes.
  const Picture shown = screenshot(x.display(), window);
  run(x.display(), "xdotool key --window " + window + " alt+F4");
  ASSERT_TRUE(waitForChange(x.display(), window, shown, qx0, qy0, qx0 + unitsX(220), qy0 + 80, 20.0))
      << "no question";
  pause(1.0);
  run(x.display(), "xdotool mousemove --window " + window + " " + dialogPoint(98, 32, 54, 14) + " click 1");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(recoveryCopies(state).empty());
}

namespace {

// Waits until two screenshots a second apart compare as wanted in the rectangle (equal: no pixel
// differs; different: many do).
bool waitForPair(const std::string& display, const std::string& window, bool equal, int x0, int y0, int x1, int y1,
                 double seconds) {
  const double end = now() + seconds;
  while (now() < end) {
    const Picture a = screenshot(display, window);
    pause(1.0);
    const Picture b = screenshot(display, window);
    if (a.width == 0 || a.width != b.width || a.height != b.height) continue;
    const int changed = changedPixels(a, b, x0, y0, x1, y1);
    if (equal ? changed == 0 : changed > 200) return true;
  }
  return false;
}

TEST_F(EditorEndToEnd, StartedFromElsewhereWithAGameOnItsCommandLineShowsItAndSpacePausesAndResumes) {
  // The editor installed as a folder of its own, started through a link in bin/ from a folder that
  // has no configuration: it finds its configuration, tools and songs in its own folder.
  testsupport::TempDir prefix, elsewhere;
  const fs::path program = prefix.path() / "lib" / "halcyra-editor";
  fs::create_directories(program);
  fs::create_directories(prefix.path() / "bin");
  fs::copy_file(EDITOR_EXE, program / "halcyra-editor");
  fs::copy_file(fs::path(RUN_EDITOR_DIR) / "Config.hlc", program / "Config.hlc");
  for (const char* item : {"tools", "textures", "shaders", "music", "TimGM6mb.sf2"})
    fs::create_symlink(fs::canonical(fs::path(RUN_EDITOR_DIR) / item), program / item);
  fs::create_symlink("../lib/halcyra-editor/halcyra-editor", prefix.path() / "bin" / "halcyra-editor");
  const std::string game = std::string(RUN_EDITOR_DIR) + "/games/nebula.hlv";
  log = (program / "halcyra.log").string();

  Editor editor(elsewhere.path().string(), x.display(), game, (prefix.path() / "bin" / "halcyra-editor").string());
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForLog(log, "aurora.mid", 30.0)) << testsupport::readFile(log);
  EXPECT_FALSE(fs::exists(elsewhere.path() / "halcyra.log"));

  // The game runs: coloured particles in the view, moving.
  pause(4.0);
  const Picture running = screenshot(x.display(), window);
  ASSERT_GT(running.width, 400);
  const int viewRight = running.width - 200, top = 50, bottom = running.height - 30;
  EXPECT_GT(colouredPixels(running, 0, top, viewRight, bottom), 300);
  EXPECT_TRUE(waitForPair(x.display(), window, false, 0, top, viewRight, bottom, 30.0)) << "the view does not run";

  // Space pauses: the picture stands still.
  run(x.display(), "xdotool key --window " + window + " space");
  EXPECT_TRUE(waitForPair(x.display(), window, true, 0, top, viewRight, bottom, 30.0)) << "the view did not pause";
  EXPECT_GT(colouredPixels(screenshot(x.display(), window), 0, top, viewRight, bottom), 300)
      << "the paused picture still shows the particles";

  // Space again resumes it.
  run(x.display(), "xdotool key --window " + window + " space");
  EXPECT_TRUE(waitForPair(x.display(), window, false, 0, top, viewRight, bottom, 30.0)) << "the view did not resume";

  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  EXPECT_THAT(testsupport::readFile(log), HasSubstr(END_BANNER));
}

// The editor's window on a display, once its log shows the start-up done.
std::string findWindow(const std::string& display, const std::string& log) {
  EXPECT_TRUE(waitForLog(log, "[MUSIC.INIT]", 60.0)) << testsupport::readFile(log);
  const std::string window = run(display, "xdotool search --sync --name 'Halcyra Particle Editor' | head -1");
  EXPECT_FALSE(window.empty());
  return window;
}

// Clicks the value field of the panel and types there.
void typeValue(const std::string& display, const std::string& window, const std::string& text) {
  run(display, "xdotool mousemove --window " + window + " " + panelPoint(12, 387, 80, 12) + " click 1");
  pause(1.0);
  run(display, "xdotool type --delay 100 " + text);
}

// Two editors at once, each on a display and in a folder of its own, with one state folder: each
// keeps a copy of its own; one is killed, the other saves and closes; the next start offers exactly
// the killed one's copy, with its last change.
TEST_F(EditorEndToEnd, TwoEditorsKeepCopiesOfTheirOwnAndTheNextStartOffersOnlyTheKilledOnes) {
  XServer secondX;
  ASSERT_FALSE(secondX.display().empty());
  testsupport::TempDir other;
  fs::copy_file(fs::path(RUN_EDITOR_DIR) / "Config.hlc", other.path() / "Config.hlc");
  const fs::path nebula = fs::path(RUN_EDITOR_DIR) / "games" / "nebula.hlv";
  fs::copy_file(nebula, dir.path() / "killed.hlv");
  fs::copy_file(nebula, other.path() / "closed.hlv");
  const fs::path state = dir.path() / "state";
  const std::string otherLog = other.file("halcyra.log");
  {
    Editor killed(dir.path().string(), x.display(), dir.file("killed.hlv"), EDITOR_EXE, state.string());
    Editor closed(other.path().string(), secondX.display(), other.file("closed.hlv"), EDITOR_EXE, state.string());
    const std::string killedWindow = findWindow(x.display(), log);
    const std::string closedWindow = findWindow(secondX.display(), otherLog);
    ASSERT_FALSE(killedWindow.empty());
    ASSERT_FALSE(closedWindow.empty());
    ASSERT_TRUE(waitForName(x.display(), killedWindow, "Halcyra Particle Editor - killed.hlv", 20.0));
    ASSERT_TRUE(waitForName(secondX.display(), closedWindow, "Halcyra Particle Editor - closed.hlv", 20.0));
    pause(1.0);

    typeValue(secondX.display(), closedWindow, "1");
    ASSERT_TRUE(waitForName(secondX.display(), closedWindow, "Halcyra Particle Editor - closed.hlv *", 20.0));
    typeValue(x.display(), killedWindow, "5");
    ASSERT_TRUE(waitForName(x.display(), killedWindow, "Halcyra Particle Editor - killed.hlv *", 20.0));
    EXPECT_TRUE(waitForCopies(state, 2, 20.0)) << "each editor keeps a copy of its own";
    // The killed editor's last change, 3 seconds before the kill: the hue (405, kept as 359) becomes 4.
    run(x.display(), "xdotool key --delay 100 BackSpace BackSpace");
    pause(3.0);
    killed.signal(SIGKILL);
    int code = -1;
    ASSERT_TRUE(killed.waitForExit(20.0, &code));
    EXPECT_EQ(code, 128 + SIGKILL);

    // The other saves and closes cleanly: its copy goes, the killed one's stays.
    run(secondX.display(), "xdotool key --window " + closedWindow + " ctrl+s");
    ASSERT_TRUE(waitForName(secondX.display(), closedWindow, "Halcyra Particle Editor - closed.hlv", 20.0));
    run(secondX.display(), "xdotool key --window " + closedWindow + " alt+F4");
    ASSERT_TRUE(closed.waitForExit(20.0, &code));
    EXPECT_EQ(code, 0);
  }
  EXPECT_EQ(normalised(other.file("closed.hlv")), normalised(nebula, "Aurora[1].Resonator[4].hue", 359));
  const std::vector<fs::path> copies = recoveryCopies(state);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(normalised(copies[0]), normalised(nebula, "Aurora[1].Resonator[4].hue", 4));
  EXPECT_EQ(testsupport::readFile(dir.file("killed.hlv")), testsupport::readFile(nebula.string()));

  // The next start offers that one copy, naming its game; opened, it holds the last change.
  Editor next(dir.path().string(), x.display(), "", EDITOR_EXE, state.string());
  const std::string window = findWindow(x.display(), log);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForLog(log, "[RECOVERY.OFFER]", 20.0)) << testsupport::readFile(log);
  pause(1.0);
  testsupport::writeFile("editor_recovery_offer.ppm", output(x.display(), "import -window " + window + " -depth 8 ppm:-"));
  const std::string text = testsupport::readFile(log);
  EXPECT_EQ(countOf(text, "[RECOVERY.OFFER]"), 1) << text;
  EXPECT_THAT(text, HasSubstr("[RECOVERY.OFFER]: Offer \"" + copies[0].string() + "\": killed.hlv, last changed "));
  run(x.display(), "xdotool mousemove --window " + window + " " + openRecoveredPoint() + " click 1");
  ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - killed.hlv (recovered) *", 20.0))
      << run(x.display(), "xdotool getwindowname " + window);
  // The editor's own copy takes the work over; the copy it opened then goes.
  ASSERT_TRUE(waitForCopies(state, 1, 20.0));
  const double end = now() + 20.0;
  while (now() < end && fs::exists(copies[0])) pause(0.1);
  EXPECT_FALSE(fs::exists(copies[0]));
  const std::vector<fs::path> own = recoveryCopies(state);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(normalised(own[0]), normalised(nebula, "Aurora[1].Resonator[4].hue", 4));

  const int qx0 = (WINDOW_WIDTH - unitsX(220)) / 2, qy0 = WINDOW_HEIGHT / 2 - 40;
  const Picture shown = screenshot(x.display(), window);
  run(x.display(), "xdotool key --window " + window + " alt+F4");
  ASSERT_TRUE(waitForChange(x.display(), window, shown, qx0, qy0, qx0 + unitsX(220), qy0 + 80, 20.0)) << "no question";
  pause(1.0);
  run(x.display(), "xdotool mousemove --window " + window + " " + dialogPoint(98, 32, 54, 14) + " click 1");
  int code = -1;
  ASSERT_TRUE(next.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(recoveryCopies(state).empty());
}

// A tool that crashes in its frame message once its parameter is 666: the value typed into the
// panel ends the editor with SIGSEGV, the copy holds the typed value, the log ends with one ERROR
// line naming the tool and the message, and the next start's offer names them too.
TEST_F(EditorEndToEnd, AToolThatCrashesLeavesTheChangeInTheCopyAndIsNamedInTheLogAndTheNextOffer) {
  // The editor installed with the crashing tool as its only tool (the configuration names the
  // program folder's tools); it logs into the working folder.
  testsupport::TempDir prefix;
  const fs::path program = prefix.path() / "halcyra-editor";
  fs::create_directories(program / "tools");
  fs::copy_file(EDITOR_EXE, program / "halcyra-editor");
  fs::copy_file(fs::path(RUN_EDITOR_DIR) / "Config.hlc", program / "Config.hlc");
  for (const char* item : {"textures", "shaders", "music", "TimGM6mb.sf2"})
    fs::create_symlink(fs::canonical(fs::path(RUN_EDITOR_DIR) / item), program / item);
  fs::copy_file(CRASH_TOOL, program / "tools" / "crash_tool.so");
  const std::string game = dir.file("fuse.hlv");
  testsupport::writeFile(game, "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Fuse\">\r\n"
                               "<Fuse>\r\n <NextLevel = \"Fuse\">\r\n <MusicFile = \"aurora.mid\">\r\n"
                               " <Crasher>\r\n  <fuse = 66>\r\n </Crasher>\r\n</Fuse>\r\n");
  const fs::path state = dir.path() / "state";
  {
    Editor editor(dir.path().string(), x.display(), game, (program / "halcyra-editor").string());
    const std::string window = findWindow(x.display(), log);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - fuse.hlv", 20.0));
    pause(1.0);
    typeValue(x.display(), window, "6");  // 66 becomes 666
    int code = -1;
    ASSERT_TRUE(editor.waitForExit(20.0, &code)) << "the tool did not crash the editor";
    EXPECT_EQ(code, 128 + SIGSEGV);
  }
  const std::vector<std::string> lines = logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines.back(), ::testing::MatchesRegex(R"(\[ERROR\] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] \[CRASH\]: )"
                                                    R"(Crashed \(SIGSEGV\) in tool "crash_tool.so" while it was sent message 2)"));
  EXPECT_EQ(countOf(testsupport::readFile(log), "[ERROR]"), 1) << testsupport::readFile(log);
  const std::vector<fs::path> copies = recoveryCopies(state);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(normalised(copies[0]), normalised(game, "Fuse[1].Crasher[1].fuse", 666));

  // The next start names the tool and the message in its offer; Discard lets the copy go.
  Editor editor(dir.path().string(), x.display(), "", (program / "halcyra-editor").string());
  const std::string window = findWindow(x.display(), log);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForLog(log, "[RECOVERY.OFFER]", 20.0)) << testsupport::readFile(log);
  EXPECT_THAT(testsupport::readFile(log),
              HasSubstr("fuse.hlv, last changed ")) << testsupport::readFile(log);
  EXPECT_THAT(testsupport::readFile(log), HasSubstr(". That run crashed in the tool crash_tool.so (message 2)."));
  pause(1.0);
  testsupport::writeFile("editor_crash_offer.ppm", output(x.display(), "import -window " + window + " -depth 8 ppm:-"));
  run(x.display(), "xdotool mousemove --window " + window + " " + discardPoint() + " click 1");
  EXPECT_TRUE(waitForCopies(state, 0, 20.0));
  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(logLines().back(), END_BANNER);
}

}  // namespace

namespace {

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Ctrl+S on a game without a file opens the save chooser, and Escape closes it again.
void saveChooserComesAndGoes(const std::string& display, const std::string& window, const Picture& before) {
  const int cx = before.width / 2, cy = before.height / 2;
  run(display, "xdotool key --window " + window + " ctrl+s");
  ASSERT_TRUE(waitForChange(display, window, before, cx - 150, cy - 100, cx + 150, cy + 100, 20.0)) << "no save chooser";
  pause(0.5);
  const Picture chooser = screenshot(display, window);
  run(display, "xdotool key --window " + window + " Escape");
  ASSERT_TRUE(waitForChange(display, window, chooser, cx - 150, cy - 100, cx + 150, cy + 100, 20.0)) << "the chooser stays";
}

// A text file named like a game, handed to the real editor on its command line and through File >
// Open: each time a message says why it is not opened, and saving afterwards never touches it. A
// new game after an example game asks for a name and leaves the example alone.
TEST_F(EditorEndToEnd, NotesNamedLikeAGameAreRefusedWithAMessageAndNeitherCtrlSNorCtrlNAfterAGameWritesOverAFile) {
  const std::string notes = dir.file("notes.hlv");
  const std::string text = "Shopping list\r\nmilk, bread\r\n<call Anna about the trip\r\n";
  testsupport::writeFile(notes, text);
  const std::string refusal = "[DOCUMENT.OPEN]: notes.hlv is not a game the editor can read: line 1: text outside a tag";
  Editor editor(dir.path().string(), x.display(), notes);
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForLog(log, refusal, 30.0)) << testsupport::readFile(log);
  EXPECT_EQ(run(x.display(), "xdotool getwindowname " + window), "Halcyra Particle Editor - Untitled");
  pause(1.0);
  const Picture message = screenshot(x.display(), window);
  ASSERT_GT(message.width, 400);
  const int cx = message.width / 2, cy = message.height / 2;

  // Enter takes the message away; Ctrl+S then asks for a name (the game is new), Escape gives none.
  const auto dismissAndSave = [&](const Picture& shown) {
    run(x.display(), "xdotool key --window " + window + " Return");
    ASSERT_TRUE(waitForChange(x.display(), window, shown, cx - 150, cy - 30, cx + 150, cy + 30, 20.0)) << "the message stays";
    pause(0.5);
    saveChooserComesAndGoes(x.display(), window, screenshot(x.display(), window));
    EXPECT_EQ(testsupport::readFile(notes), text);
  };
  dismissAndSave(message);

  // File, then Open, the notes typed into the chooser: the same message, the same safety.
  pause(0.5);
  const Picture before = screenshot(x.display(), window);
  run(x.display(), "xdotool mousemove --window " + window + " 20 9 click 1");
  ASSERT_TRUE(waitForChange(x.display(), window, before, 0, 20, 120, 120, 20.0)) << "no File menu";
  const Picture menu = screenshot(x.display(), window);
  run(x.display(), "xdotool mousemove --window " + window + " 30 50 click 1");
  ASSERT_TRUE(waitForChange(x.display(), window, menu, cx - 150, cy - 100, cx + 150, cy + 100, 20.0)) << "no open chooser";
  pause(1.0);
  run(x.display(), "xdotool type --delay 40 '" + notes + "'");
  const Picture typed = screenshot(x.display(), window);
  run(x.display(), "xdotool key Return");
  ASSERT_TRUE(waitForChange(x.display(), window, typed, cx - 150, cy - 100, cx + 150, cy + 100, 20.0));
  const double until = now() + 20.0;
  while (now() < until && occurrences(testsupport::readFile(log), refusal) < 2) pause(0.1);
  EXPECT_EQ(occurrences(testsupport::readFile(log), refusal), 2);
  pause(1.0);
  dismissAndSave(screenshot(x.display(), window));
  EXPECT_EQ(run(x.display(), "xdotool getwindowname " + window), "Halcyra Particle Editor - Untitled");

  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testsupport::readFile(notes), text);
}

TEST_F(EditorEndToEnd, CtrlNAfterAnExampleGameIsUntitledAndCtrlSAsksForANameLeavingTheExampleAsItWas) {
  const std::string game = dir.file("nebula.hlv");
  fs::copy_file(std::string(RUN_EDITOR_DIR) + "/games/nebula.hlv", game);
  const std::string bytes = testsupport::readFile(game);
  Editor editor(dir.path().string(), x.display(), game);
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForLog(log, "aurora.mid", 30.0)) << testsupport::readFile(log);
  const auto waitForCaption = [&](const std::string& caption) {
    for (const double until = now() + 20.0; now() < until; pause(0.1))
      if (run(x.display(), "xdotool getwindowname " + window) == caption) return;
  };
  waitForCaption("Halcyra Particle Editor - nebula.hlv");
  EXPECT_EQ(run(x.display(), "xdotool getwindowname " + window), "Halcyra Particle Editor - nebula.hlv");

  run(x.display(), "xdotool key --window " + window + " ctrl+n");
  waitForCaption("Halcyra Particle Editor - Untitled");
  EXPECT_EQ(run(x.display(), "xdotool getwindowname " + window), "Halcyra Particle Editor - Untitled");
  pause(1.0);
  const Picture empty = screenshot(x.display(), window);
  ASSERT_GT(empty.width, 400);
  saveChooserComesAndGoes(x.display(), window, empty);
  EXPECT_EQ(testsupport::readFile(game), bytes);

  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testsupport::readFile(game), bytes);
}

// The first press after a dialog counts: a game opened through File > Open, and at once the hand
// goes to its instance and drags it, with no click in the view before.
TEST_F(EditorEndToEnd, AnInstanceDraggedRightAfterFileOpenMoves) {
  const std::string game = dir.file("one.hlv");
  const std::string bytes =
      "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Field\">\r\n<Field>\r\n"
      " <NextLevel = \"\">\r\n <MusicFile = \"aurora.mid\">\r\n"
      " <Emitter>\r\n  <x = 400>\r\n  <y = 300>\r\n  <rate = 0>\r\n </Emitter>\r\n</Field>\r\n";
  testsupport::writeFile(game, bytes);
  Editor editor(dir.path().string(), x.display());
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  pause(1.0);
  const Picture before = screenshot(x.display(), window);
  ASSERT_GT(before.width, 400);
  run(x.display(), "xdotool mousemove --window " + window + " 20 9 click 1");
  ASSERT_TRUE(waitForChange(x.display(), window, before, 0, 20, 120, 120, 20.0)) << "no File menu";
  const Picture menu = screenshot(x.display(), window);
  run(x.display(), "xdotool mousemove --window " + window + " 30 50 click 1");
  ASSERT_TRUE(waitForChange(x.display(), window, menu, before.width / 3, before.height / 3, before.width / 2,
                            before.height / 2, 20.0))
      << "no open chooser";
  pause(1.0);
  run(x.display(), "xdotool type --delay 40 '" + game + "'");
  run(x.display(), "xdotool key Return");
  ASSERT_TRUE(waitForLog(log, "aurora.mid", 30.0)) << testsupport::readFile(log);
  pause(2.0);

  // The game area is the black rectangle of the view (no particles: the rate is 0); the instance
  // is at its centre.
  const Picture shown = screenshot(x.display(), window);
  int left = shown.width, right = -1, top = shown.height, bottom = -1;
  for (int y = 30; y < shown.height - 25; ++y)
    for (int x = 0; x < shown.width - 190; ++x) {
      const uint8_t* c = shown.at(x, y);
      if (c[0] + c[1] + c[2] < 10) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  ASSERT_GT(right - left, 300);
  ASSERT_GT(bottom - top, 200);
  const int cx = (left + right) / 2, cy = (top + bottom) / 2;

  // Straight there and down, as a hand does: no frame between the move and the press.
  run(x.display(), "xdotool mousemove --window " + window + " " + std::to_string(cx) + " " + std::to_string(cy) + " mousedown 1");
  for (int i = 0; i < 10; ++i) {
    run(x.display(), "xdotool mousemove_relative 10 0");
    pause(0.05);
  }
  run(x.display(), "xdotool mouseup 1");
  pause(1.0);
  run(x.display(), "xdotool key --window " + window + " ctrl+s");
  for (const double until = now() + 20.0; now() < until && testsupport::readFile(game) == bytes;) pause(0.1);
  const std::string saved = testsupport::readFile(game);
  const size_t at = saved.find("<x = ");
  ASSERT_NE(at, std::string::npos) << saved;
  const int movedTo = std::atoi(saved.c_str() + at + 5);
  EXPECT_GT(movedTo, 450) << saved;  // 100 pixels to the right of 400 in a view about as wide as the game
  const size_t yAt = saved.find("<y = ");
  ASSERT_NE(yAt, std::string::npos) << saved;
  EXPECT_NEAR(std::atoi(saved.c_str() + yAt + 5), 300, 2) << saved;

  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
}

}  // namespace

namespace {

// An 800 x 600 game: a Vortex at 200, 150 and an Emitter at 600, 450; the Emitter, listed last, is
// the instance the panel shows after the open.
const char* const PICK_GAME =
    "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Field\">\r\n"
    "<Field>\r\n <NextLevel = \"\">\r\n <MusicFile = \"\">\r\n"
    " <Vortex>\r\n  <x = 200>\r\n  <y = 150>\r\n  <radius = 60>\r\n  <pull = 0>\r\n  <swirl = 0>\r\n"
    "  <hue = 300>\r\n </Vortex>\r\n"
    " <Emitter>\r\n  <x = 600>\r\n  <y = 450>\r\n  <rate = 0>\r\n  <speed = 0>\r\n  <direction = 0>\r\n"
    "  <spread = 40>\r\n  <life = 25>\r\n  <hue = 190>\r\n  <huespread = 40>\r\n </Emitter>\r\n</Field>\r\n";

// Window pixel of a point of that game: the view is left of the panel, between the toolbar (14
// units) below the menu bar and the status line; the game is fitted into it keeping its shape.
std::string gamePoint(double gameX, double gameY) {
  const int top = BAR + unitsY(14);
  const int width = WINDOW_WIDTH - unitsX(105), height = WINDOW_HEIGHT - top - BAR;
  const double scale = std::min(width / 800.0, height / 600.0);
  const double left = (width - 800.0 * scale) / 2.0, above = (height - 600.0 * scale) / 2.0;
  return std::to_string(static_cast<int>(std::lround(left + gameX * scale))) + " " +
         std::to_string(static_cast<int>(std::lround(top + above + (600.0 - gameY) * scale)));
}

}  // namespace

// A click on the Vortex in the view makes it the panel's instance: the inspector and the value field
// show its parameters. A hue typed beyond what it takes (999) is kept by the tool as 359, which the
// field shows when Enter ends the typing and the saved file holds.
TEST_F(EditorEndToEnd, AnInstancePickedInTheViewIsThePanelsAndAValueBeyondItsRangeIsKeptAsTheToolHoldsIt) {
  const std::string game = dir.file("pick.hlv");
  testsupport::writeFile(game, PICK_GAME);
  // The inspector's rows and the value field, in window pixels.
  const int px0 = WINDOW_WIDTH - unitsX(105) + unitsX(12), px1 = WINDOW_WIDTH - unitsX(105) + unitsX(92);
  const int rows0 = BAR + unitsY(228), rows1 = BAR + unitsY(228 + 12 * 6);
  const int value0 = BAR + unitsY(387), value1 = BAR + unitsY(399);
  const std::string restingPoint = gamePoint(780, 20);  // an empty corner of the view

  Picture opened, typed, entered;
  {
    Editor editor(dir.path().string(), x.display(), game);
    const std::string window = startAndFindWindow(editor);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - pick.hlv", 20.0));
    run(x.display(), "xdotool mousemove --window " + window + " " + restingPoint);
    pause(1.5);
    opened = screenshot(x.display(), window);
    ASSERT_EQ(opened.width, WINDOW_WIDTH);

    // The pointer rests on the Vortex for a few frames (it is then the hovered one), and clicks.
    run(x.display(), "xdotool mousemove --window " + window + " " + gamePoint(200, 150));
    pause(1.0);
    run(x.display(), "xdotool click 1");
    pause(0.5);
    run(x.display(), "xdotool mousemove --window " + window + " " + restingPoint);
    ASSERT_TRUE(waitForChange(x.display(), window, opened, px0, rows0, px1, rows1, 20.0))
        << "the inspector still shows the Emitter";

    // 999 typed over the value field's hue: the tool keeps 359.
    run(x.display(), "xdotool mousemove --window " + window + " " + panelPoint(12, 387, 80, 12) + " click 1");
    pause(0.5);
    run(x.display(), "xdotool key --window " + window + " ctrl+a");
    run(x.display(), "xdotool type --delay 100 999");
    ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - pick.hlv *", 20.0));
    run(x.display(), "xdotool mousemove --window " + window + " " + restingPoint);
    pause(1.0);
    typed = screenshot(x.display(), window);
    run(x.display(), "xdotool key --window " + window + " Return");
    pause(1.0);
    entered = screenshot(x.display(), window);
    EXPECT_GT(changedPixels(typed, entered, px0, value0, px1, value1), 10) << "the field still shows 999";

    run(x.display(), "xdotool key --window " + window + " ctrl+s");
    ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - pick.hlv", 20.0));
    run(x.display(), "xdotool key --window " + window + " alt+F4");
    int code = -1;
    ASSERT_TRUE(editor.waitForExit(20.0, &code));
    EXPECT_EQ(code, 0);
  }
  TREE::HEADER saved = TREE::LOAD(game);
  EXPECT_EQ(TREE::GETINT(saved, "Field[1].Vortex[1].hue"), 359);
  EXPECT_EQ(TREE::GETINT(saved, "Field[1].Emitter[1].huespread"), 40);  // the Emitter was not the one
  EXPECT_EQ(TREE::GETINT(saved, "Field[1].Emitter[1].hue"), 190);
  TREE::CLEAR(saved);

  // Started again on the saved game and the Vortex picked: the panel shows what it showed after
  // Enter, read from the tool this time.
  Editor editor(dir.path().string(), x.display(), game);
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - pick.hlv", 20.0));
  run(x.display(), "xdotool mousemove --window " + window + " " + gamePoint(200, 150));
  pause(1.0);
  run(x.display(), "xdotool click 1");
  pause(0.5);
  run(x.display(), "xdotool mousemove --window " + window + " " + restingPoint);
  pause(1.5);
  const Picture again = screenshot(x.display(), window);
  EXPECT_LT(changedPixels(entered, again, px0, rows0, px1, rows1), 10) << "the inspector shows other values";
  EXPECT_LT(changedPixels(entered, again, px0, value0, px1, value1), 10) << "the field did not show 359";
  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  EXPECT_TRUE(editor.waitForExit(20.0, &code));
}
