#pragma once
// Internal helpers of the kernel files: the shared count rules. Not for callers of the kernels.
#include <cstdint>

namespace vecmath_kernels {

// Element-wise operation with a scalar broadcast on either side. Case order matters: a one-element
// left operand is taken as a scalar first, so a scalar with a scalar only fills an output of count 1.
// The scalar is read once up front, so an output that overlaps it cannot change it mid-loop.
template <class Op>
inline void broadcastBinary(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb,
                            Op op) {
  if (n <= 0) return;
  if (na == 1) {
    if (nb != n) return;
    const float a0 = a[0];
    for (int32_t i = 0; i < n; ++i) out[i] = op(a0, b[i]);
  } else if (nb == 1) {
    if (na != n) return;
    const float b0 = b[0];
    for (int32_t i = 0; i < n; ++i) out[i] = op(a[i], b0);
  } else {
    if (na != n || nb != n) return;
    for (int32_t i = 0; i < n; ++i) out[i] = op(a[i], b[i]);
  }
}

// Element-wise operation over one array of the output's length.
template <class Op>
inline void unary(float *out, int32_t n, const float *x, int32_t nx, Op op) {
  if (n <= 0 || nx != n) return;
  for (int32_t i = 0; i < n; ++i) out[i] = op(x[i]);
}

// An optional operand: its only element, its element i, or the default without reading it.
inline float optionalOperand(const float *v, int32_t nv, int32_t n, int32_t i, float fallback) {
  if (nv == 1) return v[0];
  if (nv == n) return v[i];
  return fallback;
}

}  // namespace vecmath_kernels
