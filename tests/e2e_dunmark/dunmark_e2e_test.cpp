// The real dunmark under a private X server: window and caption, a picture of land, sky and
// water, held keys and the mouse moving the walker, Esc ending it; the window resized, fullscreen
// and the F12 screenshot; the benchmark with and without a display; the command line; and a map
// that does not fit in memory reported in the window and on stderr.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "test_support.h"
#include "child_process.h"
#include "dunmark_picture.h"
#include "x_server.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

// These files are copied from DUNMARK_RUN_DIR into the fresh folder that becomes the program's
// working folder. A name missing at the source makes copy_file throw, which fails the test.
const char* const BITMAPS[] = {"grass.bmp", "rock.bmp", "sky.bmp", "tree_leaves.bmp", "tree1.bmp", "water.bmp", "tree2.bmp", "tree3.bmp"};
// Text colours as 0xRRGGBB. readText compares them exactly, so a text drawn one shade off is not
// recognised.
constexpr uint32_t RED = 0xFF0000, WHITE = 0xFFFFFF, CONSOLE = 0xC0C0C0, YELLOW = 0xFFFF00;
// A world in which the walker can go forward from the start for a few seconds.
const char* const SEED = "2";

using e2e::changedShare;
using e2e::readStatus;
using e2e::Status;

// Fractions from 0 to 1. They need not add up to 1, because a pixel that fits none of the three
// rules still counts in the total.
struct Kinds {
  double land = 0, sky = 0, water = 0;
};

// Shares of the picture (outside the texts and the minimap) that look like land, sky and water.
Kinds classify(const e2e::Picture& p) {
  // The bounds are fixed, so the picture must be at least 640 x 450, and of a larger one just this
  // part is judged. The total is 420 rows of 640 less the 140 x 110 minimap corner, 253400 pixels.
  int land = 0, sky = 0, water = 0, total = 0;
  for (int y = 30; y < 450; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (x >= 500 && y < 140) continue;
      const int r = int(p.at(x, y) >> 16), g = int((p.at(x, y) >> 8) & 255), b = int(p.at(x, y) & 255);
      ++total;
      // The order matters, since the ranges for sky and water overlap: (60, 100, 180) fits both
      // and counts as sky. Water therefore means a blue below 170, such as (30, 70, 120). Land is
      // what leans to green, such as (90, 110, 60).
      if (b > r + 15 && b >= g && b >= 170) ++sky;
      else if (b > r + 40 && b > g + 15 && b < 190) ++water;
      else if (g > b + 10 || (r > b + 5 && g > b)) ++land;
    }
  }
  return {double(land) / total, double(sky) / total, double(water) / total};
}

// Gives each windowed test an X server and a working folder of its own. The viewer is a local of
// the test body, so it is destroyed before the server and the folder it uses.
class Dunmark : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test starts a viewer without a
  // display.
  void SetUp() override {
    ASSERT_TRUE(x.running()) << "Xvfb did not start";
    for (const char* name : BITMAPS) fs::copy_file(fs::path(DUNMARK_RUN_DIR) / name, dir.path() / name);
  }
  // Returned by value, so a test can add arguments, environment or limits to its own copy before
  // it constructs the ChildProcess. The working folder is the temporary one, which is why F12
  // screenshots are looked for there.
  e2e::ChildOptions options() const {
    e2e::ChildOptions o;
    o.program = DUNMARK_EXE;
    o.folder = dir.path().string();
    o.environment["DISPLAY"] = x.display();
    o.stdoutFile = dir.file("stdout.txt");
    o.stderrFile = dir.file("stderr.txt");
    return o;
  }
  // The window can take seconds to come up under the sanitizers on a busy machine.
  std::string windowId() { return e2e::findWindow(x.display(), "^Dunmark", 60.0); }
  // Error output is joined to the answer, so a failed command shows up in a compared string, and
  // geometry() turns an answer without a size into "".
  std::string xdotool(const std::string& args) { return e2e::runOnDisplay(x.display(), "xdotool " + args + " 2>&1"); }

  e2e::XServer x;
  testsupport::TempDir dir;
};

