// halcyra-editor.exe, both Windows builds (x86_64, and i686 with the standard-call tool interface:
// its example tools call the kernels by their decorated names), under Wine in a private X server with a fresh Wine prefix of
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
#include <memory>
#include <set>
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

// The editor under Wine in the test's folder, with a prefix of its own and SDL's disk sound driver.
class WineEditor {
 public:
  WineEditor(const std::string& display, const std::string& wine, const std::string& wineserver, const fs::path& exe,
             const fs::path& folder, const std::string& game)
      : display_(display), guard_{wineserver, (folder / "wineprefix").string()}, log_((folder / "halcyra.log").string()) {
    o_.program = wine;
    o_.arguments = {exe.string(), game};
    o_.folder = folder.string();
    o_.environment["DISPLAY"] = display;
    o_.environment["WINEPREFIX"] = guard_.prefix;
    o_.environment["WINEDEBUG"] = "-all";
    // No offers to download the .NET and HTML engines while the fresh prefix is made.
    o_.environment["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
    o_.environment["SDL_AUDIODRIVER"] = "disk";
    o_.environment["SDL_DISKAUDIOFILE"] = sound = (folder / "sound.raw").string();
    o_.stdoutFile = (folder / "stdout.txt").string();
    o_.stderrFile = (folder / "stderr.txt").string();
    child_ = std::make_unique<e2e::ChildProcess>(o_);
  }

  bool started() const { return child_->started(); }
  bool running() {
    if (!ended_) ended_ = child_->waitForExit(0, &code);
    return !ended_;
  }
  bool waitForExit(double seconds) {
    if (!ended_) ended_ = child_->waitForExit(seconds, &code);
    return ended_;
  }
  std::string output() const {
    return "stdout:\n" + testsupport::readFile(o_.stdoutFile) + "stderr:\n" + testsupport::readFile(o_.stderrFile) +
           "log:\n" + testsupport::readFile(log_);
  }
  std::string log() const { return testsupport::readFile(log_); }

  // The editor's window once it shows with the caption given; "" when it ended first.
  std::string window(const std::string& caption) {
    std::string id;
    testsupport::waitUntil(START_SECONDS, [&] {
      id = trimmed(e2e::runOnDisplay(display_, "xdotool search --onlyvisible --name '^Halcyra Particle Editor' 2>/dev/null | head -1"));
      return !id.empty() || !running();
    }, 0.2);
    if (id.empty()) return id;
    // The caption follows the start-up's last step.
    testsupport::waitUntil(60, [&] { return name(id) == caption || !running(); }, 0.2);
    return id;
  }
  std::string name(const std::string& id) { return trimmed(e2e::runOnDisplay(display_, "xdotool getwindowname " + id + " 2>&1")); }

  int code = -1;
  std::string sound;

 private:
  std::string display_;
  WineServerGuard guard_;
  std::string log_;
  e2e::ChildOptions o_;
  std::unique_ptr<e2e::ChildProcess> child_;
  bool ended_ = false;
};

// Waits for the view to show coloured particles that move: the tools' rings stand still. Gives the
// coloured pixels of the first picture (0 when none showed).
int particlesShown(const std::string& display, const std::string& id, int* movedPixels) {
  e2e::Picture picture;
  int coloured = 0;
  if (!testsupport::waitUntil(60, [&] {
        picture = e2e::screenshot(display, id);
        coloured = colouredPixels(picture);
        return coloured > 2000;
      }, 0.2))
    return 0;
  *movedPixels = 0;
  testsupport::waitUntil(60, [&] {
    const e2e::Picture later = e2e::screenshot(display, id);
    if (later.width != picture.width || later.height != picture.height || later.width < 200) return false;
    *movedPixels = e2e::changedPixels(picture, later, 0, 0, later.width * 3 / 4, later.height);
    return *movedPixels > 500;
  }, 0.2);
  return coloured;
}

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

  e2e::XServer x{"1280x1024x24"};
  testsupport::TempDir dir;
  std::string wine, wineserver;
  fs::path run, exe;
};

