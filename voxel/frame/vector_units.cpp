/*
 * Gives the widest vector units the passes may use: the processor is asked once, on the first
 * call, and each call holds that answer to an adjustable limit.
 */
#include "voxel/frame/vector_units.h"

#include <atomic>

namespace voxel {

namespace {

VectorUnits processorUnits() {
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? VectorUnits::AVX2 : VectorUnits::SSE2;
#elif defined(__SSE2__)
  return VectorUnits::SSE2;
#else
  return VectorUnits::PORTABLE;
#endif
}

std::atomic<int32_t> limit{int32_t(VectorUnits::AVX2)};

}  // namespace

VectorUnits ActiveVectorUnits() {
  static const VectorUnits available = processorUnits();
  const int32_t most = limit.load(std::memory_order_relaxed);
  // The enum values rise with width, so the smaller one wins: AVX2 (2) under a limit of 1 gives
  // SSE2.
  return int32_t(available) < most ? available : VectorUnits(most);
}

void LimitVectorUnits(VectorUnits most) { limit.store(int32_t(most), std::memory_order_relaxed); }

}  // namespace voxel
