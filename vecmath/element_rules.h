#pragma once
// The arithmetic of one element, shared by the exported kernels (any count) and the vector and matrix
// types (fixed sizes, inlined). Each function gives exactly the float that the rule "double
// intermediates, rounded to float once when stored" gives.
//
// Sum, difference, product and quotient are written in float: a double carries more than twice a
// float's 24 bits plus two, so rounding the exact result to double and then to float always lands on
// the float that rounding it once would give. The same holds for the square root. The library is
// built with contraction off (no fused multiply-add), which would round differently.
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define HALCYRA_AVX_PRODUCT 1
#endif

namespace vecmath_rules {

// A double rounded to float, for certain. Without the barrier the compiler may carry the double on
// into the next operation (C++ lets it keep excess precision), and later sums and comparisons would
// see a value that was never stored.
inline float narrow(double d) {
  float f = static_cast<float>(d);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  asm("" : "+x"(f));
#else
  volatile float kept = f;
  f = kept;
#endif
  return f;
}

inline float add(float a, float b) { return a + b; }
inline float subtract(float a, float b) { return a - b; }
inline float multiply(float a, float b) { return a * b; }
inline float divide(float a, float b) { return a / b; }
inline float power(float a, float b) { return narrow(std::pow(static_cast<double>(a), static_cast<double>(b))); }

// Rounds to the nearest integer, ties to even (the default rounding mode), and tells whether the
// result fits a 32-bit integer; NaN and infinities do not.
inline bool roundToInt32(double v, int32_t &result) {
  const double r = std::nearbyint(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  result = static_cast<int32_t>(r);
  return true;
}

// Remainder of truncating division of the rounded operands. Cases without a defined integer result
// (a divisor of 0, an operand beyond 32 bits) give 0; so does the smallest integer by -1, whose true
// remainder is 0 but whose machine division traps.
inline float remainder(float a, float b) {
  int32_t ia = 0, ib = 0;
  if (!roundToInt32(a, ia) || !roundToInt32(b, ib)) return 0.0f;
  if (ib == 0 || ib == -1) return 0.0f;
  return narrow(static_cast<double>(ia % ib));
}

// Truth values: -1.0 and 0.0. Comparing the floats compares their double values.
inline float truth(bool holds) { return holds ? -1.0f : 0.0f; }
inline float same(float a, float b) { return truth(a == b); }
inline float notSame(float a, float b) { return truth(a != b); }
inline float bigger(float a, float b) { return truth(a > b); }
inline float smaller(float a, float b) { return truth(a < b); }
inline float biggerSame(float a, float b) { return truth(a >= b); }
inline float smallerSame(float a, float b) { return truth(a <= b); }

// On equality b is taken.
inline float smallerOf(float a, float b) { return a < b ? a : b; }
inline float biggerOf(float a, float b) { return a > b ? a : b; }

inline float absolute(float v) { return std::fabs(v); }
// -0.0 and NaN give +0.0.
inline float sign(float v) { return v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f); }
inline float floorOf(float v) { return narrow(std::floor(static_cast<double>(v))); }
// Built from the floor, so a negative fraction such as -0.5 gives +0.0, not -0.0.
inline float ceilOf(float v) {
  const double d = v;
  const double f = std::floor(d);
  return narrow(f == d ? d : f + 1.0);
}
// Rounded once from the exact difference, so a tiny negative x gives exactly 1.0.
inline float fraction(float v) {
  const double d = v;
  return narrow(d - std::floor(d));
}

// pow(s, 0.5) rounded to float. The library's power function is within about half a unit of the
// last double place, and the square root is exact to half a unit, so the two can only round to
// different floats when the root lies within a few double units of a point halfway between two
// floats. Those roots, and everything outside the normal float range (zero, negative, NaN,
// infinity), take the power function itself.
inline float rootToFloat(double s) {
  if (s > 0.0 && s < 1.0e76) {
    const double r = std::sqrt(s);
    if (r >= 0x1p-126) {
      const uint64_t bits = std::bit_cast<uint64_t>(r);
      const int64_t belowFloat = static_cast<int64_t>(bits & ((uint64_t{1} << 29) - 1));  // bits a float drops
      const int64_t fromHalfway = belowFloat - (int64_t{1} << 28);
      if (fromHalfway > 16 || fromHalfway < -16) return narrow(r);
    }
  }
  return narrow(std::pow(s, 0.5));
}
inline float root(float v) { return rootToFloat(static_cast<double>(v)); }

// Sum of a[i] * b[i] in a double accumulator, in index order (each product of two floats is exact).
inline double dotProduct(const float *a, const float *b, int32_t n) {
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) sum += static_cast<double>(a[i]) * static_cast<double>(b[i]);
  return sum;
}

