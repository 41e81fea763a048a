// Whole frames of the level view at 800 x 600 (trail pass, particles, glow passes, composition)
// with 20,000 live particles, beside the same frames with none, and beside their parts drawn alone:
// the five full-quad passes with the renderer's own programs and buffers, and 20,000 lines of the
// particles' length drawn in one call. Each frame is finished (glFinish), so the figure is the
// drawing, not the queueing. Times are the CPU of the whole process (the driver's rasterising
// threads included), which a busy machine disturbs far less than the wall clock; the wall clock
// is printed beside them.
//
// Under a software rasterizer the renderer blurs the glow on the processor (BM_BlurOnTheProcessor:
// its loops alone); the five passes above are what a GPU draws instead.
//
// The breakdown: the same frames with every pass finished on its own (BM_FrameByPass), each pass's
// CPU and wall milliseconds per frame as counters, and the page faults per frame (faults_per_frame)
// of the whole frames: memory the driver takes from the system and gives back again every frame.
#include <benchmark/benchmark.h>
#include <GL/gl.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree.h"
#include "gl_test_context.h"
#include "goal.h"
#include "goal_reporter.h"
#include "platform/timer.h"
#include "render/fbo.h"
#include "render/frame_renderer.h"
#include "render/gl_context.h"
#include "render/gl_entry_points.h"
#include "render/processor_blur.h"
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

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}


