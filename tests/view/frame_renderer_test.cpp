// Whole frames of the level view in a real GL context, with the shipped Blur and Schweif shaders
// and a loaded test tool that links particles, draws into the glow and into the window, and raises
// channel volumes. The window's pixels are read back and judged.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree.h"
#include "gl_test_context.h"
#include "music/music_player.h"
#include "music/music_volumes.h"
#include "music/recording_audio_layer.h"
#include "platform/library.h"
#include "platform/sim_clock.h"
#include "platform/timer.h"
#include "render/frame_renderer.h"
#include "render/gl_context.h"
#include "render/gl_entry_points.h"
#include "render/view.h"
#include "test_support.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace {

constexpr int WINDOW_W = 800;
constexpr int WINDOW_H = 600;

struct RGB {
  int r, g, b;
  int sum() const { return r + g + b; }
};

// The window's picture, bottom row first as GL reads it.
struct Picture {
  std::vector<uint8_t> rgba;
  RGB at(int x, int y) const {
    const size_t i = (size_t(y) * WINDOW_W + size_t(x)) * 4;
    return RGB{rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  // The brightest pixel (by sum) of a rectangle.
  RGB brightest(int x0, int y0, int x1, int y1) const {
    RGB best{0, 0, 0};
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (at(x, y).sum() > best.sum()) best = at(x, y);
    return best;
  }
  bool all(int x0, int y0, int x1, int y1, RGB colour) const {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const RGB p = at(x, y);
        if (p.r != colour.r || p.g != colour.g || p.b != colour.b) return false;
      }
    return true;
  }
};

Picture grab() { return Picture{testsupport::GlTestContext::readPixels(0, 0, WINDOW_W, WINDOW_H)}; }

// With VIEW_TEST_PICTURES set to a folder, pictures are kept there as PPM files to look at.
void keep(const Picture& picture, const std::string& name) {
  const char* folder = std::getenv("VIEW_TEST_PICTURES");
  if (folder == nullptr) return;
  FILE* file = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
  if (file == nullptr) return;
  std::fprintf(file, "P6\n%d %d\n255\n", WINDOW_W, WINDOW_H);
  for (int y = WINDOW_H - 1; y >= 0; --y)
    for (int x = 0; x < WINDOW_W; ++x) {
      const RGB p = picture.at(x, y);
      const unsigned char bytes[3] = {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b)};
      std::fwrite(bytes, 1, 3, file);
    }
  std::fclose(file);
}

constexpr RGB WHITE{255, 255, 255};
constexpr RGB BLACK{0, 0, 0};

// The functions the test tool exports.
using RecordingFn = const char* (*)();
using ClearFn = void (*)();
using QueueFn = void (*)(float, float, float, float, float, float, float, float, float, float);
using SquareFn = void (*)(int, float, float, float, float, float, float);
using VolumesFn = void (*)(const float*);
using ClockFn = double (*)();

class FrameRendererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gl = new testsupport::GlTestContext(WINDOW_W, WINDOW_H);
    testsupport::LogCapture setup;
    INIT_GL(testsupport::GlTestContext::lookup());
    TREE::CLEAR(APP::config);
    APP::config = TREE::INIT();
    TREE::SETSTRING(APP::config, "ToolFile", std::string(VIEW_TEST_TOOL_DIR) + "/");
    LOADTOOLS();
    setupErrors = LOG::HASERROR() != 0 ? setup.text() : "";
  }
  static void TearDownTestSuite() {
    TOOLS::UNLOAD();
    GLEXT::RESET();
    delete gl;
    gl = nullptr;
  }
  static inline testsupport::GlTestContext* gl = nullptr;
  static inline std::string setupErrors;

  void SetUp() override {
    ASSERT_EQ("", setupErrors);
    ASSERT_NE(nullptr, TOOLS::toolList) << "the test tool did not load";
    ASSERT_EQ(nullptr, TOOLS::toolList->next);
    log = std::make_unique<testsupport::LogCapture>();
    SHADER::COMPILE(RENDER::blurProgram, std::string(SHADER_DIR) + "/Blur");
    SHADER::COMPILE(RENDER::trailProgram, std::string(SHADER_DIR) + "/Schweif");
    SHADER::COMPILE(RENDER::blurSceneProgram, std::string(SHADER_DIR) + "/BlurScene");
    ASSERT_EQ(0, LOG::HASERROR()) << log->text();

    void* tool = TOOLS::toolList->library;
    recording = reinterpret_cast<RecordingFn>(LIBRARY::SYMBOL(tool, "RECORDING"));
    clearRecording = reinterpret_cast<ClearFn>(LIBRARY::SYMBOL(tool, "CLEARRECORDING"));
    queueParticle = reinterpret_cast<QueueFn>(LIBRARY::SYMBOL(tool, "QUEUEPARTICLE"));
    setOverlay = reinterpret_cast<SquareFn>(LIBRARY::SYMBOL(tool, "SETOVERLAY"));
    setGlowSpot = reinterpret_cast<SquareFn>(LIBRARY::SYMBOL(tool, "SETGLOWSPOT"));
    setVolumes = reinterpret_cast<VolumesFn>(LIBRARY::SYMBOL(tool, "SETVOLUMES"));
    clockReading = reinterpret_cast<ClockFn>(LIBRARY::SYMBOL(tool, "CLOCKREADING"));
    ASSERT_TRUE(recording && clearRecording && queueParticle && setOverlay && setGlowSpot && setVolumes &&
                clockReading);
    clearRecording();
    setOverlay(0, 0, 0, 0, 0, 0, 0);
    setGlowSpot(0, 0, 0, 0, 0, 0, 0);

    TREE::CLEAR(APP::document);
    APP::document = TREE::INIT();
    setGameSize(400, 400);
    TREE::SETSTRING(APP::document, "Cave[1].NextLevel", "");
    RENDER::currentLevel = TREE::SUBTREE(TREE::FIND(APP::document, "Cave[1]"));
    ASSERT_NE(nullptr, RENDER::currentLevel);
    TOOLS::viewState = VIEWSTATE{};
  }

  void TearDown() override {
    SIMCLOCK::RESET();
    TIMER::SETCLOCKFORTESTS(nullptr);
    RENDER::RELEASE();
    RENDER::currentLevel = nullptr;
    RENDER::musicPlayer = nullptr;
    std::fill(std::begin(MUSICVOLUMES), std::end(MUSICVOLUMES), 0.0f);
    while (PARTICLES::particleList != nullptr) {
      PARTICLE* p = PARTICLES::particleList;
      PARTICLES::particleList = p->next;
      std::free(p);
    }
    TREE::CLEAR(APP::document);
    APP::document = TREE::INIT();
    log.reset();
  }

  static void setGameSize(int32_t width, int32_t height) {
    TREE::SETINT(APP::document, "width", width);
    TREE::SETINT(APP::document, "hight", height);
  }

  // Fills the whole window with one colour, as whatever was there before the view painted.
  static void fillWindow(float r, float g, float b) {
    glViewport(0, 0, WINDOW_W, WINDOW_H);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  static void frame() { RENDER::FRAME(0, 0, WINDOW_W, WINDOW_H); }

  // A line of the given colour along game y = 200.5 from x = 100 to x = 300; it lives for one
  // update, so it is drawn in the frame after the next message 2 and then only fades.
  void queueLine(float r, float g, float b) { queueParticle(100, 200.5f, 300, 200.5f, 0, 0, 0, r, g, b); }

  std::unique_ptr<testsupport::LogCapture> log;
  RecordingFn recording = nullptr;
  ClearFn clearRecording = nullptr;
  QueueFn queueParticle = nullptr;
  SquareFn setOverlay = nullptr;
  SquareFn setGlowSpot = nullptr;
  VolumesFn setVolumes = nullptr;
  ClockFn clockReading = nullptr;
};

// In the 800 x 600 window a 400 x 400 game fills x 100 to 700 at 1.5 pixels per unit; the line
// (game y 200.5, x 100 to 300) lies on window rows 300 and 301, from x 250 to 550.
constexpr int LINE_Y = 300;
// Brightest pixel around the line's middle, and beside it: 4 and 8 window pixels above the line,
// and far from it.
RGB onLine(const Picture& p) { return p.brightest(390, LINE_Y - 1, 410, LINE_Y + 2); }
RGB nearLine(const Picture& p) { return p.brightest(390, LINE_Y + 5, 410, LINE_Y + 6); }
RGB besideLine(const Picture& p) { return p.brightest(390, LINE_Y + 9, 410, LINE_Y + 10); }
RGB farFromLine(const Picture& p) { return p.brightest(390, 100, 410, 120); }

