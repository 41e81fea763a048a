// Whole frames of the level view at 800 x 600 (trail pass, particles, glow passes, composition)
// with 20,000 live particles, beside the same frames with none: the difference is what the
// particles cost. Each frame is finished (glFinish), so the figure is the drawing, not the queueing.
#include <benchmark/benchmark.h>
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree.h"
#include "gl_test_context.h"
#include "platform/timer.h"
#include "render/frame_renderer.h"
#include "render/gl_context.h"
#include "render/shader.h"
#include "tools/particles.h"

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

// Frames follow each other at 60 per second of the benchmark's own clock.
double fakeNow = 1000.0;
double fakeClock() { return fakeNow; }

float speedOf(int i) { return 150.0f + static_cast<float>(i % 97); }

void addParticles(int count) {
  for (int i = 0; i < count; ++i) {
    auto* p = static_cast<PARTICLE*>(std::malloc(sizeof(PARTICLE)));
    const float x = static_cast<float>((i * 37) % WIDTH), y = static_cast<float>((i * 53) % HEIGHT);
    const float angle = static_cast<float>(i) * 0.618f;
    p->position = {x, y};
    p->previous = {x, y};
    p->velocity = {speedOf(i) * std::cos(angle), speedOf(i) * std::sin(angle)};
    p->life = 1.0e6f;
    p->color[0] = 1.0f;
    p->color[1] = static_cast<float>(i % 5) / 4.0f;
    p->color[2] = static_cast<float>(i % 3) / 2.0f;
    p->slowTime = 0.0f;
    p->hold = 0;
    p->next = PARTICLES::particleList;
    PARTICLES::particleList = p;
  }
}

// What a tool would do between frames to keep a steady swarm: particles that left the game
// area come back in on the far side, and the drag is undone so none of them slows down and dies.
void keepSwarm() {
  int i = 0;
  for (PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next, ++i) {
    if (p->position.x < 0 || p->position.x > WIDTH) p->position.x = p->position.x < 0 ? WIDTH : 0;
    if (p->position.y < 0 || p->position.y > HEIGHT) p->position.y = p->position.y < 0 ? HEIGHT : 0;
    const float speed = std::hypot(p->velocity.x, p->velocity.y);
    if (speed > 0.0f) {
      p->velocity.x *= speedOf(i) / speed;
      p->velocity.y *= speedOf(i) / speed;
    }
  }
}

void clearParticles() {
  while (PARTICLES::particleList != nullptr) {
    PARTICLE* p = PARTICLES::particleList;
    PARTICLES::particleList = p->next;
    std::free(p);
  }
}

void BM_Frame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TIMER::SETCLOCKFORTESTS(fakeClock);
  addParticles(count);
  RENDER::FRAME(0, 0, WIDTH, HEIGHT);  // makes the buffers
  glFinish();
  for (auto _ : state) {
    fakeNow += 1.0 / 60.0;
    RENDER::FRAME(0, 0, WIDTH, HEIGHT);
    glFinish();
    state.PauseTiming();
    keepSwarm();
    state.ResumeTiming();
  }
  state.counters["particles"] = count;
  state.SetItemsProcessed(state.iterations());
  clearParticles();
  TIMER::SETCLOCKFORTESTS(nullptr);
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// One window, GL set-up and pair of shader programs for the whole run.
int main(int argc, char** argv) {
  testsupport::GlTestContext gl(WIDTH, HEIGHT);
  INIT_GL(testsupport::GlTestContext::lookup());
  SHADER::COMPILE(RENDER::blurProgram, std::string(SHADER_DIR) + "/Blur");
  SHADER::COMPILE(RENDER::trailProgram, std::string(SHADER_DIR) + "/Schweif");
  APP::document = TREE::INIT();
  TREE::SETINT(APP::document, "width", WIDTH);
  TREE::SETINT(APP::document, "hight", HEIGHT);
  TREE::SETSTRING(APP::document, "Level[1].NextLevel", "");
  RENDER::currentLevel = TREE::SUBTREE(TREE::FIND(APP::document, "Level[1]"));

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RENDER::RELEASE();
  return 0;
}
