// The real dunmark under a private X server: window and caption, a picture of land, sky and
// water, held keys and the mouse moving the walker, Esc ending it; and a map that does not fit
// in memory reported in the window and on stderr.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "test_support.h"
#include "x_session.h"

namespace fs = std::filesystem;

namespace {

const char* const BITMAPS[] = {"grass.bmp", "rock.bmp", "sky.bmp", "tree_leaves.bmp", "tree1.bmp", "water.bmp", "tree2.bmp", "tree3.bmp"};
constexpr uint32_t RED = 0xFF0000, WHITE = 0xFFFFFF, CONSOLE = 0xC0C0C0;

struct Status {
  bool read = false;
  long x = 0, y = 0;
  double z = 0, angle = 0;
  std::string text;
};

Status readStatus(const e2e::Picture& picture) {
  Status s;
  s.text = e2e::readText(picture, 10, 18, RED, 60);
  static const std::regex line(R"(^\( (\d+), (\d+), ([-0-9.e+]+) \) Angle: ([-0-9.e+]+)$)");
  std::smatch m;
  if (std::regex_match(s.text, m, line)) {
    s.read = true;
    s.x = std::stol(m[1]);
    s.y = std::stol(m[2]);
    s.z = std::stod(m[3]);
    s.angle = std::stod(m[4]);
  }
  return s;
}

struct Kinds {
  double land = 0, sky = 0, water = 0;
};

// Shares of the picture (outside the texts and the minimap) that look like land, sky and water.
Kinds classify(const e2e::Picture& p) {
  int land = 0, sky = 0, water = 0, total = 0;
  for (int y = 30; y < 450; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (x >= 500 && y < 140) continue;
      const int r = int(p.at(x, y) >> 16), g = int((p.at(x, y) >> 8) & 255), b = int(p.at(x, y) & 255);
      ++total;
      if (b > r + 15 && b >= g && b >= 170) ++sky;
      else if (b > r + 40 && b > g + 15 && b < 190) ++water;
      else if (g > b + 10 || (r > b + 5 && g > b)) ++land;
    }
  }
  return {double(land) / total, double(sky) / total, double(water) / total};
}

double changedShare(const e2e::Picture& a, const e2e::Picture& b) {
  int changed = 0;
  for (int y = 30; y < 450; ++y)
    for (int x = 0; x < 500; ++x) changed += a.at(x, y) != b.at(x, y);
  return changed / (420.0 * 500.0);
}

class Dunmark : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.running()) << "Xvfb did not start";
    for (const char* name : BITMAPS) fs::copy_file(fs::path(DUNMARK_RUN_DIR) / name, dir.path() / name);
  }
  e2e::ChildOptions options() const {
    e2e::ChildOptions o;
    o.program = DUNMARK_EXE;
    o.folder = dir.path().string();
    o.environment["DISPLAY"] = x.display();
    o.stdoutFile = dir.file("stdout.txt");
    o.stderrFile = dir.file("stderr.txt");
    return o;
  }
  std::string windowId() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string id = e2e::runOnDisplay(x.display(), "xdotool search --name '^Dunmark' 2>/dev/null | head -1");
      while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
      if (!id.empty()) return id;
      e2e::pause(0.1);
    }
    return "";
  }
  std::string xdotool(const std::string& args) { return e2e::runOnDisplay(x.display(), "xdotool " + args + " 2>&1"); }

  e2e::XServer x;
  testsupport::TempDir dir;
};

