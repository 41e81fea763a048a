// Keys set from the inspector of the real main window (hidden GL window) with the example tools: the
// key button keys the value the tool holds at the level's time, typing into an animated value keys
// it there too (the instance's own entry stays), the inspector shows the playing value with its mark,
// each key is one step that undo takes back, and playing changes neither the document, nor the
// history, nor the modified mark.
#include <filesystem>
#include <string>

#include "animation/timeline_section.h"
#include "editor/edit_history.h"
#include "editor/live_values.h"
#include "editor/live_view.h"
#include "editor/main_window.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
#include "foundation/tree_text.h"
#include "gl_test_context.h"
#include "platform/sim_clock.h"
#include "platform/timer.h"
#include "render/frame_renderer.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;

const char* const GAME =
    "<version = 2>\r\n<width = 640>\r\n<hight = 480>\r\n<StartLevel = \"Aurora\">\r\n"
    "<Aurora>\r\n <NextLevel = \"\">\r\n <MusicFile = \"\">\r\n"
    " <Emitter>\r\n  <x = 200>\r\n  <y = 150>\r\n  <rate = 150>\r\n </Emitter>\r\n"
    "</Aurora>\r\n";

double wall = 100.0;
double wallClock() { return wall; }

class KeysPanelTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    const fs::path run(RUN_EDITOR_DIR);
    TREE::SETSTRING(APP::config, "ToolFile", (run / "tools").string() + "/");
    TREE::SETSTRING(APP::config, "TextureFile", (run / "textures").string() + "/");
    wall = 100.0;
    TIMER::SETCLOCKFORTESTS(wallClock);
    MAINWINDOW::sdlWindow = gl.window().sdlWindow();
    main = MAINWINDOW::OPEN(1024, 720);
    ASSERT_NE(main, nullptr) << log.text();
    ASSERT_TRUE(MAINWINDOW::OPENGAME(writeGame("game.hlv", GAME))) << log.text();
    ASSERT_NE(RENDER::currentLevel, nullptr);
    LIVEVIEW::PAUSE();
  }
  void TearDown() override {
    if (DIALOG::ISWINDOW(main)) MAINWINDOW::CLOSEATONCE();
    MAINWINDOW::sdlWindow = nullptr;
    PARTICLES::CLEAR();
    PARTICLES::particleClock = 0.0;
    TOOLS::frameClock = 0.0;
    TIMER::SETCLOCKFORTESTS(nullptr);
    EditorFixture::TearDown();
  }
  DIALOG::WINDOW* panel() { return MAINWINDOW::panelWindow; }
  int32_t row(const std::string& parameter) {
    for (int32_t i = 0; i < INSPECTROWS; ++i) {
      const std::string label = DIALOG::GETTEXT(panel(), IDC_INSPECTNAME + i);
      if (label == parameter || label == "~" + parameter) return i;
    }
    ADD_FAILURE() << parameter << " has no inspector row";
    return 0;
  }
  std::string label(const std::string& parameter) { return DIALOG::GETTEXT(panel(), IDC_INSPECTNAME + row(parameter)); }
  std::string shown(const std::string& parameter) {
    PANEL::SYNCVALUES();
    return DIALOG::GETTEXT(panel(), IDC_INSPECTVALUE + row(parameter));
  }
  void type(const std::string& parameter, const std::string& value) {
    const int32_t id = IDC_INSPECTVALUE + row(parameter);
    DIALOG::USERFOCUS(panel(), id);
    DIALOG::USEREDIT(panel(), id, value);
    DIALOG::USERLEAVE(panel(), id);
  }
  std::vector<ANIMATION::KEY> keys() {
    const std::vector<ANIMATION::TRACK> tracks = ANIMATION::TRACKS(*RENDER::currentLevel);
    const ANIMATION::TRACK* t = ANIMATION::FINDTRACK(tracks, "Emitter", 1, "rate");
    return t != nullptr ? t->keys : std::vector<ANIMATION::KEY>{};
  }
  std::string documentText() {
    TREE::SAVE(dir.file("now.hlv"), APP::document);
    return testsupport::readFile(dir.file("now.hlv"));
  }

  testsupport::GlTestContext gl{320, 240};
  DIALOG::WINDOW* main = nullptr;
};

