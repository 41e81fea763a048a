// The level's time and seed on the live view's toolbar, driven through the dialog layer in the real
// main window (hidden GL window) with the example tools of the run folder: the seed makes a level
// replayable, a seek reaches the moment a run reaches, and a parameter change restarts the level or
// not as the toolbar's check box says.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/live_view.h"
#include "editor/main_window.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
#include "gl_test_context.h"
#include "platform/sim_clock.h"
#include "platform/sim_random.h"
#include "platform/timer.h"
#include "render/frame_renderer.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;

// Two emitters that draw their spread and colours from the level's random sequence, and a vortex.
const char* const GAME =
    "<version = 2>\r\n<width = 640>\r\n<hight = 480>\r\n<StartLevel = \"Aurora\">\r\n"
    "<Aurora>\r\n <NextLevel = \"\">\r\n <MusicFile = \"\">\r\n"
    " <Emitter>\r\n  <x = 200>\r\n  <y = 150>\r\n  <rate = 150>\r\n  <speed = 220>\r\n  <direction = 0>\r\n"
    "  <spread = 40>\r\n  <life = 25>\r\n  <hue = 190>\r\n  <huespread = 40>\r\n </Emitter>\r\n"
    " <Emitter>\r\n  <x = 440>\r\n  <y = 300>\r\n  <rate = 90>\r\n  <speed = 180>\r\n  <direction = 180>\r\n"
    "  <spread = 60>\r\n  <life = 30>\r\n  <hue = 20>\r\n  <huespread = 30>\r\n </Emitter>\r\n"
    " <Vortex>\r\n  <x = 320>\r\n  <y = 240>\r\n  <radius = 120>\r\n  <pull = 40>\r\n  <swirl = 60>\r\n"
    "  <hue = 300>\r\n </Vortex>\r\n"
    "</Aurora>\r\n";

// Two levels of emitters in other places, the first with two of them.
const char* const TWOLEVELS =
    "<version = 2>\r\n<width = 640>\r\n<hight = 480>\r\n<StartLevel = \"Storm\">\r\n"
    "<Storm>\r\n <NextLevel = \"\">\r\n <MusicFile = \"\">\r\n"
    " <Emitter>\r\n  <x = 100>\r\n  <y = 400>\r\n  <rate = 120>\r\n  <speed = 200>\r\n  <direction = 90>\r\n"
    "  <spread = 30>\r\n  <life = 25>\r\n  <hue = 90>\r\n  <huespread = 20>\r\n </Emitter>\r\n"
    " <Emitter>\r\n  <x = 540>\r\n  <y = 80>\r\n  <rate = 120>\r\n  <speed = 160>\r\n  <direction = 270>\r\n"
    "  <spread = 50>\r\n  <life = 25>\r\n  <hue = 250>\r\n  <huespread = 20>\r\n </Emitter>\r\n"
    "</Storm>\r\n"
    "<Calm>\r\n <NextLevel = \"\">\r\n <MusicFile = \"\">\r\n"
    " <Emitter>\r\n  <x = 320>\r\n  <y = 240>\r\n  <rate = 60>\r\n  <speed = 90>\r\n  <direction = 45>\r\n"
    "  <spread = 90>\r\n  <life = 20>\r\n  <hue = 10>\r\n  <huespread = 10>\r\n </Emitter>\r\n"
    "</Calm>\r\n";

// A particle's fields as bytes, all but the link: equal lists are equal byte for byte.
using SNAPSHOT = std::vector<std::vector<unsigned char>>;
SNAPSHOT particles() {
  SNAPSHOT all;
  for (const PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(p);
    all.emplace_back(bytes, bytes + offsetof(PARTICLE, next));
  }
  return all;
}

// Lists of particles in the same places, moving alike with the same life left, up to the last bits
// of their numbers: runs at other readings of the clock round their frames' times apart (and their
// colours drift with the clock's reading).
bool nearlySame(const SNAPSHOT& a, const SNAPSHOT& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t at = 0; at + sizeof(float) <= offsetof(PARTICLE, color); at += sizeof(float)) {
      float x = 0.0f, y = 0.0f;
      std::memcpy(&x, a[i].data() + at, sizeof x);
      std::memcpy(&y, b[i].data() + at, sizeof y);
      if (std::fabs(x - y) > 1e-3f * std::max(1.0f, std::fabs(x))) return false;
    }
  }
  return true;
}

// The wall timer, driven by the test.
double wall = 100.0;
double wallClock() { return wall; }