// One viewer is carried through the whole sequence, and later steps build on earlier ones: the
// walk is measured from the start position, the turn from heading 0, and the water search begins
// with the picture taken after the walk.
TEST_F(Dunmark, ShowsTheIslandMovesWithKeysAndMouseAndQuitsOnEsc) {
  e2e::ChildOptions o = options();
  o.arguments = {"--seed", SEED};
  e2e::ChildProcess viewer(o);
  ASSERT_TRUE(viewer.started());
  // The capital matters: "done" in small letters is printed earlier, after the texturing, while
  // "Done" is the last line of the start-up.
  ASSERT_TRUE(testsupport::waitForFileText(dir.file("stdout.txt"), "Done", 180)) << testsupport::readFile(dir.file("stdout.txt"));
  const std::string id = windowId();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(xdotool("getwindowname " + id), "Dunmark ( ESC to Quit )\n");
  EXPECT_NE(xdotool("getwindowgeometry " + id).find("Geometry: 640x480"), std::string::npos);
  EXPECT_EQ(testsupport::readFile(dir.file("stdout.txt")), "Generating map...\nTexturing...\ndone\nDone\n");
  // xdotool sends plain key presses to the focused window, so the focus has to be set before the
  // first key.
  xdotool("windowfocus --sync " + id);
  testsupport::pause(1.0);

  const e2e::Picture start = e2e::screenshot(x.display(), id);
  ASSERT_EQ(start.width, 640);
  ASSERT_EQ(start.height, 480);
  const Status first = readStatus(start);
  ASSERT_TRUE(first.read) << "status line read as: " << first.text;
  // The walker starts in the middle of the map: 4096 / 2 = 2048 on both axes.
  EXPECT_EQ(first.x, 2048);
  EXPECT_EQ(first.y, 2048);
  EXPECT_EQ(first.angle, 0);
  EXPECT_EQ(e2e::readText(start, 10, 10, RED, 4), "FPS");
  EXPECT_EQ(e2e::readText(start, 10, 460, WHITE, 40), "Move: WASD Mouse Space Shift");
  EXPECT_EQ(e2e::readText(start, 10, 470, WHITE, 60), "RES <>    FOV []    DOF o    FOG -+    INV MOUSE i");
  const Kinds atStart = classify(start);
  EXPECT_GT(atStart.land, 0.10) << "land";
  EXPECT_GT(atStart.sky, 0.03) << "sky";

  // Walking forward with W held (the fixed world leaves the way ahead open).
  auto hold = [&](const std::string& key, double seconds) {
    // Press and release are separate calls because the walker moves for as long as the key is
    // down. The pause after the release lets the last frames settle before a screenshot is taken.
    xdotool("keydown " + key);
    testsupport::pause(seconds);
    xdotool("keyup " + key);
    testsupport::pause(0.3);
  };
  hold("w", 1.5);
  e2e::Picture walked = e2e::screenshot(x.display(), id);
  Status afterWalk = readStatus(walked);
  ASSERT_TRUE(afterWalk.read) << afterWalk.text;
  // At heading 0 forward is along x, so x must reach at least 2058 while y, compared further down,
  // stays at 2048. The limits are low floors rather than expected speeds, as a slow machine may
  // cover less ground.
  EXPECT_GE(afterWalk.x, first.x + 10) << "W walks forward along the heading";
  const long walkedTo = afterWalk.x;
  hold("s", 1.0);
  const Status back = readStatus(e2e::screenshot(x.display(), id));
  ASSERT_TRUE(back.read) << back.text;
  EXPECT_LE(back.x, walkedTo - 5) << "S walks back";
  EXPECT_EQ(afterWalk.y, first.y);
  EXPECT_GT(changedShare(start, walked), 0.2) << "the picture moves with the walker";

  // Turning with the mouse.
  xdotool("mousemove_relative -- 40 0");
  testsupport::pause(0.5);
  const Status turned = readStatus(e2e::screenshot(x.display(), id));
  ASSERT_TRUE(turned.read) << turned.text;
  // 40 pixels to the right should give about 0.1, or 0.0025 per pixel. The tolerance accepts
  // anything from 0.05 to 0.15.
  EXPECT_NEAR(turned.angle, 0.1, 0.05);

  // Water: either in sight already, or brought up by holding 9 (the water level rises each frame).
  Kinds kinds = classify(walked);
  // Ends as soon as 2% of the picture is water, so no key is pressed when the walk already brought
  // some into view. Otherwise 9 is held for one second at a time, at most 15 times.
  for (int second = 0; second < 15 && kinds.water < 0.02; ++second) {
    hold("9", 1.0);
    kinds = classify(e2e::screenshot(x.display(), id));
  }
  std::printf("picture: land %.2f, sky %.2f, water %.2f (at start: land %.2f, sky %.2f, water %.2f)\n", kinds.land,
              kinds.sky, kinds.water, atStart.land, atStart.sky, atStart.water);
  EXPECT_GT(kinds.water, 0.02) << "water";
  EXPECT_GT(kinds.land + kinds.sky, 0.1);

  // Optional: when the variable is set, the picture is also saved under that path. The resize test
  // reads the same variable.
  const char* png = std::getenv("DUNMARK_SCREENSHOT");
  if (png) e2e::savePng(x.display(), id, png);

  xdotool("key Escape");
  int code = -1;
  ASSERT_TRUE(viewer.waitForExit(20, &code)) << "Esc ends the viewer";
  EXPECT_EQ(code, 0);
  // Just the program's own messages are ruled out; other text on stderr does not fail the test.
  EXPECT_EQ(testsupport::readFile(dir.file("stderr.txt")).find("dunmark:"), std::string::npos);
}

// Every other pixel of a picture shown at twice the size.
e2e::Picture halved(const e2e::Picture& p) {
  e2e::Picture half;
  // Integer division drops an odd last row or column, so 2 * x and 2 * y always stay inside the
  // source. Pixel (3, 5) of the half comes from (6, 10).
  half.width = p.width / 2;
  half.height = p.height / 2;
  half.rgb.resize(size_t(half.width) * half.height * 3);
  for (int y = 0; y < half.height; ++y)
    for (int x = 0; x < half.width; ++x)
      for (int k = 0; k < 3; ++k) half.rgb[(size_t(y) * half.width + x) * 3 + k] = p.rgb[(size_t(2 * y) * p.width + 2 * x) * 3 + k];
  return half;
}

// Cuts the size out of xdotool's answer: "Geometry: 640x480" gives "640x480". The 10 is the length
// of the searched words. Without them the result is "", which equals no wanted size, so the
// polling loops go on.
std::string geometry(const std::string& xdotoolAnswer) {
  const size_t at = xdotoolAnswer.find("Geometry: ");
  return at == std::string::npos ? "" : xdotoolAnswer.substr(at + 10, xdotoolAnswer.find('\n', at) - at - 10);
}