inline float dotOf(const float *a, const float *b, int32_t n) { return narrow(dotProduct(a, b, n)); }

inline float lengthOf(const float *v, int32_t n) { return rootToFloat(dotProduct(v, v, n)); }

// Each difference squared with the power function, as the distance has always been measured.
inline float distanceOf(const float *a, const float *b, int32_t n) {
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) sum += std::pow(static_cast<double>(a[i]) - static_cast<double>(b[i]), 2.0);
  return narrow(std::pow(sum, 0.5));
}

// The lower bound is tested first, so with lo above hi everything not below lo becomes hi.
inline float clampOf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// (hi - x) / (lo - x) exactly as written: no clamping, no cubic.
inline float smootstep(float v, float lo, float hi) {
  const double x = v;
  return narrow((static_cast<double>(hi) - x) / (static_cast<double>(lo) - x));
}

// The factor is limited to at most 1, then to at least 0, so it never extrapolates; a NaN factor
// passes through and gives NaN.
inline float mixOf(float a, float b, float t) {
  double f = t;
  if (f > 1.0) f = 1.0;
  if (f < 0.0) f = 0.0;
  return narrow((1.0 - f) * static_cast<double>(a) + f * static_cast<double>(b));
}

// I - d * 2 * N with the dot product d already rounded to float.
inline float reflectOf(float I, float d, float N) {
  return narrow(static_cast<double>(I) - static_cast<double>(d) * 2.0 * static_cast<double>(N));
}

// One colour channel: 255 times the component, rounded half to even, low 8 bits kept (no clamping,
// so 1.2 wraps to 50). Values whose rounded magnitude reaches 2^62 are multiples of 256 and leave 0;
// NaN and infinities leave 0 too.
inline uint32_t channelByte(float component) {
  const double r = std::nearbyint(255.0 * static_cast<double>(component));
  if (!(std::fabs(r) < 4611686018427387904.0)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(r)) & 0xFFu);
}

inline uint32_t packColour(const float *v, int32_t n) {
  const uint32_t alpha = n == 4 ? channelByte(v[3]) : 255u;
  return alpha << 24 | channelByte(v[0]) << 16 | channelByte(v[1]) << 8 | channelByte(v[2]);
}

// out (columns x rows) = a (inner x rows) times b (columns x inner), column-major, through a local
// scratch so that out may be a or b. Each cell adds its products in ascending inner index, and every
// partial sum is rounded to float when it is stored back. With SSE2, two rows of a column are summed
// side by side in one register (the explicit conversions keep each rounding).
#if defined(HALCYRA_AVX_PRODUCT)
// Four rows side by side, for processors with AVX (asked once at run time): the same sums in the same
// order, each rounded to float after every step.
template <int32_t Columns, int32_t Inner>
__attribute__((target("avx"))) inline void productOfFourRows(float *scratch, const float *a, const float *b) {
  __m256d columns[Inner];
  for (int32_t k = 0; k < Inner; ++k) columns[k] = _mm256_cvtps_pd(_mm_loadu_ps(a + k * 4));
  // The factors as doubles in memory, so that each is spread over the four lanes by a load rather
  // than by a shuffle: the shuffle unit is what the roundings below keep busy.
  double factors[Columns * Inner];
  for (int32_t c = 0; c < Columns * Inner; ++c) factors[c] = static_cast<double>(b[c]);
  for (int32_t i = 0; i < Columns; ++i) {
    __m256d sum = _mm256_setzero_pd();
    for (int32_t k = 0; k < Inner; ++k) {
      const __m256d factor = _mm256_broadcast_sd(&factors[i * Inner + k]);
      sum = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(sum, _mm256_mul_pd(columns[k], factor))));
    }
    _mm_storeu_ps(scratch + i * 4, _mm256_cvtpd_ps(sum));
  }
}

inline bool avxAvailable() {
  static const bool available = __builtin_cpu_supports("avx");
  return available;
}

