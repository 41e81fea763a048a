// dunmark's web build (scripts/build-web) in Debian's Chromium, headless, served from 127.0.0.1:
// the page shows the island with no console error, W walks, the locked pointer turns, typed keys,
// F12, F11 and Esc work, the address's options reach the program, and the benchmark draws the same pictures
// as the native build, with one thread and, in a cross-origin isolated page, with several. The
// browser is driven by drive.mjs (puppeteer-core from tests/web/node_modules, which `npm ci` there
// installs); this test judges what it saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "child_process.h"
#include "dunmark_picture.h"
#include "x_server.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

using e2e::changedShare;
using e2e::look;
using e2e::Look;
using e2e::readStatus;
using e2e::Status;
using e2e::stripMismatch;

constexpr uint32_t RED = 0xFF0000, WHITE = 0xFFFFFF;
// A world in which the walker can go forward from the start (as the desktop test's).
const char* const SEED = "2";

e2e::Picture loadPng(const std::string& file) {
  e2e::Picture p;
  int channels = 0;
  unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
  if (!data) return {};
  p.rgb.assign(data, data + size_t(p.width) * p.height * 3);
  stbi_image_free(data);
  return p;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The console's errors: error messages, uncaught exceptions, failed requests, the driver's own.
std::string consoleErrors(const std::string& console) {
  std::string errors;
  for (const std::string& line : lines(console)) {
    for (const char* kind : {"error:", "pageerror:", "requestfailed:", "driver:"}) {
      if (line.rfind(kind, 0) == 0) errors += line + "\n";
    }
  }
  return errors;
}

std::string checksumIn(const std::string& report) {
  static const std::regex line(R"(Picture checksum: +([0-9a-f]+))");
  std::smatch m;
  return std::regex_search(report, m, line) ? m[1].str() : "no checksum in: " + report;
}

class DunmarkWeb : public ::testing::Test {
 protected:
  void SetUp() override {
    // Missing pieces fail: a web build that is not there is a broken set-up, not a reason to skip.
    ASSERT_TRUE(fs::exists(fs::path(DUNMARK_WEB_DIR) / "index.html") && fs::exists(fs::path(DUNMARK_WEB_DIR) / "dunmark.wasm"))
        << DUNMARK_WEB_DIR << " holds no web build; scripts/build-web makes it";
    ASSERT_TRUE(fs::exists(fs::path(WEB_TEST_DIR) / "node_modules" / "puppeteer-core"))
        << "puppeteer-core is missing; `npm ci` in " << WEB_TEST_DIR << " (scripts/setup) installs it";
    ASSERT_TRUE(fs::exists("/usr/bin/chromium")) << "Chromium is missing; scripts/setup installs it";
  }

  // Runs the driver with the given scenario and arguments; its findings go to out. With pageUrl,
  // the page is opened from there.
  bool drive(const std::string& out, const std::vector<std::string>& arguments, std::string* console,
             const std::string& pageUrl = "") {
    e2e::ChildOptions o;
    if (!pageUrl.empty()) o.environment["DUNMARK_PAGE_URL"] = pageUrl;
    o.program = "/usr/bin/node";
    o.arguments = {std::string(WEB_TEST_DIR) + "/drive.mjs", DUNMARK_WEB_DIR, out};
    o.arguments.insert(o.arguments.end(), arguments.begin(), arguments.end());
    o.folder = dir.path().string();
    o.stdoutFile = out + ".stdout";
    o.stderrFile = out + ".stderr";
    e2e::ChildProcess driver(o);
    int code = -1;
    const bool ended = driver.started() && driver.waitForExit(560, &code);
    *console = testsupport::readFile(out + "/console.txt");
    if (!ended || code != 0) {
      *console += "driver ended: " + std::to_string(ended) + ", code " + std::to_string(code) + "\n" +
                  testsupport::readFile(o.stdoutFile) + testsupport::readFile(o.stderrFile);
    }
    return ended && code == 0;
  }

  // The native build's checksum over the same frames of the same world.
  std::string nativeChecksum(const std::vector<std::string>& options) {
    e2e::ChildOptions o;
    o.program = DUNMARK_EXE;
    o.arguments = {"--benchmark", "--headless"};
    o.arguments.insert(o.arguments.end(), options.begin(), options.end());
    o.folder = DUNMARK_RUN_DIR;
    o.stdoutFile = dir.file("native.txt");
    o.stderrFile = dir.file("native.err");
    e2e::ChildProcess run(o);
    int code = -1;
    EXPECT_TRUE(run.started() && run.waitForExit(300, &code) && code == 0) << testsupport::readFile(o.stderrFile);
    return checksumIn(testsupport::readFile(o.stdoutFile));
  }

  testsupport::TempDir dir;
};

TEST_F(DunmarkWeb, PageShowsTheIslandAndTakesKeysAndMouse) {
  const std::string out = dir.file("viewer");
  std::string console;
  ASSERT_TRUE(drive(out, {"viewer", SEED}, &console)) << console;
  EXPECT_EQ(consoleErrors(console), "") << console;
  // The program's lines reach the console as on the desktop's standard output.
  EXPECT_NE(console.find("log: Generating map...\nlog: Texturing...\nlog: done\nlog: Done\n"), std::string::npos) << console;
  EXPECT_EQ(testsupport::readFile(out + "/hint.txt"), "click to look around");

  const e2e::Picture start = loadPng(out + "/start.png");
  ASSERT_EQ(start.width, 640);
  ASSERT_EQ(start.height, 480);
  const Status first = readStatus(start);
  ASSERT_TRUE(first.read) << "status line read as: " << first.text;
  EXPECT_EQ(first.x, 2048);
  EXPECT_EQ(first.y, 2048);
  EXPECT_EQ(first.angle, 0);
  EXPECT_EQ(e2e::readText(start, 10, 10, RED, 4), "FPS");
  EXPECT_EQ(e2e::readText(start, 10, 460, WHITE, 40), "Move: WASD Mouse Space Shift");
  const Look atStart = look(start);
  std::printf("picture at start: %zu colours, land %.2f, sky %.2f\n", atStart.colours, atStart.land, atStart.sky);
  EXPECT_GT(atStart.colours, 100u);
  EXPECT_GT(atStart.land, 0.10) << "land";
  EXPECT_GT(atStart.sky, 0.03) << "sky";

  // The canvas fills the room the page gives it with the picture's aspect kept.
  double width = 0, height = 0;
  std::istringstream(testsupport::readFile(out + "/canvas.txt")) >> width >> height;
  EXPECT_NEAR(width / height, 640.0 / 480.0, 0.01) << width << " x " << height;
  EXPECT_GT(width, 640) << "the driver's page has room for more than the picture's own size";

  // W, by its place on the keyboard, walks forward along the heading (+x).
  const e2e::Picture walked = loadPng(out + "/walked.png");
  ASSERT_EQ(walked.width, 640);
  const Status afterWalk = readStatus(walked);
  ASSERT_TRUE(afterWalk.read) << afterWalk.text;
  EXPECT_GE(afterWalk.x, first.x + 10) << "W walks forward";
  EXPECT_EQ(afterWalk.y, first.y);
  EXPECT_GT(changedShare(start, walked), 0.2) << "the picture moves with the walker";

  // A click locks the pointer; 80 CSS pixels of motion are 80 x 640 / width picture pixels, and
  // each picture pixel turns the view by 0.0025 radians.
  EXPECT_EQ(testsupport::readFile(out + "/lock.txt"), "canvas");
  EXPECT_EQ(testsupport::readFile(out + "/hint-locked.txt"), "Esc frees the pointer");
  const Status turned = readStatus(loadPng(out + "/turned.png"));
  ASSERT_TRUE(turned.read) << turned.text;
  EXPECT_NEAR(turned.angle, 80 * 640 / width * 0.0025, 0.01);

  // Typed keys: no sprites, no depth of field and rays 32 render pixels wide leave strips of 64
  // equal pixels.
  const double before = stripMismatch(walked, 64);
  const double after = stripMismatch(loadPng(out + "/typed.png"), 64);
  std::printf("pixels unlike their strip: %.3f before the typed keys, %.3f after\n", before, after);
  EXPECT_GT(before, 0.3);
  EXPECT_LT(after, 0.01);

  // F12 hands the picture to the browser as a download.
  std::vector<fs::path> pngs;
  for (const auto& entry : fs::directory_iterator(out + "/downloads"))
    if (entry.path().extension() == ".png" && entry.path().filename().string().rfind("dunmark-", 0) == 0) pngs.push_back(entry.path());
  ASSERT_EQ(pngs.size(), 1u) << console;
  const e2e::Picture shot = loadPng(pngs[0].string());
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 480);
  EXPECT_NE(console.find("log: Saved " + pngs[0].filename().string()), std::string::npos) << console;

  // F11 fills the screen with the stage, the picture fitted to it; F11 again goes back.
  const std::vector<std::string> fullscreen = lines(testsupport::readFile(out + "/fullscreen.txt"));
  ASSERT_EQ(fullscreen.size(), 2u);
  std::string element;
  double fullWidth = 0, fullHeight = 0;
  std::istringstream(fullscreen[0]) >> element >> fullWidth >> fullHeight;
  EXPECT_EQ(element, "stage") << fullscreen[0];
  EXPECT_GT(fullHeight, height) << "the picture grows with the room it has";
  EXPECT_NEAR(fullWidth / fullHeight, 640.0 / 480.0, 0.01) << fullscreen[0];
  // Back in the page, which has meanwhile printed two more lines under the picture ("Saved ...",
  // "Downloaded ...") and so has less room for it.
  double backWidth = 0, backHeight = 0;
  std::istringstream(fullscreen[1]) >> element >> backWidth >> backHeight;
  EXPECT_EQ(element, "undefined") << fullscreen[1];
  EXPECT_LE(backHeight, height) << fullscreen[1];
  EXPECT_GT(backHeight, height - 60) << fullscreen[1];
  EXPECT_NEAR(backWidth / backHeight, 640.0 / 480.0, 0.01) << fullscreen[1];

  // Esc frees a locked pointer first, and ends the viewer once the pointer is free.
  EXPECT_EQ(testsupport::readFile(out + "/ended.txt"), "dunmark has ended; reload the page to start it again");
}