TEST_F(Dunmark, ShowsTheIslandMovesWithKeysAndMouseAndQuitsOnEsc) {
  e2e::Child viewer(options());
  ASSERT_TRUE(viewer.started());
  ASSERT_TRUE(e2e::waitForFileText(dir.file("stdout.txt"), "Done", 180)) << e2e::readFile(dir.file("stdout.txt"));
  const std::string id = windowId();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(xdotool("getwindowname " + id), "Dunmark ( ESC to Quit )\n");
  EXPECT_NE(xdotool("getwindowgeometry " + id).find("Geometry: 640x480"), std::string::npos);
  EXPECT_EQ(e2e::readFile(dir.file("stdout.txt")), "Generating map...\nTexturing...\ndone\nDone\n");
  xdotool("windowfocus --sync " + id);
  e2e::pause(1.0);

  const e2e::Picture start = e2e::screenshot(x.display(), id);
  ASSERT_EQ(start.width, 640);
  ASSERT_EQ(start.height, 480);
  const Status first = readStatus(start);
  ASSERT_TRUE(first.read) << "status line read as: " << first.text;
  EXPECT_EQ(first.x, 2048);
  EXPECT_EQ(first.y, 2048);
  EXPECT_EQ(first.angle, 0);
  EXPECT_EQ(e2e::readText(start, 10, 10, RED, 4), "FPS");
  EXPECT_EQ(e2e::readText(start, 10, 460, WHITE, 40), "Move: WASD Mouse Space Shift");
  EXPECT_EQ(e2e::readText(start, 10, 470, WHITE, 60), "RES <>    FOV []    DOF o    FOG -+    INV MOUSE i");
  const Kinds atStart = classify(start);
  EXPECT_GT(atStart.land, 0.10) << "land";
  EXPECT_GT(atStart.sky, 0.03) << "sky";

  // Walking with W held, or with S when the slope ahead is too steep to climb.
  auto hold = [&](const std::string& key, double seconds) {
    xdotool("keydown " + key);
    e2e::pause(seconds);
    xdotool("keyup " + key);
    e2e::pause(0.3);
  };
  hold("w", 1.5);
  e2e::Picture walked = e2e::screenshot(x.display(), id);
  Status afterWalk = readStatus(walked);
  ASSERT_TRUE(afterWalk.read) << afterWalk.text;
  if (afterWalk.x < first.x + 10) {
    const long stoppedAt = afterWalk.x;
    hold("s", 1.5);
    walked = e2e::screenshot(x.display(), id);
    afterWalk = readStatus(walked);
    ASSERT_TRUE(afterWalk.read) << afterWalk.text;
    EXPECT_LE(afterWalk.x, stoppedAt - 10) << "neither W nor S moved the walker";
  }
  EXPECT_EQ(afterWalk.y, first.y);
  EXPECT_GT(changedShare(start, walked), 0.2) << "the picture moves with the walker";

  // Turning with the mouse.
  xdotool("mousemove_relative -- 40 0");
  e2e::pause(0.5);
  const Status turned = readStatus(e2e::screenshot(x.display(), id));
  ASSERT_TRUE(turned.read) << turned.text;
  EXPECT_NEAR(turned.angle, 0.1, 0.05);

  // Water: either in sight already, or brought up by holding 9 (the water level rises each frame).
  Kinds kinds = classify(walked);
  for (int second = 0; second < 15 && kinds.water < 0.02; ++second) {
    hold("9", 1.0);
    kinds = classify(e2e::screenshot(x.display(), id));
  }
  std::printf("picture: land %.2f, sky %.2f, water %.2f (at start: land %.2f, sky %.2f, water %.2f)\n", kinds.land,
              kinds.sky, kinds.water, atStart.land, atStart.sky, atStart.water);
  EXPECT_GT(kinds.water, 0.02) << "water";
  EXPECT_GT(kinds.land + kinds.sky, 0.1);

  const char* png = std::getenv("DUNMARK_SCREENSHOT");
  if (png) e2e::savePng(x.display(), id, png);

  xdotool("key Escape");
  int code = -1;
  ASSERT_TRUE(viewer.waitForExit(20, &code)) << "Esc ends the viewer";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(e2e::readFile(dir.file("stderr.txt")).find("dunmark:"), std::string::npos);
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
  e2e::Child viewer(o);
  ASSERT_TRUE(viewer.started());
  ASSERT_TRUE(e2e::waitForFileText(dir.file("stderr.txt"), "\n", 60)) << e2e::readFile(dir.file("stdout.txt"));
  const std::string message = "Not enough memory for the map: 4096 x 4096 cells need 256 MiB.";
  std::string errors = e2e::readFile(dir.file("stderr.txt"));
#if HALCYRA_UNDER_ASAN
  // The sanitizer's allocator says it refused the block on a line of its own.
  errors = std::regex_replace(errors, std::regex("==[0-9]+==WARNING: AddressSanitizer failed to allocate[^\n]*\n"), "");
#endif
  EXPECT_EQ(errors, "dunmark: " + message + "\n");
  EXPECT_EQ(e2e::readFile(dir.file("stdout.txt")).find("Done"), std::string::npos);

  const std::string id = windowId();
  ASSERT_FALSE(id.empty());
  e2e::pause(0.3);
  const e2e::Picture console = e2e::screenshot(x.display(), id);
  EXPECT_EQ(e2e::readText(console, 0, 0, CONSOLE, 80), "Generating map...");
  EXPECT_EQ(e2e::readText(console, 0, 8, CONSOLE, 80), message);

  xdotool("windowfocus --sync " + id);
  xdotool("key Escape");
  int code = 0;
  ASSERT_TRUE(viewer.waitForExit(20, &code));
  EXPECT_EQ(code, 1);
}

}  // namespace
