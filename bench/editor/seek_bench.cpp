// Seeking in the live view: the example game "nebula" (level Aurora, 800 x 600) run from its start to
// 10 s by the time slider's seek, which draws only the last second, beside the same frames all drawn
// as the view draws them, in the same run. The seek's goal: at most 1 s of wall time. Median of
// three runs each. HALCYRA_BENCH_SECONDS changes the 10 s.
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "editor/document.h"
#include "editor/live_view.h"
#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree.h"
#include "foundation/tree_text.h"
#include "gl_test_context.h"
#include "goal.h"
#include "music/music_volumes.h"
#include "platform/sim_clock.h"
#include "render/frame_renderer.h"
#include "render/gl_context.h"
#include "render/shader.h"
#include "test_support.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
const std::string RUN = RUN_EDITOR_DIR;

using benchgoal::machineLoad;
using benchgoal::secondsNow;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The seek as the slider's let-go runs it; seconds of wall time until its pictures are done.
double seek(double seconds) {
  const double start = secondsNow();
  LIVEVIEW::SEEK(seconds);
  glFinish();
  return secondsNow() - start;
}

// The same frames from the level's start, every one drawn as the view draws it.
double drawAll(double seconds) {
  LIVEVIEW::SEEK(0.0);
  const long frames = std::lround(seconds / SIMCLOCK::STEPSECONDS);
  const double start = secondsNow();
  for (long k = 0; k < frames; ++k) {
    SIMCLOCK::STEP();
    RENDER::FRAME(0, 0, WIDTH, HEIGHT);
  }
  glFinish();
  return secondsNow() - start;
}

// The same frames with no picture at all: what running the level costs (tools and particles).
double simulateAll(double seconds) {
  LIVEVIEW::SEEK(0.0);
  const long frames = std::lround(seconds / SIMCLOCK::STEPSECONDS);
  const double start = secondsNow();
  for (long k = 0; k < frames; ++k) {
    SIMCLOCK::STEP();
    SIMCLOCK::TAKESTEP();
    RENDER::SIMULATE();
  }
  glFinish();
  return secondsNow() - start;
}

long particleCount() {
  long n = 0;
  for (const PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next) ++n;
  return n;
}

}  // namespace

int main() {
  const char* asked = std::getenv("HALCYRA_BENCH_SECONDS");
  const double seconds = asked != nullptr && std::atof(asked) > 0.0 ? std::atof(asked) : 10.0;

  testsupport::GlTestContext gl(WIDTH, HEIGHT);
  testsupport::LogCapture log;
  TREE::CLEAR(APP::config);
  APP::config = TREE::INIT();
  TREE::SETSTRING(APP::config, "ToolFile", RUN + "/tools/");
  TREE::SETSTRING(APP::config, "TextureFile", RUN + "/textures/");
  INIT_GL(testsupport::GlTestContext::lookup());
  SHADER::COMPILE(RENDER::blurProgram, RUN + "/shaders/Blur");
  SHADER::COMPILE(RENDER::trailProgram, RUN + "/shaders/Schweif");
  LOADTOOLS();
  TOOLS::SETMUSIC(MUSICVOLUMES);
  APP::document = TREE::LOAD(RUN + "/games/nebula.hlv");
  RENDER::currentLevel = DOCUMENT::FINDLEVEL("Aurora");
  if (LOG::HASERROR() != 0 || RENDER::currentLevel == nullptr) {
    std::fprintf(stderr, "bench_seek: the set-up failed:\n%s", log.text().c_str());
    return 1;
  }
  const long frames = std::lround(seconds / SIMCLOCK::STEPSECONDS);
  std::printf("nebula, level Aurora, %d x %d, seek to %.0f s (%ld frames, the last %d drawn); %s\n", WIDTH, HEIGHT,
              seconds, frames, std::min<int>(static_cast<int>(frames), LIVEVIEW::SEEKDRAWNFRAMES), machineLoad().c_str());

  std::vector<double> seeks, draws, runs;
  long particles = 0;
  for (int run = 0; run < 3; ++run) {
    seeks.push_back(seek(seconds));
    particles = particleCount();
    draws.push_back(drawAll(seconds));
    runs.push_back(simulateAll(seconds));
  }
  const double seekSeconds = median(seeks);
  const double drawSeconds = median(draws);
  std::printf("seek:       %6.3f s  (%ld particles at %.0f s)\n", seekSeconds, particles, seconds);
  std::printf("all drawn:  %6.3f s  (the same frames, each drawn as the view draws it)\n", drawSeconds);
  std::printf("none drawn: %6.3f s  (the same frames with no picture: tools and particles alone)\n", median(runs));
  std::printf("%s\n", machineLoad().c_str());
  benchgoal::print("seek to " + benchgoal::format("%.0f", seconds) + " s of nebula (Aurora, 800 x 600)",
                   benchgoal::format("%.3f s", seekSeconds),
                   benchgoal::format("%.3f s with every frame drawn", drawSeconds),
                   benchgoal::format("%.2f of drawing them all", seekSeconds / drawSeconds), "at most 1 s",
                   seekSeconds <= 1.0);

  RENDER::currentLevel = nullptr;
  RENDER::RELEASE();
  TOOLS::UNLOAD();
  PARTICLES::CLEAR();
  return 0;
}