// The benchmark from the address, its report in the panel and the console, and its pictures: the
// same checksum as the native build's for the same world and frames; with one thread in a plain
// page, with the threads asked for in a cross-origin isolated one.
TEST_F(DunmarkWeb, BenchmarkFromTheAddressDrawsTheNativePictures) {
  struct Case {
    std::string query;
    bool isolated;
    std::string threadsLine;
  };
  // A count other than the cores' (the threads the viewer would start by itself), and the page's
  // own count; neither may block the page's thread (Emscripten says so on the console).
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned other = cores == 3 ? 2 : 3, byDefault = std::min(4u, cores);
  auto line = [](unsigned threads) {
    return "dunmark benchmark: seed 7, " + std::to_string(threads) + (threads == 1 ? " thread" : " threads") + ", in the window";
  };
  const Case cases[] = {
      {"seed=7&benchmark&frames=30", false, line(1)},
      {"seed=7&benchmark&frames=30&threads=" + std::to_string(other), true, line(other)},
      {"seed=7&benchmark&frames=30", true, line(byDefault)},
  };
  const std::string native = nativeChecksum({"--seed", "7", "--frames", "30", "--threads", "1"});
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query + (c.isolated ? " (isolated)" : ""));
    const std::string out = dir.file("run" + std::to_string(++run));
    std::vector<std::string> arguments = {"page", c.query, "Picture checksum:"};
    if (c.isolated) arguments.push_back("isolated");
    std::string console;
    ASSERT_TRUE(drive(out, arguments, &console)) << console;
    EXPECT_EQ(consoleErrors(console), "") << console;
    EXPECT_EQ(testsupport::readFile(out + "/isolated.txt"), c.isolated ? "true" : "false");
    const std::string panel = testsupport::readFile(out + "/panel.txt");
    EXPECT_NE(panel.find(c.threadsLine), std::string::npos) << panel;
    EXPECT_NE(console.find("log: " + c.threadsLine), std::string::npos) << console;
    EXPECT_EQ(checksumIn(panel), native) << panel;
  }
}