TEST_P(EditorUnderWine, ShowsAndPlaysAGameAndEndsOnAltF4) {
  WineEditor editor(x.display(), wine, wineserver, exe, dir.path(), "nebula.hlv");
  ASSERT_TRUE(editor.started());
  const std::string id = editor.window("Halcyra Particle Editor - nebula.hlv");
  ASSERT_FALSE(id.empty()) << "no editor window; code " << editor.code << "\n" << editor.output();
  EXPECT_EQ(editor.name(id), "Halcyra Particle Editor - nebula.hlv") << editor.output();
  ASSERT_TRUE(editor.running()) << "ended with " << editor.code << "\n" << editor.output();

  int moved = 0;
  const int coloured = particlesShown(x.display(), id, &moved);
  EXPECT_GT(coloured, 2000) << "no particles in the view";
  EXPECT_GT(moved, 500) << "the view's particles stand still";
  if (const char* png = std::getenv("EDITOR_WINE_SCREENSHOT")) e2e::savePng(x.display(), id, png);

  // The song, through SDL's disk driver: a second of stereo at the least, above silence.
  double level = 0.0;
  EXPECT_TRUE(testsupport::waitUntil(60, [&] {
    std::error_code ec;
    if (fs::file_size(editor.sound, ec) < 44100 * 2 * sizeof(float) || ec) return false;
    level = soundLevel(editor.sound);
    return level > 0.002;
  }, 0.2)) << "sound level " << level << "\n" << editor.output();
  std::printf("%s: %d coloured pixels, %d moved, sound level %.4f\n", GetParam().name, coloured, moved, level);

  // Alt+F4 closes the window as its close button does; the game is unchanged, so no question.
  e2e::runOnDisplay(x.display(), "xdotool windowfocus --sync " + id + " key --window " + id + " alt+F4");
  EXPECT_TRUE(editor.waitForExit(120)) << editor.output();
  EXPECT_EQ(editor.code, 0) << editor.output();
  EXPECT_NE(editor.log().find(END_BANNER), std::string::npos) << editor.log();
}

INSTANTIATE_TEST_SUITE_P(Targets, EditorUnderWine,
                         ::testing::Values(TARGET{"x86_64", EDITOR_WINDOWS_X86_64}, TARGET{"i686", EDITOR_WINDOWS_I686}),
                         [](const ::testing::TestParamInfo<TARGET>& info) { return std::string(info.param.name); });

// Every program and tool of both run folders names only Windows' own DLLs (and the tools the
// editor they load into): nothing of MinGW's run time or of the library chain is left to find.
TEST(WindowsBuildImports, EveryExeAndDllImportsOnlyWindowsOwnDlls) {
  const std::set<std::string> windows = {"kernel32.dll", "user32.dll",   "gdi32.dll",   "advapi32.dll",
                                         "shell32.dll",  "ole32.dll",    "oleaut32.dll", "opengl32.dll",
                                         "winmm.dll",    "imm32.dll",    "version.dll", "setupapi.dll",
                                         "ws2_32.dll",   "shlwapi.dll",  "msvcrt.dll",  "comdlg32.dll"};
  for (const TARGET& target : {TARGET{"x86_64", EDITOR_WINDOWS_X86_64}, TARGET{"i686", EDITOR_WINDOWS_I686}}) {
    const fs::path run = target.runFolder;
    ASSERT_TRUE(fs::exists(run / "halcyra-editor.exe")) << run << " is missing; scripts/build-windows makes it";
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(run)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".exe" && ext != ".dll") continue;
      ++files;
      const testsupport::CommandRun objdump = testsupport::runCommand(
          std::string(target.name) + "-w64-mingw32-objdump -p " + testsupport::shellQuoted(entry.path().string()));
      ASSERT_EQ(objdump.code, 0) << entry.path() << ": objdump failed";
      const std::string& table = objdump.output;
      std::set<std::string> names;
      for (size_t at = table.find("DLL Name: "); at != std::string::npos; at = table.find("DLL Name: ", at + 1)) {
        std::string name = table.substr(at + 10, table.find('\n', at) - at - 10);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        names.insert(name);
      }
      EXPECT_FALSE(names.empty()) << entry.path() << ": objdump read no imports\n" << table;
      const bool tool = entry.path().parent_path().filename() == "tools";
      for (const std::string& name : names)
        EXPECT_TRUE(windows.count(name) != 0 || (tool && name == "halcyra-editor.exe"))
            << entry.path() << " imports " << name;
    }
    EXPECT_GE(files, 4) << "the editor and its three example tools in " << run;
  }
}

}  // namespace
