// Element-wise kernels: arithmetic and comparisons with scalar broadcast, min and max, and the
// one-operand rounding and sign kernels. Each element follows vecmath/element_rules.h.
#include <cstdint>

#include "halcyra_tool.h"
#include "vecmath/element_rules.h"
#include "vecmath/kernel_support.h"

using vecmath_kernels::broadcastBinary;
using vecmath_kernels::unary;
namespace rules = vecmath_rules;

extern "C" {

void VECSUM(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, rules::add);
}

void VECSUB(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, rules::subtract);
}

void VECMUL(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, rules::multiply);
}

void VECDIV(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, rules::divide);
}

void VECPOT(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, rules::power);
}

void VECMOD(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, rules::remainder);
}

void VECSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, rules::same);
}

void VECNOTSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, rules::notSame);
}

void VECBIGGER(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, rules::bigger);
}

void VECSMALER(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, rules::smaller);
}

void VECBIGGERSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, rules::biggerSame);
}

void VECSMALERSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, rules::smallerSame);
}

// No broadcast here: both operands must have the output's length.
void VECMIN(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  if (n <= 0 || na != n || nb != n) return;
  for (int32_t i = 0; i < n; ++i) out[i] = rules::smallerOf(a[i], b[i]);
}

void VECMAX(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  if (n <= 0 || na != n || nb != n) return;
  for (int32_t i = 0; i < n; ++i) out[i] = rules::biggerOf(a[i], b[i]);
}

void VECABS(float *out, int32_t n, const float *x, int32_t nx) { unary(out, n, x, nx, rules::absolute); }

void VECSING(float *out, int32_t n, const float *x, int32_t nx) { unary(out, n, x, nx, rules::sign); }

void VECFLOOR(float *out, int32_t n, const float *x, int32_t nx) { unary(out, n, x, nx, rules::floorOf); }

void VECCEIL(float *out, int32_t n, const float *x, int32_t nx) { unary(out, n, x, nx, rules::ceilOf); }

void VECFRACT(float *out, int32_t n, const float *x, int32_t nx) { unary(out, n, x, nx, rules::fraction); }

void VECSQRT(float *out, int32_t n, const float *x, int32_t nx) { unary(out, n, x, nx, rules::root); }

}  // extern "C"