// Four by four by four with AVX-512: two columns of the result side by side in eight lanes, so each
// rounding converts eight sums at once; the same sums in the same order as above. The product of two
// floats is exact in double, so a fused multiply-add rounds exactly as the multiply then the add, and
// the first partial sum, 0 + a * b rounded to float, is the float product plus zero (which turns -0
// into +0, as the double sum does). Every load of a and b comes before the stores, so out may be a or b.
__attribute__((target("avx512f,fma"))) inline void productFourByFourWide(float *out, const float *a, const float *b) {
  // Column k of a in both halves, spread by the load itself rather than by a shuffle after it.
  __m256 columns[4];
  for (int32_t k = 0; k < 4; ++k) columns[k] = _mm256_broadcast_ps(reinterpret_cast<const __m128 *>(a + k * 4));
  const __m256 factors[2] = {_mm256_loadu_ps(b), _mm256_loadu_ps(b + 8)};
  const __m512d wideFactors[2] = {_mm512_cvtps_pd(factors[0]), _mm512_cvtps_pd(factors[1])};
  const __m256i firstSpread = _mm256_set_epi32(4, 4, 4, 4, 0, 0, 0, 0);  // lanes 7 .. 0
  __m256 rounded[2];
  for (int32_t h = 0; h < 2; ++h) {
    const __m256 factor = _mm256_permutevar8x32_ps(factors[h], firstSpread);
    rounded[h] = _mm256_add_ps(_mm256_mul_ps(columns[0], factor), _mm256_setzero_ps());
  }
  const auto step = [&](const __m256 &columnOfA, auto spread) __attribute__((target("avx512f,fma"))) {
    const __m512d column = _mm512_cvtps_pd(columnOfA);
    for (int32_t h = 0; h < 2; ++h) {
      const __m512d factor = _mm512_permutex_pd(wideFactors[h], decltype(spread)::value);
      rounded[h] = _mm512_cvtpd_ps(_mm512_fmadd_pd(column, factor, _mm512_cvtps_pd(rounded[h])));
    }
  };
  // Element k of each half of the factors (an immediate, hence spelt out).
  step(columns[1], std::integral_constant<int, 0x55>());
  step(columns[2], std::integral_constant<int, 0xAA>());
  step(columns[3], std::integral_constant<int, 0xFF>());
  _mm256_storeu_ps(out, rounded[0]);
  _mm256_storeu_ps(out + 8, rounded[1]);
}

inline bool avx512Available() {
  static const bool available = __builtin_cpu_supports("avx512f");
  return available;
}
#endif

template <int32_t Columns, int32_t Rows, int32_t Inner>
inline void product(float *out, const float *a, const float *b) {
  float scratch[Columns * Rows];
#if defined(HALCYRA_AVX_PRODUCT)
  if constexpr (Rows == 4 && Columns == 4 && Inner == 4) {
    if (avx512Available()) {
      productFourByFourWide(out, a, b);
      return;
    }
  }
  if constexpr (Rows == 4) {
    if (avxAvailable()) {
      productOfFourRows<Columns, Inner>(scratch, a, b);
      for (int32_t c = 0; c < Columns * Rows; ++c) out[c] = scratch[c];
      return;
    }
  }
#endif
#if defined(__SSE2__)
  if constexpr (Rows % 2 == 0) {
    for (int32_t i = 0; i < Columns; ++i) {
      __m128d sums[Rows / 2];
      for (int32_t h = 0; h < Rows / 2; ++h) sums[h] = _mm_setzero_pd();
      for (int32_t k = 0; k < Inner; ++k) {
        const __m128d factor = _mm_set1_pd(static_cast<double>(b[i * Inner + k]));
        for (int32_t h = 0; h < Rows / 2; ++h) {
          const __m128 pair = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a + k * Rows + 2 * h)));
          const __m128d column = _mm_cvtps_pd(pair);
          sums[h] = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_add_pd(sums[h], _mm_mul_pd(column, factor))));
        }
      }
      for (int32_t h = 0; h < Rows / 2; ++h)
        _mm_storel_epi64(reinterpret_cast<__m128i *>(scratch + i * Rows + 2 * h), _mm_castps_si128(_mm_cvtpd_ps(sums[h])));
    }
    for (int32_t c = 0; c < Columns * Rows; ++c) out[c] = scratch[c];
    return;
  }
#endif
  for (int32_t c = 0; c < Columns * Rows; ++c) scratch[c] = 0.0f;
  for (int32_t i = 0; i < Columns; ++i) {
    for (int32_t k = 0; k < Inner; ++k) {
      const double factor = b[i * Inner + k];
      for (int32_t j = 0; j < Rows; ++j) {
        float &cell = scratch[i * Rows + j];
        cell = narrow(static_cast<double>(cell) + static_cast<double>(a[k * Rows + j]) * factor);
      }
    }
  }
  for (int32_t c = 0; c < Columns * Rows; ++c) out[c] = scratch[c];
}

}  // namespace vecmath_rules
