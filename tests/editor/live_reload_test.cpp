// Live reload in the real editor loop (SDL window under Xvfb, Mesa GL): a game is open and a tool
// library in the tool folder is rewritten, broken, mended and renamed while the loop runs, and
// another one comes and goes. Each step waits for the loop to take the change, then looks at the
// tools, the panel, the particles, the status line and the document.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/main_window.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "editor/status_line.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
#include "foundation/entry.h"
#include "foundation/tree.h"
#include "foundation/tree_text.h"
#include "platform/timer.h"
#include "render/frame_renderer.h"
#include "tools/particles.h"
#include "tools/tool_host.h"
#include "tools/tool_reload.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// The two Morph blocks hold different values, so that parameters handed to the wrong instance
// after a reload are noticed. No tool in these tests answers for Ghost; it is there to show that
// its block survives a save.
const char* const GAME =
    "<version = 2>\r\n<width = 640>\r\n<hight = 480>\r\n<StartLevel = \"L\">\r\n"
    "<L>\r\n <NextLevel = \"\">\r\n <MusicFile = \"a.mid\">\r\n"
    " <Morph>\r\n  <x = 111>\r\n  <speed = 42>\r\n </Morph>\r\n"
    " <Morph>\r\n  <x = 222>\r\n  <speed = 7>\r\n </Morph>\r\n"
    " <Ghost>\r\n  <a = 5>\r\n </Ghost>\r\n</L>\r\n";

constexpr double STEP_LIMIT = 120.0;  // seconds a step may wait for the loop before it counts as failed

// The tests tell the tool's versions apart by this colour: 0.25 from the first build, 0.75 from
// the second. Both are exact as floats, so == is enough.
bool hasParticleOfBlue(float blue) {
  for (const PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next)
    if (p->color[2] == blue) return true;
  return false;
}