class TimeAndSeedTest : public EditorFixture {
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
    bar = LIVEVIEW::toolbar;
    ASSERT_NE(bar, nullptr);
  }
  void TearDown() override {
    DIALOG::SETPUMP(nullptr);
    if (DIALOG::ISWINDOW(main)) MAINWINDOW::CLOSEATONCE();
    MAINWINDOW::sdlWindow = nullptr;
    PARTICLES::CLEAR();
    PARTICLES::particleClock = 0.0;
    TOOLS::frameClock = 0.0;
    SIMRANDOM::SETSEED(SIMRANDOM::DEFAULTSEED);
    TIMER::SETCLOCKFORTESTS(nullptr);
    EditorFixture::TearDown();
  }

  DIALOG::WINDOW* panel() { return MAINWINDOW::panelWindow; }

  // Frames of the view as the window shows them, each after one frame's time of the wall timer.
  void runFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      wall += SIMCLOCK::STEPSECONDS;
      RENDER::FRAME(0, 0, 320, 240);
    }
  }
  // Frames as the Step button gives them to a paused view.
  void stepFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      DIALOG::USERCLICK(bar, IDC_STEP);
      RENDER::FRAME(0, 0, 320, 240);
    }
  }
  // The level run from its start for this many frames by stepping, with the seed typed in.
  SNAPSHOT steppedWithSeed(const std::string& seed, int frames) {
    typeSeed(seed);
    LIVEVIEW::SEEK(0.0);
    stepFrames(frames);
    return particles();
  }
  void typeSeed(const std::string& seed) {
    DIALOG::USERBACKSPACE(bar, IDC_SEED, 12);
    DIALOG::USERTYPE(bar, IDC_SEED, seed);
    DIALOG::USERLEAVE(bar, IDC_SEED);
  }
  // The inspector row of the current instance that shows the parameter.
  int32_t rowOf(const std::string& parameter) {
    for (int32_t i = 0; i < INSPECTROWS; ++i)
      if (DIALOG::GETTEXT(panel(), IDC_INSPECTNAME + i) == parameter) return IDC_INSPECTVALUE + i;
    ADD_FAILURE() << parameter << " has no inspector row";
    return 0;
  }
  void enter(const std::string& parameter, const std::string& value) {
    const int32_t row = rowOf(parameter);
    DIALOG::USERFOCUS(panel(), row);
    DIALOG::USEREDIT(panel(), row, value);
    DIALOG::USERLEAVE(panel(), row);
  }
  void selectInstance(const std::string& label) {
    const int32_t at = DIALOG::FINDENTRY(panel(), IDC_INSTANCES, label);
    ASSERT_GE(at, 0) << label;
    DIALOG::USERSELECT(panel(), IDC_INSTANCES, at);
  }

  testsupport::GlTestContext gl{320, 240};
  DIALOG::WINDOW* main = nullptr;
  DIALOG::WINDOW* bar = nullptr;
};

