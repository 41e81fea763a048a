// Cost of the kernels against plain loops doing the same float arithmetic, measured side by side:
// the price of count checks, double intermediates, the scratch matrix and the call itself.
#include <benchmark/benchmark.h>

#include <vector>

#include "vecmath/vec_types.h"

namespace {

// In the sum benchmarks this counts floats, in the particle benchmarks two-component vectors, so
// those step 8192 floats per iteration.
constexpr int kElements = 4096;

void BM_VecSumKernel(benchmark::State &state) {
  std::vector<float> a(kElements, 1.5f), b(kElements, 2.25f), out(kElements);
  for (auto _ : state) {
    VECSUM(out.data(), kElements, a.data(), kElements, b.data(), kElements);
    benchmark::DoNotOptimize(out.data());
    // Passing out.data() to DoNotOptimize lets the buffer's address escape, and the clobber makes
    // its contents count as read; without the pair the compiler could drop the stores.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_VecSumKernel);

void BM_VecSumReferenceLoop(benchmark::State &state) {
  std::vector<float> a(kElements, 1.5f), b(kElements, 2.25f), out(kElements);
  for (auto _ : state) {
    for (int i = 0; i < kElements; ++i) out[i] = a[i] + b[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_VecSumReferenceLoop);

void BM_Mat4ProductKernel(benchmark::State &state) {
  MAT4 a(VEC4(1, 2, 3, 4), VEC4(5, 6, 7, 8), VEC4(9, 10, 11, 12), VEC4(13, 14, 15, 16));
  const MAT4 b = a / 100.0f;
  for (auto _ : state) {
    MAT4 r = a * b;
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Mat4ProductKernel);

void BM_Mat4ProductReferenceLoop(benchmark::State &state) {
  float a[16], b[16];
  // b[k] reads the a[k] assigned just before the comma, so a holds 1 to 16 and b 0.01 to 0.16.
  for (int k = 0; k < 16; ++k) a[k] = static_cast<float>(k + 1), b[k] = a[k] / 100.0f;
  for (auto _ : state) {
    float r[16];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0.0f;
        // Both arrays are indexed column * 4 + row, so this is row j of a times column i of b:
        // r[0] = 1 * 0.01 + 5 * 0.02 + 9 * 0.03 + 13 * 0.04 = 0.90.
        for (int k = 0; k < 4; ++k) s += a[k * 4 + j] * b[i * 4 + k];
        r[i * 4 + j] = s;
      }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Mat4ProductReferenceLoop);

// The particle step as the particle list writes it: position += velocity * dt.
void BM_Vec2ParticleStep(benchmark::State &state) {
  std::vector<VEC2> pos(kElements, VEC2(1, 2)), vel(kElements, VEC2(0.5f, -0.25f));
  const float dt = 0.016f;
  for (auto _ : state) {
    // Positions carry over between iterations, each adding 0.008 to x and subtracting 0.004 from
    // y.
    for (int i = 0; i < kElements; ++i) pos[i] += vel[i] * dt;
    benchmark::DoNotOptimize(pos.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_Vec2ParticleStep);

void BM_Vec2ParticleStepReferenceLoop(benchmark::State &state) {
  std::vector<float> pos(2 * kElements, 1.0f), vel(2 * kElements, 0.5f);
  const float dt = 0.016f;
  for (auto _ : state) {
    for (int i = 0; i < 2 * kElements; ++i) pos[i] += vel[i] * dt;
    benchmark::DoNotOptimize(pos.data());
    benchmark::ClobberMemory();
  }
  // One item is a vector, not a float, which keeps the rate comparable with BM_Vec2ParticleStep.
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_Vec2ParticleStepReferenceLoop);

}  // namespace

BENCHMARK_MAIN();
