// dunmark's costs: making the 4096 x 4096 world (time and peak memory) beside a plain pass that
// only writes the same cells; and one frame's four passes at the start place with the start
// settings, each beside a plain pass that writes the same picture once. The world and the passes
// run with one thread (/1) and with two (/2); the goals on two cores: the world (with the map's
// smaller copies) in 900 ms or less with under 320 MiB at the peak, the four passes in 300 us or
// less, the terrain columns within four times their plain pass. Then the four passes at 1280 x 720,
// 1920 x 1080 and 3840 x 2160 beside the floor of writing each picture once, with each pass's share.
// After the runs, one GOAL line per goal (bench/support/goal.h) and the shimmer of world 1 at
// 1920 x 1080 with and without level of detail.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "goal.h"
#include "goal_reporter.h"
#include "voxel/benchmark.h"
#include "voxel/frame/blend.h"
#include "voxel/frame/frame.h"
#include "voxel/frame/render_sprites.h"
#include "voxel/frame/render_terrain.h"
#include "voxel/world/detail_levels.h"
#include "voxel/world/terrain_gen.h"
#include "voxel/viewer_setup.h"
#include "voxel/frame/workers.h"

using namespace voxel;

namespace {

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

struct Viewer {
  ViewerState vs;
  Viewer() {
    SetViewerDefaults(vs);
    CreateViewerImages(vs);
    LoadViewerTextures(vs, DUNMARK_RUN_DIR);
  }
  ~Viewer() { ShutdownViewer(vs); }
  // The world as the viewer makes it at start: the map, then its smaller copies.
  bool generate(uint64_t seed) {
    return GenerateWorld(vs, WorldRandom(seed), [](const std::string&) {}) && BuildDetailLevels(vs);
  }
};

double worldPeakMiB = 0;  // the peak after making the world on two threads, for its goal line

void BM_GenerateWorld(benchmark::State& state) {
  SetThreadCount(int32_t(state.range(0)));
  const double before = peakMiB();
  double after = before;
  uint32_t sprites = 0;
  for (auto _ : state) {
    Viewer viewer;
    if (!viewer.generate(12345)) state.SkipWithError("no memory for the map");
    sprites = viewer.vs.spriteCount;
    after = peakMiB();
  }
  state.counters["peak_rss_MiB"] = after;
  state.counters["peak_rise_MiB"] = after - before;
  state.counters["map_and_heights_MiB"] = double(MapMemoryNeed(4096, 4096)) / (1 << 20);
  state.counters["sprites"] = sprites;
  state.counters["goal_ms"] = 900;
  state.counters["detail_levels_MiB"] = double(DetailMemoryNeed(4096)) / (1 << 20);
  state.counters["goal_peak_MiB"] = 320;
  if (state.range(0) == 2) worldPeakMiB = after;
  SetThreadCount(0);
}
BENCHMARK(BM_GenerateWorld)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainPassOverMap(benchmark::State& state) {
  const size_t cells = size_t(4096) * 4096;
  for (auto _ : state) {
    auto* map = static_cast<MapCell*>(std::calloc(cells, sizeof(MapCell)));
    auto* heights = static_cast<int32_t*>(std::calloc(cells, sizeof(int32_t)));
    for (size_t i = 0; i < cells; ++i) {
      heights[i] = int32_t(i & 511);
      map[i] = MapCell{0xFF000000u | uint32_t(i), 0xFF000000u, heights[i]};
    }
    benchmark::DoNotOptimize(map);
    std::free(heights);
    std::free(map);
  }
}
BENCHMARK(BM_PlainPassOverMap)->Iterations(1)->Unit(benchmark::kMillisecond);

// The world at the start place, made once for all frame benchmarks.
Viewer& startPlace() {
  static Viewer* viewer = [] {
    auto* v = new Viewer;
    v->generate(12345);
    PlaceCamera(v->vs);
    StartFrameClock(v->vs, 1000.0);
    RenderFrame(v->vs);
    return v;
  }();
  return *viewer;
}

void BM_RenderTerrain(benchmark::State& state) {
  ViewerState& vs = startPlace().vs;
  SetThreadCount(int32_t(state.range(0)));
  for (auto _ : state) {
    RenderTerrain(vs);
    benchmark::DoNotOptimize(vs.renderImage->pixels);
    benchmark::ClobberMemory();
  }
  state.counters["goal_times_plain"] = 4;
  SetThreadCount(0);
}
BENCHMARK(BM_RenderTerrain)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Writes every pixel and depth of the 320 x 240 picture once, column by column as the renderer does.
void BM_PlainPassRenderPicture(benchmark::State& state) {
  ViewerState& vs = startPlace().vs;
  uint32_t* pixels = vs.renderImage->pixels;
  int32_t* depth = DepthBuffer(vs);
  uint32_t colour = 0xFF000000u;
  for (auto _ : state) {
    for (int x = 0; x < 320; ++x)
      for (int y = 0; y < 240; ++y) {
        pixels[y * 320 + x] = colour + uint32_t(y);
        depth[y * 320 + x] = y;
      }
    ++colour;
    benchmark::DoNotOptimize(pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainPassRenderPicture)->Unit(benchmark::kMicrosecond);

// Sprites drawn over a freshly rendered terrain picture: the picture and depths are put back
// before each pass (that copy is the plain pass below).
void BM_RenderSprites(benchmark::State& state) {
  ViewerState& vs = startPlace().vs;
  SetThreadCount(int32_t(state.range(0)));
  RenderTerrain(vs);
  std::vector<uint32_t> pixels(vs.renderImage->pixels, vs.renderImage->pixels + 76800);
  std::vector<int32_t> depth(DepthBuffer(vs), DepthBuffer(vs) + 76800);
  for (auto _ : state) {
    std::memcpy(vs.renderImage->pixels, pixels.data(), 76800 * 4);
    std::memcpy(DepthBuffer(vs), depth.data(), 76800 * 4);
    RenderSprites(vs);
    benchmark::DoNotOptimize(vs.renderImage->pixels);
    benchmark::ClobberMemory();
  }
  state.counters["sprites"] = vs.spriteCount;
}
BENCHMARK(BM_RenderSprites)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainPassRestorePicture(benchmark::State& state) {
  ViewerState& vs = startPlace().vs;
  std::vector<uint32_t> pixels(76800, 0xFF102030u);
  std::vector<int32_t> depth(76800, 100);
  for (auto _ : state) {
    std::memcpy(vs.renderImage->pixels, pixels.data(), 76800 * 4);
    std::memcpy(DepthBuffer(vs), depth.data(), 76800 * 4);
    benchmark::DoNotOptimize(vs.renderImage->pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainPassRestorePicture)->Unit(benchmark::kMicrosecond);

void BM_ApplyDepthOfField(benchmark::State& state) {
  ViewerState& vs = startPlace().vs;
  SetThreadCount(int32_t(state.range(0)));
  RenderTerrain(vs);
  for (auto _ : state) {
    ApplyDepthOfField(vs);
    benchmark::DoNotOptimize(vs.renderImage->pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ApplyDepthOfField)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Reads the picture and writes a copy of it, as the depth-of-field pass does at the least.
void BM_PlainPassCopyPicture(benchmark::State& state) {
  ViewerState& vs = startPlace().vs;
  for (auto _ : state) {
    const uint32_t* in = vs.renderImage->pixels;
    uint32_t* out = vs.spareImage->pixels;
    for (int i = 0; i < 76800; ++i) out[i] = in[i] | 0xFF000000u;
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainPassCopyPicture)->Unit(benchmark::kMicrosecond);

void BM_DoubleImage(benchmark::State& state) {
  ViewerState& vs = startPlace().vs;
  SetThreadCount(int32_t(state.range(0)));
  for (auto _ : state) {
    DoubleImage(vs.screenImage, vs.renderImage);
    benchmark::DoNotOptimize(vs.screenImage->pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DoubleImage)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Writes every pixel of the 640 x 480 picture once.
void BM_PlainPassScreenPicture(benchmark::State& state) {
  ViewerState& vs = startPlace().vs;
  uint32_t colour = 0xFF000000u;
  for (auto _ : state) {
    uint32_t* out = vs.screenImage->pixels;
    for (int i = 0; i < 640 * 480; ++i) out[i] = colour;
    ++colour;
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainPassScreenPicture)->Unit(benchmark::kMicrosecond);

// The four passes of one frame together.
void BM_FourPasses(benchmark::State& state) {
  ViewerState& vs = startPlace().vs;
  SetThreadCount(int32_t(state.range(0)));
  for (auto _ : state) {
    RenderFrame(vs);
    benchmark::DoNotOptimize(vs.screenImage->pixels);
    benchmark::ClobberMemory();
  }
  state.counters["goal_us"] = 300;
  SetThreadCount(0);
}
BENCHMARK(BM_FourPasses)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The four passes at larger pictures, with level of detail as the viewer has it there, each beside
// the memory-bandwidth floor of that size: a plain pass writing the picture's bytes once, in the
// same run. Goals on two cores: 1920 x 1080 at 200 frames a second or more (the whole frame, see
// dunmark --benchmark), 3840 x 2160 at 60; every size's four passes within 3 times its floor.
struct PictureSize {
  int32_t width, height;
};
constexpr PictureSize SIZES[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};

// The start place at a picture size; put back to 640 x 480 by the caller.
ViewerState& startPlaceAt(int32_t width, int32_t height) {
  ViewerState& vs = startPlace().vs;
  ResizeViewerPicture(vs, width, height);
  RenderFrame(vs);
  return vs;
}

void BM_FourPassesAtSize(benchmark::State& state) {
  const PictureSize size = SIZES[state.range(0)];
  ViewerState& vs = startPlaceAt(size.width, size.height);
  SetThreadCount(int32_t(state.range(1)));
  double passSeconds[4] = {};  // where the time goes: each pass's wall time, summed
  for (auto _ : state) {
    FramePassTimes times;
    RenderFrame(vs, &times);
    for (int k = 0; k < 4; ++k) passSeconds[k] += times.seconds[k];
    benchmark::DoNotOptimize(vs.screenImage->pixels);
    benchmark::ClobberMemory();
  }
  const double perFrame = 1e6 / double(std::max<int64_t>(1, state.iterations()));
  state.counters["terrain_us"] = passSeconds[0] * perFrame;
  state.counters["sprites_us"] = passSeconds[1] * perFrame;
  state.counters["dof_us"] = passSeconds[2] * perFrame;
  state.counters["doubling_us"] = passSeconds[3] * perFrame;
  state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height) + (vs.lodOn == 1 ? " detail" : ""));
  state.counters["goal_times_floor"] = 3;
  if (size.width == 1920) state.counters["goal_us"] = 5000;
  if (size.width == 3840) state.counters["goal_us"] = 16667;
  SetThreadCount(0);
  ResizeViewerPicture(vs, SCREEN_WIDTH, SCREEN_HEIGHT);
}
BENCHMARK(BM_FourPassesAtSize)
    ->ArgNames({"size", "threads"})
    ->Args({0, 1})->Args({0, 2})->Args({1, 1})->Args({1, 2})->Args({2, 1})->Args({2, 2})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The terrain columns alone at a size, with and without level of detail: what the smaller copies cost.
void BM_RenderTerrainAtSize(benchmark::State& state) {
  const PictureSize size = SIZES[state.range(0)];
  ViewerState& vs = startPlaceAt(size.width, size.height);
  vs.lodOn = state.range(1) ? 1 : -1;
  SetThreadCount(1);
  for (auto _ : state) {
    RenderTerrain(vs);
    benchmark::DoNotOptimize(vs.renderImage->pixels);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height) + (vs.lodOn == 1 ? " detail" : ""));
  SetThreadCount(0);
  ResizeViewerPicture(vs, SCREEN_WIDTH, SCREEN_HEIGHT);
  vs.lodOn = -1;
}
BENCHMARK(BM_RenderTerrainAtSize)->ArgNames({"size", "detail"})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// The floor: writing every byte of the picture once (one thread, as a plain loop does).
void BM_PlainPassPictureAtSize(benchmark::State& state) {
  const PictureSize size = SIZES[state.range(0)];
  std::vector<uint32_t> picture(size_t(size.width) * size.height);
  uint32_t colour = 0xFF000000u;
  for (auto _ : state) {
    uint32_t* out = picture.data();
    for (size_t i = 0; i < picture.size(); ++i) out[i] = colour;
    ++colour;
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size() * 4));
}
BENCHMARK(BM_PlainPassPictureAtSize)->ArgName("size")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The shimmer of the benchmark's default world at 1920 x 1080, with and without level of detail.
ShimmerFigures shimmerWith, shimmerWithout;
bool measureShimmer() {
  Viewer viewer;
  ViewerState& vs = viewer.vs;
  if (!ResizeViewerPicture(vs, 1920, 1080)) return false;
  if (!GenerateWorld(vs, WorldRandom(1), [](const std::string&) {}) || !BuildDetailLevels(vs)) return false;
  PlaceCamera(vs);
  StartFrameClock(vs, 1000.0);
  shimmerWith = MeasureShimmer(vs, SHIMMER_FRAMES, true);
  shimmerWithout = MeasureShimmer(vs, SHIMMER_FRAMES, false);
  std::printf("Shimmer at 1920 x 1080, world 1, far half: %.2f with level of detail, %.2f without; short of the"
              " fog %.2f and %.2f, in the fog band %.2f and %.2f\n",
              shimmerWith.whole, shimmerWithout.whole, shimmerWith.clear, shimmerWithout.clear, shimmerWith.fog,
              shimmerWithout.fog);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchgoal::KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The goals on two cores, each beside the plain pass of the same run.
  using benchgoal::format;
  const auto* world = reporter.find("BM_GenerateWorld/2/iterations:1/real_time");
  const auto* mapFloor = reporter.find("BM_PlainPassOverMap/iterations:1");
  if (world && mapFloor) {
    benchgoal::print("4096 x 4096 world with its smaller copies, 2 threads, wall", format("%.0f ms", world->wall),
                     format("%.0f ms", mapFloor->wall) + " plain pass over the map", format("%.1fx", world->wall / mapFloor->wall),
                     "at most 900 ms", world->wall <= 900);
    benchgoal::print("peak memory after making the world", format("%.0f MiB", worldPeakMiB),
                     format("%.0f MiB", double(MapMemoryNeed(4096, 4096) + DetailMemoryNeed(4096)) / (1 << 20)) +
                         " map, heights and smaller copies",
                     format("%+.0f MiB", worldPeakMiB - double(MapMemoryNeed(4096, 4096) + DetailMemoryNeed(4096)) / (1 << 20)),
                     "below 320 MiB", worldPeakMiB < 320);
  }
  const auto* passes = reporter.find("BM_FourPasses/2/real_time");
  const auto* screenFloor = reporter.find("BM_PlainPassScreenPicture");
  if (passes && screenFloor) {
    benchgoal::print("640 x 480 four passes, 2 threads, wall", format("%.0f us", passes->wall),
                     format("%.0f us", screenFloor->wall) + " writing the picture once",
                     format("%.1fx the floor", passes->wall / screenFloor->wall), "at most 300 us", passes->wall <= 300);
  }
  for (size_t k = 0; k < std::size(SIZES); ++k) {
    const std::string size = std::to_string(SIZES[k].width) + " x " + std::to_string(SIZES[k].height);
    const auto* four = reporter.find("BM_FourPassesAtSize/size:" + std::to_string(k) + "/threads:2/real_time");
    const auto* floor = reporter.find("BM_PlainPassPictureAtSize/size:" + std::to_string(k));
    if (!four || !floor) continue;
    const double ratio = four->wall / floor->wall;
    benchgoal::print(size + " four passes, 2 threads, wall", format("%.0f us", four->wall),
                     format("%.0f us", floor->wall) + " writing the picture once", format("%.1fx the floor", ratio),
                     "at most 3x the floor", ratio <= 3);
    const double wanted = SIZES[k].width == 1920 ? 200 : SIZES[k].width == 3840 ? 60 : 0;
    if (wanted > 0) {
      const double rate = 1e6 / four->wall;
      benchgoal::print(size + " four passes, 2 threads, as frames a second", format("%.0f fps", rate),
                       format("%.0f fps", 1e6 / floor->wall) + " writing the picture once",
                       format("%.2f of the floor's rate", rate * floor->wall / 1e6),
                       format("at least %.0f fps (the whole frame: dunmark --benchmark)", wanted), rate >= wanted);
    }
  }
  // With the 1920 x 1080 rows (not when only listing or running others).
  if (reporter.find("BM_FourPassesAtSize/size:1/threads:2/real_time") && measureShimmer()) {
    const double ratio = shimmerWithout.whole > 0 ? shimmerWith.whole / shimmerWithout.whole : 0;
    benchgoal::print("shimmer at 1920 x 1080, world 1, far half", format("%.2f with level of detail", shimmerWith.whole),
                     format("%.2f without", shimmerWithout.whole), format("%.2f of it", ratio), "at most half", ratio <= 0.5);
  }
  return 0;
}