TEST_F(TimeAndSeedTest, TheSameSeedGivesTheSameParticlesAnotherSeedOthers) {
  EXPECT_EQ(DIALOG::GETTEXT(bar, IDC_SEED), "1");  // the default
  constexpr int FRAMES = 90;
  const SNAPSHOT first = steppedWithSeed("1", FRAMES);
  ASSERT_GT(first.size(), 20u) << "the emitters made too few particles to tell seeds apart";
  const struct {
    const char* seed;
    bool same;
  } cases[] = {{"1", true}, {"2", false}, {"4000000000", false}, {"1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    const SNAPSHOT again = steppedWithSeed(c.seed, FRAMES);
    EXPECT_EQ(SIMRANDOM::SEED(), std::stoul(c.seed));
    EXPECT_EQ(DIALOG::GETTEXT(bar, IDC_SEED), c.seed);
    if (c.same) EXPECT_EQ(again, first);
    else EXPECT_NE(again, first);
  }
}

TEST_F(TimeAndSeedTest, TheDieAndTypedSeedsSetTheSeedAndRestartWhatIsNoSeedIsRefused) {
  runFrames(30);
  ASSERT_FALSE(particles().empty());
  DIALOG::USERCLICK(bar, IDC_NEWSEED);
  const uint32_t rolled = SIMRANDOM::SEED();
  EXPECT_NE(rolled, 1u);
  EXPECT_EQ(DIALOG::GETTEXT(bar, IDC_SEED), std::to_string(rolled));
  // The level started again with it.
  EXPECT_EQ(LIVEVIEW::LEVELSECONDS(), 0.0);
  EXPECT_TRUE(particles().empty());

  const struct {
    const char* typed;
    bool taken;
    uint32_t seed;
  } cases[] = {{"42", true, 42},         {"", false, 0},  {"4294967296", false, 0}, {"-5", false, 0},
               {"4294967295", true, 4294967295u}, {"0", true, 0}, {"0042", true, 42}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    const uint32_t before = SIMRANDOM::SEED();
    runFrames(6);
    typeSeed(c.typed);
    const uint32_t expected = c.taken ? c.seed : before;
    EXPECT_EQ(SIMRANDOM::SEED(), expected);
    EXPECT_EQ(DIALOG::GETTEXT(bar, IDC_SEED), std::to_string(expected));  // as the level has it
    // Only a new seed starts the level again.
    if (c.taken && expected != before) EXPECT_EQ(LIVEVIEW::LEVELSECONDS(), 0.0);
    else EXPECT_GT(LIVEVIEW::LEVELSECONDS(), 0.0);
  }
}

TEST_F(TimeAndSeedTest, SeekingToAMomentGivesTheParticlesOfRunningThere) {
  const struct {
    const char* name;
    int frames;
  } cases[] = {{"under a second: every frame drawn", 42}, {"beyond: the first frames run unseen", 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LIVEVIEW::SEEK(0.0);
    stepFrames(c.frames);
    const SNAPSHOT ran = particles();
    ASSERT_FALSE(ran.empty());

    // Dragged on the toolbar's slider to the same moment, in tenths of a second.
    const int32_t position = c.frames * LIVEVIEW::TIMETICKS / 60;
    ASSERT_EQ(position * 60, c.frames * LIVEVIEW::TIMETICKS) << "a moment the slider can show";
    DIALOG::USERSLIDE(bar, IDC_TIME, position / 2, false);  // on its way: nothing runs yet
    EXPECT_EQ(particles(), ran);
    DIALOG::USERSLIDE(bar, IDC_TIME, position);
    EXPECT_EQ(particles(), ran);
    EXPECT_TRUE(SIMCLOCK::PAUSED());
    EXPECT_EQ(DIALOG::GETTEXT(bar, IDC_PAUSE), "Resume");
    EXPECT_NEAR(LIVEVIEW::LEVELSECONDS(), c.frames / 60.0, 1e-9);
    EXPECT_EQ(DIALOG::GETPOS(bar, IDC_TIME), position);
    EXPECT_EQ(DIALOG::GETTEXT(bar, IDC_TIME), std::to_string(c.frames / 60) + "." +
                                                  std::to_string(c.frames * 10 / 60 % 10) + " s");

    // The last second was drawn: the scene holds the trails of the particles that are there.
    int side = 0, height = 0;
    const std::vector<uint8_t> scene = testsupport::GlTestContext::readTexture(
        FBO::TEXTURE(RENDER::SCENEBUFFER(), 1), side, height);
    const long lit = std::count_if(scene.begin(), scene.end(), [](uint8_t v) { return v > 16; });
    EXPECT_GT(lit, 0) << "no trails after the seek";

    // Stepping on from there goes on as the run would have.
    stepFrames(3);
    const SNAPSHOT onFromSeek = particles();
    LIVEVIEW::SEEK(0.0);
    stepFrames(c.frames + 3);
    EXPECT_EQ(particles(), onFromSeek);
  }
}

// The slider spans a minute, or the furthest the level has run since it was picked or restarted
// (in half minutes), and shows the level's time.
TEST_F(TimeAndSeedTest, TheTimeSliderReachesTheFurthestMomentTheLevelRanTo) {
  LIVEVIEW::TICK();
  const int32_t minute = 60 * LIVEVIEW::TIMETICKS;
  EXPECT_EQ(DIALOG::GETMAXIMUM(bar, IDC_TIME), minute);
  EXPECT_EQ(DIALOG::GETTEXT(bar, IDC_TIME), "0.0 s");
  const struct {
    const char* name;
    std::function<void()> act;
    int32_t maximum;    // tenths of a second
    const char* shown;
  } cases[] = {
      {"run to 70 s", [&] { wall += 70.0 - SIMCLOCK::STEPSECONDS; runFrames(1); }, 900, "70.0 s"},
      {"seek back to 10 s", [] { LIVEVIEW::SEEK(10.0); }, 900, "10.0 s"},
      {"Restart", [&] { DIALOG::USERCLICK(bar, IDC_RESTART); }, minute, "0.0 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    LIVEVIEW::TICK();
    EXPECT_EQ(DIALOG::GETMAXIMUM(bar, IDC_TIME), c.maximum);
    EXPECT_EQ(DIALOG::GETTEXT(bar, IDC_TIME), c.shown);
  }
}

TEST_F(TimeAndSeedTest, RestartOnEditRestartsTheRunningLevelOffLetsItRunOn) {
  EXPECT_TRUE(LIVEVIEW::EDITRESTARTS());
  EXPECT_TRUE(DIALOG::ISCHECKED(bar, IDC_EDITRESTARTS));
  const struct {
    bool restarts;
    const char* speed;  // a new value each time
  } cases[] = {{false, "90"}, {true, "70"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.restarts ? "on" : "off");
    if (LIVEVIEW::EDITRESTARTS() != c.restarts) DIALOG::USERCLICK(bar, IDC_EDITRESTARTS);
    ASSERT_EQ(LIVEVIEW::EDITRESTARTS(), c.restarts);
    DIALOG::USERCLICK(bar, IDC_RESTART);
    runFrames(60);
    const double before = LIVEVIEW::LEVELSECONDS();
    ASSERT_NEAR(before, 1.0, 1e-9);
    const size_t alive = particles().size();
    ASSERT_GT(alive, 0u);
    selectInstance("Emitter[1]");
    const std::string selected = DIALOG::GETTEXT(panel(), IDC_INSTANCES);

    enter("speed", c.speed);
    EXPECT_EQ(TOOLS::GETPARAM("Emitter", 1, "speed"), std::stoi(c.speed));
    EXPECT_EQ(TREE::GETINT(*PANEL::currentInstance.subtree, "speed"), std::stoi(c.speed));
    // The panel keeps the instance being edited either way.
    EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_INSTANCES), selected);
    EXPECT_FALSE(SIMCLOCK::PAUSED());
    if (c.restarts) {
      EXPECT_EQ(LIVEVIEW::LEVELSECONDS(), 0.0);
      EXPECT_TRUE(particles().empty());
    } else {
      EXPECT_EQ(LIVEVIEW::LEVELSECONDS(), before);
      EXPECT_EQ(particles().size(), alive);
    }
    // A value that does not change anything restarts nothing.
    runFrames(6);
    const size_t running = particles().size();
    enter("speed", c.speed);
    EXPECT_NEAR(LIVEVIEW::LEVELSECONDS(), c.restarts ? 0.1 : 1.1, 1e-9);
    EXPECT_EQ(particles().size(), running);
  }
}

TEST_F(TimeAndSeedTest, AnEditWhilePausedRunsTheLevelAgainToTheMomentShown) {
  DIALOG::USERSLIDE(bar, IDC_TIME, 15);  // 1.5 s
  selectInstance("Emitter[2]");
  enter("spread", "5");
  EXPECT_TRUE(SIMCLOCK::PAUSED());
  EXPECT_NEAR(LIVEVIEW::LEVELSECONDS(), 1.5, 1e-9);
  const SNAPSHOT edited = particles();
  // What a seek to the same moment gives with the new value, and not what the old value gave.
  LIVEVIEW::SEEK(1.5);
  EXPECT_EQ(particles(), edited);
  enter("spread", "60");
  EXPECT_NE(particles(), edited);
}

// Another level picked, a game opened, a tool deleted: the level shown starts clean whether the
// view runs or is paused (no particle of what was shown before, time 0), and runs on from there as a
// restart of it does.
TEST_F(TimeAndSeedTest, AnotherLevelAGameOpenedOrADeletedToolStartsTheLevelClean) {
  const std::string two = writeGame("two.hlv", TWOLEVELS);
  const std::string aurora = writeGame("aurora.hlv", GAME);
  const auto pickLevel = [&](const char* name) {
    const int32_t at = DIALOG::FINDENTRY(panel(), IDC_LEVELS, name);
    ASSERT_GE(at, 0) << name;
    DIALOG::USERSELECT(panel(), IDC_LEVELS, at);
  };
  const struct {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"another level picked", [&] { pickLevel("Calm"); }},
      {"a game opened", [&] { ASSERT_TRUE(MAINWINDOW::OPENGAME(aurora)) << log.text(); }},
      {"a tool deleted", [&] {
         selectInstance("Emitter[2]");
         DIALOG::USERCLICK(panel(), IDC_DELETETOOL);
         ASSERT_EQ(DIALOG::FINDENTRY(panel(), IDC_INSTANCES, "Emitter[2]"), -1);
       }},
  };
  for (const auto& c : cases) {
    for (const bool paused : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (paused ? ", paused" : ", running"));
      ASSERT_TRUE(MAINWINDOW::OPENGAME(two)) << log.text();
      if (SIMCLOCK::PAUSED()) DIALOG::USERCLICK(bar, IDC_PAUSE);
      runFrames(45);
      ASSERT_GT(particles().size(), 20u) << "too few particles to tell a clean start";
      if (paused) DIALOG::USERCLICK(bar, IDC_PAUSE);
      c.act();
      EXPECT_TRUE(particles().empty());
      EXPECT_EQ(LIVEVIEW::LEVELSECONDS(), 0.0);
      EXPECT_EQ(SIMCLOCK::PAUSED(), paused);
      if (paused) DIALOG::USERCLICK(bar, IDC_PAUSE);
      runFrames(20);
      const SNAPSHOT after = particles();
      EXPECT_FALSE(after.empty());
      DIALOG::USERCLICK(bar, IDC_RESTART);
      runFrames(20);
      EXPECT_TRUE(nearlySame(particles(), after)) << "not the particles the level makes from its start: " << particles().size() << " against " << after.size();
    }
  }
}

}  // namespace
}  // namespace editortest
