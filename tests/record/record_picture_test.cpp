// The recorder in a real GL context with the example tools and the example game "nebula": a frame
// of the recording against the live view's picture of the same frame, and the black bars of a
// picture wider than the game.
#include <GL/gl.h>
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor/document.h"
#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree.h"
#include "foundation/tree_text.h"
#include "gl_test_context.h"
#include "music/music_volumes.h"
#include "platform/sim_clock.h"
#include "platform/sim_random.h"
#include "record/record_main.h"
#include "record/recorder.h"
#include "render/frame_renderer.h"
#include "render/gl_context.h"
#include "render/gl_entry_points.h"
#include "render/shader.h"
#include "test_support.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace {

constexpr int GAME_W = 800;  // nebula's size, and the window's
constexpr int GAME_H = 600;
constexpr int FPS = 30;
const std::string RUN = RUN_EDITOR_DIR;

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first
  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

Image readPng(const std::string& file) {
  Image image;
  int channels = 0;
  unsigned char* data = stbi_load(file.c_str(), &image.width, &image.height, &channels, 3);
  if (data == nullptr) return image;
  image.rgb.assign(data, data + size_t(image.width) * image.height * 3);
  stbi_image_free(data);
  return image;
}

// Pixels brighter than black in a rectangle of the picture.
int lit(const Image& image, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) count += image.at(x, y)[0] + image.at(x, y)[1] + image.at(x, y)[2] > 0 ? 1 : 0;
  return count;
}

class RecordPictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gl = new testsupport::GlTestContext(GAME_W, GAME_H);
    testsupport::LogCapture setup;
    TREE::CLEAR(APP::config);
    APP::config = TREE::INIT();
    TREE::SETSTRING(APP::config, "ToolFile", RUN + "/tools/");
    TREE::SETSTRING(APP::config, "TextureFile", RUN + "/textures/");
    TREE::SETSTRING(APP::config, "SoundFont", RUN + "/TimGM6mb.sf2");
    TREE::SETSTRING(APP::config, "MusicFile", RUN + "/music/");
    INIT_GL(testsupport::GlTestContext::lookup());
    SHADER::COMPILE(RENDER::blurProgram, RUN + "/shaders/Blur");
    SHADER::COMPILE(RENDER::trailProgram, RUN + "/shaders/Schweif");
    SHADER::COMPILE(RENDER::blurSceneProgram, RUN + "/shaders/BlurScene");
    LOADTOOLS();
    TREE::CLEAR(APP::document);
    APP::document = TREE::LOAD(RUN + "/games/nebula.hlv");
    setupErrors = LOG::HASERROR() != 0 ? setup.text() : "";
  }
  static void TearDownTestSuite() {
    RENDER::currentLevel = nullptr;
    RENDER::RELEASE();
    TOOLS::UNLOAD();
    PARTICLES::CLEAR();
    TREE::CLEAR(APP::document);
    GLEXT::RESET();
    delete gl;
    gl = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ("", setupErrors);
    ASSERT_EQ(GAME_W, TREE::GETINT(APP::document, "width"));
    ASSERT_EQ(GAME_H, TREE::GETINT(APP::document, "hight"));
  }

  // The live view's frames from the level's start (as Restart with the seed), on a clock stepped by
  // one frame's time per frame; the window's picture after the last, top row first.
  static Image liveView(const std::string& level, int frames) {
    RENDER::currentLevel = DOCUMENT::FINDLEVEL(level);
    PARTICLES::CLEAR();
    RENDER::CLEARTRAILS();
    SIMCLOCK::FIXEDSTEP(0.0, 1.0 / FPS);
    PARTICLES::particleClock = 0.0;
    TOOLS::frameClock = 0.0;
    TOOLS::viewState = VIEWSTATE{};
    SIMRANDOM::SETSEED(1);
    SIMRANDOM::LEVELSTART();
    TOOLS::RESET();
    TOOLS::LOADLEVEL(*RENDER::currentLevel);
    for (float& v : MUSICVOLUMES) v = 0.0f;
    for (int i = 0; i < frames; ++i) {
      SIMCLOCK::STEP();
      RENDER::FRAME(0, 0, GAME_W, GAME_H);
    }
    glFinish();
    const std::vector<uint8_t> rgba = testsupport::GlTestContext::readPixels(0, 0, GAME_W, GAME_H);
    Image image{GAME_W, GAME_H, std::vector<uint8_t>(size_t(GAME_W) * GAME_H * 3)};
    for (int y = 0; y < GAME_H; ++y)
      for (int x = 0; x < GAME_W; ++x)
        for (int c = 0; c < 3; ++c)
          image.rgb[(size_t(GAME_H - 1 - y) * GAME_W + x) * 3 + c] = rgba[(size_t(y) * GAME_W + x) * 4 + c];
    RENDER::currentLevel = nullptr;
    SIMCLOCK::RESET();
    return image;
  }

  static Image record(const std::string& file, const std::string& level, int frames, int width, int height) {
    RECORD::OPTIONS options;
    options.output = file;
    options.level = level;
    options.seconds = double(frames) / FPS;
    options.fps = FPS;
    options.width = width;
    options.height = height;
    RECORD::Recorder recorder;
    std::string error;
    EXPECT_TRUE(recorder.BEGIN(options, RECORD::DOCUMENTGAME(), error)) << error;
    EXPECT_EQ(frames, recorder.FRAMES());
    EXPECT_TRUE(recorder.FINISH(error)) << error;
    return readPng(file);
  }

  static inline testsupport::GlTestContext* gl = nullptr;
  static inline std::string setupErrors;
};

