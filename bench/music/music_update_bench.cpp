// The per-frame music step against its floor (the 16 volume events sent straight to the audio
// layer), with the heap allocations per step beside it; and the mixing of one frame's samples
// against the real time they last.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "foundation/app_state.h"
#include "music/fluid_audio_layer.h"
#include "music/music_player.h"

namespace {
std::atomic<long> allocations{0};
}

// Counts every allocation of the process; GCC cannot see that new and delete below pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

const std::string RUN_DIR = EDITOR_RUN_DIR;
constexpr int FRAME = 44100 / 60;

// A playing song on a layer without a device, as the editor has it after a level was chosen.
struct Playing {
  AUDIO::FluidLayer layer{AUDIO::FluidLayer::Output::None};
  MUSIC::PLAYER* player = nullptr;
  Playing() {
    MUSIC::SETAUDIOLAYER(&layer);
    MUSIC::INIT(std::filesystem::relative(RUN_DIR + "/TimGM6mb.sf2", APP::PROGRAMDIR()).string());
    player = MUSIC::CREATE();
    MUSIC::LOAD(player, RUN_DIR + "/music/pulse.mid", true);
    MUSIC::PLAY(player);
  }
  ~Playing() {
    MUSIC::RELEASE(player);
    MUSIC::SHUTDOWN();
    MUSIC::SETAUDIOLAYER(nullptr);
  }
};

void BM_PlayerStep(benchmark::State& state) {
  Playing song;
  float volumes[16];
  for (int c = 0; c < 16; ++c) volumes[c] = static_cast<float>(c) / 15.0f;
  long before = allocations.load();
  for (auto _ : state) {
    for (int c = 0; c < 16; ++c) MUSIC::SETCHANNELVOLUME(song.player, c, volumes[c]);
    MUSIC::UPDATE(song.player);
  }
  state.counters["allocations_per_step"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlayerStep);

void BM_Reference_SixteenEventsStraightToTheLayer(benchmark::State& state) {
  Playing song;
  for (auto _ : state) {
    for (uint32_t c = 0; c < 16; ++c) {
      song.layer.MidiStreamEvent(song.player->stream, c, AUDIO::EVENT_VOLUME, 50 + c);
    }
  }
}
BENCHMARK(BM_Reference_SixteenEventsStraightToTheLayer);

void BM_MixOneFrameOfSamples(benchmark::State& state) {
  Playing song;
  for (int c = 0; c < 16; ++c) MUSIC::SETCHANNELVOLUME(song.player, c, 1.0f);
  MUSIC::UPDATE(song.player);
  std::vector<float> out(2 * FRAME);
  for (auto _ : state) {
    song.layer.RENDER(out.data(), FRAME);
    benchmark::DoNotOptimize(out.data());
  }
  // Above 1, mixing keeps ahead of playback.
  state.counters["real_time_factor"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixOneFrameOfSamples);

}  // namespace

BENCHMARK_MAIN();