// Checks the default mode, in which the picture stays 640 x 480 and the window only enlarges it.
// Halving a 1280 x 960 capture therefore brings the texts back to the positions they have in an
// unscaled window.
TEST_F(Dunmark, ResizedFullscreenAndF12SavesThePicture) {
  e2e::ChildOptions o = options();
  o.arguments = {"--seed", SEED};
  e2e::ChildProcess viewer(o);
  ASSERT_TRUE(viewer.started());
  ASSERT_TRUE(testsupport::waitForFileText(dir.file("stdout.txt"), "Done", 180)) << testsupport::readFile(dir.file("stdout.txt"));
  const std::string id = windowId();
  ASSERT_FALSE(id.empty());
  xdotool("windowfocus --sync " + id);

  // Twice the size: every picture pixel becomes a 2 x 2 block, from corner to corner. The window
  // goes to the screen's corner first, so that all of it is on the 1280 x 1024 screen.
  xdotool("windowmove --sync " + id + " 0 0");
  xdotool("windowsize --sync " + id + " 1280 960");
  std::string size;
  // Polls for about ten seconds or more, because the resize takes effect some time after the
  // request. The pause sits in the loop's step, so it follows each attempt.
  for (int attempt = 0; attempt < 100 && size != "1280x960"; ++attempt, testsupport::pause(0.1)) size = geometry(xdotool("getwindowgeometry " + id));
  ASSERT_EQ(size, "1280x960");
  // The new size is known to the X server before the viewer has drawn a frame for it, hence the
  // extra second before the capture.
  testsupport::pause(1.0);
  const e2e::Picture big = e2e::screenshot(x.display(), id);
  ASSERT_EQ(big.width, 1280);
  ASSERT_EQ(big.height, 960);
  const char* png = std::getenv("DUNMARK_SCREENSHOT");
  if (png) e2e::savePng(x.display(), id, png);
  int blocks = 0, whole = 0;
  for (int y = 0; y < 960; y += 2)
    for (int x = 0; x < 1280; x += 2) {
      // There are 640 x 480 = 307200 blocks, each counted as whole when its four pixels are equal.
      // The limit of 0.97 lets about 9200 of them differ.
      ++blocks;
      whole += big.at(x, y) == big.at(x + 1, y) && big.at(x, y) == big.at(x, y + 1) && big.at(x, y) == big.at(x + 1, y + 1);
    }
  EXPECT_GT(double(whole) / blocks, 0.97) << "nearest-neighbour blocks at twice the size";
  const e2e::Picture half = halved(big);
  EXPECT_EQ(e2e::readText(half, 10, 10, RED, 4), "FPS") << "the top left corner of the picture is at the window's";
  EXPECT_EQ(e2e::readText(half, 10, 470, WHITE, 60), "RES <>    FOV []    DOF o    FOG -+    INV MOUSE i")
      << "the bottom line of the picture is at the window's bottom";
  const Status status = readStatus(half);
  ASSERT_TRUE(status.read) << status.text;
  EXPECT_EQ(status.x, 2048);
  EXPECT_GT(classify(half).land, 0.10);

  // F12: a PNG of the 640 x 480 picture in the working folder, its name on screen.
  xdotool("key F12");
  fs::path saved;
  // The folder started out with just the bitmaps and the two output files, so the first name that
  // fits the pattern is the new screenshot.
  for (int attempt = 0; attempt < 100 && saved.empty(); ++attempt, testsupport::pause(0.1)) {
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (std::regex_match(entry.path().filename().string(), std::regex(R"(dunmark-\d{8}-\d{6}\.png)"))) saved = entry.path();
  }
  ASSERT_FALSE(saved.empty()) << "no screenshot in the working folder";
  // A name in the folder does not yet mean a finished file, so the message on stdout is awaited
  // before the PNG is loaded.
  EXPECT_TRUE(testsupport::waitForFileText(dir.file("stdout.txt"), "Saved " + saved.filename().string(), 10));
  // The notice is short-lived, so it has to be captured before the slower checks on the file. Its
  // text is 33 characters, within the 40 that are read.
  const e2e::Picture notice = halved(e2e::screenshot(x.display(), id));
  EXPECT_EQ(e2e::readText(notice, 10, 30, YELLOW, 40), "Saved " + saved.filename().string());
  int w = 0, h = 0, channels = 0;
  // The last argument asks for three channels whatever the file holds, which matches the three
  // bytes per pixel of Picture::rgb. The variable channels receives the file's own count.
  unsigned char* pixels = stbi_load(saved.c_str(), &w, &h, &channels, 3);
  ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  e2e::Picture shot;
  shot.width = w;
  shot.height = h;
  // assign copies the bytes, so stb's buffer can be freed right after.
  shot.rgb.assign(pixels, pixels + size_t(w) * h * 3);
  stbi_image_free(pixels);
  EXPECT_EQ(e2e::readText(shot, 10, 460, WHITE, 40), "Move: WASD Mouse Space Shift");
  EXPECT_GT(classify(shot).land, 0.10);
  // The notice goes after two seconds.
  testsupport::pause(3.0);
  // With no pixel of the exact yellow in the row, each cell reads as a space, and readText trims
  // trailing spaces down to "".
  EXPECT_EQ(e2e::readText(halved(e2e::screenshot(x.display(), id)), 10, 30, YELLOW, 40), "");

  // F11: the whole screen, and back.
  xdotool("key F11");
  // size still holds "1280x960" from the resize, so the loop is entered and runs until the
  // fullscreen size is reported.
  for (int attempt = 0; attempt < 100 && size != "1280x1024"; ++attempt, testsupport::pause(0.1)) size = geometry(xdotool("getwindowgeometry " + id));
  EXPECT_EQ(size, "1280x1024") << "fullscreen covers the screen";
  testsupport::pause(0.5);
  const e2e::Picture full = e2e::screenshot(x.display(), id);
  ASSERT_EQ(full.height, 1024);
  // The 1024 - 960 = 64 spare rows are split into 32 above and 32 below, so row 10 lies in the
  // upper bar and is black.
  EXPECT_EQ(full.at(5, 10), 0u) << "a bar above the picture (1280 x 960 in 1280 x 1024)";
  // The upper bar of 32 rows becomes 16 in the halved picture, which moves the bottom line from
  // row 470 to 486.
  EXPECT_EQ(e2e::readText(halved(full), 10, 470 + 16, WHITE, 60), "RES <>    FOV []    DOF o    FOG -+    INV MOUSE i");
  xdotool("key F11");
  for (int attempt = 0; attempt < 100 && size == "1280x1024"; ++attempt, testsupport::pause(0.1)) size = geometry(xdotool("getwindowgeometry " + id));
  EXPECT_NE(size, "1280x1024") << "F11 again leaves fullscreen";

  xdotool("key Escape");
  int code = -1;
  ASSERT_TRUE(viewer.waitForExit(20, &code));
  EXPECT_EQ(code, 0);
}