TEST_F(FrameRendererTest, ParticleLineGlowsInsideWhiteMarginsAndItsTrailFades) {
  queueLine(1.0f, 0.6f, 0.2f);
  frame();  // the tool links the particle in at message 2
  EXPECT_EQ("10;2 game=400x400;7;8;9", std::string(recording()));
  const Picture before = grab();
  EXPECT_EQ(BLACK.sum(), onLine(before).sum()) << "drawn before its first update";

  frame();  // drawn into the scene, then freed
  EXPECT_EQ(nullptr, PARTICLES::particleList);
  const Picture drawn = grab();
  keep(drawn, "line");

  // White margins left and right of the game area, nothing above or below it.
  EXPECT_TRUE(drawn.all(0, 0, 99, WINDOW_H - 1, WHITE));
  EXPECT_TRUE(drawn.all(700, 0, WINDOW_W - 1, WINDOW_H - 1, WHITE));
  EXPECT_NE(WHITE.sum(), drawn.at(100, 300).sum());
  EXPECT_NE(WHITE.sum(), drawn.at(699, 300).sum());

  // The line in its own colour, bright, where the game units put it, and only there.
  const RGB line = onLine(drawn);
  EXPECT_GE(line.r, 240);
  EXPECT_GT(line.r, line.g);
  EXPECT_GT(line.g, line.b);
  EXPECT_GT(drawn.brightest(255, LINE_Y - 1, 260, LINE_Y + 2).sum(), 300) << "left end";
  EXPECT_GT(drawn.brightest(540, LINE_Y - 1, 545, LINE_Y + 2).sum(), 300) << "right end";
  EXPECT_LT(drawn.brightest(560, LINE_Y - 1, 600, LINE_Y + 2).sum(), 60) << "past the right end";

  // The glow: light beside the line that falls off with the distance; dark far away.
  const RGB near = nearLine(drawn);
  const RGB beside = besideLine(drawn);
  EXPECT_GT(near.r, 0);
  EXPECT_LT(near.sum(), line.sum());
  EXPECT_LT(beside.sum(), near.sum());
  EXPECT_EQ(BLACK.sum(), farFromLine(drawn).sum());

  // The trail: each following frame shows the line a little darker, until it is gone.
  int previous = line.sum();
  for (int k = 1; k <= 6; ++k) {
    frame();
    const int now = onLine(grab()).sum();
    EXPECT_LT(now, previous) << "frame " << k << " after the line";
    EXPECT_GT(now, 100) << "frame " << k << " after the line";
    previous = now;
  }
  keep(grab(), "trail");
  for (int k = 0; k < 150; ++k) frame();
  const Picture later = grab();
  keep(later, "gone");
  EXPECT_LT(onLine(later).sum(), 8);
  EXPECT_LT(nearLine(later).sum(), 8);
  EXPECT_EQ(0u, testsupport::GlTestContext::takeGlError());
}

TEST_F(FrameRendererTest, ToolOverlayIsSharpAndGlowPictureDrawingOnlyGlows) {
  setOverlay(1, 50, 350, 10, 0.0f, 0.0f, 1.0f);   // window x 160 to 190, y 510 to 540
  setGlowSpot(1, 300, 100, 4, 0.0f, 1.0f, 0.0f);  // around window (550, 150)
  frame();
  const Picture p = grab();
  keep(p, "overlay");

  // The overlay is drawn last, in game units, untouched by the glow.
  EXPECT_TRUE(p.all(162, 512, 188, 538, (RGB{0, 0, 255})));
  EXPECT_EQ(BLACK.sum(), p.at(157, 525).sum());
  EXPECT_EQ(BLACK.sum(), p.at(193, 525).sum());

  // The spot drawn for the glow shows only blurred: green spilling past its edge (game x 304,
  // window x 556) and no other colour.
  const RGB centre = p.at(550, 150);
  EXPECT_GT(centre.g, 0);
  EXPECT_EQ(0, centre.r);
  EXPECT_EQ(0, centre.b);
  EXPECT_GT(p.at(559, 150).g, 0);
  EXPECT_LT(p.at(559, 150).g, centre.g);
}

TEST_F(FrameRendererTest, NothingIsDrawnWhileNoLevelIsCurrent) {
  RENDER::currentLevel = nullptr;
  queueLine(1.0f, 1.0f, 1.0f);
  auto* waiting = static_cast<PARTICLE*>(std::calloc(1, sizeof(PARTICLE)));
  waiting->position = {50, 60};
  waiting->velocity = {100, 0};
  waiting->life = 10;
  PARTICLES::particleList = waiting;
  fillWindow(0.2f, 0.4f, 0.6f);
  const Picture before = grab();

  for (int k = 0; k < 3; ++k) frame();

  EXPECT_EQ(before.rgba, grab().rgba);
  EXPECT_EQ("", std::string(recording()));
  EXPECT_EQ(50.0f, waiting->position.x) << "particles must not move";
  EXPECT_EQ(0, RENDER::CURRENTSIDE());
  EXPECT_EQ(0, TOOLS::viewState.viewWidth);
}

struct EmptySize {
  const char* name;
  int32_t width, height;
  int32_t viewWidth;  // the game area's width in the view
  int errors;         // ERROR lines expected
};

class EmptyGameTest : public FrameRendererTest, public ::testing::WithParamInterface<EmptySize> {};

