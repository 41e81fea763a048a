// PARTICLES::UPDATE over 100,000 particles (draw as one line batch, move, age), beside a plain walk
// over the same list that only reads each record (the floor set by memory) and beside the same
// 100,000 lines handed to GL alone in one call from an array prepared beforehand (what the driver
// takes for them, on this thread, in the "CPU" column). The update's own work is its time less the
// lines alone, to be set against the walk.
#include <benchmark/benchmark.h>
#include <GL/gl.h>

#include <cstdlib>
#include <vector>

#include "gl_test_context.h"
#include "platform/timer.h"
#include "tools/particles.h"

namespace {

constexpr int COUNT = 100000;

double fakeNow = 1000.0;
double fakeClock() { return fakeNow; }

// Long-lived, fast particles spread over a 640 × 480 game; tiny time steps keep every one of them
// alive and fast for as many iterations as the benchmark runs.
void fill() {
  for (int i = 0; i < COUNT; ++i) {
    auto* p = static_cast<PARTICLE*>(std::malloc(sizeof(PARTICLE)));
    const float x = static_cast<float>(i % 640), y = static_cast<float>((i / 640) % 480);
    p->position = {x, y};
    p->previous = {x - 2.0f, y - 1.0f};
    p->velocity = {300.0f + static_cast<float>(i % 7), 200.0f - static_cast<float>(i % 5)};
    p->life = 1.0e6f;
    p->color[0] = 1.0f;
    p->color[1] = 0.5f;
    p->color[2] = static_cast<float>(i % 3) / 2.0f;
    p->slowTime = 0.0f;
    p->hold = 0;
    p->next = PARTICLES::particleList;
    PARTICLES::particleList = p;
  }
}

void clear() {
  while (PARTICLES::particleList != nullptr) {
    PARTICLE* p = PARTICLES::particleList;
    PARTICLES::particleList = p->next;
    std::free(p);
  }
}

void setUpView() {
  testsupport::GlTestContext::drawInPixels(640, 480);
}

void BM_ParticlesUpdate(benchmark::State& state) {
  setUpView();
  TIMER::SETCLOCKFORTESTS(fakeClock);
  fill();
  PARTICLES::particleClock = 0.0;
  PARTICLES::UPDATE();
  for (auto _ : state) {
    fakeNow += 1.0e-6;
    PARTICLES::UPDATE();
    glFinish();  // the batch is drawn, not only queued
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
  clear();
  TIMER::SETCLOCKFORTESTS(nullptr);
}
BENCHMARK(BM_ParticlesUpdate)->Unit(benchmark::kMillisecond);

void BM_ParticlesUpdateWithoutDrawing(benchmark::State& state) {
  // The same update with every fragment of the line batch cut away by an empty scissor box: the
  // walk and the vertex submission without the rasterising.
  setUpView();
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 0, 0);
  TIMER::SETCLOCKFORTESTS(fakeClock);
  fill();
  PARTICLES::particleClock = 0.0;
  PARTICLES::UPDATE();
  for (auto _ : state) {
    fakeNow += 1.0e-6;
    PARTICLES::UPDATE();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
  glDisable(GL_SCISSOR_TEST);
  clear();
  TIMER::SETCLOCKFORTESTS(nullptr);
}
BENCHMARK(BM_ParticlesUpdateWithoutDrawing)->Unit(benchmark::kMillisecond);

void BM_PlainWalk(benchmark::State& state) {
  fill();
  for (auto _ : state) {
    float sum = 0.0f;
    for (const PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next) sum += p->position.x + p->life;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
  clear();
}
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond);

// The lines of the update, prepared once, drawn in one call: with the picture (drawing 0) or with
// every fragment cut away by an empty scissor box (1), as the two update rows do.
void BM_SameLinesAloneInOneCall(benchmark::State& state) {
  struct V {
    float x, y, r, g, b, a;
  };
  std::vector<V> lines;
  for (int i = 0; i < COUNT; ++i) {
    const float x = static_cast<float>(i % 640), y = static_cast<float>((i / 640) % 480);
    const float r = 1.0f, g = 0.5f, b = static_cast<float>(i % 3) / 2.0f;
    // As long as the update's lines: one step of 1e-6 s at the particles' speed.
    const float vx = 300.0f + static_cast<float>(i % 7), vy = 200.0f - static_cast<float>(i % 5);
    lines.push_back({x, y, r, g, b, 1.0f});
    lines.push_back({x + vx * 1.0e-6f, y + vy * 1.0e-6f, r, g, b, 1.0f});
  }
  setUpView();
  if (state.range(0) == 1) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(V), &lines[0].x);
  glColorPointer(4, GL_FLOAT, sizeof(V), &lines[0].r);
  for (auto _ : state) {
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size()));
    glFinish();
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisable(GL_SCISSOR_TEST);
  state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_SameLinesAloneInOneCall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

// One window and GL context for the whole run: the benchmark functions are called several times.
int main(int argc, char** argv) {
  testsupport::GlTestContext gl(640, 480);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