TEST_F(RecordPictureTest, TheRecordingsLastFrameIsTheLiveViewsPictureOfThatFrame) {
  testsupport::TempDir dir;
  constexpr int FRAMES = 40;
  const Image live = liveView("Aurora", FRAMES);
  const Image recorded = record(dir.file("end.png"), "Aurora", FRAMES, GAME_W, GAME_H);
  ASSERT_EQ(GAME_W, recorded.width);
  ASSERT_EQ(GAME_H, recorded.height);
  // Particles and glow are there to compare, not two black pictures.
  EXPECT_GT(lit(live, 0, 0, GAME_W, GAME_H), GAME_W * GAME_H / 100);
  int worst = 0, worstX = 0, worstY = 0;
  for (int y = 0; y < GAME_H; ++y)
    for (int x = 0; x < GAME_W; ++x)
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int(live.at(x, y)[c]) - int(recorded.at(x, y)[c]));
        if (d > worst) worst = d, worstX = x, worstY = y;
      }
  EXPECT_LE(worst, 2) << "at " << worstX << ", " << worstY;

  // The live view afterwards runs the same level on the running clock again.
  EXPECT_FALSE(SIMCLOCK::PAUSED());
  EXPECT_EQ(1u, SIMRANDOM::SEED());
}

TEST_F(RecordPictureTest, APictureWiderThanTheGameKeepsItsAspectWithBlackBars) {
  testsupport::TempDir dir;
  // 1200 x 600 fits the 800 x 600 game at its own size, 200 pixels of bar on either side.
  const Image wide = record(dir.file("wide.png"), "Aurora", 30, 1200, 600);
  ASSERT_EQ(1200, wide.width);
  ASSERT_EQ(600, wide.height);
  EXPECT_EQ(0, lit(wide, 0, 0, 200, 600));
  EXPECT_EQ(0, lit(wide, 1000, 0, 1200, 600));
  EXPECT_GT(lit(wide, 200, 0, 1000, 600), 800 * 600 / 100);
}

// The editor marks the instance selected in the panel with a ring; a recording shows the game alone,
// so a recording with an instance selected is the one without, pixel for pixel, and the mark is the
// editor's again afterwards.
TEST_F(RecordPictureTest, ARecordingWithAnInstanceSelectedShowsNoRingAndTheSelectionStaysMarked) {
  testsupport::TempDir dir;
  TOOLS::HIGHLIGHT("Emitter", 0);
  const Image plain = record(dir.file("plain.png"), "Aurora", 20, GAME_W, GAME_H);
  TOOLS::HIGHLIGHT("Emitter", 1);
  const TOOLS::PAINTED marked = TOOLS::HIGHLIGHTED();
  ASSERT_NE(nullptr, marked.tool) << "no Emitter tool to mark";
  // The mark is drawn in the live view: the test would see a ring if the recording kept it.
  const Image live = liveView("Aurora", 20);
  const Image unmarked = [&] {
    TOOLS::HIGHLIGHT("Emitter", 0);
    return liveView("Aurora", 20);
  }();
  TOOLS::HIGHLIGHT(marked);
  int ring = 0;
  for (size_t i = 0; i < live.rgb.size(); ++i) ring += live.rgb[i] != unmarked.rgb[i] ? 1 : 0;
  ASSERT_GT(ring, 50) << "the selection ring is not drawn in the live view";

  const Image selected = record(dir.file("selected.png"), "Aurora", 20, GAME_W, GAME_H);
  ASSERT_EQ(plain.rgb.size(), selected.rgb.size());
  int differing = 0;
  for (size_t i = 0; i < plain.rgb.size(); ++i) differing += plain.rgb[i] != selected.rgb[i] ? 1 : 0;
  EXPECT_EQ(0, differing) << "the recording shows the selection ring";
  EXPECT_EQ(marked.tool, TOOLS::HIGHLIGHTED().tool);
  EXPECT_EQ(marked.instance, TOOLS::HIGHLIGHTED().instance);
  TOOLS::HIGHLIGHT("Emitter", 0);
}

}  // namespace