TEST_F(KeysPanelTest, KeysFromTheInspectorAreStepsAndPlayingLeavesTheDocumentAlone) {
  ASSERT_EQ(label("rate"), "rate");
  const size_t steps = HISTORY::UNDOSTEPS();

  // The key button at 0 s: the value the tool holds.
  LIVEVIEW::SEEK(0.0);
  DIALOG::USERCLICK(panel(), IDC_INSPECTKEY + row("rate"));
  EXPECT_EQ(keys(), (std::vector<ANIMATION::KEY>{{0.0, 150, ANIMATION::EASE::STEP}}));
  EXPECT_EQ(label("rate"), "~rate") << "marked as animated";
  EXPECT_EQ(HISTORY::UNDOSTEPS(), steps + 1);
  EXPECT_EQ(HISTORY::UNDOLABEL(), "Set Key rate");

  // Typed at 2 s into the animated value: a key there; the instance's own entry keeps 150.
  LIVEVIEW::SEEK(2.0);
  type("rate", "900");
  EXPECT_EQ(keys(), (std::vector<ANIMATION::KEY>{{0.0, 150, ANIMATION::EASE::STEP}, {2.0, 900, ANIMATION::EASE::STEP}}));
  EXPECT_EQ(TREE::GETINT(*RENDER::currentLevel, "Emitter[1].rate"), 150);
  EXPECT_EQ(HISTORY::UNDOSTEPS(), steps + 2);

  // The inspector shows what plays at each moment.
  for (const auto& [seconds, value] : std::vector<std::pair<double, std::string>>{{1.0, "150"}, {2.5, "900"}, {0.5, "150"}}) {
    LIVEVIEW::SEEK(seconds);
    EXPECT_EQ(shown("rate"), value) << "at " << seconds << " s";
  }

  // Playing, seeking and running on change nothing of the document or its history.
  HISTORY::MARKSAVED();
  const std::string before = documentText();
  LIVEVIEW::SEEK(3.0);
  LIVEVIEW::RESUME();
  for (int i = 0; i < 30; ++i) {
    wall += SIMCLOCK::STEPSECONDS;
    RENDER::FRAME(0, 0, 320, 240);
  }
  LIVEVIEW::PAUSE();
  EXPECT_EQ(documentText(), before);
  EXPECT_FALSE(HISTORY::MODIFIED());
  EXPECT_EQ(HISTORY::UNDOSTEPS(), steps + 2);

  // Undo takes the keys back one by one; the mark goes with the last.
  ASSERT_TRUE(HISTORY::UNDO());
  EXPECT_EQ(keys(), (std::vector<ANIMATION::KEY>{{0.0, 150, ANIMATION::EASE::STEP}}));
  ASSERT_TRUE(HISTORY::UNDO());
  EXPECT_TRUE(keys().empty());
  EXPECT_EQ(label("rate"), "rate");
}

// An instance dragged in the view while one of its values is animated: the drag's value is a key at
// the level's time, the instance's own entry stays; a value that only played meanwhile is no drag.
TEST_F(KeysPanelTest, ADragOfAnAnimatedValueIsAKeyAtTheLevelsTime) {
  ANIMATION::SETKEY(*RENDER::currentLevel, "Emitter", 1, "x", 0.0, 200, ANIMATION::EASE::LINEAR);
  ANIMATION::SETKEY(*RENDER::currentLevel, "Emitter", 1, "x", 4.0, 600, ANIMATION::EASE::LINEAR);
  LIVEVIEW::SEEK(1.0);
  ASSERT_EQ(TOOLS::GETPARAM("Emitter", 1, "x"), 300);
  const size_t steps = HISTORY::UNDOSTEPS();

  // Pressed at 1 s, let go at 2 s without moving: the value played on, nothing is stored.
  LIVEVALUES::BEGIN();
  LIVEVIEW::SEEK(2.0);
  ASSERT_EQ(TOOLS::GETPARAM("Emitter", 1, "x"), 400);
  EXPECT_EQ(LIVEVALUES::STORE(), 0);
  EXPECT_EQ(HISTORY::UNDOSTEPS(), steps);

  // Moved by the drag to 123 (the tool takes the value as a drag gives it).
  LIVEVALUES::BEGIN();
  TOOLS::SETPARAM("Emitter", 1, "x", 123);
  EXPECT_EQ(LIVEVALUES::STORE(), 1);
  const std::vector<ANIMATION::TRACK> tracks = ANIMATION::TRACKS(*RENDER::currentLevel);
  const ANIMATION::TRACK* x = ANIMATION::FINDTRACK(tracks, "Emitter", 1, "x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->keys, (std::vector<ANIMATION::KEY>{{0.0, 200, ANIMATION::EASE::LINEAR},
                                                  {2.0, 123, ANIMATION::EASE::STEP},
                                                  {4.0, 600, ANIMATION::EASE::LINEAR}}));
  EXPECT_EQ(TREE::GETINT(*RENDER::currentLevel, "Emitter[1].x"), 200);
  EXPECT_EQ(HISTORY::UNDOSTEPS(), steps + 1);
}

}  // namespace
}  // namespace editortest
