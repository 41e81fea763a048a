// Element-wise kernels: arithmetic and comparisons with scalar broadcast, min and max, and the
// one-operand rounding and sign kernels. Every element is computed in double and rounded to float
// once, when it is stored.
#include <cmath>
#include <cstdint>

#include "halcyra_tool.h"
#include "vecmath/kernel_support.h"

using vecmath_kernels::broadcastBinary;
using vecmath_kernels::unary;

namespace {

constexpr double kTrue = -1.0;
constexpr double kFalse = 0.0;

// Rounds to the nearest integer, ties to even (the default rounding mode), and tells whether the
// result fits a 32-bit integer; NaN and infinities do not.
bool roundToInt32(double v, int32_t &result) {
  const double r = std::nearbyint(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  result = static_cast<int32_t>(r);
  return true;
}

// Remainder of truncating division of the rounded operands. Cases without a defined integer result
// (a divisor of 0, an operand beyond 32 bits) give 0; so does the smallest integer by -1, whose true
// remainder is 0 but whose machine division traps.
double roundedRemainder(double a, double b) {
  int32_t ia = 0, ib = 0;
  if (!roundToInt32(a, ia) || !roundToInt32(b, ib)) return 0.0;
  if (ib == 0 || ib == -1) return 0.0;
  return static_cast<double>(ia % ib);
}

}  // namespace

extern "C" {

void VECSUM(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](double x, double y) { return x + y; });
}

void VECSUB(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](double x, double y) { return x - y; });
}

void VECMUL(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](double x, double y) { return x * y; });
}

void VECDIV(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](double x, double y) { return x / y; });
}

void VECPOT(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](double x, double y) { return std::pow(x, y); });
}

void VECMOD(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, roundedRemainder);
}

void VECSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](double x, double y) { return x == y ? kTrue : kFalse; });
}

void VECNOTSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](double x, double y) { return x != y ? kTrue : kFalse; });
}

void VECBIGGER(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](double x, double y) { return x > y ? kTrue : kFalse; });
}

void VECSMALER(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](double x, double y) { return x < y ? kTrue : kFalse; });
}

void VECBIGGERSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](double x, double y) { return x >= y ? kTrue : kFalse; });
}

void VECSMALERSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  broadcastBinary(out, n, a, na, b, nb, [](double x, double y) { return x <= y ? kTrue : kFalse; });
}

// No broadcast here: both operands must have the output's length. On equality b is taken.
void VECMIN(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  if (n <= 0 || na != n || nb != n) return;
  for (int32_t i = 0; i < n; ++i) {
    const float x = a[i], y = b[i];
    out[i] = x < y ? x : y;
  }
}

void VECMAX(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb) {
  if (n <= 0 || na != n || nb != n) return;
  for (int32_t i = 0; i < n; ++i) {
    const float x = a[i], y = b[i];
    out[i] = x > y ? x : y;
  }
}

void VECABS(float *out, int32_t n, const float *x, int32_t nx) {
  unary(out, n, x, nx, [](double v) { return std::fabs(v); });
}

// -0.0 and NaN give +0.0.
void VECSING(float *out, int32_t n, const float *x, int32_t nx) {
  unary(out, n, x, nx, [](double v) { return v < 0.0 ? -1.0 : (v > 0.0 ? 1.0 : 0.0); });
}

void VECFLOOR(float *out, int32_t n, const float *x, int32_t nx) {
  unary(out, n, x, nx, [](double v) { return std::floor(v); });
}

// Built from the floor, so a negative fraction such as -0.5 gives +0.0, not -0.0.
void VECCEIL(float *out, int32_t n, const float *x, int32_t nx) {
  unary(out, n, x, nx, [](double v) {
    const double f = std::floor(v);
    return f == v ? v : f + 1.0;
  });
}

// Rounded once from the exact difference, so a tiny negative x gives exactly 1.0.
void VECFRACT(float *out, int32_t n, const float *x, int32_t nx) {
  unary(out, n, x, nx, [](double v) { return v - std::floor(v); });
}

void VECSQRT(float *out, int32_t n, const float *x, int32_t nx) {
  unary(out, n, x, nx, [](double v) { return std::pow(v, 0.5); });
}

}  // extern "C"
