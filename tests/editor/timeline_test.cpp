// The timeline under the view, driven as a user's pointer would over its strip in the real main
// window (hidden GL window) with the example Emitter: a key dragged from 0 s lands on bar 2 of the
// level's song as its beat map gives it (a quarter of a beat with Shift, anywhere with Alt), a key's
// value dragged with Ctrl or typed, a key deleted, each of them one undo step that undo takes back,
// and the playhead dragged seeks the level as the time slider does. Without a song the ruler counts
// seconds and a drag snaps to whole seconds.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "animation/playback.h"
#include "animation/timeline_section.h"
#include "assets/music/smf_writer.h"
#include "editor/edit_history.h"
#include "editor/live_view.h"
#include "editor/main_window.h"
#include "editor/resources.h"
#include "editor/timeline.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
#include "gl_test_context.h"
#include "music/midi_normalise.h"
#include "music/midi_timing.h"
#include "platform/sim_clock.h"
#include "render/frame_renderer.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t Q = 480;

// 3/4 at 90 (a beat 2/3 s, a bar 2 s) for two bars, then 4/4 at 120: bar 2 at 2 s, bar 3 at 4 s.
std::vector<uint8_t> song() {
  songs::File file(Q, 90);
  file.metre(0, 3, 2);
  file.metre(6 * Q, 4, 2);
  file.tempo(6 * Q, 120);
  songs::Track& piano = file.addTrack("Piano");
  piano.note(0, 0, 60, 90, Q);
  return file.bytes(30 * Q);
}

std::string game(const std::string& music) {
  return "<version = 2>\r\n<width = 640>\r\n<hight = 480>\r\n<StartLevel = \"Aurora\">\r\n"
         "<Aurora>\r\n <NextLevel = \"\">\r\n <MusicFile = \"" + music + "\">\r\n"
         " <Emitter>\r\n  <x = 320>\r\n  <y = 240>\r\n  <rate = 150>\r\n </Emitter>\r\n"
         "</Aurora>\r\n";
}

class TimelineTest : public EditorFixture {
 protected:
  void open(const std::string& music) {
    const fs::path run(RUN_EDITOR_DIR);
    TREE::SETSTRING(APP::config, "ToolFile", (run / "tools").string() + "/");
    TREE::SETSTRING(APP::config, "TextureFile", (run / "textures").string() + "/");
    fs::create_directories(musicFolder());
    const std::vector<uint8_t> bytes = song();
    testsupport::writeFile(musicFolder() + "/tempo.mid", std::string(bytes.begin(), bytes.end()));
    MAINWINDOW::sdlWindow = gl.window().sdlWindow();
    main = MAINWINDOW::OPEN(1024, 720);
    ASSERT_NE(main, nullptr) << log.text();
    ASSERT_TRUE(MAINWINDOW::OPENGAME(writeGame("game.hlv", game(music)))) << log.text();
    ASSERT_NE(RENDER::currentLevel, nullptr);
    LIVEVIEW::PAUSE();
    TIMELINE::RESET();
    TIMELINE::SETWANTED(true);
    TIMELINE::SETAREA(TIMELINE::AREA{0, 500, 800, 120});
  }
  void TearDown() override {
    TIMELINE::RESET();
    TIMELINE::SETWANTED(true);
    if (DIALOG::ISWINDOW(main)) MAINWINDOW::CLOSEATONCE();
    MAINWINDOW::sdlWindow = nullptr;
    PARTICLES::CLEAR();
    PARTICLES::particleClock = 0.0;
    TOOLS::frameClock = 0.0;
    EditorFixture::TearDown();
  }
  // Keys of the Emitter's rate as the level holds them.
  std::vector<ANIMATION::KEY> keys() {
    const std::vector<ANIMATION::TRACK> tracks = ANIMATION::TRACKS(*RENDER::currentLevel);
    const ANIMATION::TRACK* t = ANIMATION::FINDTRACK(tracks, "Emitter", 1, "rate");
    return t != nullptr ? t->keys : std::vector<ANIMATION::KEY>{};
  }
  void setKeys(const std::vector<ANIMATION::KEY>& k) {
    ANIMATION::SETTRACKS(*RENDER::currentLevel, {ANIMATION::TRACK{"Emitter", 1, "rate", k}});
    HISTORY::CHANGED("Set Key rate");
  }
  int32_t rowY(int32_t row) {
    const TIMELINE::AREA a = TIMELINE::GETAREA();
    return a.y + TIMELINE::RULERHEIGHT() + row * TIMELINE::ROWHEIGHT() + TIMELINE::ROWHEIGHT() / 2;
  }
  testsupport::GlTestContext gl{320, 240};
  DIALOG::WINDOW* main = nullptr;
  // Pressed at one time of the row, moved in steps to another, let go there.
  void drag(int32_t row, double from, double to, uint16_t modifiers) {
    const int32_t y = rowY(row);
    const int32_t x0 = TIMELINE::XOF(from), x1 = TIMELINE::XOF(to);
    TIMELINE::PRESS(x0, y, modifiers);
    for (int i = 1; i <= 4; ++i) TIMELINE::MOVE(x0 + (x1 - x0) * i / 4, y, modifiers);
    TIMELINE::RELEASE(x1, y, modifiers);
  }
};