// Looks for the name a tool goes by, not its file's name: morph.so can hold Morph or Shape.
bool loaded(const std::string& name) {
  const std::vector<std::string> names = TOOLS::NAMES();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// One step of a run. act is called once, done is asked once per pass from the next pass on, and
// check is called once, in the pass where done first says true. A done that is true at once
// therefore still leaves the loop a pass after act.
struct STEP {
  const char* what;
  std::function<void()> act;
  std::function<bool()> done;
  std::function<void()> check;
};

class LiveReloadTest : public EditorFixture {
 protected:
  void TearDown() override {
    // The hook refers to locals of run(), which are gone by now, so it must not be called again.
    MAINWINDOW::passHook = nullptr;
    APP::liveReload = true;
    // Empty when run() never got as far as changing the folder.
    if (!oldFolder.empty()) fs::current_path(oldFolder);
    EditorFixture::TearDown();
  }

  std::string live(const std::string& file) const { return dir.file("live/" + file); }
  // Writes the new build into the file under its own name, so the loop may meet it while it is
  // being written.
  void overwrite(const char* built, const std::string& file) const {
    testsupport::writeFile(live(file), testsupport::readFile(built));
  }
  // Writes the build beside the old file and renames it into place. The name changes over in one
  // go, and whoever has the old file mapped keeps the old contents.
  void replace(const char* built, const std::string& file) const {
    testsupport::writeFile(live("." + file + ".part"), testsupport::readFile(built));
    fs::rename(live("." + file + ".part"), live(file));
  }
  DIALOG::WINDOW* panel() const { return PANEL::window; }

  // Runs the editor from its entry, with the options, and the steps played between passes of its
  // loop.
  void run(std::vector<STEP> steps, const std::vector<std::string>& options = {}) {
    fs::create_directories(dir.file("live"));
    overwrite(MORPH_V1, "morph.so");
    game = writeGame("live.hlv", GAME);
    // Written before the start because the editor reads its settings from the working folder. The
    // music folder is taken from the fixture's configuration, which is still in APP::config at
    // this point.
    testsupport::writeFile(dir.file("Config.hlc"),
                           "<LogFile = \"editor.log\">\r\n<ToolFile = \"" + dir.file("live") + "/\">\r\n<ShaderFile = \"" +
                               std::string(SHADER_DIR) + "\">\r\n<MusicFile = \"" +
                               TREE::GETSTRING(APP::config, "MusicFile") +
                               "\">\r\n<Screen>\r\n <Width = 800>\r\n <Hight = 600>\r\n</Screen>\r\n");
    size_t at = 0;
    bool started = false;
    double since = 0.0;
    // Called by the loop between passes. It captures the locals by reference, which holds because
    // ENTRY::MAIN returns before run() does.
    MAINWINDOW::passHook = [&] {
      // Comes before the steps: if act is itself waiting for the chooser, started is still false,
      // and going on would play the same step a second time.
      if (DIALOG::WINDOW* modal = DIALOG::ACTIVEMODAL()) {  // the open chooser: the game's name, then Open
        DIALOG::USEREDIT(modal, IDC_FILENAME, game);
        DIALOG::USERCLICK(modal, DIALOG::IDOK);
        return;
      }
      const double now = TIMER::SECONDS();
      // Reached after the last step and also after one that timed out; closing the window is what
      // lets ENTRY::MAIN return.
      if (at == steps.size()) {
        DIALOG::USERCLOSE(MAINWINDOW::mainWindow);
        return;
      }
      STEP& step = steps[at];
      if (!started) {
        step.act();
        started = true;
        // The time limit runs from the moment act has returned, separately for each step.
        since = now;
      } else if (step.done()) {
        SCOPED_TRACE(step.what);
        step.check();
        // Counted apart from at, which a timeout moves to the end: the comparison after the run
        // then still sees the steps that were not played.
        ++passed;
        ++at;
        started = false;
      } else if (now - since > STEP_LIMIT) {
        ADD_FAILURE() << "the loop never took the step: " << step.what << "\n" << testsupport::readFile(dir.file("editor.log"));
        at = steps.size();
      }
    };
    oldFolder = fs::current_path().string();
    fs::current_path(dir.path());
    std::vector<std::string> words{"halcyra-editor"};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // The pointers go into the strings of words, which must not grow or change from here on. The
    // closing null is part of what a program's argv promises and is not in the count passed along.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    EXPECT_EQ(ENTRY::MAIN(static_cast<int>(words.size()), argv.data(), MAINWINDOW::RUN), 0);
    EXPECT_EQ(passed, steps.size());
    // Read after the editor has ended, so that its closing lines are included.
    logText = testsupport::readFile(dir.file("editor.log"));
  }

  std::string oldFolder, game, logText;
  size_t passed = 0;
};

TEST_F(LiveReloadTest, ToolsRewrittenBrokenMendedAddedAndRemovedWhileTheLoopRuns) {
  // The order matters, as each step starts from what the last one left: first build, second build,
  // a broken one, the first again, another tool coming and going, and last a build whose tool has
  // a new name.
  const std::vector<STEP> steps = {
      {"open the game", [this] { DIALOG::USERMENU(MAINWINDOW::mainWindow, CMD_OPEN); },
       [] { return RENDER::currentLevel != nullptr && hasParticleOfBlue(0.25f); },
       [this] {
         EXPECT_THAT(entries(panel(), IDC_INSTANCES), ElementsAre("Morph[1]", "Morph[2]"));
         EXPECT_THAT(entries(panel(), IDC_PARAMS), UnorderedElementsAre("x", "speed"));
       }},
      {"a rebuild written over the loaded file", [this] { overwrite(MORPH_V2, "morph.so"); },
       [] { return TOOLS::NUMPARAM("Morph") == 3; },
       [this] {
         // The new build starts with the values the game gave the old one, each instance with its
         // own.
         EXPECT_EQ(TOOLS::GETPARAM("Morph", 1, "x"), 111);
         EXPECT_EQ(TOOLS::GETPARAM("Morph", 1, "speed"), 42);
         EXPECT_EQ(TOOLS::GETPARAM("Morph", 2, "x"), 222);
         EXPECT_EQ(TOOLS::GETPARAM("Morph", 2, "speed"), 7);
         EXPECT_THAT(entries(panel(), IDC_PARAMS), UnorderedElementsAre("x", "speed", "glow"));
         EXPECT_THAT(entries(panel(), IDC_INSTANCES), ElementsAre("Morph[1]", "Morph[2]"));
         EXPECT_TRUE(hasParticleOfBlue(0.25f));  // the old version's particles fly on
         EXPECT_THAT(STATUSLINE::PIECES(), Contains("Tool \"morph.so\" reloaded"));
       }},
      {"the new version runs", [] {}, [] { return hasParticleOfBlue(0.75f); }, [] {}},
      {"a broken rebuild", [this] { replace(MORPH_BROKEN, "morph.so"); }, [] { return !loaded("Morph"); },
       [this] {
         EXPECT_THAT(testsupport::readFile(dir.file("editor.log")),
                     HasSubstr("[LOADTOOLS]: Load Tool \"morph.so\" failed"));
         EXPECT_THAT(entries(panel(), IDC_TOOLS), Not(Contains("Morph")));
         EXPECT_THAT(entries(panel(), IDC_INSTANCES), IsEmpty());
         const std::vector<std::string> pieces = STATUSLINE::PIECES();
         EXPECT_THAT(pieces, Contains("Tool \"morph.so\" failed to load: left out"));
         EXPECT_THAT(pieces.back(), HasSubstr("Load Tool \"morph.so\" failed"));
         // The tool is gone but its block in the document is not. The mended tool takes its values
         // from there two steps later.
         EXPECT_EQ(TREE::GETINT(*RENDER::currentLevel, "Morph[1].speed"), 42);
       }},
      {"the loop goes on", [] {}, [] { return hasParticleOfBlue(0.75f); }, [] {}},
      {"the mended tool", [this] { overwrite(MORPH_V1, "morph.so"); }, [] { return loaded("Morph"); },
       [this] {
         // Back to the first build, which has no glow, so two parameters again.
         EXPECT_EQ(TOOLS::NUMPARAM("Morph"), 2);
         EXPECT_EQ(TOOLS::GETPARAM("Morph", 1, "speed"), 42);
         EXPECT_EQ(TOOLS::GETPARAM("Morph", 2, "x"), 222);
         EXPECT_THAT(entries(panel(), IDC_INSTANCES), ElementsAre("Morph[1]", "Morph[2]"));
       }},
      {"a new tool dropped in", [this] { fs::copy_file(PRESET_TOOL, live("preset.so")); },
       [] { return loaded("Preset"); },
       [this] { EXPECT_THAT(entries(panel(), IDC_TOOLS), Contains("Preset")); }},
      {"the new tool removed", [this] { fs::remove(live("preset.so")); }, [] { return !loaded("Preset"); },
       [this] {
         EXPECT_THAT(entries(panel(), IDC_TOOLS), ElementsAre("Morph"));
         EXPECT_THAT(testsupport::readFile(dir.file("editor.log")), HasSubstr("Tool \"preset.so\" removed: unloading"));
       }},
      {"the tool renamed", [this] { overwrite(MORPH_RENAMED, "morph.so"); },
       [] { return loaded("Shape") && !loaded("Morph"); },
       [this] {
         // The game has no Shape block, so there is nothing to list. The Morph blocks stay in the
         // document without a tool, as the saved file shows below.
         EXPECT_THAT(entries(panel(), IDC_TOOLS), ElementsAre("Shape"));
         EXPECT_THAT(entries(panel(), IDC_INSTANCES), IsEmpty());
       }},
      {"saved", [this] { DIALOG::USERMENU(MAINWINDOW::mainWindow, CMD_SAVE); }, [] { return true; }, [] {}},
  };
  run(steps);

  // What no loaded tool answers for was saved as it was.
  TREE::HEADER saved = TREE::LOAD(game);
  // Read back from the file and not from the editor's own tree. Counting starts at 1, so this is
  // the first Morph of the first L.
  EXPECT_EQ(TREE::GETINT(saved, "L[1].Morph[1].speed"), 42);
  EXPECT_EQ(TREE::GETINT(saved, "L[1].Morph[2].x"), 222);
  EXPECT_EQ(TREE::GETINT(saved, "L[1].Ghost[1].a"), 5);
  TREE::CLEAR(saved);
  EXPECT_THAT(logText, HasSubstr("========= End Halcyra Particle Editor ========="));
}

TEST_F(LiveReloadTest, WithNoReloadARebuiltToolIsLeftAsItWasLoaded) {
  // Long enough in the loop's own clock, and in passes, that a reload would have come.
  const double wait = 4.0 * (TOOLRELOAD::QUIET_SECONDS + TOOLRELOAD::CHECK_SECONDS);
  double since = 0.0;
  // Both conditions are needed: a few slow passes could use up the time without many checks, and
  // many quick passes could be over before a reload was due.
  int passes = 0;
  const std::vector<STEP> steps = {
      {"open the game", [this] { DIALOG::USERMENU(MAINWINDOW::mainWindow, CMD_OPEN); },
       [] { return RENDER::currentLevel != nullptr; }, [] {}},
      {"a rebuild put in place",
       [&] {
         replace(MORPH_V2, "morph.so");  // never in place: this editor runs the file itself
         since = TIMER::SECONDS();
       },
       [&] { return ++passes >= 20 && TIMER::SECONDS() - since >= wait; },
       [this] {
         // The second build has three parameters, so two means that the first is still the one
         // loaded.
         EXPECT_EQ(TOOLS::NUMPARAM("Morph"), 2);
         EXPECT_EQ(TOOLS::GETPARAM("Morph", 1, "speed"), 42);
         EXPECT_THAT(testsupport::readFile(dir.file("editor.log")), Not(HasSubstr("reloading")));
       }},
  };
  run(steps, {"--no-reload"});
}

}  // namespace
}  // namespace editortest