TEST_P(EmptyGameTest, DrawsOnlyWhiteAndMakesNoBuffers) {
  const EmptySize size = GetParam();
  setGameSize(size.width, size.height);
  fillWindow(0.2f, 0.4f, 0.6f);
  queueLine(1.0f, 1.0f, 1.0f);
  frame();
  frame();

  EXPECT_TRUE(grab().all(0, 0, WINDOW_W - 1, WINDOW_H - 1, WHITE));
  EXPECT_EQ(0, RENDER::CURRENTSIDE());
  EXPECT_EQ(0u, RENDER::SCENEBUFFER().framebuffer);
  EXPECT_EQ("", std::string(recording())) << "no game area, no tool frames";
  EXPECT_EQ(float(size.width), TOOLS::viewState.gameWidth);
  EXPECT_EQ(float(size.height), TOOLS::viewState.gameHeight);
  EXPECT_EQ(size.viewWidth, TOOLS::viewState.viewWidth);
  EXPECT_EQ(size.errors, log->count("[RENDER.FIT]: ")) << log->text();
  EXPECT_EQ(0u, testsupport::GlTestContext::takeGlError());

  // Once the game has a size the view shows it.
  setGameSize(400, 400);
  frame();
  EXPECT_EQ(512, RENDER::CURRENTSIDE());
  EXPECT_FALSE(grab().all(0, 0, WINDOW_W - 1, WINDOW_H - 1, WHITE));
}

INSTANTIATE_TEST_SUITE_P(Sizes, EmptyGameTest,
                         ::testing::Values(EmptySize{"new_document", 0, 0, 0, 0},
                                           EmptySize{"no_width", 0, 400, 0, 0},
                                           EmptySize{"no_height", 400, 0, 0, 0},
                                           EmptySize{"negative_width", -5, 300, 0, 0},
                                           // Pictures of side 32768 are refused, and said so once;
                                           // the mouse still maps onto the game area.
                                           EmptySize{"too_large", 20000, 100, 800, 1}),
                         [](const ::testing::TestParamInfo<EmptySize>& info) { return std::string(info.param.name); });

TEST_F(FrameRendererTest, BuffersAreRemadeOnlyWhenTheSideChanges) {
  auto sceneIsEmpty = [] {
    int width = 0, height = 0;
    const std::vector<uint8_t> texels =
        testsupport::GlTestContext::readTexture(FBO::TEXTURE(RENDER::SCENEBUFFER(), 1), width, height);
    return std::all_of(texels.begin(), texels.end(), [](uint8_t v) { return v == 0; });
  };

  setGameSize(500, 400);
  queueLine(1.0f, 1.0f, 1.0f);
  frame();
  frame();
  ASSERT_EQ(512, RENDER::CURRENTSIDE());
  ASSERT_FALSE(sceneIsEmpty());
  const uint32_t framebuffer = RENDER::BLURBUFFER().framebuffer;

  // 512 still fits the same buffers: the trail carries on.
  setGameSize(512, 400);
  frame();
  EXPECT_EQ(512, RENDER::CURRENTSIDE());
  EXPECT_EQ(framebuffer, RENDER::BLURBUFFER().framebuffer);
  EXPECT_FALSE(sceneIsEmpty());

  // 513 needs side 1024: new buffers, and the trail starts again from nothing.
  setGameSize(513, 400);
  frame();
  EXPECT_EQ(1024, RENDER::CURRENTSIDE());
  EXPECT_EQ(1024, FBO::WIDTH(RENDER::SCENEBUFFER()));
  EXPECT_EQ(1024, FBO::HEIGHT(RENDER::BLURBUFFER()));
  EXPECT_EQ(2, RENDER::BLURBUFFER().textureCount);
  EXPECT_TRUE(sceneIsEmpty());

  // Released at close: no buffers and no programs are left.
  const uint32_t sceneTexture = FBO::TEXTURE(RENDER::SCENEBUFFER(), 1);
  RENDER::RELEASE();
  EXPECT_EQ(0, RENDER::CURRENTSIDE());
  EXPECT_EQ(GLboolean(GL_FALSE), glIsTexture(sceneTexture));
  EXPECT_EQ(0u, RENDER::blurProgram.program);
  EXPECT_EQ(0u, RENDER::trailProgram.program);
}

TEST_F(FrameRendererTest, ViewElsewhereInTheWindowDrawsOnlyInsideItsRectangle) {
  // A 400 x 300 view 50 pixels from the left and 40 from the top: GL rows 260 to 559. The game
  // area is 300 x 300 at view x 50, so window x 100 to 399.
  const VIEW::AREA area{50, 40, 400, 300};
  fillWindow(0.0f, 0.0f, 1.0f);
  queueLine(1.0f, 1.0f, 1.0f);
  VIEW::PAINT(area, WINDOW_H);
  VIEW::PAINT(area, WINDOW_H);
  const Picture p = grab();
  keep(p, "offset");

  const RGB blue{0, 0, 255};
  EXPECT_TRUE(p.all(0, 0, 49, WINDOW_H - 1, blue));
  EXPECT_TRUE(p.all(450, 0, WINDOW_W - 1, WINDOW_H - 1, blue));
  EXPECT_TRUE(p.all(50, 0, 449, 259, blue));
  EXPECT_TRUE(p.all(50, 560, 449, WINDOW_H - 1, blue));
  EXPECT_TRUE(p.all(50, 260, 99, 559, WHITE));
  EXPECT_TRUE(p.all(400, 260, 449, 559, WHITE));
  // Game (200, 200.5) is window (250, 410).
  EXPECT_GT(p.brightest(245, 408, 255, 412).sum(), 600);
  EXPECT_EQ(BLACK.sum(), p.at(250, 300).sum());
  EXPECT_EQ(50, TOOLS::viewState.viewX);
  EXPECT_EQ(0, TOOLS::viewState.viewY);
}

