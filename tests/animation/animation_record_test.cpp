// Keys in a recording, in a real GL context with the example tools: a level whose Emitter rate steps
// from 0 to its greatest value on bar 3 beat 1 of a song written here (its first bar in 3/4 at 120,
// its second in 6/8 at 96, so that bar 3 starts at 3.375 s). The recorder's frame k runs at
// (k + 1) / fps; the first frame at or after the step sends the rate, and its particles show from
// their first move on. Two recordings with one seed are the same bytes, and a seek of the live view
// runs the same values at the same frames.
#include <GL/gl.h>
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "animation/beat_map.h"
#include "animation/playback.h"
#include "animation/timeline_section.h"
#include "assets/music/smf_writer.h"
#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree.h"
#include "gl_test_context.h"
#include "music/midi_normalise.h"
#include "music/midi_timing.h"
#include "platform/sim_clock.h"
#include "platform/sim_random.h"
#include "record/output_format.h"
#include "record/recorder.h"
#include "render/frame_renderer.h"
#include "render/gl_context.h"
#include "render/gl_entry_points.h"
#include "render/shader.h"
#include "test_support.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace {

constexpr int GAME_W = 200;
constexpr int GAME_H = 150;
constexpr int FPS = 30;
constexpr uint32_t Q = 480;
const std::string RUN = RUN_EDITOR_DIR;

std::vector<uint8_t> steppingSong() {
  songs::File file(Q, 120);
  file.metre(0, 3, 2);
  file.metre(3 * Q, 6, 3);
  file.tempo(3 * Q, 96);
  file.metre(6 * Q, 4, 2);
  songs::Track& piano = file.addTrack("Piano");
  piano.program(0, 0);
  for (uint32_t beat = 0; beat < 14; ++beat) piano.note(beat * Q, 0, 60 + static_cast<int>(beat % 5), 90, Q / 2);
  return file.bytes(14 * Q);
}

// Pixels of a picture brighter than in another (particles over what the tools draw anyway).
int brighter(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& than) {
  int count = 0;
  for (size_t i = 0; i + 2 < rgb.size() && i + 2 < than.size(); i += 3)
    count += rgb[i] + rgb[i + 1] + rgb[i + 2] > than[i] + than[i + 1] + than[i + 2] + 30 ? 1 : 0;
  return count;
}

std::vector<uint8_t> readPng(const std::string& file) {
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(file.c_str(), &w, &h, &channels, 3);
  if (data == nullptr) return {};
  std::vector<uint8_t> rgb(data, data + size_t(w) * h * 3);
  stbi_image_free(data);
  return rgb;
}

TREE::HEADER* levelNamed(const std::string& name) {
  TREE::NODE* node = TREE::FIND(APP::document, name + "[1]");
  return node != nullptr && TREE::NODEKIND(node) == TREE::KIND_SUBTREE ? TREE::SUBTREE(node) : nullptr;
}

class AnimationRecordTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gl = new testsupport::GlTestContext(GAME_W, GAME_H);
    dir = new testsupport::TempDir();
    testsupport::LogCapture setup;
    const std::vector<uint8_t> song = steppingSong();
    testsupport::writeFile(dir->file("steps.mid"), std::string(song.begin(), song.end()));
    TREE::CLEAR(APP::config);
    APP::config = TREE::INIT();
    TREE::SETSTRING(APP::config, "ToolFile", RUN + "/tools/");
    TREE::SETSTRING(APP::config, "TextureFile", RUN + "/textures/");
    TREE::SETSTRING(APP::config, "SoundFont", RUN + "/TimGM6mb.sf2");
    TREE::SETSTRING(APP::config, "MusicFile", dir->path().string() + "/");
    INIT_GL(testsupport::GlTestContext::lookup());
    SHADER::COMPILE(RENDER::blurProgram, RUN + "/shaders/Blur");
    SHADER::COMPILE(RENDER::trailProgram, RUN + "/shaders/Schweif");
    LOADTOOLS();
    setupErrors = LOG::HASERROR() != 0 ? setup.text() : "";
  }
  static void TearDownTestSuite() {
    RENDER::currentLevel = nullptr;
    RENDER::RELEASE();
    TOOLS::UNLOAD();
    PARTICLES::CLEAR();
    TREE::CLEAR(APP::document);
    GLEXT::RESET();
    delete dir;
    delete gl;
    gl = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ("", setupErrors);
    TREE::CLEAR(APP::document);
    APP::document = TREE::INIT();
    TREE::SETINT(APP::document, "width", GAME_W);
    TREE::SETINT(APP::document, "hight", GAME_H);
    TREE::SETSTRING(APP::document, "StartLevel", "Song");
    TREE::SETSTRING(APP::document, "Song[1].NextLevel", "");
    TREE::SETSTRING(APP::document, "Song[1].MusicFile", "steps.mid");
    TREE::SETINT(APP::document, "Song[1].Emitter[1].x", GAME_W / 2);
    TREE::SETINT(APP::document, "Song[1].Emitter[1].y", GAME_H / 2);
    TREE::SETINT(APP::document, "Song[1].Emitter[1].rate", 0);
    level = levelNamed("Song");
    ASSERT_NE(level, nullptr);
    range = TOOLS::RANGEOF("Emitter", "rate");
    ASSERT_TRUE(range.known);
    ASSERT_GT(range.greatest, 0);
    const ANIMATION::BEATMAP& map = ANIMATION::BEATMAPOF(*level);
    ASSERT_TRUE(map.HASSONG());
    step = map.SECONDSOF(3, 1);
    ANIMATION::SETKEY(*level, "Emitter", 1, "rate", 0.0, 0);
    ANIMATION::SETKEY(*level, "Emitter", 1, "rate", step, range.greatest);
  }

  // The rates the emitter held after each frame, and the pictures' files.
  std::vector<int32_t> record(const std::string& folder, int frames) {
    std::filesystem::create_directory(dir->file(folder));
    RECORD::OPTIONS options;
    options.output = dir->file(folder + "/frame%04d.png");
    options.seconds = static_cast<double>(frames) / FPS;
    options.fps = FPS;
    options.seed = 7;
    RECORD::Recorder recorder;
    std::string error;
    const RECORD::GAME game{&APP::document, {"Song"}, levelNamed};
    EXPECT_TRUE(recorder.BEGIN(options, game, error)) << error;
    std::vector<int32_t> rates;
    bool more = true;
    while (more) {
      more = recorder.STEP();
      rates.push_back(static_cast<int32_t>(TOOLS::GETPARAM("Emitter", 1, "rate")));
    }
    EXPECT_TRUE(recorder.FINISH(error)) << error;
    return rates;
  }

  static testsupport::GlTestContext* gl;
  static testsupport::TempDir* dir;
  static std::string setupErrors;
  TREE::HEADER* level = nullptr;
  TOOLS::PARAMRANGE range;
  double step = 0.0;
};