// Of the pixels that show sky in a, the share that is the same in b: the sky panorama depends on
// the heading and the pitch alone, so a view that turned or tilted by one pixel changes most of it.
double sameSky(const e2e::Picture& a, const e2e::Picture& b) {
  // Uses the same sky rule as classify. The outer 40 rows and the right quarter are left out, as
  // texts and the minimap lie there. b must be at least as large as a, since both are read at the
  // same coordinates.
  int sky = 0, same = 0;
  for (int y = 40; y < a.height - 40; ++y)
    for (int x = 0; x < a.width * 3 / 4; ++x) {
      const uint32_t p = a.at(x, y);
      const int r = int(p >> 16), g = int((p >> 8) & 255), bl = int(p & 255);
      if (!(bl > r + 15 && bl >= g && bl >= 170)) continue;
      ++sky;
      same += b.at(x, y) == p;
    }
  // Without any sky in a the result is 0, so a check for a high share fails instead of passing
  // with nothing compared.
  return sky ? double(same) / sky : 0.0;
}

// The window's picture once its status line reads (the viewer may take a few frames to follow a
// new size on a busy machine), halved when the texts are drawn twice as large; up to 20 seconds.
e2e::Picture shownWithStatus(const std::string& display, const std::string& id, bool doubled, Status* status) {
  // If the line never becomes readable, the last picture is returned and status holds the last
  // attempt. Callers therefore check status->read and print its text.
  e2e::Picture picture;
  for (int attempt = 0; attempt < 100; ++attempt, testsupport::pause(0.2)) {
    picture = e2e::screenshot(display, id);
    *status = readStatus(doubled ? halved(picture) : picture);
    if (status->read) break;
  }
  return picture;
}

// The F12 screenshot saved after `after` (a file not among those already there), or "" after 10 s.
fs::path newScreenshot(const fs::path& folder, const std::vector<fs::path>& before) {
  // Files in before are passed over, so a caller that takes several screenshots has to add each
  // returned path to its list. Otherwise an old file would be returned at once.
  for (int attempt = 0; attempt < 100; ++attempt, testsupport::pause(0.1)) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      // The optional group also accepts a name with a further number after the time.
      if (!std::regex_match(entry.path().filename().string(), std::regex(R"(dunmark-\d{8}-\d{6}(-\d+)?\.png)"))) continue;
      if (std::find(before.begin(), before.end(), entry.path()) == before.end()) return entry.path();
    }
  }
  return {};
}

// stbi_info reads the dimensions without decoding the pixels. An unreadable file gives {0, 0},
// which equals no window size and so fails the comparison.
std::pair<int, int> pngSize(const fs::path& file) {
  int w = 0, h = 0, channels = 0;
  if (!stbi_info(file.c_str(), &w, &h, &channels)) return {0, 0};
  return {w, h};
}

// Records heading, position and sky after a small mouse movement, then resizes and switches to
// fullscreen and back without touching the mouse. Any change of the view must then come from the
// change of size.
TEST_F(Dunmark, ResizingAndFullscreenThereAndBackNeverTurnOrTiltTheView) {
  e2e::ChildOptions o = options();
  o.arguments = {"--seed", SEED};
  e2e::ChildProcess viewer(o);
  ASSERT_TRUE(viewer.started());
  ASSERT_TRUE(testsupport::waitForFileText(dir.file("stdout.txt"), "Done", 180)) << testsupport::readFile(dir.file("stdout.txt"));
  const std::string id = windowId();
  ASSERT_FALSE(id.empty());
  xdotool("windowmove --sync " + id + " 0 0");
  xdotool("windowfocus --sync " + id);
  // A look first, so that the view is not at its start values, then the pointer left alone.
  xdotool("mousemove_relative --sync -- 24 -10");
  testsupport::pause(1.0);
  const e2e::Picture before = e2e::screenshot(x.display(), id);
  const Status looked = readStatus(before);
  ASSERT_TRUE(looked.read) << looked.text;
  // Needed for the later comparisons to mean something: had the heading stayed 0, a view reset by
  // the resize would look the same as a view that was kept.
  ASSERT_GT(looked.angle, 0.0) << "the mouse turned the view";

  // Returns the last size seen rather than a yes or no, so a failed comparison shows what the
  // window had instead.
  auto waitForSize = [&](const std::string& wanted) {
    std::string size;
    for (int attempt = 0; attempt < 100 && size != wanted; ++attempt, testsupport::pause(0.1)) size = geometry(xdotool("getwindowgeometry " + id));
    return size;
  };
  xdotool("windowsize --sync " + id + " 1280 960");
  EXPECT_EQ(waitForSize("1280x960"), "1280x960");
  Status big;
  shownWithStatus(x.display(), id, true, &big);
  ASSERT_TRUE(big.read) << big.text;
  // Exact equality is fine here: both numbers are parsed from the printed status line, and the
  // same digits give the same double.
  EXPECT_EQ(big.angle, looked.angle) << "a larger window does not turn the view";
  xdotool("windowsize --sync " + id + " 640 480");
  EXPECT_EQ(waitForSize("640x480"), "640x480");
  testsupport::pause(1.0);
  xdotool("key F11");
  EXPECT_EQ(waitForSize("1280x1024"), "1280x1024");
  testsupport::pause(1.0);
  xdotool("key F11");
  EXPECT_EQ(waitForSize("640x480"), "640x480");
  Status back;
  // Taken at 640 x 480 like the earlier picture, so sameSky can compare the two pixel by pixel.
  const e2e::Picture after = shownWithStatus(x.display(), id, false, &back);
  ASSERT_TRUE(back.read) << back.text;
  EXPECT_EQ(back.angle, looked.angle) << "the heading is as it was";
  EXPECT_EQ(back.x, looked.x);
  EXPECT_EQ(back.y, looked.y);
  // The status line holds position and heading but no pitch, so the sky has to stand in for it.
  EXPECT_GT(sameSky(before, after), 0.98) << "the sky is where it was: the pitch is as it was";

  xdotool("key Escape");
  int code = -1;
  ASSERT_TRUE(viewer.waitForExit(20, &code));
  EXPECT_EQ(code, 0);
}

