#pragma once
// The world generator's numbers: each is a pure function of the seed, a stream (one per height
// pass, one for the sprites), the cell and the draw number within the cell. Any cell's numbers are
// known without drawing the ones before, so the world can be made by many threads at once and still
// come out the same bit for bit. The mixing is SplitMix64's, on a counter made from the three keys.
#include <cstdint>
#include <functional>

namespace voxel {

// Streams of the world: the height pass of each step has its own (see HeightStream), the sprites one.
constexpr uint32_t SPRITE_STREAM = 16;

// Numbers for tests: value(stream, cell, draw) replaces the hashed ones.
using ScriptedNumbers = std::function<double(uint32_t stream, uint64_t cell, uint32_t draw)>;

class WorldRandom {
 public:
  explicit WorldRandom(uint64_t seed) : key_(mix(seed + 0x9E3779B97F4A7C15ull)) {}
  explicit WorldRandom(const ScriptedNumbers* script) : key_(0), script_(script) {}

  // A uniform double in [0, 1); draw < 8, stream < 32, cell < 2^53.
  double operator()(uint32_t stream, uint64_t cell, uint32_t draw) const {
    if (script_) return (*script_)(stream, cell, draw);
    const uint64_t counter = (uint64_t(stream) << 58) | (cell << 3) | draw;
    return double(mix(key_ + counter * 0x9E3779B97F4A7C15ull) >> 11) * 0x1.0p-53;
  }

 private:
  static uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t key_;
  const ScriptedNumbers* script_ = nullptr;
};

// The stream of the height pass at the given step (256, 128, ... 1 give 8, 7, ... 0).
inline uint32_t HeightStream(int32_t step) {
  uint32_t s = 0;
  while (step > 1) {
    step >>= 1;
    ++s;
  }
  return s;
}

}  // namespace voxel
