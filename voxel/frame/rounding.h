#pragma once
// Rounding to the nearest whole number with halves to even, without a library call: adding and
// taking away 1.5 * 2^52 leaves a double with no fraction bits, and the addition itself rounds in
// the default mode (nearest, ties to even). The renderer rounds once per sample, so this matters.
#include <cmath>
#include <cstdint>

namespace voxel {

inline double RoundHalfEven(double x) {
  constexpr double kMagic = 6755399441055744.0;  // 1.5 * 2^52
  if (!(std::fabs(x) < 2251799813685248.0)) return std::nearbyint(x);  // 2^51 and beyond, inf, NaN
  return (x + kMagic) - kMagic;
}

inline int64_t RoundToInt(double x) { return int64_t(RoundHalfEven(x)); }

}  // namespace voxel