void BM_Frame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TIMER::SETCLOCKFORTESTS(fakeClock);
  addParticles(count);
  RENDER::FRAME(0, 0, WIDTH, HEIGHT);  // makes the buffers
  glFinish();
  long faults = 0;
  for (auto _ : state) {
    fakeNow += 1.0 / 60.0;
    const long before = minorFaults();
    RENDER::FRAME(0, 0, WIDTH, HEIGHT);
    glFinish();
    faults += minorFaults() - before;
    state.PauseTiming();
    keepSwarm();
    state.ResumeTiming();
  }
  state.counters["particles"] = count;
  state.counters["faults_per_frame"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
  clearParticles();
  TIMER::SETCLOCKFORTESTS(nullptr);
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Where a frame's time goes: each pass is finished before the next begins, and its CPU and wall
// milliseconds are added to the pass's counter (cpu_trail, wall_trail, ...). Finishing each pass
// takes away the overlap of one pass's drawing with the next one's setting up, so the parts add
// up to a little more than the whole frame.
std::map<std::string, double> passCpu, passWall;
double lastCpu = 0.0, lastWall = 0.0;

void passFinished(const char* pass) {
  glFinish();
  const double cpu = processCpuSeconds(), wall = benchgoal::secondsNow();
  passCpu[pass] += cpu - lastCpu;
  passWall[pass] += wall - lastWall;
  lastCpu = cpu;
  lastWall = wall;
}

void BM_FrameByPass(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TIMER::SETCLOCKFORTESTS(fakeClock);
  addParticles(count);
  RENDER::FRAME(0, 0, WIDTH, HEIGHT);  // makes the buffers
  glFinish();
  passCpu.clear();
  passWall.clear();
  RENDER::passEnded = passFinished;
  for (auto _ : state) {
    fakeNow += 1.0 / 60.0;
    lastCpu = processCpuSeconds();
    lastWall = benchgoal::secondsNow();
    RENDER::FRAME(0, 0, WIDTH, HEIGHT);
    state.PauseTiming();
    keepSwarm();
    state.ResumeTiming();
  }
  RENDER::passEnded = nullptr;
  for (const auto& [pass, seconds] : passCpu)
    state.counters["cpu_" + pass] = benchmark::Counter(1000.0 * seconds, benchmark::Counter::kAvgIterations);
  for (const auto& [pass, seconds] : passWall)
    state.counters["wall_" + pass] = benchmark::Counter(1000.0 * seconds, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
  clearParticles();
  TIMER::SETCLOCKFORTESTS(nullptr);
}
BENCHMARK(BM_FrameByPass)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void fullQuad(float s, float t) {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(0.0f, 0.0f);
  glTexCoord2f(s, 0.0f);
  glVertex2f(static_cast<float>(WIDTH), 0.0f);
  glTexCoord2f(s, t);
  glVertex2f(static_cast<float>(WIDTH), static_cast<float>(HEIGHT));
  glTexCoord2f(0.0f, t);
  glVertex2f(0.0f, static_cast<float>(HEIGHT));
  glEnd();
}

void projection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, WIDTH, 0, HEIGHT, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// The frame's five full-quad passes and nothing else, read as the renderer reads them, with its
// programs and buffers: the trail pass, the scene blended over the glow, the vertical and the
// horizontal blur, the scene and the glow into the window.
void BM_PassesAlone(benchmark::State& state) {
  RENDER::FRAME(0, 0, WIDTH, HEIGHT);  // makes the buffers
  glFinish();
  const FBO& scene = RENDER::SCENEBUFFER();
  const FBO& blur = RENDER::BLURBUFFER();
  // At the game's own size every pass reads the nearest texel, clamped to the edge.
  for (uint32_t texture : {FBO::TEXTURE(scene, 1), FBO::TEXTURE(blur, 1), FBO::TEXTURE(blur, 2)}) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 0x812F);  // GL_CLAMP_TO_EDGE
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 0x812F);
  }
  const int32_t side = FBO::WIDTH(blur);
  const float s = static_cast<float>(WIDTH) / side, t = static_cast<float>(HEIGHT) / side;
  for (auto _ : state) {
    FBO::BIND(blur);
    glViewport(0, 0, WIDTH, HEIGHT);
    projection();
    glEnable(GL_TEXTURE_2D);
    glDrawBuffer(0x8CE1);
    SHADER::USE(RENDER::trailProgram);
    glBindTexture(GL_TEXTURE_2D, FBO::TEXTURE(scene, 1));
    fullQuad(s, t);
    SHADER::STOP();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    fullQuad(s, t);
    glDisable(GL_BLEND);
    SHADER::USE(RENDER::blurProgram);
    SHADER::SETVEC2(RENDER::blurProgram, "ushift", VEC2(0.0f, 1.0f / side));
    glDrawBuffer(0x8CE0);
    glBindTexture(GL_TEXTURE_2D, FBO::TEXTURE(blur, 2));
    fullQuad(s, t);
    SHADER::SETVEC2(RENDER::blurProgram, "ushift", VEC2(1.0f / side, 0.0f));
    glDrawBuffer(0x8CE1);
    glBindTexture(GL_TEXTURE_2D, FBO::TEXTURE(blur, 1));
    fullQuad(s, t);
    SHADER::STOP();
    FBO::UNBIND();
    glViewport(0, 0, WIDTH, HEIGHT);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, FBO::TEXTURE(blur, 2));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, FBO::TEXTURE(scene, 1));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    const float corners[4][4] = {{0, 0, 0, 0}, {s, 0, WIDTH, 0}, {s, t, WIDTH, HEIGHT}, {0, t, 0, HEIGHT}};
    for (const auto& c : corners) {
      glMultiTexCoord2f(GL_TEXTURE0, c[0], c[1]);
      glMultiTexCoord2f(GL_TEXTURE1, c[0], c[1]);
      glVertex2f(c[2], c[3]);
    }
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glActiveTexture(GL_TEXTURE1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PassesAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The glow's blur as the processor does it under a software rasterizer, its vector loops alone on the
// frame's two 800 x 600 pictures (no reading back, no handing over), on 1 thread and on every core,
// with the next frame's trail made alongside: its share of the frame's "blur" counter.
void BM_BlurOnTheProcessor(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(WIDTH) * HEIGHT * 4;
  std::vector<uint8_t> scene(bytes), glow(bytes), out(bytes), faded(bytes), fade(256);
  for (size_t i = 0; i < bytes; ++i) {
    scene[i] = static_cast<uint8_t>((i * 37) >> 3);
    glow[i] = static_cast<uint8_t>((i * 11) >> 4);
  }
  for (size_t v = 0; v < fade.size(); ++v) fade[v] = static_cast<uint8_t>(v * 0.955);
  RENDER::ProcessorBlur workers(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    workers.BLUR(scene.data(), glow.data(), WIDTH, HEIGHT, 1024, out.data(), fade.data(), faded.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlurOnTheProcessor)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// 20,000 lines as long as the particles' steps (2.5 to 4 units), with their colours, drawn into the
// scene buffer in one call: what the driver alone takes for the particles' lines.
void BM_LinesAloneInOneCall(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  struct V {
    float x, y, r, g, b, a;
  };
  std::vector<V> lines;
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>((i * 37) % WIDTH), y = static_cast<float>((i * 53) % HEIGHT);
    const float angle = static_cast<float>(i) * 0.618f, step = speedOf(i) / 60.0f;
    const float r = 1.0f, g = static_cast<float>(i % 5) / 4.0f, b = static_cast<float>(i % 3) / 2.0f;
    lines.push_back({x, y, r, g, b, 1.0f});
    lines.push_back({x + step * std::cos(angle), y + step * std::sin(angle), r, g, b, 1.0f});
  }
  RENDER::FRAME(0, 0, WIDTH, HEIGHT);
  glFinish();
  FBO::BIND(RENDER::SCENEBUFFER());
  glViewport(0, 0, WIDTH, HEIGHT);
  projection();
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
  FBO::UNBIND();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinesAloneInOneCall)->Arg(20000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

// One window, GL set-up and the shader programs for the whole run, as the editor makes them (BlurScene
// stays unused, as there).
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
  benchgoal::KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  RENDER::RELEASE();

  // The particles' frame against its two floors, in wall time: the empty frame and the same lines
  // drawn alone.
  const auto* full = reporter.find("BM_Frame/20000/process_time");
  const auto* empty = reporter.find("BM_Frame/0/process_time");
  const auto* lines = reporter.find("BM_LinesAloneInOneCall/20000/process_time");
  if (full != nullptr && empty != nullptr && lines != nullptr) {
    const double floor = empty->wall + lines->wall, beyond = full->wall - floor;
    benchgoal::print("800 x 600 frame with 20,000 particles, wall", benchgoal::format("%.1f ms", full->wall),
                     benchgoal::format("%.1f ms", empty->wall) + " empty + " + benchgoal::format("%.1f ms", lines->wall) +
                         " lines alone = " + benchgoal::format("%.1f ms", floor),
                     benchgoal::format("%+.1f ms", beyond), "at most +2.0 ms", beyond <= 2.0);
  }
  return 0;
}
