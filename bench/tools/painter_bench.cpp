// TOOLPAINT over 1,000 instances the size of a Vortex's (radius 120, coloured ring, texture, pulse) as
// the tools paint them in one frame: main-thread CPU per frame (the "CPU" column; the rasterising in
// the driver's threads is left out), beside the painter as it was and the same disc, ring and halo
// triangles drawn from one array prepared beforehand (what the driver alone costs for them), one
// quad per instance drawn by itself (the driver's cost for a draw per instance), and the resident
// memory each painted instance adds.
#include <benchmark/benchmark.h>
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gl_test_context.h"
#include "platform/timer.h"
#include "render/shader.h"
#include "tools/tool_host.h"
#include "tools/tool_paint.h"
#include "reference_painter.h"
#include "test_support.h"

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 720;
constexpr int INSTANCES = 1000;
constexpr int RADIUS = 120;

double fakeNow = 1000.0;
double fakeClock() { return fakeNow; }

struct Instance {
  PAINTITEM item{};
  float pulse = 0.0f;
};

std::vector<Instance> instances;
VIEWSTATE view{};
GLuint texture = 0;

void setUpView() {
  testsupport::GlTestContext::drawInPixels(WIDTH, HEIGHT);
}

void makeInstances() {
  instances.resize(INSTANCES);
  for (int i = 0; i < INSTANCES; ++i) {
    Instance& in = instances[static_cast<size_t>(i)];
    in.item.x = (i * 97) % WIDTH;
    in.item.y = (i * 61) % HEIGHT;
    in.item.radius = RADIUS;
    in.item.angle = (i * 7) % 360;
    in.item.ringOn = 1;
    in.item.ringColor[0] = 0.2f;
    in.item.ringColor[1] = 0.6f;
    in.item.ringColor[2] = 1.0f;
    in.item.alpha = 0.7f;
    in.pulse = static_cast<float>(i % 5) / 4.0f;
    in.item.pulse = &in.pulse;
    in.item.handles = i % 10 == 0 ? 1 : 0;
    in.item.texture = texture;
  }
}

void paintAll(void (*painter)(PAINTITEM*, VIEWSTATE*) = TOOLPAINT) {
  for (Instance& in : instances) painter(&in.item, &view);
}

void BM_Paint1000Instances(benchmark::State& state) {
  setUpView();
  TOOLS::frameClock = 1.0 / 60.0;
  for (auto _ : state) {
    fakeNow += 1.0 / 60.0;
    paintAll();
    state.PauseTiming();
    glFinish();  // the rasterising runs in the driver's threads; it is not the painter's CPU
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * INSTANCES);
}
BENCHMARK(BM_Paint1000Instances)->Unit(benchmark::kMillisecond);