TEST_F(FrameRendererTest, ChannelVolumesReachThePlayerEveryFrame) {
  AUDIO::RecordingLayer audio;
  MUSIC::SETAUDIOLAYER(&audio);
  MUSIC::PLAYER* player = MUSIC::CREATE();
  MUSIC::LOAD(player, "song.mid", true);
  RENDER::musicPlayer = player;
  TOOLS::SETMUSIC(MUSICVOLUMES);
  auto sentValues = [&] {
    std::vector<std::string> values;
    for (const std::string& call : audio.callsNamed("MidiStreamEvent")) values.push_back(call);
    audio.clear();
    return values;
  };
  auto expectedValues = [&](const float* volumes) {
    std::vector<std::string> values;
    for (int c = 0; c < 16; ++c) {
      values.push_back("MidiStreamEvent(" + std::to_string(player->stream) + ", " + std::to_string(c) + ", 12, " +
                       std::to_string(int(volumes[c] * 100.0f + 0.5f)) + ")");
    }
    return values;
  };

  // The tool raises the volumes while it draws; the same frame hands them on.
  float raised[16];
  for (int c = 0; c < 16; ++c) raised[c] = float(c) / 16.0f;
  setVolumes(raised);
  audio.clear();
  frame();
  EXPECT_EQ(expectedValues(raised), sentValues());

  // Without a game size there is nothing to see, but the music still follows the volumes.
  setGameSize(0, 0);
  MUSICVOLUMES[3] = 0.5f;
  raised[3] = 0.5f;
  frame();
  EXPECT_EQ(expectedValues(raised), sentValues());

  MUSIC::RELEASE(player);
  MUSIC::SETAUDIOLAYER(nullptr);
}

// Seconds of a timer the test sets; the simulation clock follows it.
double wallSeconds = 0.0;
double wallClock() { return wallSeconds; }

std::vector<uint8_t> sceneTexels() {
  int width = 0, height = 0;
  return testsupport::GlTestContext::readTexture(FBO::TEXTURE(RENDER::SCENEBUFFER(), 1), width, height);
}

TEST_F(FrameRendererTest, PausedThePictureStandsAndTheToolsOnlyDrawAStepRunsExactlyOneFrame) {
  // Frames 1/60 s apart on the test's clock, however long the machine takes to draw them.
  TIMER::SETCLOCKFORTESTS(wallClock);
  wallSeconds = 100.0;
  auto frame = [] {
    wallSeconds += 1.0 / 60.0;
    FrameRendererTest::frame();
  };
  queueParticle(100, 200.5f, 100, 200.5f, 30.0f, 0.0f, 100.0f, 1.0f, 0.6f, 0.2f);
  setOverlay(1, 50, 350, 10, 0.0f, 0.0f, 1.0f);
  for (int k = 0; k < 5; ++k) frame();
  ASSERT_NE(nullptr, PARTICLES::particleList);

  SIMCLOCK::PAUSE();
  clearRecording();
  const std::vector<uint8_t> scene = sceneTexels();
  const PARTICLE before = *PARTICLES::particleList;
  frame();
  const Picture first = grab();
  for (int k = 0; k < 4; ++k) frame();
  // No trail pass, no particle moved or aged, no message 2 or 10: the tools only draw.
  EXPECT_EQ("7;8;9;7;8;9;7;8;9;7;8;9;7;8;9", std::string(recording()));
  EXPECT_TRUE(sceneTexels() == scene) << "the scene changed while paused";
  EXPECT_EQ(before.position.x, PARTICLES::particleList->position.x);
  EXPECT_EQ(before.life, PARTICLES::particleList->life);
  const Picture fifth = grab();
  EXPECT_EQ(first.rgba, fifth.rgba);
  EXPECT_TRUE(fifth.all(162, 512, 188, 538, (RGB{0, 0, 255}))) << "the overlay is still drawn";
  EXPECT_GT(fifth.brightest(240, LINE_Y - 3, 270, LINE_Y + 4).sum(), 60) << "the particle's trail is still shown";

  // One step: one whole frame, in which the simulation goes on from where it was paused by one
  // frame's time (and the particle with it).
  const double lastUpdate = PARTICLES::particleClock;
  const double pausedAt = SIMCLOCK::SECONDS();
  SIMCLOCK::STEP();
  clearRecording();
  frame();
  frame();
  frame();
  EXPECT_EQ("10;2 game=400x400;7;8;9;7;8;9;7;8;9", std::string(recording()));
  EXPECT_DOUBLE_EQ(PARTICLES::particleClock, pausedAt + SIMCLOCK::STEPSECONDS);
  EXPECT_NEAR(PARTICLES::particleList->position.x - before.position.x,
              before.velocity.x * (PARTICLES::particleClock - lastUpdate), 1e-3);
  EXPECT_FALSE(sceneTexels() == scene);

  SIMCLOCK::RESUME();
  clearRecording();
  frame();
  EXPECT_EQ("10;2 game=400x400;7;8;9", std::string(recording()));
}

