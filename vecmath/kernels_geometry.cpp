// Geometric kernels (length, distance, dot product, normalising, clamping, blending, face-forwarding,
// reflection), the truth tests over an array and the colour packer. Whole-array values such as the
// length or a dot product are computed before anything is written, so out may be any full-length input.
#include <cmath>
#include <cstdint>

#include "halcyra_tool.h"
#include "vecmath/kernel_support.h"

using vecmath_kernels::dotProduct;
using vecmath_kernels::optionalOperand;

namespace {

// One colour channel: 255 times the component, rounded half to even, low 8 bits kept (no clamping,
// so 1.2 wraps to 50). Values whose rounded magnitude reaches 2^62 are multiples of 256 and leave 0;
// NaN and infinities leave 0 too.
uint32_t channelByte(float component) {
  const double r = std::nearbyint(255.0 * static_cast<double>(component));
  if (!(std::fabs(r) < 4611686018427387904.0)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(r)) & 0xFFu);
}

}  // namespace

extern "C" {

float VECLENGTH(const float *v, int32_t nv) {
  if (nv <= 0) return 0.0f;
  return static_cast<float>(std::pow(dotProduct(v, v, nv), 0.5));
}

float VECDISTANCE(const float *a, int32_t na, const float *b, int32_t nb) {
  if (na != nb || na <= 0) return 0.0f;
  double sum = 0.0;
  for (int32_t i = 0; i < na; ++i)
    sum += std::pow(static_cast<double>(a[i]) - static_cast<double>(b[i]), 2.0);
  return static_cast<float>(std::pow(sum, 0.5));
}

float VECDOT(const float *a, int32_t na, const float *b, int32_t nb) {
  if (na != nb || na <= 0) return 0.0f;
  return static_cast<float>(dotProduct(a, b, na));
}

// A zero vector has length 0 and gives NaN in every element; there is deliberately no guard.
void VECNORMALIZE(float *out, int32_t n, const float *x, int32_t nx) {
  if (n <= 0 || nx != n) return;
  const double length = VECLENGTH(x, nx);
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(static_cast<double>(x[i]) / length);
}

// The lower bound is tested first, so with lo above hi everything not below lo becomes hi.
void VECCLAMP(float *out, int32_t n, const float *x, int32_t nx, const float *lo, int32_t nlo, const float *hi,
              int32_t nhi) {
  if (n <= 0 || nx != n) return;
  for (int32_t i = 0; i < n; ++i) {
    const double v = x[i];
    const double l = optionalOperand(lo, nlo, n, i, 0.0);
    const double h = optionalOperand(hi, nhi, n, i, 1.0);
    out[i] = static_cast<float>(v < l ? l : (v > h ? h : v));
  }
}

// (hi - x) / (lo - x) exactly as written: no clamping, no cubic.
void VECSMOOTSTEP(float *out, int32_t n, const float *x, int32_t nx, const float *lo, int32_t nlo,
                  const float *hi, int32_t nhi) {
  if (n <= 0 || nx != n) return;
  for (int32_t i = 0; i < n; ++i) {
    const double v = x[i];
    const double l = optionalOperand(lo, nlo, n, i, 0.0);
    const double h = optionalOperand(hi, nhi, n, i, 1.0);
    out[i] = static_cast<float>((h - v) / (l - v));
  }
}

// The factor is limited to at most 1, then to at least 0, so it never extrapolates; a NaN factor
// passes through and gives NaN.
void VECMIX(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb, const float *t,
            int32_t nt) {
  if (n <= 0 || na != n || nb != n) return;
  for (int32_t i = 0; i < n; ++i) {
    double f = optionalOperand(t, nt, n, i, 0.5);
    if (f > 1.0) f = 1.0;
    if (f < 0.0) f = 0.0;
    out[i] = static_cast<float>((1.0 - f) * static_cast<double>(a[i]) + f * static_cast<double>(b[i]));
  }
}

// N where dot(Nref, I) < 0, otherwise -N (a zero or NaN dot product included).
void VECFACEFORWARD(float *out, int32_t n, const float *N, int32_t nN, const float *I, int32_t nI,
                    const float *Nref, int32_t nNref) {
  if (n <= 0 || nN != n || nI != n || nNref != n) return;
  const float d = VECDOT(Nref, nNref, I, nI);
  const bool facing = d < 0.0f;
  for (int32_t i = 0; i < n; ++i) out[i] = facing ? N[i] : -N[i];
}

void VECREFLECT(float *out, int32_t n, const float *I, int32_t nI, const float *N, int32_t nN) {
  if (n <= 0 || nI != n || nN != n) return;
  const double d = VECDOT(N, nN, I, nI);
  for (int32_t i = 0; i < n; ++i)
    out[i] = static_cast<float>(static_cast<double>(I[i]) - d * 2.0 * static_cast<double>(N[i]));
}

// Any element other than 0.0 is true (NaN included).
int8_t VECANYTRUE(const float *v, int32_t nv) {
  for (int32_t i = 0; i < nv; ++i)
    if (v[i] != 0.0f) return -1;
  return 0;
}

int8_t VECALLTRUE(const float *v, int32_t nv) {
  for (int32_t i = 0; i < nv; ++i)
    if (v[i] == 0.0f) return 0;
  return -1;
}

uint32_t VECRGB(const float *v, int32_t nv) {
  if (nv != 3 && nv != 4) return 0;
  const uint32_t alpha = nv == 4 ? channelByte(v[3]) : 255u;
  return alpha << 24 | channelByte(v[0]) << 16 | channelByte(v[1]) << 8 | channelByte(v[2]);
}

}  // extern "C"