// A key dragged from 0 s towards a time near bar 2 lands, by the modifier, on the beat, the quarter
// beat or where the pointer let go; each drag one step, undone to the key at 0 s.
TEST_F(TimelineTest, KeysDraggedInTimeSnapToTheSongsBeatsAndAreOneStepEach) {
  open("tempo.mid");
  const ANIMATION::BEATMAP& map = ANIMATION::BEATMAPOF(*RENDER::currentLevel);
  ASSERT_TRUE(map.HASSONG());
  ASSERT_NEAR(map.SECONDSOF(2, 1), 2.0, 1e-9);
  setKeys({{0.0, 0, ANIMATION::EASE::STEP}, {6.0, 300, ANIMATION::EASE::STEP}});
  ASSERT_TRUE(TIMELINE::SHOWN());
  ASSERT_EQ(TIMELINE::ROWS().size(), 1u);

  struct CASE {
    const char* what;
    uint16_t modifiers;
    double pointer;   // where the pointer lets the key go
    double expected;  // where the key lands
  };
  const double beat = 2.0 / 3.0;  // 3/4 at 90
  const CASE cases[] = {
      {"beat", 0, 2.0 + 0.25 * beat, map.SNAP(2.0, 1)},  // bar 2 itself, the nearest beat
      {"beat", 0, 2.0 - 0.3 * beat, map.SNAP(2.0, 1)},
      {"quarter beat", TIMELINE::SUBDIVIDE, 2.0 + 0.3 * beat, map.SNAP(2.0 + 0.25 * beat, 4)},
      {"quarter beat", TIMELINE::SUBDIVIDE, 2.0 + 0.6 * beat, map.SNAP(2.0 + 0.5 * beat, 4)},
      {"free", TIMELINE::FREE, 2.3, -1.0},  // where the pointer's pixel is
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(keys().front().seconds, 0.0);
    const size_t steps = HISTORY::UNDOSTEPS();
    drag(0, 0.0, c.pointer, c.modifiers);
    const double expected = c.expected >= 0.0 ? c.expected : ANIMATION::QUANTISE(TIMELINE::TIMEAT(TIMELINE::XOF(c.pointer)));
    ASSERT_EQ(keys().size(), 2u);
    EXPECT_EQ(keys().front().seconds, expected);
    EXPECT_EQ(keys().front().value, 0);
    if (c.expected < 0.0) {
      EXPECT_NE(expected, map.SNAP(expected, 4));  // truly off the grid
      EXPECT_NEAR(expected, c.pointer, TIMELINE::SPAN() / 700.0);
    }
    EXPECT_EQ(HISTORY::UNDOSTEPS(), steps + 1);
    EXPECT_EQ(HISTORY::UNDOLABEL(), "Move Key rate");
    HISTORY::UNDO();
    EXPECT_EQ(HISTORY::UNDOSTEPS(), steps);
  }
  // Exactly bar 2: the level plays the step there.
  drag(0, 0.0, 2.1, 0);
  EXPECT_EQ(keys().front().seconds, ANIMATION::QUANTISE(map.SECONDSOF(2, 1)));
  // A click on a key moves it nowhere and records nothing.
  const size_t steps = HISTORY::UNDOSTEPS();
  TIMELINE::PRESS(TIMELINE::XOF(keys().back().seconds), rowY(0), 0);
  TIMELINE::RELEASE(TIMELINE::XOF(keys().back().seconds), rowY(0), 0);
  EXPECT_EQ(HISTORY::UNDOSTEPS(), steps);
  EXPECT_EQ(keys().back().seconds, 6.0);
}

// A key dragged onto another of its row takes its place: two keys of one time would hide one.
TEST_F(TimelineTest, AKeyDroppedOnAnotherReplacesIt) {
  open("tempo.mid");
  setKeys({{0.0, 0, ANIMATION::EASE::STEP}, {2.0, 300, ANIMATION::EASE::LINEAR}, {6.0, 50, ANIMATION::EASE::STEP}});
  drag(0, 0.0, 2.0, 0);
  const std::vector<ANIMATION::KEY> k = keys();
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(k[0], (ANIMATION::KEY{2.0, 0, ANIMATION::EASE::STEP}));
  EXPECT_EQ(k[1].seconds, 6.0);
  int32_t row = -1, key = -1;
  ASSERT_TRUE(TIMELINE::SELECTED(row, key));  // the moved key stays selected
  EXPECT_EQ(key, 0);
}