// Here the picture itself takes the window's size, which is checked twice over: through the
// dimensions of the F12 files and through texts found where a picture of that size puts them.
TEST_F(Dunmark, NativeResolutionDrawsThePictureAtTheWindowsSize) {
  e2e::ChildOptions o = options();
  o.arguments = {"--resolution", "native", "--seed", SEED};
  e2e::ChildProcess viewer(o);
  ASSERT_TRUE(viewer.started());
  ASSERT_TRUE(testsupport::waitForFileText(dir.file("stdout.txt"), "Done", 180)) << testsupport::readFile(dir.file("stdout.txt"));
  const std::string id = windowId();
  ASSERT_FALSE(id.empty());
  xdotool("windowmove --sync " + id + " 0 0");
  xdotool("windowfocus --sync " + id);
  auto waitForSize = [&](const std::string& wanted) {
    std::string size;
    for (int attempt = 0; attempt < 100 && size != wanted; ++attempt, testsupport::pause(0.1)) size = geometry(xdotool("getwindowgeometry " + id));
    return size;
  };
  std::vector<fs::path> saved;
  // Presses F12, waits for a file not yet in saved, adds it and returns its dimensions, or {0, 0}
  // when none appears. The list is captured by reference, so it grows from call to call.
  auto screenshotSize = [&]() {
    xdotool("key F12");
    const fs::path file = newScreenshot(dir.path(), saved);
    // The pair type is spelled out because all returns of a lambda without a declared return type
    // must have the same type as pngSize's.
    if (file.empty()) return std::pair<int, int>{0, 0};
    saved.push_back(file);
    testsupport::pause(2.5);  // the notice goes, and the next file gets a new name
    return pngSize(file);
  };

  EXPECT_EQ(screenshotSize(), (std::pair<int, int>{640, 480}));
  xdotool("windowsize --sync " + id + " 1000 700");
  ASSERT_EQ(waitForSize("1000x700"), "1000x700");
  // Drawn one to one: the bottom line sits at the window's bottom in the font's own size.
  Status first;
  const e2e::Picture mid = shownWithStatus(x.display(), id, false, &first);
  ASSERT_TRUE(first.read) << first.text;
  // The line keeps its distance of 10 rows from the bottom: 470 in a picture of 480 rows, 690 in
  // one of 700.
  EXPECT_EQ(e2e::readText(mid, 10, 700 - 10, WHITE, 60), "RES <>    FOV []    DOF o    FOG -+    INV MOUSE i");
  EXPECT_EQ(screenshotSize(), (std::pair<int, int>{1000, 700})) << "F12's picture has the window's size";
  EXPECT_EQ(first.angle, 0) << "resizing did not turn the view";
  EXPECT_GT(classify(mid).land, 0.05);

  // From 960 rows on the texts are drawn twice as large.
  xdotool("windowsize --sync " + id + " 1280 960");
  ASSERT_EQ(waitForSize("1280x960"), "1280x960");
  Status status;
  const e2e::Picture large = shownWithStatus(x.display(), id, true, &status);
  ASSERT_TRUE(status.read) << status.text;
  EXPECT_EQ(status.angle, 0);
  EXPECT_EQ(screenshotSize(), (std::pair<int, int>{1280, 960}));

  xdotool("key F11");
  ASSERT_EQ(waitForSize("1280x1024"), "1280x1024");
  Status full;
  // The status line is found at the same place as at 1280 x 960 because native mode has no bar
  // above the picture. A bar of 32 rows would move it down by 16 in the halved picture.
  shownWithStatus(x.display(), id, true, &full);
  EXPECT_TRUE(full.read) << full.text;
  EXPECT_EQ(screenshotSize(), (std::pair<int, int>{1280, 1024})) << "fullscreen: the screen's size";
  xdotool("key F11");
  ASSERT_EQ(waitForSize("1280x960"), "1280x960");
  testsupport::pause(1.0);  // past the quarter second in which the pointer settles
  Status back;
  const e2e::Picture again = shownWithStatus(x.display(), id, true, &back);
  ASSERT_TRUE(back.read) << back.text;
  EXPECT_EQ(back.angle, 0);
  // Both pictures are 1280 x 960 and are compared at full size, without halving.
  EXPECT_GT(sameSky(large, again), 0.98) << "the pitch is as it was";

  xdotool("key Escape");
  int code = -1;
  ASSERT_TRUE(viewer.waitForExit(20, &code));
  EXPECT_EQ(code, 0);
}

TEST_F(Dunmark, ScaleOpensTheWindowAtAMultipleOfThePicture) {
  e2e::ChildOptions o = options();
  o.arguments = {"--scale", "2", "--seed", SEED};
  e2e::ChildProcess viewer(o);
  ASSERT_TRUE(viewer.started());
  const std::string id = windowId();
  ASSERT_FALSE(id.empty());
  // Asked once, without polling, so the window has to have the scaled size from the moment it is
  // found. The world may still be in the making at this point.
  EXPECT_EQ(geometry(xdotool("getwindowgeometry " + id)), "1280x960");
  ASSERT_TRUE(testsupport::waitForFileText(dir.file("stdout.txt"), "Done", 180));
  xdotool("windowfocus --sync " + id);
  xdotool("key Escape");
  int code = -1;
  ASSERT_TRUE(viewer.waitForExit(20, &code));
  EXPECT_EQ(code, 0);
}

