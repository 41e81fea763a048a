// dunmark.exe, the Windows build, under Wine in a private X server with a fresh Wine prefix of
// its own, started with options as on Linux (a doubled window, a named world): the window and its
// caption, the console lines, a picture of land and sky, W (or S) walking, the mouse turning, F12
// saving a PNG, F11 going fullscreen and back, typed keys, and Esc ending it with exit code 0.
// Then, in the prefix already made, its headless benchmark draws the same pictures as the Linux
// build's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"
#include "child_process.h"
#include "dunmark_picture.h"
#include "x_server.h"

namespace fs = std::filesystem;

namespace {

using e2e::changedShare;
using e2e::look;
using e2e::Look;
using e2e::readStatus;
using e2e::Status;
using e2e::stripMismatch;

const char* const BITMAPS[] = {"grass.bmp", "rock.bmp", "sky.bmp", "tree_leaves.bmp", "tree1.bmp", "water.bmp", "tree2.bmp", "tree3.bmp"};
constexpr uint32_t RED = 0xFF0000, WHITE = 0xFFFFFF;
constexpr int SCALE = 2;  // the window shows each picture pixel as a 2 x 2 block
// A fresh prefix is made on the first start; on a loaded machine that can take minutes.
constexpr double START_SECONDS = 400;

// Polls the condition every fifth of a second until it holds or the seconds have passed.
bool waitUntil(double seconds, const std::function<bool()>& condition) {
  return testsupport::waitUntil(seconds, condition, 0.2);
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

using testsupport::shellQuoted;


// The picture shown at factor times its size from (left, top) of the window on, one window pixel
// of each block, as a 640 x 480 picture.
e2e::Picture shrunk(const e2e::Picture& window, int left, int top, int factor) {
  e2e::Picture p;
  p.width = 640;
  p.height = 480;
  p.rgb.resize(640 * 480 * 3);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      for (int k = 0; k < 3; ++k) p.rgb[(size_t(y) * 640 + x) * 3 + k] = window.rgb[((size_t(top) + y * factor) * window.width + left + x * factor) * 3 + k];
  return p;
}

// Ends every Wine process of the prefix, so nothing outlives the test.
struct WineServerGuard {
  std::string wineserver, prefix;
  ~WineServerGuard() {
    if (wineserver.empty()) return;
    std::system(("WINEPREFIX=" + shellQuoted(prefix) + " " + shellQuoted(wineserver) + " -k >/dev/null 2>&1").c_str());
  }
};

class DunmarkUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.running()) << "Xvfb did not start";
    wine = trimmed(e2e::runOnDisplay(x.display(), "command -v wine"));
    wineserver = trimmed(e2e::runOnDisplay(x.display(), "command -v wineserver"));
    ASSERT_FALSE(wine.empty() || wineserver.empty()) << "Wine is not installed; scripts/setup installs it";
    exe = fs::path(DUNMARK_WINDOWS_DIR) / "dunmark.exe";
    ASSERT_TRUE(fs::exists(exe)) << exe << " is missing; scripts/build-windows makes it";
    for (const char* name : BITMAPS) fs::copy_file(fs::path(DUNMARK_WINDOWS_DIR) / name, dir.path() / name);
  }

  std::string xdotool(const std::string& args) { return e2e::runOnDisplay(x.display(), "xdotool " + args + " 2>&1"); }
  std::string geometry() {
    const std::string text = xdotool("getwindowgeometry " + id);
    const size_t at = text.find("Geometry: ");
    return at == std::string::npos ? text : trimmed(text.substr(at + 10));
  }
  // The 640 x 480 picture, one window pixel of each 2 x 2 block; empty unless the window has
  // exactly the doubled size.
  e2e::Picture shot() {
    const e2e::Picture window = e2e::screenshot(x.display(), id);
    return window.width == 640 * SCALE && window.height == 480 * SCALE ? shrunk(window, 0, 0, SCALE) : e2e::Picture{};
  }

  // Room for the doubled window with its frame; fullscreen it shows the picture three times its
  // size between two bars.
  e2e::XServer x{"2048x1440x24"};
  testsupport::TempDir dir;
  std::string wine, wineserver, id;
  fs::path exe;
};