// scripts/serve-web serves the build cross-origin isolated from 127.0.0.1 and says where: the page
// opened from there runs the variant with threads, at the page's own count, and draws the same.
TEST_F(DunmarkWeb, ServeWebGivesAnIsolatedPageThatRunsWithThreads) {
  e2e::ChildOptions o;
  o.program = std::string(WEB_TEST_DIR) + "/../../scripts/serve-web";
  o.arguments = {DUNMARK_WEB_DIR};
  o.environment["PORT"] = "0";
  o.folder = dir.path().string();
  o.stdoutFile = dir.file("serve.stdout");
  o.stderrFile = dir.file("serve.stderr");
  e2e::ChildProcess server(o);
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(testsupport::waitForFileText(o.stdoutFile, "/ ", 60)) << testsupport::readFile(o.stderrFile);
  std::smatch m;
  const std::string said = testsupport::readFile(o.stdoutFile);
  ASSERT_TRUE(std::regex_search(said, m, std::regex(R"(^serve-web: (http://127\.0\.0\.1:[0-9]+/) )"))) << said;
  const unsigned threads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
  const std::string out = dir.file("served");
  std::string console;
  ASSERT_TRUE(drive(out, {"page", "seed=7&benchmark&frames=30", "Picture checksum:"}, &console, m[1].str())) << console;
  EXPECT_EQ(consoleErrors(console), "") << console;
  EXPECT_EQ(testsupport::readFile(out + "/isolated.txt"), "true");
  const std::string panel = testsupport::readFile(out + "/panel.txt");
  EXPECT_NE(panel.find("dunmark benchmark: seed 7, " + std::to_string(threads) + " thread"), std::string::npos) << panel;
  EXPECT_EQ(checksumIn(panel), nativeChecksum({"--seed", "7", "--frames", "30", "--threads", "1"})) << panel;
}

