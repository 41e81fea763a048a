// halcyra-editor.exe, a Windows build, under Wine in a private X server with a fresh Wine prefix of
// its own and SDL's disk sound driver (no sound device there): started with an example game, its
// caption names the game, the view shows the game's particles, the song reaches the sound output
// above silence, and Alt+F4 ends it as the window's close button does, with the log's last line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_support.h"
#include "window_picture.h"
#include "x_server.h"

namespace fs = std::filesystem;

namespace {

// A fresh prefix is made on the first start; on a loaded machine that can take minutes.
constexpr double START_SECONDS = 400;
const char* const END_BANNER = "========= End Halcyra Particle Editor =========";

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// Strongly coloured pixels (particles and their glow; the window's greys and whites are not).
int colouredPixels(const e2e::Picture& p) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* c = p.rgbAt(x, y);
      const int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
      if (hi > 120 && hi - lo > 80) ++n;
    }
  return n;
}

// The root mean square of the 32-bit float samples written so far (SDL's disk driver writes the
// device's format as it comes).
double soundLevel(const std::string& fileName) {
  const std::string bytes = testsupport::readFile(fileName);
  const size_t n = bytes.size() / sizeof(float);
  if (n == 0) return 0.0;
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    float v;
    std::memcpy(&v, bytes.data() + i * sizeof(float), sizeof v);
    if (std::isfinite(v)) sum += double(v) * v;
  }
  return std::sqrt(sum / double(n));
}

// Ends every Wine process of the prefix, so nothing outlives the test.
struct WineServerGuard {
  std::string wineserver, prefix;
  ~WineServerGuard() {
    if (wineserver.empty()) return;
    std::system(("WINEPREFIX=" + testsupport::shellQuoted(prefix) + " " + testsupport::shellQuoted(wineserver) +
                 " -k >/dev/null 2>&1").c_str());
  }
};

struct TARGET {
  const char* name;
  const char* runFolder;
};
void PrintTo(const TARGET& target, std::ostream* out) { *out << target.name; }

class EditorUnderWine : public ::testing::TestWithParam<TARGET> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.running()) << "Xvfb did not start";
    wine = trimmed(e2e::runOnDisplay(x.display(), "command -v wine"));
    wineserver = trimmed(e2e::runOnDisplay(x.display(), "command -v wineserver"));
    ASSERT_FALSE(wine.empty() || wineserver.empty()) << "Wine is not installed; scripts/setup installs it";
    run = GetParam().runFolder;
    exe = run / "halcyra-editor.exe";
    ASSERT_TRUE(fs::exists(exe)) << exe << " is missing; scripts/build-windows makes it";
    // The shipped configuration in the working folder, so the log is written there; its folders
    // name the program folder's tools, textures, shaders, songs and SoundFont.
    fs::copy_file(run / "Config.hlc", dir.path() / "Config.hlc");
    fs::copy_file(run / "games" / "nebula.hlv", dir.path() / "nebula.hlv");
  }

  std::string xdotool(const std::string& args) { return e2e::runOnDisplay(x.display(), "xdotool " + args + " 2>&1"); }

  e2e::XServer x{"1280x1024x24"};
  testsupport::TempDir dir;
  std::string wine, wineserver;
  fs::path run, exe;
};

