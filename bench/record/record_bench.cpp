// Recording against showing: the example game "nebula" recorded at 800 x 600, 60 fps, 10 s to H.264
// with its song, in recorded frames per second of wall time and times real time, beside the live
// view's frame rate for the same game in the same run (its frames drawn into a window of the same
// size and presented), with the recording's time split into render, read-back, colour conversion,
// encoding and sound. Conversion and encoding run on the encoder's own thread, so their shares can
// add up to more than the wall time. HALCYRA_BENCH_SECONDS changes the 10 s. Then a GIF of 10 s at
// 1280 x 720: the time its finish (the palette pass) takes after the last frame, against the
// recording's time up to it.
#include <SDL2/SDL.h>
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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
#include "render/level_start.h"
#include "render/gl_context.h"
#include "render/shader.h"
#include "editor/document.h"
#include "goal.h"
#include "test_support.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
constexpr int FPS = 60;
const std::string RUN = RUN_EDITOR_DIR;

using benchgoal::machineLoad;
using benchgoal::secondsNow;

// The live view's frames from the level's start, on the clock stepped as the recording steps it,
// each presented; frames per second of wall time.
double liveView(testsupport::GlTestContext& gl, int frames) {
  RENDER::STARTLEVEL(DOCUMENT::FINDLEVEL("Aurora"), RENDER::STARTWAY{1.0 / FPS, false});
  const double start = secondsNow();
  for (int i = 0; i < frames; ++i) {
    SIMCLOCK::STEP();
    RENDER::FRAME(0, 0, WIDTH, HEIGHT);
    gl.window().swap();
  }
  glFinish();
  const double seconds = secondsNow() - start;
  RENDER::currentLevel = nullptr;
  SIMCLOCK::RESET();
  return frames / seconds;
}

}  // namespace

int main() {
  const char* asked = std::getenv("HALCYRA_BENCH_SECONDS");
  const double seconds = asked != nullptr && std::atof(asked) > 0.0 ? std::atof(asked) : 10.0;
  const int frames = static_cast<int>(seconds * FPS);

  testsupport::GlTestContext gl(WIDTH, HEIGHT);
  testsupport::LogCapture log;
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
  TOOLS::SETMUSIC(MUSICVOLUMES);
  APP::document = TREE::LOAD(RUN + "/games/nebula.hlv");
  if (LOG::HASERROR() != 0) {
    std::fprintf(stderr, "bench_record: the set-up failed:\n%s", log.text().c_str());
    return 1;
  }
  SDL_GL_SetSwapInterval(0);  // the live view as fast as it draws, not at the display's rate

  std::printf("nebula, level Aurora, %d x %d, %d fps, %.0f s (%d frames); %s\n", WIDTH, HEIGHT, FPS, seconds, frames,
              machineLoad().c_str());
  const double live = liveView(gl, frames);
  std::printf("live view:  %6.1f frames/s (frames drawn into the window and presented)\n", live);

  testsupport::TempDir dir;
  RECORD::OPTIONS options;
  options.output = dir.file("nebula.mp4");
  options.level = "Aurora";
  options.seconds = seconds;
  options.fps = FPS;
  options.width = WIDTH;
  options.height = HEIGHT;
  RECORD::Recorder recorder;
  std::string error;
  const double start = secondsNow();
  if (!recorder.BEGIN(options, RECORD::DOCUMENTGAME(), error)) {
    std::fprintf(stderr, "bench_record: %s\n", error.c_str());
    return 1;
  }
  while (recorder.STEP()) {
  }
  const double rendered = secondsNow() - start;
  if (!recorder.FINISH(error)) {
    std::fprintf(stderr, "bench_record: %s\n", error.c_str());
    return 1;
  }
  const double wall = secondsNow() - start;
  const RECORD::TIMES times = recorder.times();
  const double rate = frames / wall;
  std::printf("recording:  %6.1f frames/s, %.2f x real time, %.0f %% of the live view's rate "
              "(H.264 + AAC with the song; %.1f s wall, of which %.1f s after the last frame was rendered)\n",
              rate, seconds / wall, 100.0 * rate / live, wall, wall - rendered);
  const auto share = [&](const char* name, double part, const char* where) {
    std::printf("  %-17s %6.2f s  %5.1f %% of the wall time  (%s)\n", name, part, 100.0 * part / wall, where);
  };
  share("render", times.render, "GL thread");
  share("read-back", times.readBack, "GL thread, two pixel buffers in flight");
  share("sound", times.sound, "GL thread, FluidSynth offline");
  share("colour conversion", times.convert, "encoder thread");
  share("encoding", times.encode, "encoder thread");
  std::printf("%s\n", machineLoad().c_str());

  // A GIF's finish (its palette pass) against its recording: 10 s at 1280 x 720 and 30 fps.
  RECORD::OPTIONS gif;
  gif.output = dir.file("nebula.gif");
  gif.level = "Aurora";
  gif.seconds = 10.0;
  gif.fps = 30;
  gif.width = 1280;
  gif.height = 720;
  RECORD::Recorder gifRecorder;
  const double gifStart = secondsNow();
  if (!gifRecorder.BEGIN(gif, RECORD::DOCUMENTGAME(), error)) {
    std::fprintf(stderr, "bench_record: %s\n", error.c_str());
    return 1;
  }
  while (gifRecorder.STEP()) {
  }
  gifRecorder.CLOSE();
  const double gifRendered = secondsNow();
  if (!gifRecorder.WAIT(error)) {
    std::fprintf(stderr, "bench_record: %s\n", error.c_str());
    return 1;
  }
  const double recording = gifRendered - gifStart, finish = secondsNow() - gifRendered;
  std::printf("GIF:        10 s at 1280 x 720, 30 fps: %.1f s recording, then %.1f s finishing (%.2f of the recording); %s\n",
              recording, finish, finish / recording, machineLoad().c_str());
  benchgoal::print("GIF finish, 10 s at 1280 x 720, 30 fps", benchgoal::format("%.1f s", finish),
                   benchgoal::format("%.1f s recording", recording), benchgoal::format("%.2f of it", finish / recording),
                   "at most 0.20 of the recording", finish <= 0.2 * recording);
  RENDER::RELEASE();
  TOOLS::UNLOAD();
  PARTICLES::CLEAR();
  return 0;
}