TEST_F(DunmarkUnderWine, RunsLikeTheLinuxBuild) {
  const std::string prefix = dir.file("wineprefix");
  WineServerGuard guard{wineserver, prefix};
  e2e::ChildOptions o;
  o.program = wine;
  o.arguments = {exe.string(), "--scale", std::to_string(SCALE), "--seed", "7"};
  o.folder = dir.path().string();
  o.environment["DISPLAY"] = x.display();
  o.environment["WINEPREFIX"] = prefix;
  o.environment["WINEDEBUG"] = "-all";
  // No offers to download the .NET and HTML engines while the fresh prefix is made.
  o.environment["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
  o.stdoutFile = dir.file("stdout.txt");
  o.stderrFile = dir.file("stderr.txt");
  e2e::ChildProcess viewer(o);
  ASSERT_TRUE(viewer.started());
  int code = -1;
  bool ended = false;
  auto running = [&] {
    if (!ended) ended = viewer.waitForExit(0, &code);
    return !ended;
  };
  auto output = [&] { return "stdout:\n" + testsupport::readFile(o.stdoutFile) + "stderr:\n" + testsupport::readFile(o.stderrFile); };

  // The window is captioned "Dunmark" while the world is made, then gets its full title.
  const bool found = waitUntil(START_SECONDS, [&] {
    id = trimmed(e2e::runOnDisplay(x.display(), "xdotool search --name '^Dunmark( |$)' 2>/dev/null | head -1"));
    return !id.empty() || !running();
  });
  ASSERT_TRUE(found && !id.empty()) << "no Dunmark window; ended: " << ended << " code " << code << "\n" << output();
  ASSERT_TRUE(waitUntil(START_SECONDS, [&] { return xdotool("getwindowname " + id) == "Dunmark ( ESC to Quit )\n" || !running(); }))
      << xdotool("getwindowname " + id);
  ASSERT_TRUE(running()) << "ended with " << code << "\n" << output();
  // Written in text mode, as Windows ends its lines.
  EXPECT_EQ(testsupport::readFile(o.stdoutFile), "Generating map...\r\nTexturing...\r\ndone\r\nDone\r\n");
  EXPECT_EQ(geometry(), "1280x960");

  // The first frames: the status lines over a picture of land and sky.
  e2e::Picture start;
  Status first;
  ASSERT_TRUE(waitUntil(60, [&] {
    start = shot();
    first = start.width == 640 && start.height == 480 ? readStatus(start) : Status{};
    return first.read;
  })) << "status line read as: " << first.text;
  EXPECT_EQ(first.x, 2048);
  EXPECT_EQ(first.y, 2048);
  EXPECT_EQ(first.angle, 0);
  EXPECT_EQ(e2e::readText(start, 10, 10, RED, 4), "FPS");
  EXPECT_EQ(e2e::readText(start, 10, 460, WHITE, 40), "Move: WASD Mouse Space Shift");
  EXPECT_EQ(e2e::readText(start, 10, 470, WHITE, 60), "RES <>    FOV []    DOF o    FOG -+    INV MOUSE i");
  const Look atStart = look(start);
  std::printf("picture at start: %zu colours, land %.2f, sky %.2f\n", atStart.colours, atStart.land, atStart.sky);
  // The world is new on every start: a hill may fill the view, but the terrain is never flat paint.
  EXPECT_GT(atStart.colours, 100u);
  EXPECT_GT(atStart.land + atStart.sky, 0.3);

  xdotool("windowfocus --sync " + id);

  // W walks in +x; where the slope ahead is too steep to climb, S walks back instead.
  auto walk = [&](const std::string& key, const std::function<bool(const Status&)>& arrived) {
    Status s;
    xdotool("keydown " + key);
    waitUntil(30, [&] {
      s = readStatus(shot());
      return s.read && arrived(s);
    });
    xdotool("keyup " + key);
    return s;
  };
  Status walked = walk("w", [&](const Status& s) { return s.x >= first.x + 10; });
  ASSERT_TRUE(walked.read) << walked.text;
  if (walked.x < first.x + 10) {
    const long stoppedAt = walked.x;
    walked = walk("s", [&](const Status& s) { return s.x <= stoppedAt - 10; });
    ASSERT_TRUE(walked.read) << walked.text;
    EXPECT_LE(walked.x, stoppedAt - 10) << "neither W nor S moved the walker";
  }
  EXPECT_EQ(walked.y, first.y);
  const e2e::Picture moved = shot();
  EXPECT_GT(changedShare(start, moved), 0.2) << "the picture moves with the walker";
  if (const char* png = std::getenv("DUNMARK_WINE_SCREENSHOT")) e2e::savePng(x.display(), id, png);

  // Turning with the mouse: 40 picture pixels to the right are 0.1 radians.
  xdotool("mousemove_relative -- " + std::to_string(40 * SCALE) + " 0");
  Status turned;
  waitUntil(30, [&] {
    turned = readStatus(shot());
    return turned.read && turned.angle != 0;
  });
  ASSERT_TRUE(turned.read) << turned.text;
  EXPECT_NEAR(turned.angle, 0.1, 0.05);

  // F12 saves the picture as a PNG file in the working folder, written whole (a file opened in
  // text mode would not read back).
  xdotool("key F12");
  fs::path png;
  waitUntil(30, [&] {
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.path().extension() == ".png" && entry.path().filename().string().rfind("dunmark-", 0) == 0) png = entry.path();
    return !png.empty() && testsupport::readFile(o.stdoutFile).find("Saved " + png.filename().string() + "\r\n") != std::string::npos;
  });
  ASSERT_FALSE(png.empty()) << "F12 saved no picture\n" << output();
  EXPECT_EQ(e2e::runOnDisplay(x.display(), "identify -format '%m %w %h' " + shellQuoted(png.string()) + " 2>&1"), "PNG 640 480");

  // F11: fullscreen on the 2048 x 1440 screen, the picture three times its size, sharp, between
  // black bars of 64 pixels left and right; F11 again: the window as it was.
  xdotool("key F11");
  EXPECT_TRUE(waitUntil(30, [&] { return geometry() == "2048x1440"; })) << geometry();
  e2e::Picture full;
  Status shown;
  waitUntil(30, [&] {
    full = e2e::screenshot(x.display(), id);
    shown = full.width == 2048 && full.height == 1440 ? readStatus(shrunk(full, 64, 0, 3)) : Status{};
    return shown.read;
  });
  ASSERT_TRUE(full.width == 2048 && full.height == 1440) << full.width << " x " << full.height;
  EXPECT_TRUE(shown.read) << "the picture, three times its size, read as: " << shown.text;
  int barPixels = 0;
  for (int y = 0; y < 1440; ++y)
    for (int x : {0, 63, 1984, 2047}) barPixels += full.at(x, y) == 0;
  EXPECT_EQ(barPixels, 4 * 1440) << "black bars left and right of the picture";
  xdotool("key F11");
  EXPECT_TRUE(waitUntil(30, [&] { return geometry() == "1280x960"; })) << geometry();

  // Typed keys: "0" hides the sprites, "o" ends the depth of field and four "." make each ray
  // 32 render pixels wide, so the picture becomes strips of 64 equal window pixels.
  const double before = stripMismatch(shot(), 64);
  xdotool("type --delay 100 '0o....'");
  double after = 1;
  waitUntil(30, [&] { return (after = stripMismatch(shot(), 64)) < 0.01; });
  std::printf("pixels unlike their strip: %.3f before the typed keys, %.3f after\n", before, after);
  EXPECT_GT(before, 0.3);
  EXPECT_LT(after, 0.01);

  xdotool("key Escape");
  ASSERT_TRUE(waitUntil(60, [&] { return !running(); })) << "Esc ends the viewer";
  EXPECT_EQ(code, 0) << output();
  EXPECT_EQ(testsupport::readFile(o.stderrFile).find("dunmark:"), std::string::npos) << output();

  // The same source draws the same frames on both systems: the benchmark's checksum over its
  // pictures matches the Linux build's.
  auto benchmark = [&](const std::string& program, std::vector<std::string> arguments, const std::string& name,
                       std::string* report = nullptr) {
    e2e::ChildOptions b = o;
    b.program = program;
    b.arguments = std::move(arguments);
    for (const char* a : {"--benchmark", "--headless", "--frames", "20", "--threads", "2"}) b.arguments.push_back(a);
    b.stdoutFile = dir.file(name + ".txt");
    b.stderrFile = dir.file(name + ".err");
    e2e::ChildProcess run(b);
    int status = -1;
    const bool done = run.waitForExit(START_SECONDS, &status);
    const std::string out = testsupport::readFile(b.stdoutFile);
    if (report) *report = out;
    std::smatch m;
    static const std::regex line(R"(Picture checksum: +([0-9a-f]+))");
    EXPECT_TRUE(done && status == 0) << name << " ended with " << status << "\n" << out << testsupport::readFile(b.stderrFile);
    return std::regex_search(out, m, line) ? m[1].str() : "no checksum in: " + out;
  };
  const std::string onLinux = benchmark(DUNMARK_LINUX_EXE, {}, "linux");
  const std::string onWindows = benchmark(wine, {exe.string()}, "windows");
  std::printf("benchmark picture checksum: Linux %s, Windows %s\n", onLinux.c_str(), onWindows.c_str());
  EXPECT_EQ(onWindows, onLinux);

  // Any picture size: the same frames at 1280 x 720 with level of detail, on both systems.
  std::string wideReport;
  const std::string wideOnLinux = benchmark(DUNMARK_LINUX_EXE, {"--resolution", "1280x720"}, "linux-720");
  const std::string wideOnWindows = benchmark(wine, {exe.string(), "--resolution", "1280x720"}, "windows-720", &wideReport);
  std::printf("1280 x 720 picture checksum: Linux %s, Windows %s\n", wideOnLinux.c_str(), wideOnWindows.c_str());
  EXPECT_EQ(wideOnWindows, wideOnLinux);
  EXPECT_NE(wideReport.find("Picture:            1280 x 720 (terrain 640 x 360), level of detail on"), std::string::npos) << wideReport;
  EXPECT_NE(wideOnLinux, onLinux);

  // In a window: the window opens at the picture's size and F12 saves a picture of that size.
  e2e::ChildOptions w = o;
  w.arguments = {exe.string(), "--resolution", "1280x720", "--seed", "7"};
  w.stdoutFile = dir.file("stdout-720.txt");
  w.stderrFile = dir.file("stderr-720.txt");
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.path().extension() == ".png") fs::remove(entry.path());
  e2e::ChildProcess wide(w);
  ASSERT_TRUE(wide.started());
  std::string wideId;
  ASSERT_TRUE(waitUntil(START_SECONDS, [&] {
    wideId = trimmed(e2e::runOnDisplay(x.display(), "xdotool search --name '^Dunmark( |$)' 2>/dev/null | head -1"));
    return !wideId.empty();
  })) << testsupport::readFile(w.stdoutFile);
  id = wideId;
  // The full title once the world is made and the frames run.
  ASSERT_TRUE(waitUntil(START_SECONDS, [&] { return xdotool("getwindowname " + id) == "Dunmark ( ESC to Quit )\n"; }))
      << testsupport::readFile(w.stdoutFile);
  EXPECT_TRUE(waitUntil(30, [&] { return geometry() == "1280x720"; })) << geometry();
  xdotool("windowfocus --sync " + id);
  xdotool("key F12");
  fs::path widePng;
  waitUntil(30, [&] {
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.path().extension() == ".png") widePng = entry.path();
    return !widePng.empty() && testsupport::readFile(w.stdoutFile).find("Saved " + widePng.filename().string() + "\r\n") != std::string::npos;
  });
  ASSERT_FALSE(widePng.empty()) << "F12 saved no picture\n" << testsupport::readFile(w.stdoutFile) << testsupport::readFile(w.stderrFile);
  EXPECT_EQ(e2e::runOnDisplay(x.display(), "identify -format '%m %w %h' " + shellQuoted(widePng.string()) + " 2>&1"), "PNG 1280 720");
  xdotool("key Escape");
  int wideCode = -1;
  EXPECT_TRUE(wide.waitForExit(60, &wideCode));
  EXPECT_EQ(wideCode, 0);
}