// With the glow blurred on the processor, the next frame's trail is made there too, from the scene
// it read back, with the trail program's own answer for each byte. The scene buffers hold the same
// bytes as when the trail pass draws it, frame after frame, across a pause, a smaller and a larger
// game in the same buffers, cleared trails and frames run without being shown. (Past the game area the buffers
// keep whatever was there; only the game area is the trail.)
TEST_F(FrameRendererTest, TheTrailIsTheSameBytesWhereverTheGlowIsBlurred) {
  TIMER::SETCLOCKFORTESTS(wallClock);
  auto gameArea = [] {
    int side = 0, height = 0;
    const std::vector<uint8_t> all =
        testsupport::GlTestContext::readTexture(FBO::TEXTURE(RENDER::SCENEBUFFER(), 1), side, height);
    const int W = TREE::GETINT(APP::document, "width"), H = TREE::GETINT(APP::document, "hight");
    std::vector<uint8_t> area;
    for (int y = 0; y < H; ++y) area.insert(area.end(), all.begin() + (y * side) * 4, all.begin() + (y * side + W) * 4);
    return area;
  };
  auto run = [&](RENDER::BLURWAY way) {
    RENDER::blurWay = way;
    SIMCLOCK::RESET();
    PARTICLES::CLEAR();
    PARTICLES::particleClock = 0.0;
    wallSeconds = 5000.0;
    setGameSize(400, 400);
    RENDER::CLEARTRAILS();
    std::vector<std::vector<uint8_t>> scenes;
    auto frames = [&](int count) {
      for (int k = 0; k < count; ++k) {
        wallSeconds += 1.0 / 60.0;
        frame();
      }
      scenes.push_back(gameArea());
    };
    queueParticle(60, 150.5f, 60, 150.5f, 90.0f, 40.0f, 100.0f, 1.0f, 0.6f, 0.2f);
    queueParticle(300, 80.5f, 280, 90.5f, -50.0f, 70.0f, 100.0f, 0.2f, 0.9f, 1.0f);
    queueParticle(392, 200.5f, 384, 200.5f, 0.0f, 0.0f, 100.0f, 1.0f, 1.0f, 1.0f);  // where the game shrinks away
    frames(6);
    SIMCLOCK::PAUSE();
    frames(2);
    SIMCLOCK::RESUME();
    frames(3);
    setGameSize(380, 390);  // the same buffers: 512 on a side
    frames(3);
    setGameSize(400, 400);  // and back: the strip it left comes in again as it stood
    frames(2);
    RENDER::CLEARTRAILS();
    frames(2);
    RENDER::SIMULATE(true);
    RENDER::SIMULATE(true);
    scenes.push_back(gameArea());
    frames(3);
    RENDER::blurWay = RENDER::BLURWAY::AUTOMATIC;
    return scenes;
  };
  const auto drawn = run(RENDER::BLURWAY::PROGRAMS);
  const auto prepared = run(RENDER::BLURWAY::PROCESSOR);
  ASSERT_EQ(drawn.size(), prepared.size());
  for (size_t step = 0; step < drawn.size(); ++step) EXPECT_TRUE(drawn[step] == prepared[step]) << "after step " << step;
  EXPECT_NE(drawn.front(), std::vector<uint8_t>(drawn.front().size(), 0)) << "the particles left no trail";
}

TEST_F(FrameRendererTest, SpeedScalesTheParticlesAndTheClockThatToolsRead) {
  const struct {
    double speed;
    double clockAdvance;  // of the tools' clock over one second of the timer
    float move;           // of a particle at 100 units a second
  } cases[] = {{1.0, 1.0, 100.0f}, {0.5, 0.5, 50.0f}, {0.25, 0.25, 25.0f}, {2.0, 2.0, 200.0f}};
  TIMER::SETCLOCKFORTESTS(wallClock);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    wallSeconds += 1000.0;
    SIMCLOCK::RESET();
    SIMCLOCK::SETSPEED(c.speed);
    PARTICLES::CLEAR();
    queueParticle(100, 200.5f, 100, 200.5f, 100.0f, 0.0f, 100.0f, 1.0f, 1.0f, 1.0f);
    frame();  // the particle comes in at message 2
    const double first = clockReading();
    ASSERT_NE(nullptr, PARTICLES::particleList);
    wallSeconds += 1.0;
    frame();  // moved once, by the simulation's time since the last frame
    EXPECT_DOUBLE_EQ(clockReading() - first, c.clockAdvance);
    EXPECT_FLOAT_EQ(PARTICLES::particleList->position.x - 100.0f, c.move);
  }
}