testsupport::GlTestContext* AnimationRecordTest::gl = nullptr;
testsupport::TempDir* AnimationRecordTest::dir = nullptr;
std::string AnimationRecordTest::setupErrors;

TEST_F(AnimationRecordTest, TheRateStepsOnBarThreeAndTheParticlesFollowFromTheNextFrame) {
  EXPECT_DOUBLE_EQ(step, 3.375);
  // The first frame whose moment, (k + 1) / fps, is at or after the step.
  const int first = static_cast<int>(std::ceil(step * FPS)) - 1;
  ASSERT_EQ(first, 101);
  // Particles made in that frame are drawn from the next frame on as the line of their last move:
  // the next frame draws the move it has not made yet (none), the one after it the first move.
  const int visible = first + 2;
  const int frames = first + 12;
  const std::vector<int32_t> rates = record("one", frames);
  ASSERT_EQ(rates.size(), static_cast<size_t>(frames));
  for (int k = 0; k < frames; ++k) EXPECT_EQ(rates[k], k < first ? 0 : range.greatest) << "frame " << k;

  const std::vector<uint8_t> blank = readPng(RECORD::SEQUENCENAME(dir->file("one/frame%04d.png"), 1));
  ASSERT_FALSE(blank.empty());
  for (int k = 0; k < frames; ++k) {
    const std::vector<uint8_t> picture = readPng(RECORD::SEQUENCENAME(dir->file("one/frame%04d.png"), k + 1));
    ASSERT_EQ(picture.size(), blank.size()) << "frame " << k;
    if (k < visible) EXPECT_EQ(picture, blank) << "frame " << k << " shows particles before the step";
    else EXPECT_GE(brighter(picture, blank), 4) << "frame " << k << " shows no particles after the step";
  }

  // The same seed, the same bytes.
  record("two", frames);
  for (int k = 0; k < frames; ++k) {
    const std::string a = testsupport::readFile(RECORD::SEQUENCENAME(dir->file("one/frame%04d.png"), k + 1));
    const std::string b = testsupport::readFile(RECORD::SEQUENCENAME(dir->file("two/frame%04d.png"), k + 1));
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "frame " << k << " differs between two recordings with one seed";
  }
}

TEST_F(AnimationRecordTest, ASeekRunsTheSameValuesAtTheSameFramesAndTheDocumentKeepsItsOwn) {
  // As the live view seeks: frames of one fixed length from the level's start, run unseen.
  RENDER::currentLevel = level;
  PARTICLES::CLEAR();
  SIMCLOCK::FIXEDSTEP(0.0, SIMCLOCK::STEPSECONDS);
  PARTICLES::particleClock = 0.0;
  TOOLS::frameClock = 0.0;
  SIMRANDOM::LEVELSTART();
  TOOLS::RESET();
  TOOLS::LOADLEVEL(*level);
  const int first = static_cast<int>(std::ceil(step / SIMCLOCK::STEPSECONDS)) - 1;
  for (int k = 0; k < first + 3; ++k) {
    SIMCLOCK::STEP();
    ASSERT_TRUE(SIMCLOCK::TAKESTEP());
    RENDER::SIMULATE(false);
    EXPECT_EQ(TOOLS::GETPARAM("Emitter", 1, "rate"), k < first ? 0 : range.greatest) << "frame " << k;
  }
  int32_t playing = 0;
  ASSERT_TRUE(ANIMATION::PLAYINGVALUE("Emitter", 1, "rate", playing));
  EXPECT_EQ(playing, range.greatest);
  EXPECT_EQ(TREE::GETINT(*level, "Emitter[1].rate"), 0) << "the instance's own entry is the typed value";
  RENDER::currentLevel = nullptr;
  SIMCLOCK::RESET();
}

}  // namespace