// Values: dragged up with Ctrl (kept in the tool's range), typed, and deleted; one step each.
TEST_F(TimelineTest, ValuesDraggedTypedAndKeysDeletedAreOneStepEach) {
  open("tempo.mid");
  setKeys({{0.0, 100, ANIMATION::EASE::STEP}, {4.0, 300, ANIMATION::EASE::STEP}});
  const TOOLS::PARAMRANGE range = TOOLS::RANGEOF("Emitter", "rate");
  const int32_t x = TIMELINE::XOF(4.0), y = rowY(0);

  size_t steps = HISTORY::UNDOSTEPS();
  TIMELINE::PRESS(x, y, TIMELINE::VALUE);
  TIMELINE::MOVE(x + 30, y - 10, TIMELINE::VALUE);  // sideways too: the time stays
  TIMELINE::RELEASE(x + 30, y - 10, TIMELINE::VALUE);
  ASSERT_EQ(keys().size(), 2u);
  EXPECT_EQ(keys()[1].seconds, 4.0);
  EXPECT_GT(keys()[1].value, 300);
  EXPECT_EQ(HISTORY::UNDOSTEPS(), steps + 1);
  EXPECT_EQ(HISTORY::UNDOLABEL(), "Set Key Value rate");
  if (range.known) {
    TIMELINE::PRESS(x, y, TIMELINE::VALUE);
    TIMELINE::RELEASE(x, y - 100000, TIMELINE::VALUE);
    EXPECT_EQ(keys()[1].value, range.greatest);
  }

  steps = HISTORY::UNDOSTEPS();
  TIMELINE::SELECT(0, 0);
  ASSERT_TRUE(TIMELINE::SETSELECTEDVALUE(77));
  EXPECT_EQ(keys()[0], (ANIMATION::KEY{0.0, 77, ANIMATION::EASE::STEP}));
  EXPECT_EQ(HISTORY::UNDOSTEPS(), steps + 1);

  ASSERT_TRUE(TIMELINE::DELETESELECTED());
  ASSERT_EQ(keys().size(), 1u);
  EXPECT_EQ(keys()[0].seconds, 4.0);
  EXPECT_EQ(HISTORY::UNDOSTEPS(), steps + 2);
  EXPECT_EQ(HISTORY::UNDOLABEL(), "Delete Key rate");
  EXPECT_FALSE(TIMELINE::DELETESELECTED());  // nothing selected any more
  EXPECT_EQ(HISTORY::UNDOSTEPS(), steps + 2);

  // The last key goes with its row, and the strip hides.
  TIMELINE::SELECT(0, 0);
  ASSERT_TRUE(TIMELINE::DELETESELECTED());
  EXPECT_TRUE(keys().empty());
  EXPECT_FALSE(TIMELINE::SHOWN());
  EXPECT_EQ(TIMELINE::HEIGHT(600), 0);
  HISTORY::UNDO();
  HISTORY::UNDO();
  ASSERT_EQ(keys().size(), 2u);
  EXPECT_EQ(keys()[0].value, 77);
  EXPECT_TRUE(TIMELINE::SHOWN());
  EXPECT_GT(TIMELINE::HEIGHT(600), 0);
  // View > Timeline hides it while the level has keys, and brings it back.
  DIALOG::USERMENU(main, RESOURCE::CMD_TIMELINE);
  EXPECT_FALSE(TIMELINE::SHOWN());
  DIALOG::USERMENU(main, RESOURCE::CMD_TIMELINE);
  EXPECT_TRUE(TIMELINE::SHOWN());
}