// A picture larger than the screen opens in a window that fits it, the picture scaled down whole:
// the status line at the top left and the key help at the bottom left are on the screen.
TEST(DunmarkOnASmallScreen, APictureLargerThanTheScreenOpensInAWindowThatFits) {
  e2e::XServer x("1920x1080x24");
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  testsupport::TempDir dir;
  for (const char* name : BITMAPS) fs::copy_file(fs::path(DUNMARK_RUN_DIR) / name, dir.path() / name);
  e2e::ChildOptions o;
  o.program = DUNMARK_EXE;
  o.folder = dir.path().string();
  o.environment["DISPLAY"] = x.display();
  o.stdoutFile = dir.file("stdout.txt");
  o.stderrFile = dir.file("stderr.txt");
  o.arguments = {"--resolution", "3840x2160", "--seed", SEED};
  e2e::ChildProcess viewer(o);
  ASSERT_TRUE(viewer.started());
  ASSERT_TRUE(testsupport::waitForFileText(dir.file("stdout.txt"), "Done", 180)) << testsupport::readFile(dir.file("stderr.txt"));
  const std::string id = e2e::findWindow(x.display(), "^Dunmark", 60.0);
  ASSERT_FALSE(id.empty());
  const std::string place = e2e::runOnDisplay(x.display(), "xdotool getwindowgeometry " + id + " 2>&1");
  EXPECT_EQ(geometry(place), "1920x1080") << "half the picture: " << place;
  EXPECT_NE(place.find("Position: 0,0"), std::string::npos) << place;
  e2e::runOnDisplay(x.display(), "xdotool windowfocus --sync " + id);
  // Wait for the first frame's status line: red text in the top left corner of the screen.
  auto redAndWhite = [](const e2e::Picture& p, int* red, int* white) {
    *red = *white = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width / 2; ++x) {
        const uint32_t c = p.at(x, y);
        if (y < 60 && c == RED) ++*red;
        if (y > p.height - 40 && c == WHITE) ++*white;
      }
  };
  e2e::Picture screen;
  int red = 0, white = 0;
  for (int attempt = 0; attempt < 300 && (red == 0 || white == 0); ++attempt) {
    testsupport::pause(0.1);
    screen = e2e::screenshot(x.display(), "root");
    redAndWhite(screen, &red, &white);
  }
  ASSERT_EQ(screen.width, 1920);
  EXPECT_GT(red, 100) << "the status line is on the screen";
  EXPECT_GT(white, 100) << "the key help is on the screen";
  if (const char* png = std::getenv("DUNMARK_SCREENSHOT")) e2e::savePng(x.display(), "root", png);
  e2e::runOnDisplay(x.display(), "xdotool key Escape");
  int code = -1;
  ASSERT_TRUE(viewer.waitForExit(20, &code));
  EXPECT_EQ(code, 0);
}

// In a folder without the bitmaps (the program copied there, so its own folder has none either),
// and with one of them cut short: each is named on stderr and in the window, the world is drawn
// in their place's colour, and the viewer runs and ends as ever.
TEST_F(Dunmark, EveryBitmapThatCannotBeReadIsNamedAndTheViewerRunsOn) {
  const fs::path empty = dir.path() / "empty";
  fs::create_directory(empty);
  fs::copy_file(DUNMARK_EXE, empty / "dunmark");
  const std::string grass = testsupport::readFile((fs::path(DUNMARK_RUN_DIR) / "grass.bmp").string());
  testsupport::writeFile((empty / "grass.bmp").string(), grass.substr(0, grass.size() / 2));
  e2e::ChildOptions o = options();
  o.program = (empty / "dunmark").string();
  o.folder = empty.string();
  o.arguments = {"--seed", SEED};
  e2e::ChildProcess viewer(o);
  ASSERT_TRUE(viewer.started());
  ASSERT_TRUE(testsupport::waitForFileText(dir.file("stdout.txt"), "Done", 180)) << testsupport::readFile(dir.file("stderr.txt"));
  const char* const expected[] = {
      "grass.bmp: cut short: its palette or pixels reach past the end; the land is drawn magenta",
      "rock.bmp: cannot open: No such file or directory; rock is drawn magenta",
      "sky.bmp: cannot open: No such file or directory; the sky is drawn magenta",
      "tree_leaves.bmp: cannot open: No such file or directory; no bushes",
      "tree1.bmp: cannot open: No such file or directory; no trees of one kind",
      "water.bmp: cannot open: No such file or directory; the water is drawn magenta",
      "tree2.bmp: cannot open: No such file or directory; no trees of one kind",
      "tree3.bmp: cannot open: No such file or directory; no trees of one kind",
  };
  std::string errors, console;
  for (const char* line : expected) {
    errors += std::string("dunmark: ") + line + "\n";
    console += std::string(line) + "\n";
  }
  EXPECT_EQ(testsupport::readFile(dir.file("stderr.txt")), errors);
  EXPECT_EQ(testsupport::readFile(dir.file("stdout.txt")), console + "Generating map...\nTexturing...\ndone\nDone\n");

  const std::string id = windowId();
  ASSERT_FALSE(id.empty());
  xdotool("windowfocus --sync " + id);
  // The sky is magenta: the top of the picture, below the status lines, once the first frame is up.
  int magenta = 0;
  for (int attempt = 0; attempt < 300 && magenta < 1000; ++attempt) {
    testsupport::pause(0.1);
    const e2e::Picture shown = e2e::screenshot(x.display(), id);
    magenta = 0;
    for (int y = 30; y < 100; ++y)
      for (int x = 0; x < 400; ++x) magenta += shown.at(x, y) == 0xFF00FF;
  }
  EXPECT_GE(magenta, 1000) << "the sky drawn in the mask colour";
  xdotool("key Escape");
  int code = -1;
  ASSERT_TRUE(viewer.waitForExit(20, &code));
  EXPECT_EQ(code, 0) << "it ran: exit status 0, as the manual says";
}

// code stays -1 unless the program is seen to end, so a run that times out does not pass for a
// success.
struct RunResult {
  int code = -1;
  std::string out, err;
};

// Runs the program to its end with both display variables removed, and returns its exit code and
// output. It blocks for up to the given number of seconds.
RunResult runDunmark(const testsupport::TempDir& dir, const std::vector<std::string>& arguments, double seconds,
                     uint64_t addressSpaceLimit = 0, const std::map<std::string, std::string>& environment = {}) {
  e2e::ChildOptions o;
  o.addressSpaceLimit = addressSpaceLimit;
  o.environment = environment;
  o.program = DUNMARK_EXE;
  o.arguments = arguments;
  o.folder = dir.path().string();
  o.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  o.stdoutFile = dir.file("run-stdout.txt");
  o.stderrFile = dir.file("run-stderr.txt");
  RunResult run;
  {
    // EXPECT is used because gtest's ASSERT macros work only in functions that return void. The
    // inner scope destroys the child before its output files are read.
    e2e::ChildProcess child(o);
    EXPECT_TRUE(child.waitForExit(seconds, &run.code)) << "still running after " << seconds << " s";
  }
  run.out = testsupport::readFile(o.stdoutFile);
  run.err = testsupport::readFile(o.stderrFile);
  return run;
}