// The driver queues each frame's lines in memory that it takes while the frame is set up and frees
// when the frame is drawn. That memory stays with the process, so that frames of a steady swarm do
// not fault in from the system, zero-filled, the same pages every frame (some thousand per frame of
// 20,000 lines when it went back each time).
TEST_F(FrameRendererTest, SteadyFramesOfManyLinesTakeNoNewPagesFromTheSystem) {
  if (HALCYRA_UNDER_ASAN) GTEST_SKIP() << "the sanitizer's allocator keeps its own rules";
  setGameSize(800, 600);
  TIMER::SETCLOCKFORTESTS(wallClock);
  for (int i = 0; i < 20000; ++i) {  // slow enough to stay inside the game for the whole test
    auto* p = static_cast<PARTICLE*>(std::malloc(sizeof(PARTICLE)));
    *p = PARTICLE{};
    const float x = static_cast<float>(50 + (i * 37) % 700), y = static_cast<float>(50 + (i * 53) % 500);
    p->position = {x, y};
    p->previous = {x - 3.0f, y + 1.0f};
    p->velocity = {60.0f, -20.0f};
    p->life = 1.0e6f;
    p->color[0] = 1.0f;
    p->color[1] = static_cast<float>(i % 5) / 4.0f;
    p->next = PARTICLES::particleList;
    PARTICLES::particleList = p;
  }
  auto minorFaults = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
  };
  auto frames = [](int count) {
    for (int i = 0; i < count; ++i) {
      wallSeconds += 1.0 / 60.0;
      frame();
      glFinish();
    }
  };
  frames(5);  // the driver's programs and the first frames' memory
  const long before = minorFaults();
  constexpr int COUNTED = 10;
  frames(COUNTED);
  EXPECT_LT((minorFaults() - before) / COUNTED, 100) << "page faults per frame";
  int live = 0;
  for (const PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next) ++live;
  EXPECT_EQ(20000, live) << "the swarm must stay whole for the frames to be alike";
}

}  // namespace

// The view zoomed about a pointer: the game point under it stays there, the game (particles and the
// tools' drawing) is shown at the zoom, and the view record holds the game area and the mouse in
// game units as the picture shows them.
class ZoomedViewTest : public FrameRendererTest {
 protected:
  void TearDown() override {
    VIEW::FITGAME();
    FrameRendererTest::TearDown();
  }
  static constexpr VIEW::AREA AREA{0, 0, WINDOW_W, WINDOW_H};
  static void paint() { VIEW::PAINT(AREA, WINDOW_H); }
  // The game point under view pixel (x, y), top-left origin, as the tools get it from a move there.
  static std::pair<float, float> mouseAt(int32_t x, int32_t y) {
    TOOLS::viewState.mouseCarryX = TOOLS::viewState.mouseCarryY = 0.0f;
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = x;
    move.motion.y = y;
    VIEW::WNDPROC(move, AREA);
    return {TOOLS::viewState.mouseX, TOOLS::viewState.mouseY};
  }
};