// The context menu's ease: the selected key's way to the next changes, the value played between the
// two keys follows it, each change is one step, and choosing the ease a key has records nothing.
TEST_F(TimelineTest, AKeysEaseIsChosenOnTheTimelineAndPlaysBetweenTheKeys) {
  open("tempo.mid");
  setKeys({{0.0, 100, ANIMATION::EASE::STEP}, {4.0, 300, ANIMATION::EASE::STEP}});
  const struct {
    ANIMATION::EASE ease;
    double atOne, atTwo;  // the value played 1 s and 2 s into the four seconds between the keys
  } cases[] = {
      {ANIMATION::EASE::LINEAR, 150.0, 200.0},
      {ANIMATION::EASE::SMOOTH, 100.0 + 200.0 * (3.0 / 16.0 - 2.0 / 64.0), 200.0},
      {ANIMATION::EASE::STEP, 100.0, 100.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ANIMATION::EASENAME(c.ease));
    TIMELINE::SELECT(0, 0);
    const size_t steps = HISTORY::UNDOSTEPS();
    ASSERT_TRUE(TIMELINE::SETSELECTEDEASE(c.ease));
    EXPECT_EQ(TIMELINE::SELECTEDEASE(), c.ease);
    EXPECT_EQ(keys()[0].ease, c.ease);
    EXPECT_EQ(keys()[1].ease, ANIMATION::EASE::STEP);  // the next key keeps its own
    EXPECT_EQ(HISTORY::UNDOSTEPS(), steps + 1);
    EXPECT_EQ(HISTORY::UNDOLABEL(), "Set Key Ease rate");
    EXPECT_NEAR(ANIMATION::VALUEAT(keys(), 1.0), c.atOne, 1e-9);
    EXPECT_NEAR(ANIMATION::VALUEAT(keys(), 2.0), c.atTwo, 1e-9);
    EXPECT_FALSE(TIMELINE::SETSELECTEDEASE(c.ease));  // as it goes already
    EXPECT_EQ(HISTORY::UNDOSTEPS(), steps + 1);
  }
  HISTORY::UNDO();
  EXPECT_EQ(keys()[0].ease, ANIMATION::EASE::SMOOTH);
  TIMELINE::SELECT(-1, -1);
  EXPECT_FALSE(TIMELINE::SETSELECTEDEASE(ANIMATION::EASE::LINEAR));
}

// The playhead follows the level's time; dragged along the ruler it seeks the level there when let
// go, as the time slider does, and records nothing.
TEST_F(TimelineTest, ThePlayheadFollowsTheLevelAndSeeksWhenDragged) {
  open("tempo.mid");
  setKeys({{0.0, 0, ANIMATION::EASE::STEP}, {2.0, 300, ANIMATION::EASE::STEP}});
  LIVEVIEW::SEEK(1.0);
  EXPECT_NEAR(TIMELINE::PLAYHEAD(), 1.0, 1e-6);
  const size_t steps = HISTORY::UNDOSTEPS();
  const int32_t rulerY = TIMELINE::GETAREA().y + TIMELINE::RULERHEIGHT() / 2;
  EXPECT_EQ(TIMELINE::HITTEST(TIMELINE::XOF(1.0), rulerY).kind, TIMELINE::HIT::PLAYHEAD);
  TIMELINE::PRESS(TIMELINE::XOF(1.0), rulerY, 0);
  TIMELINE::MOVE(TIMELINE::XOF(2.5), rulerY, 0);
  EXPECT_NEAR(TIMELINE::PLAYHEAD(), 2.5, TIMELINE::SPAN() / 700.0);  // shown where dragged
  EXPECT_NEAR(LIVEVIEW::LEVELSECONDS(), 1.0, 1e-6);                 // the level waits for the release
  TIMELINE::RELEASE(TIMELINE::XOF(3.0), rulerY, 0);
  EXPECT_NEAR(LIVEVIEW::LEVELSECONDS(), 3.0, TIMELINE::SPAN() / 700.0 + SIMCLOCK::STEPSECONDS);
  EXPECT_NEAR(TIMELINE::PLAYHEAD(), LIVEVIEW::LEVELSECONDS(), 1e-9);
  int32_t rate = -1;
  ASSERT_TRUE(ANIMATION::PLAYINGVALUE("Emitter", 1, "rate", rate));
  EXPECT_EQ(rate, 300);  // past the key on bar 2
  EXPECT_EQ(HISTORY::UNDOSTEPS(), steps);
  // A press on the ruler away from the playhead takes it there too.
  TIMELINE::PRESS(TIMELINE::XOF(0.5), rulerY, 0);
  TIMELINE::RELEASE(TIMELINE::XOF(0.5), rulerY, 0);
  EXPECT_NEAR(LIVEVIEW::LEVELSECONDS(), 0.5, TIMELINE::SPAN() / 700.0 + SIMCLOCK::STEPSECONDS);
  ASSERT_TRUE(ANIMATION::PLAYINGVALUE("Emitter", 1, "rate", rate));
  EXPECT_EQ(rate, 0);
}

// Without a song the ruler counts seconds: a drag snaps to the whole second.
TEST_F(TimelineTest, WithoutASongKeysSnapToWholeSeconds) {
  open("");
  ASSERT_FALSE(ANIMATION::BEATMAPOF(*RENDER::currentLevel).HASSONG());
  setKeys({{0.0, 0, ANIMATION::EASE::STEP}, {6.0, 300, ANIMATION::EASE::STEP}});
  drag(0, 0.0, 2.3, 0);
  EXPECT_EQ(keys().front().seconds, 2.0);
  drag(0, 2.0, 2.6, TIMELINE::SUBDIVIDE);
  EXPECT_EQ(keys().front().seconds, 2.5);
}

}  // namespace
}  // namespace editortest