TEST_P(EditorUnderWine, ShowsAndPlaysAGameAndEndsOnAltF4) {
  const std::string prefix = dir.file("wineprefix");
  WineServerGuard guard{wineserver, prefix};
  const std::string sound = dir.file("sound.raw"), log = dir.file("halcyra.log");
  e2e::ChildOptions o;
  o.program = wine;
  o.arguments = {exe.string(), "nebula.hlv"};
  o.folder = dir.path().string();
  o.environment["DISPLAY"] = x.display();
  o.environment["WINEPREFIX"] = prefix;
  o.environment["WINEDEBUG"] = "-all";
  // No offers to download the .NET and HTML engines while the fresh prefix is made.
  o.environment["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
  o.environment["SDL_AUDIODRIVER"] = "disk";
  o.environment["SDL_DISKAUDIOFILE"] = sound;
  o.stdoutFile = dir.file("stdout.txt");
  o.stderrFile = dir.file("stderr.txt");
  e2e::ChildProcess editor(o);
  ASSERT_TRUE(editor.started());
  int code = -1;
  bool ended = false;
  auto running = [&] {
    if (!ended) ended = editor.waitForExit(0, &code);
    return !ended;
  };
  auto output = [&] {
    return "stdout:\n" + testsupport::readFile(o.stdoutFile) + "stderr:\n" + testsupport::readFile(o.stderrFile) +
           "log:\n" + testsupport::readFile(log);
  };

  std::string id;
  const bool found = testsupport::waitUntil(START_SECONDS, [&] {
    id = trimmed(e2e::runOnDisplay(x.display(), "xdotool search --onlyvisible --name '^Halcyra Particle Editor' 2>/dev/null | head -1"));
    return !id.empty() || !running();
  }, 0.2);
  ASSERT_TRUE(found && !id.empty()) << "no editor window; ended: " << ended << " code " << code << "\n" << output();
  // The caption follows the start-up's last step.
  EXPECT_TRUE(testsupport::waitUntil(60, [&] { return trimmed(xdotool("getwindowname " + id)) == "Halcyra Particle Editor - nebula.hlv" || !running(); }, 0.2))
      << xdotool("getwindowname " + id) << output();
  ASSERT_TRUE(running()) << "ended with " << code << "\n" << output();

  // The game's particles in the view.
  e2e::Picture picture;
  int coloured = 0;
  EXPECT_TRUE(testsupport::waitUntil(60, [&] {
    picture = e2e::screenshot(x.display(), id);
    coloured = colouredPixels(picture);
    return coloured > 2000;
  }, 0.2)) << "coloured pixels: " << coloured << " of a " << picture.width << " x " << picture.height << " window";
  if (const char* png = std::getenv("EDITOR_WINE_SCREENSHOT")) e2e::savePng(x.display(), id, png);
  // The tools' rings stand still; the particles move.
  int moved = 0;
  EXPECT_TRUE(testsupport::waitUntil(60, [&] {
    const e2e::Picture later = e2e::screenshot(x.display(), id);
    if (later.width != picture.width || later.height != picture.height || later.width < 200) return false;
    moved = e2e::changedPixels(picture, later, 0, 0, later.width * 3 / 4, later.height);
    return moved > 500;
  }, 0.2)) << "pixels changed in the view: " << moved;

  // The song, through SDL's disk driver: a second of stereo at the least, above silence.
  double level = 0.0;
  EXPECT_TRUE(testsupport::waitUntil(60, [&] {
    std::error_code ec;
    if (fs::file_size(sound, ec) < 44100 * 2 * sizeof(float) || ec) return false;
    level = soundLevel(sound);
    return level > 0.002;
  }, 0.2)) << "sound level " << level << ", " << fs::exists(sound) << "\n" << output();
  std::printf("%s: %d coloured pixels, sound level %.4f\n", GetParam().name, coloured, level);

  // Alt+F4 closes the window as its close button does; the game is unchanged, so no question.
  xdotool("windowfocus --sync " + id);
  xdotool("key --window " + id + " alt+F4");
  EXPECT_TRUE(editor.waitForExit(120, &code)) << output();
  EXPECT_EQ(code, 0) << output();
  const std::string lines = testsupport::readFile(log);
  EXPECT_NE(lines.find(END_BANNER), std::string::npos) << lines;
}

INSTANTIATE_TEST_SUITE_P(Targets, EditorUnderWine, ::testing::Values(TARGET{"x86_64", EDITOR_WINDOWS_X86_64}),
                         [](const ::testing::TestParamInfo<TARGET>& info) { return std::string(info.param.name); });

}  // namespace
