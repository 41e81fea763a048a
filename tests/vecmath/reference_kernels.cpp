// The kernels as they were before they were rewritten for speed, kept word for word (under other
// names) as the reference that the kernels and the vector types must match bit for bit.
#include "reference_kernels.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace reference {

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


// out (oc columns, orows rows) = a (ac x ar) times b (bc x br). The product is built in a scratch
// matrix, so out may be a or b. Counts that do not fit, negative counts, and a failed scratch
// allocation leave out untouched.
void MATMULT(float *out, int32_t oc, int32_t orows, const float *a, int32_t ac, int32_t ar, const float *b,
             int32_t bc, int32_t br) {
  if (bc != oc || ar != orows || br != ac) return;
  if (oc < 0 || orows < 0 || ac < 0) return;
  const int64_t cells = static_cast<int64_t>(oc) * orows;
  if (cells == 0) return;
  float *scratch = static_cast<float *>(std::calloc(static_cast<size_t>(cells), sizeof(float)));
  if (scratch == nullptr) return;
  for (int64_t i = 0; i < oc; ++i) {
    for (int64_t j = 0; j < orows; ++j) {
      float &cell = scratch[i * orows + j];
      for (int64_t k = 0; k < br; ++k) {
        // Each partial sum is rounded to float when it is stored back.
        cell = static_cast<float>(static_cast<double>(cell) +
                                  static_cast<double>(a[k * ar + j]) * static_cast<double>(b[i * br + k]));
      }
    }
  }
  for (int64_t c = 0; c < cells; ++c) out[c] = scratch[c];
  std::free(scratch);
}

// 1.0 on the diagonal (every size + 1 elements), 0.0 elsewhere, in index order. Sizes of 0 or below
// write nothing.
void IDENTITYMATRIXSET(float *m, int32_t size) {
  if (size <= 0) return;
  const int64_t cells = static_cast<int64_t>(size) * size;
  const int64_t step = static_cast<int64_t>(size) + 1;
  for (int64_t c = 0; c < cells; ++c) m[c] = c % step == 0 ? 1.0f : 0.0f;
}

}  // namespace reference
