#pragma once
// The viewer's uniform generator: a 64-bit Mersenne Twister seeded once, giving doubles in [0, 1).
#include <cstdint>
#include <cstring>
#include <random>

namespace voxel {

class SeededRandom {
 public:
  explicit SeededRandom(uint64_t seed) : engine_(seed) {}
  // Seeds from a timer value: every bit of the double takes part.
  static SeededRandom FromTimer(double seconds) {
    uint64_t bits;
    std::memcpy(&bits, &seconds, sizeof bits);
    return SeededRandom(bits);
  }
  double operator()() { return double(engine_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 engine_;
};

}  // namespace voxel