TEST_F(ZoomedViewTest, ZoomKeepsThePointUnderThePointerAndShowsTheGameAtTheZoom) {
  const struct {
    double zoom;
    int32_t px, py;  // the pointer, view pixels from the top left
    const char* text;
  } cases[] = {{0.5, 400, 300, "50%"}, {4.0, 400, 300, "400%"}, {8.0, 250, 150, "800%"}, {4.0, 650, 500, "400%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    VIEW::FITGAME();
    paint();
    ASSERT_EQ(600, TOOLS::viewState.viewWidth);
    EXPECT_EQ("Fit 150%", VIEW::ZOOMTEXT());
    // Fitted at 1.5 pixels per unit from window x 100: the game point under the pointer.
    const double gx = (c.px - 100) / 1.5, gy = (WINDOW_H - c.py) / 1.5;

    VIEW::ZOOMAT(c.zoom, c.px, c.py);
    EXPECT_FALSE(VIEW::FITTED());
    // A square 4 units across, 10 units right of that point, drawn by the tool in game units.
    setOverlay(1, static_cast<float>(gx + 10.0), static_cast<float>(gy), 2.0f, 0.0f, 0.0f, 1.0f);
    paint();
    EXPECT_EQ(c.text, VIEW::ZOOMTEXT());
    EXPECT_EQ(std::lround(400 * c.zoom), TOOLS::viewState.viewWidth);
    EXPECT_EQ(std::lround(400 * c.zoom), TOOLS::viewState.viewHeight);

    // The mouse in game units: the same point under the pointer, and 40 pixels to its right and
    // 40 below it the distance divided by the zoom.
    const auto [mx, my] = mouseAt(c.px, c.py);
    EXPECT_NEAR(gx, mx, 1.0);
    EXPECT_NEAR(gy, my, 1.0);
    const auto [rx, ry] = mouseAt(c.px + 40, c.py + 40);
    EXPECT_NEAR(gx + 40 / c.zoom, rx, 1.0);
    EXPECT_NEAR(gy - 40 / c.zoom, ry, 1.0);

    // The square where the zoom puts it: centred 10 units (10 x zoom pixels) right of the pointer.
    const Picture p = grab();
    keep(p, std::string("zoom-") + std::to_string(c.px) + "-" + c.text);
    const int sx = c.px + static_cast<int>(std::lround(10 * c.zoom)), sy = WINDOW_H - c.py;
    EXPECT_EQ(255, p.at(sx, sy).b);
    const int beyond = static_cast<int>(std::ceil(2 * c.zoom)) + 2;
    EXPECT_NE(255, p.at(sx + beyond, sy).b);
    EXPECT_NE(255, p.at(sx, sy + beyond).b);
  }
  EXPECT_EQ(0u, testsupport::GlTestContext::takeGlError());
}

TEST_F(ZoomedViewTest, ZoomedOutTheMarginsAreWhiteAndZoomedInTheGameCoversTheView) {
  VIEW::FITGAME();
  paint();
  VIEW::ZOOMAT(0.5, 400, 300);  // the game 200 x 200 at the window's centre
  paint();
  Picture p = grab();
  keep(p, "zoomed-out");
  EXPECT_TRUE(p.all(0, 0, 299, WINDOW_H - 1, WHITE));
  EXPECT_TRUE(p.all(501, 0, WINDOW_W - 1, WINDOW_H - 1, WHITE));
  EXPECT_TRUE(p.all(300, 0, 499, 199, WHITE));
  EXPECT_TRUE(p.all(300, 401, 499, WINDOW_H - 1, WHITE));
  EXPECT_FALSE(p.all(300, 200, 499, 399, WHITE));

  VIEW::ZOOMAT(8.0, 400, 300);
  paint();
  p = grab();
  keep(p, "zoomed-in");
  // No margin is left: nothing of the view is white.
  EXPECT_LT(p.brightest(0, 0, WINDOW_W - 1, WINDOW_H - 1).sum(), WHITE.sum());
  EXPECT_EQ(0u, testsupport::GlTestContext::takeGlError());
}

TEST_F(ZoomedViewTest, PanMovesTheGameWithThePointerAndKeepsSomeOfItInView) {
  VIEW::FITGAME();
  paint();
  VIEW::ZOOMAT(4.0, 400, 300);
  paint();
  const auto before = mouseAt(400, 300);
  VIEW::PANBY(120, -80);  // the picture dragged right and up: the point under the pointer moves with it
  paint();
  const auto after = mouseAt(400 + 120, 300 - 80);
  EXPECT_NEAR(before.first, after.first, 1.0);
  EXPECT_NEAR(before.second, after.second, 1.0);
  EXPECT_TRUE(VIEW::TAKEPANNED());
  EXPECT_FALSE(VIEW::TAKEPANNED());

  // Dragged far to the left and down, the view's centre stays on the game's top right corner.
  VIEW::PANBY(-100000, 100000);
  paint();
  const auto edge = mouseAt(400, 300);
  EXPECT_NEAR(400.0f, edge.first, 1.0);
  EXPECT_NEAR(400.0f, edge.second, 1.0);

  VIEW::FITGAME();
  paint();
  EXPECT_EQ(600, TOOLS::viewState.viewWidth);
  EXPECT_EQ(100, TOOLS::viewState.viewX);
}

TEST_F(ZoomedViewTest, WheelStepsThroughRoundZoomsWithinTheLimits) {
  const struct {
    int32_t steps;
    const char* text;
  } cases[] = {{1, "200%"}, {1, "300%"}, {2, "600%"}, {1, "800%"}, {1, "800%"}, {-1, "600%"},
               {-5, "125%"}, {-5, "33%"}, {-3, "15%"}, {-1, "10%"}, {-1, "10%"}, {2, "20%"}};
  VIEW::FITGAME();
  paint();  // fitted at 150%
  for (const auto& c : cases) {
    VIEW::ZOOMSTEP(c.steps, 400, 300);
    paint();
    EXPECT_EQ(c.text, VIEW::ZOOMTEXT()) << c.steps;
  }
}

TEST_F(ZoomedViewTest, APictureOfTheGameIsTakenFittedWhateverTheZoom) {
  VIEW::FITGAME();
  queueLine(1.0f, 0.6f, 0.2f);
  paint();
  paint();
  const Picture fitted = grab();
  VIEW::ZOOMAT(4.0, 400, 300);
  VIEW::REDRAW(AREA, WINDOW_H, true);
  EXPECT_EQ(600, TOOLS::viewState.viewWidth);
  EXPECT_EQ(fitted.rgba, grab().rgba);
  VIEW::REDRAW(AREA, WINDOW_H, false);
  EXPECT_EQ(1600, TOOLS::viewState.viewWidth);
  EXPECT_NE(fitted.rgba, grab().rgba);
}