// Started from another folder, out of a program folder whose name has a letter outside every code
// page's common part ("umlautü"), the viewer still finds its bitmaps beside itself: its headless
// benchmark draws the Linux build's pictures (an unread bitmap would be drawn magenta).
TEST_F(DunmarkUnderWine, FindsItsBitmapsInAProgramFolderWithAnyLetters) {
  const std::string prefix = dir.file("wineprefix");
  WineServerGuard guard{wineserver, prefix};
  const fs::path program = dir.path() / fs::path(u8"umlaut\u00fc"), work = dir.path() / "work";
  fs::create_directories(program);
  fs::create_directories(work);
  fs::copy_file(exe, program / "dunmark.exe");
  for (const char* name : BITMAPS) fs::copy_file(fs::path(DUNMARK_WINDOWS_DIR) / name, program / name);
  auto benchmark = [&](const std::string& program, std::vector<std::string> arguments, const std::string& name) {
    e2e::ChildOptions b;
    b.program = program;
    b.arguments = std::move(arguments);
    for (const char* a : {"--benchmark", "--headless", "--frames", "10", "--threads", "2"}) b.arguments.push_back(a);
    b.folder = work.string();
    b.environment["WINEPREFIX"] = prefix;
    b.environment["WINEDEBUG"] = "-all";
    b.environment["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
    b.stdoutFile = dir.file(name + ".txt");
    b.stderrFile = dir.file(name + ".err");
    e2e::ChildProcess run(b);
    int status = -1;
    const bool done = run.waitForExit(START_SECONDS, &status);
    const std::string out = testsupport::readFile(b.stdoutFile);
    std::smatch m;
    static const std::regex line(R"(Picture checksum: +([0-9a-f]+))");
    EXPECT_TRUE(done && status == 0) << name << " ended with " << status << "\n" << out << testsupport::readFile(b.stderrFile);
    return std::regex_search(out, m, line) ? m[1].str() : "no checksum in: " + out;
  };
  const std::string onLinux = benchmark(DUNMARK_LINUX_EXE, {}, "linux");
  const std::string onWindows = benchmark(wine, {(program / "dunmark.exe").string()}, "windows");
  std::printf("picture checksum from umlaut\u00fc: Linux %s, Windows %s\n", onLinux.c_str(), onWindows.c_str());
  EXPECT_EQ(onWindows, onLinux);
}

}  // namespace

namespace {

// The zip a Windows user downloads: the program, its bitmaps and the licence it is given under.
TEST(DunmarkWindowsZip, HoldsTheProgramItsBitmapsAndTheLicence) {
  const fs::path zip = fs::path(DUNMARK_WINDOWS_DIR).parent_path().parent_path() / "dunmark-windows-x86_64.zip";
  ASSERT_TRUE(fs::exists(zip)) << zip << " is missing; scripts/build-windows makes it";
  testsupport::TempDir unpacked;
  const testsupport::CommandRun run =
      testsupport::runCommand("cd " + shellQuoted(unpacked.path().string()) + " && cmake -E tar xf " + shellQuoted(zip.string()) + " 2>&1");
  ASSERT_EQ(run.code, 0) << run.output;
  const fs::path folder = unpacked.path() / "dunmark";
  EXPECT_TRUE(fs::exists(folder / "dunmark.exe"));
  for (const char* name : BITMAPS) EXPECT_TRUE(fs::exists(folder / name)) << name;
  ASSERT_TRUE(fs::exists(folder / "LICENSE"));
  EXPECT_EQ(testsupport::readFile((folder / "LICENSE").string()), testsupport::readFile(DUNMARK_LICENSE));
}

}  // namespace