// Options the program does not take are said in the panel and as a console error, as on a
// terminal; a plain page asking for threads runs with one and says why.
TEST_F(DunmarkWeb, AddressOptionsAreTheCommandLines) {
  struct Case {
    std::string query, awaited, alsoShown;
    bool error;
    std::string hint;  // the line above the picture: what went wrong, in the page's own terms
  };
  const Case cases[] = {
      {"seed=minus", "dunmark: invalid seed 'minus' (0 or more)", "Try '?help' for more information.", true,
       "invalid seed 'minus' (0 or more) Try '?help' for more information."},
      {"help", "Usage: dunmark", "--benchmark", false,
       "The options below go in the address: ?seed=7&resolution=native runs as dunmark --seed=7 --resolution=native."},
      {"version", "dunmark ", "dunmark ", false, "dunmark " + std::string(HALCYRA_VERSION_TEXT)},
      {"threads=4&benchmark&frames=2", "Picture checksum:", "One thread: the page is not cross-origin isolated", false,
       "dunmark has ended; reload the page to start it again"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const std::string out = dir.file("options" + std::to_string(n++));
    std::string console;
    ASSERT_TRUE(drive(out, {"page", c.query, c.awaited}, &console)) << console;
    const std::string panel = testsupport::readFile(out + "/panel.txt");
    EXPECT_NE(panel.find(c.alsoShown), std::string::npos) << panel;
    EXPECT_EQ(testsupport::readFile(out + "/hint.txt"), c.hint);
    const std::string errors = consoleErrors(console);
    if (c.error) {
      EXPECT_NE(errors.find("error: " + c.awaited), std::string::npos) << console;
    } else {
      EXPECT_EQ(errors, "") << console;
    }
  }
  EXPECT_NE(testsupport::readFile(dir.file("options3") + "/panel.txt").find("dunmark benchmark: seed 1, 1 thread,"), std::string::npos);
}

}  // namespace
