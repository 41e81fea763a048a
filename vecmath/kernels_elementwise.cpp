// Element-wise kernels: arithmetic and comparisons with scalar broadcast, min and max, and the
// one-operand rounding and sign kernels. Each element follows vecmath/element_rules.h.
#include <cstdint>

#include "halcyra_tool.h"
#include "vecmath/element_rules.h"
#include "vecmath/kernel_support.h"

using vecmath_kernels::broadcastBinary;
using vecmath_kernels::unary;
namespace rules = vecmath_rules;

// Each rule goes in as a lambda, not a function pointer, so that it is inlined into the loop.

extern "C" {

// Either operand may hold a single value: with n = 3, na = 1 and nb = 3, a[0] is added to each
// element of b. Counts that fit neither way, or n <= 0, leave out untouched and nothing reports
// it. The same holds for the kernels below as far as VECSMALERSAME.
void VECSUM(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](float x, float y) { return rules::add(x, y); });
}

// A scalar on the left stays on the left: a = {10} and b = {1, 2, 3} give 9, 8, 7.
void VECSUB(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](float x, float y) { return rules::subtract(x, y); });
}

void VECMUL(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](float x, float y) { return rules::multiply(x, y); });
}

// A zero divisor is not caught: 1 / 0 gives infinity and 0 / 0 gives NaN.
void VECDIV(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](float x, float y) { return rules::divide(x, y); });
}

// A finite negative base with a fractional exponent gives NaN; an exponent of 0 gives 1 for every
// base.
void VECPOT(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](float x, float y) { return rules::power(x, y); });
}

// Both operands are rounded to integers first, so 7.5 by 2.5 becomes 8 % 2 = 0, and a divisor of
// 0.4 counts as 0. The sign follows a: -7 by 3 gives -1.
void VECMOD(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](float x, float y) { return rules::remainder(x, y); });
}

// Exact comparison without tolerance; -0.0 equals 0.0, and NaN equals nothing, itself included.
void VECSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](float x, float y) { return rules::same(x, y); });
}

// The one comparison here that gives -1 when an operand is NaN.
void VECNOTSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](float x, float y) { return rules::notSame(x, y); });
}

void VECBIGGER(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](float x, float y) { return rules::bigger(x, y); });
}

void VECSMALER(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](float x, float y) { return rules::smaller(x, y); });
}

// Not the opposite of VECSMALER when NaN is involved: both then give 0.
void VECBIGGERSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](float x, float y) { return rules::biggerSame(x, y); });
}

void VECSMALERSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](float x, float y) { return rules::smallerSame(x, y); });
}

// No broadcast here: both operands must have the output's length.
void VECMIN(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  if (n <= 0 || na != n || nb != n) return;
  // A NaN in a yields b[i], while a NaN in b is kept, so swapping the operands can change the
  // result.
  for (int32_t i = 0; i < n; ++i) out[i] = rules::smallerOf(a[i], b[i]);
}

void VECMAX(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  if (n <= 0 || na != n || nb != n) return;
  for (int32_t i = 0; i < n; ++i) out[i] = rules::biggerOf(a[i], b[i]);
}

// out may be x itself, since each element is read before its own slot is written.
void VECABS(float *out, int32_t n, const float *x, int32_t nx) { unary(out, n, x, nx, [](float v) { return rules::absolute(v); }); }

void VECSING(float *out, int32_t n, const float *x, int32_t nx) { unary(out, n, x, nx, [](float v) { return rules::sign(v); }); }

void VECFLOOR(float *out, int32_t n, const float *x, int32_t nx) { unary(out, n, x, nx, [](float v) { return rules::floorOf(v); }); }

void VECCEIL(float *out, int32_t n, const float *x, int32_t nx) { unary(out, n, x, nx, [](float v) { return rules::ceilOf(v); }); }

// Measured from the floor, so -0.25 gives 0.75.
void VECFRACT(float *out, int32_t n, const float *x, int32_t nx) { unary(out, n, x, nx, [](float v) { return rules::fraction(v); }); }

// Finite values below zero give NaN.
void VECSQRT(float *out, int32_t n, const float *x, int32_t nx) { unary(out, n, x, nx, [](float v) { return rules::root(v); }); }

}  // extern "C"