std::string lineStarting(const std::string& text, const std::string& start) {
  // The leading newline ties the match to the start of a line, so the very first line of the text
  // is never found. In "a\nb 1\nc", the start "b" gives "b 1".
  const size_t at = text.find("\n" + start);
  return at == std::string::npos ? "" : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(DunmarkBenchmark, HeadlessRunNeedsNoDisplayAndReports) {
  testsupport::TempDir dir;
  for (const char* name : BITMAPS) fs::copy_file(fs::path(DUNMARK_RUN_DIR) / name, dir.path() / name);
  const RunResult run = runDunmark(dir, {"--benchmark", "5", "--headless"}, 600);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::smatch m;
  EXPECT_TRUE(std::regex_search(run.out, m, std::regex("\ndunmark benchmark: seed 1, \\d+ threads?, headless\n"))) << run.out;
  EXPECT_TRUE(std::regex_search(run.out, m, std::regex("\nWorld generation: +\\d+ ms\n"))) << run.out;
  ASSERT_TRUE(std::regex_search(run.out, m, std::regex("\nFrames: +(\\d+) in ([0-9.]+) s\n"))) << run.out;
  EXPECT_GT(std::stol(m[1]), 0);
  const double frameSeconds = std::stod(m[2]);
  ASSERT_TRUE(std::regex_search(run.out, m, std::regex("\nWalk: +([0-9.]+) s in all \\(the frames' ([0-9.]+) s"))) << run.out;
  EXPECT_GE(std::stod(m[1]), 5.0) << "a walk of the time asked";
  EXPECT_LT(std::stod(m[1]), 60.0) << "and ends";
  EXPECT_EQ(std::stod(m[2]), frameSeconds);
  EXPECT_LE(frameSeconds, std::stod(m[1])) << "the frames' own time is part of it";
  ASSERT_TRUE(std::regex_search(run.out, m, std::regex("\nFrames per second: +min ([0-9.]+), median ([0-9.]+), mean ([0-9.]+), max ([0-9.]+)\n"))) << run.out;
  EXPECT_LE(std::stod(m[1]), std::stod(m[2]));
  EXPECT_LE(std::stod(m[2]), std::stod(m[4]));
  EXPECT_GT(std::stod(m[1]), 0);
  EXPECT_TRUE(std::regex_search(run.out, m, std::regex("\nFrame passes: +terrain \\d+ us, sprites \\d+ us, depth of field \\d+ us, doubling \\d+ us"))) << run.out;
}

TEST(DunmarkBenchmark, HeadlessWithoutMemoryForTheMapSaysSoOnStderrAndFails) {
  testsupport::TempDir dir;
  for (const char* name : BITMAPS) fs::copy_file(fs::path(DUNMARK_RUN_DIR) / name, dir.path() / name);
#if HALCYRA_UNDER_ASAN
  const char* inherited = std::getenv("ASAN_OPTIONS");
  // The cap of 128 MiB refuses the map's single 256 MiB block, and allocator_may_return_null lets
  // that allocation fail instead of ending the process. Inherited options are kept in front of
  // these.
  const RunResult run = runDunmark(dir, {"--benchmark", "1", "--headless"}, 120, 0,
                                   {{"ASAN_OPTIONS", std::string(inherited ? inherited : "") +
                                                         ":allocator_may_return_null=1:max_allocation_size_mb=128"}});
  const std::string errors = std::regex_replace(run.err, std::regex("==[0-9]+==WARNING: AddressSanitizer failed to allocate[^\n]*\n"), "");
#else
  // The map needs 4096 x 4096 cells of 16 bytes, 256 MiB, so it cannot fit in an address space of
  // 160 MiB.
  const RunResult run = runDunmark(dir, {"--benchmark", "1", "--headless"}, 120, 160ull << 20);
  const std::string errors = run.err;
#endif
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(errors, "dunmark: Not enough memory for the map: 4096 x 4096 cells need 256 MiB.\n");
  EXPECT_EQ(run.out.find("dunmark benchmark"), std::string::npos) << run.out;
}

TEST(DunmarkBenchmark, TheSameFramesGiveTheSamePicturesWhateverTheThreads) {
  testsupport::TempDir dir;
  for (const char* name : BITMAPS) fs::copy_file(fs::path(DUNMARK_RUN_DIR) / name, dir.path() / name);
  std::string checksums[3];
  // Runs 0 and 1 differ in the number of threads, runs 1 and 2 in nothing. A difference between
  // the last two alone would point to something that varies from run to run.
  const char* threads[3] = {"1", "2", "2"};
  for (int k = 0; k < 3; ++k) {
    // A fixed number of frames, not a time, makes the checksums comparable: a timed run would draw
    // more frames on a faster machine.
    const RunResult run = runDunmark(dir, {"--benchmark", "--frames", "60", "--headless", "--seed", "5", "--threads", threads[k]}, 600);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Frames:             60 in"), std::string::npos) << run.out;
    checksums[k] = lineStarting(run.out, "Picture checksum:");
    // Two missing checksum lines would both be "" and compare equal, so each must be present.
    ASSERT_FALSE(checksums[k].empty()) << run.out;
  }
  EXPECT_EQ(checksums[1], checksums[0]) << "one thread and two";
  EXPECT_EQ(checksums[2], checksums[1]) << "two runs";
}

TEST(DunmarkBenchmark, AnySizeReportsItsPictureAndTheShimmerWithAndWithoutDetail) {
  testsupport::TempDir dir;
  for (const char* name : BITMAPS) fs::copy_file(fs::path(DUNMARK_RUN_DIR) / name, dir.path() / name);
  const RunResult run = runDunmark(dir, {"--benchmark", "--frames", "5", "--headless", "--resolution", "1280x720"}, 600);
  EXPECT_EQ(run.code, 0) << run.err;
  std::smatch m;
  EXPECT_TRUE(std::regex_search(run.out, m, std::regex(R"(\nPicture: +1280 x 720 \(terrain 640 x 360\), level of detail on\n)"))) << run.out;
  // Three lines begin with "Shimmer"; what follows the word tells them apart. In each, the first
  // number is with level of detail and the second without, and less shimmer is expected with it.
  ASSERT_TRUE(std::regex_search(run.out, m, std::regex(R"(\nShimmer, far half: +([0-9.]+) with level of detail, ([0-9.]+) without)")))
      << run.out;
  EXPECT_LT(std::stod(m[1]), std::stod(m[2])) << "the whole far half";
  ASSERT_TRUE(std::regex_search(run.out, m, std::regex(R"(\nShimmer: +([0-9.]+) with level of detail, ([0-9.]+) without)"))) << run.out;
  EXPECT_LT(std::stod(m[1]), std::stod(m[2]));
  // The fog band apart, where the land also fades in as the walk nears it.
  EXPECT_TRUE(std::regex_search(run.out, m, std::regex(R"(\nShimmer in the fog: +[0-9.]+ with level of detail, [0-9.]+ without)")))
      << run.out;
  EXPECT_TRUE(std::regex_search(run.out, m, std::regex(R"(\nFrames: +5 in)"))) << run.out;
}

TEST(DunmarkCommandLine, HelpUsageErrorsAndVersion) {
  testsupport::TempDir dir;
  // Each row gives the arguments, the exit code and how stdout and stderr begin. Usage errors end
  // with 2, unlike failures while running, which end with 1.
  const struct {
    std::vector<std::string> arguments;
    int code;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "Usage: dunmark [OPTION]...\n", ""},
      {{"--version"}, 0, "dunmark ", ""},
      {{"--bogus"}, 2, "", "dunmark: unknown option '--bogus'\nTry 'dunmark --help' for more information.\n"},
      {{"--headless"}, 2, "", "dunmark: --headless needs --benchmark\n"},
      {{"--scale", "x"}, 2, "", "dunmark: invalid scale 'x'"},
  };
  for (const auto& c : cases) {
    const RunResult run = runDunmark(dir, c.arguments, 30);
    EXPECT_EQ(run.code, c.code) << c.arguments[0];
    // rfind with position 0 tests whether the output starts with the expected text, so the rest of
    // the help or the version number can change freely.
    EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << c.arguments[0] << ": " << run.out;
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << c.arguments[0] << ": " << run.err;
  }
  // The viewer itself needs a display: without one it says so and ends, rather than drawing
  // into a window nobody sees.
  const RunResult noDisplay = runDunmark(dir, {"--seed", "1"}, 60);
  // runDunmark removes the display variables, which is what brings this error about.
  EXPECT_EQ(noDisplay.code, 1);
  EXPECT_NE(noDisplay.err.find("dunmark: the window could not be opened: no display"), std::string::npos) << noDisplay.err;
  const RunResult help = runDunmark(dir, {"--help"}, 30);
  for (const char* word : {"--benchmark", "--headless", "--seed", "--scale", "F11", "F12"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

TEST_F(Dunmark, AMapThatDoesNotFitInMemoryIsReportedAndEndsWithAnError) {
  e2e::ChildOptions o = options();
  // Plain X11 drawing (no GL) keeps the program's own needs small and steady; the map's 256 MiB
  // then cannot fit under the limit.
  o.environment["SDL_RENDER_DRIVER"] = "software";
  o.environment["SDL_FRAMEBUFFER_ACCELERATION"] = "0";
#if HALCYRA_UNDER_ASAN
  // The address sanitizer reserves terabytes of address space, so a limit on it would stop the
  // program before main; its allocator refuses the large block instead.
  const char* inherited = std::getenv("ASAN_OPTIONS");
  o.environment["ASAN_OPTIONS"] = std::string(inherited ? inherited : "") +
                                  ":allocator_may_return_null=1:max_allocation_size_mb=128";
#else
  o.addressSpaceLimit = 160ull << 20;
#endif
  e2e::ChildProcess viewer(o);
  ASSERT_TRUE(viewer.started());
  // Waits for a line end rather than for some of the words, so that the message is not read half
  // written.
  ASSERT_TRUE(testsupport::waitForFileText(dir.file("stderr.txt"), "\n", 60)) << testsupport::readFile(dir.file("stdout.txt"));
  const std::string message = "Not enough memory for the map: 4096 x 4096 cells need 256 MiB.";
  std::string errors = testsupport::readFile(dir.file("stderr.txt"));
#if HALCYRA_UNDER_ASAN
  // The sanitizer's allocator says it refused the block on a line of its own.
  errors = std::regex_replace(errors, std::regex("==[0-9]+==WARNING: AddressSanitizer failed to allocate[^\n]*\n"), "");
#endif
  EXPECT_EQ(errors, "dunmark: " + message + "\n");
  EXPECT_EQ(testsupport::readFile(dir.file("stdout.txt")).find("Done"), std::string::npos);

  // The window stays open after the failure so that the message can be read; the program ends with
  // its error code only once Esc is pressed.
  const std::string id = windowId();
  ASSERT_FALSE(id.empty());
  testsupport::pause(0.3);
  const e2e::Picture console = e2e::screenshot(x.display(), id);
  EXPECT_EQ(e2e::readText(console, 0, 0, CONSOLE, 80), "Generating map...");
  EXPECT_EQ(e2e::readText(console, 0, 8, CONSOLE, 80), message);

  xdotool("windowfocus --sync " + id);
  xdotool("key Escape");
  // Starts at 0 here, unlike the -1 elsewhere, but again differs from the expected code, so a
  // value that was never set fails the check.
  int code = 0;
  ASSERT_TRUE(viewer.waitForExit(20, &code));
  EXPECT_EQ(code, 1);
}

}  // namespace
