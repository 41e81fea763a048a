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
    const double a0 = a[0];
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(op(a0, static_cast<double>(b[i])));
  } else if (nb == 1) {
    if (na != n) return;
    const double b0 = b[0];
    for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(op(static_cast<double>(a[i]), b0));
  } else {
    if (na != n || nb != n) return;
    for (int32_t i = 0; i < n; ++i)
      out[i] = static_cast<float>(op(static_cast<double>(a[i]), static_cast<double>(b[i])));
  }
}

// Element-wise operation over one array of the output's length.
template <class Op>
inline void unary(float *out, int32_t n, const float *x, int32_t nx, Op op) {
  if (n <= 0 || nx != n) return;
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(op(static_cast<double>(x[i])));
}

// An optional operand: its only element, its element i, or the default without reading it.
inline double optionalOperand(const float *v, int32_t nv, int32_t n, int32_t i, double fallback) {
  if (nv == 1) return v[0];
  if (nv == n) return v[i];
  return fallback;
}

// Sum of a[i] * b[i] in a double accumulator, in index order.
inline double dotProduct(const float *a, const float *b, int32_t n) {
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) sum += static_cast<double>(a[i]) * static_cast<double>(b[i]);
  return sum;
}

}  // namespace vecmath_kernels