// The same frame with its rasterising waited for: what a frame of such a level costs in wall time.
void BM_Paint1000InstancesDrawn(benchmark::State& state) {
  setUpView();
  TOOLS::frameClock = 1.0 / 60.0;
  for (auto _ : state) {
    fakeNow += 1.0 / 60.0;
    paintAll(state.range(0) == 0 ? TOOLPAINT : reference::TOOLPAINT);
    glFinish();
  }
  state.SetLabel(state.range(0) == 0 ? "painter" : "painter as before");
}
BENCHMARK(BM_Paint1000InstancesDrawn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the painter as it was before (one GL call per vertex, a sine and a cosine per
// circle point), kept in tests/tools/reference_painter.cpp.
void BM_Paint1000InstancesAsBefore(benchmark::State& state) {
  setUpView();
  TOOLS::frameClock = 1.0 / 60.0;
  for (auto _ : state) {
    fakeNow += 1.0 / 60.0;
    paintAll(reference::TOOLPAINT);
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * INSTANCES);
}
BENCHMARK(BM_Paint1000InstancesAsBefore)->Unit(benchmark::kMillisecond);

// The disc, ring and halo of every instance as the painter makes them at pulse 0, built once; each
// iteration draws them with three calls, in the painter's blend state.
void BM_SameTrianglesFromOnePreparedArray(benchmark::State& state) {
  struct V {
    float x, y, r, g, b, a;
  };
  std::vector<V> triangles, quads;
  for (const Instance& in : instances) {
    const float x = static_cast<float>(in.item.x), y = static_cast<float>(in.item.y), n = RADIUS;
    for (int k = 0; k < RADIUS; ++k) {
      auto p0 = TOOLPAINTING::CIRCLEPOINT(x, y, n, k, RADIUS), p1 = TOOLPAINTING::CIRCLEPOINT(x, y, n, k + 1, RADIUS);
      triangles.insert(triangles.end(), {{p0.x, p0.y, 1, 1, 1, 0.07f}, {p1.x, p1.y, 1, 1, 1, 0.07f}, {x, y, 1, 1, 1, 0.07f}});
      for (float edge : {n - 5.0f, n + 5.0f}) {
        auto e0 = TOOLPAINTING::CIRCLEPOINT(x, y, edge, k, RADIUS), e1 = TOOLPAINTING::CIRCLEPOINT(x, y, edge, k + 1, RADIUS);
        quads.insert(quads.end(), {{e0.x, e0.y, 0.2f, 0.6f, 1, 0}, {p0.x, p0.y, 0.2f, 0.6f, 1, 0.7f},
                                   {p1.x, p1.y, 0.2f, 0.6f, 1, 0.7f}, {e1.x, e1.y, 0.2f, 0.6f, 1, 0}});
      }
    }
    for (int k = 0; k < 32; ++k) {
      auto i0 = TOOLPAINTING::CIRCLEPOINT(x, y, 25.6f, k, 32), i1 = TOOLPAINTING::CIRCLEPOINT(x, y, 25.6f, k + 1, 32);
      auto o0 = TOOLPAINTING::CIRCLEPOINT(x, y, 32.0f, k, 32), o1 = TOOLPAINTING::CIRCLEPOINT(x, y, 32.0f, k + 1, 32);
      triangles.insert(triangles.end(), {{i0.x, i0.y, 0.7f, 0.7f, 0.7f, 0}, {i1.x, i1.y, 0.7f, 0.7f, 0.7f, 0}, {x, y, 1, 1, 1, 0},
                                         {i0.x, i0.y, 1, 1, 1, 0}, {i1.x, i1.y, 1, 1, 1, 0}, {o0.x, o0.y, 1, 1, 1, 0},
                                         {o0.x, o0.y, 1, 1, 1, 0}, {i1.x, i1.y, 1, 1, 1, 0}, {o1.x, o1.y, 1, 1, 1, 0}});
    }
  }
  setUpView();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  for (auto _ : state) {
    glVertexPointer(2, GL_FLOAT, sizeof(V), &triangles[0].x);
    glColorPointer(4, GL_FLOAT, sizeof(V), &triangles[0].r);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(triangles.size()));
    glVertexPointer(2, GL_FLOAT, sizeof(V), &quads[0].x);
    glColorPointer(4, GL_FLOAT, sizeof(V), &quads[0].r);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(quads.size()));
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisable(GL_BLEND);
  state.SetItemsProcessed(state.iterations() * INSTANCES);
}
BENCHMARK(BM_SameTrianglesFromOnePreparedArray)->Unit(benchmark::kMillisecond);

// The least a painter that draws each instance by itself can cost the driver: one draw of one quad
// the size of the instance, per instance, with nothing else changed between the draws.
void BM_OneQuadPerInstanceAlone(benchmark::State& state) {
  struct V {
    float x, y;
  };
  std::vector<V> quads;
  for (const Instance& in : instances) {
    const float x = static_cast<float>(in.item.x), y = static_cast<float>(in.item.y), n = RADIUS + 6.0f;
    quads.insert(quads.end(), {{x - n, y - n}, {x + n, y - n}, {x + n, y + n}, {x - n, y + n}});
  }
  setUpView();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, 0.1f);
  glEnableClientState(GL_VERTEX_ARRAY);
  for (auto _ : state) {
    for (size_t i = 0; i < instances.size(); ++i) {
      glVertexPointer(2, GL_FLOAT, sizeof(V), &quads[4 * i].x);
      glDrawArrays(GL_QUADS, 0, 4);
    }
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisable(GL_BLEND);
  state.SetItemsProcessed(state.iterations() * INSTANCES);
}
BENCHMARK(BM_OneQuadPerInstanceAlone)->Unit(benchmark::kMillisecond);

}  // namespace

// Resident memory is read around a few painted frames before the timed runs, so that it is the
// painter's growth and not the benchmarks'.
int main(int argc, char** argv) {
  testsupport::GlTestContext gl(WIDTH, HEIGHT);
  SHADER::INIT(testsupport::GlTestContext::lookup());  // as the editor starts its renderer
  TIMER::SETCLOCKFORTESTS(fakeClock);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  std::vector<uint32_t> texels(32 * 32, 0xFF80C0FFu);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  setUpView();
  makeInstances();

  // One instance first, so that the driver's and the painter's set-up are not counted; then 1,000
  // and 3,000 (memory that grows with the count shows as the same figure per instance in both).
  const std::vector<Instance> all = instances;
  for (int count : {INSTANCES, 3 * INSTANCES}) {
    instances.assign(1, all[0]);
    instances[0].item.pulse = &instances[0].pulse;
    for (int frame = 0; frame < 3; ++frame) {
      paintAll();
      glFinish();
    }
    const long before = std::lround(1024.0 * testsupport::residentMegabytes());
    instances.clear();
    for (int i = 0; i < count; ++i) instances.push_back(all[static_cast<size_t>(i) % all.size()]);
    for (Instance& in : instances) in.item.pulse = &in.pulse;
    for (int frame = 0; frame < 5; ++frame) {
      TOOLS::frameClock = 1.0 / 60.0;
      paintAll();
      glFinish();
    }
    const long after = std::lround(1024.0 * testsupport::residentMegabytes());
    std::printf("painter: resident memory %ld KB with 1 painted instance, %ld KB with %d: %.2f KB per instance\n",
                before, after, count, static_cast<double>(after - before) / (count - 1));
  }
  instances = all;
  for (Instance& in : instances) in.item.pulse = &in.pulse;

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TIMER::SETCLOCKFORTESTS(nullptr);
  return 0;
}
