#pragma once
// The geometric and rounding functions, each for a plain float (the kernel run on one-element arrays)
// and for every vector type. Named after their kernel without the "VEC" prefix.
// glibc's <sys/param.h> defines MIN and MAX as macros; it must not be included with this header.
#include <cstdint>

#include "halcyra_tool.h"
#include "vecmath/operators.h"

namespace vecmath_ops {

using UnaryKernel = void (*)(float *, int32_t, const float *, int32_t);
using RangeKernel = void (*)(float *, int32_t, const float *, int32_t, const float *, int32_t, const float *,
                             int32_t);

template <HalcyraVector V>
V apply(UnaryKernel kernel, const V &x) {
  V r;
  kernel(r.data(), V::COUNT, x.data(), V::COUNT);
  return r;
}

inline float applyScalar(UnaryKernel kernel, float x) {
  float r = 0.0f;
  kernel(&r, 1, &x, 1);
  return r;
}

inline float applyScalar(BinaryKernel kernel, float a, float b) {
  float r = 0.0f;
  kernel(&r, 1, &a, 1, &b, 1);
  return r;
}

// Three-operand kernels; each operand is a float array with its count (1 for a scalar).
inline float applyScalar(RangeKernel kernel, float a, float b, float c) {
  float r = 0.0f;
  kernel(&r, 1, &a, 1, &b, 1, &c, 1);
  return r;
}

template <HalcyraVector V>
V apply(RangeKernel kernel, const V &x, const float *b, int32_t nb, const float *c, int32_t nc) {
  V r;
  kernel(r.data(), V::COUNT, x.data(), V::COUNT, b, nb, c, nc);
  return r;
}

}  // namespace vecmath_ops

// ---- One-operand functions ------------------------------------------------------------------------

#define HALCYRA_UNARY_FUNCTION(NAME, KERNEL)                                          \
  inline float NAME(float x) { return vecmath_ops::applyScalar(KERNEL, x); }          \
  template <HalcyraVector V>                                                          \
  V NAME(const V &x) { return vecmath_ops::apply(KERNEL, x); }

HALCYRA_UNARY_FUNCTION(SING, VECSING)
HALCYRA_UNARY_FUNCTION(FLOOR, VECFLOOR)
HALCYRA_UNARY_FUNCTION(CEIL, VECCEIL)
HALCYRA_UNARY_FUNCTION(FRACT, VECFRACT)
HALCYRA_UNARY_FUNCTION(SQRT, VECSQRT)
HALCYRA_UNARY_FUNCTION(NORMALIZE, VECNORMALIZE)
#undef HALCYRA_UNARY_FUNCTION

// ---- MIN, MAX -----------------------------------------------------------------------------------

inline float MIN(float a, float b) { return vecmath_ops::applyScalar(VECMIN, a, b); }
inline float MAX(float a, float b) { return vecmath_ops::applyScalar(VECMAX, a, b); }
template <HalcyraVector V>
V MIN(const V &a, const V &b) { return vecmath_ops::apply(VECMIN, a, b); }
template <HalcyraVector V>
V MAX(const V &a, const V &b) { return vecmath_ops::apply(VECMAX, a, b); }

// ---- Float-valued functions -----------------------------------------------------------------------

inline float LENGTH(float x) { return VECLENGTH(&x, 1); }
inline float DISTANCE(float a, float b) { return VECDISTANCE(&a, 1, &b, 1); }
inline float DOT(float a, float b) { return VECDOT(&a, 1, &b, 1); }
template <HalcyraVector V>
float LENGTH(const V &v) { return VECLENGTH(v.data(), V::COUNT); }
template <HalcyraVector V>
float DISTANCE(const V &a, const V &b) { return VECDISTANCE(a.data(), V::COUNT, b.data(), V::COUNT); }
template <HalcyraVector V>
float DOT(const V &a, const V &b) { return VECDOT(a.data(), V::COUNT, b.data(), V::COUNT); }

// Truth of a vector: -1 or 0.
template <HalcyraVector V>
int32_t ANYTRUE(const V &v) { return VECANYTRUE(v.data(), V::COUNT); }
template <HalcyraVector V>
int32_t ALLTRUE(const V &v) { return VECALLTRUE(v.data(), V::COUNT); }

// ---- CLAMP, SMOOTSTEP: bounds as vectors or scalars -----------------------------------------------

#define HALCYRA_RANGE_FUNCTION(NAME, KERNEL)                                                         \
  inline float NAME(float x, float lo, float hi) { return vecmath_ops::applyScalar(KERNEL, x, lo, hi); } \
  template <HalcyraVector V>                                                                         \
  V NAME(const V &x, const V &lo, const V &hi) {                                                     \
    return vecmath_ops::apply(KERNEL, x, lo.data(), V::COUNT, hi.data(), V::COUNT);                  \
  }                                                                                                  \
  template <HalcyraVector V>                                                                         \
  V NAME(const V &x, float lo, const V &hi) {                                                        \
    return vecmath_ops::apply(KERNEL, x, &lo, 1, hi.data(), V::COUNT);                               \
  }                                                                                                  \
  template <HalcyraVector V>                                                                         \
  V NAME(const V &x, const V &lo, float hi) {                                                        \
    return vecmath_ops::apply(KERNEL, x, lo.data(), V::COUNT, &hi, 1);                               \
  }                                                                                                  \
  template <HalcyraVector V>                                                                         \
  V NAME(const V &x, float lo, float hi) { return vecmath_ops::apply(KERNEL, x, &lo, 1, &hi, 1); }

HALCYRA_RANGE_FUNCTION(CLAMP, VECCLAMP)
HALCYRA_RANGE_FUNCTION(SMOOTSTEP, VECSMOOTSTEP)
#undef HALCYRA_RANGE_FUNCTION

// ---- MIX, FACEFORWARD, REFLECT ---------------------------------------------------------------------

inline float MIX(float a, float b, float t) { return vecmath_ops::applyScalar(VECMIX, a, b, t); }
template <HalcyraVector V>
V MIX(const V &a, const V &b, const V &t) {
  V r;
  VECMIX(r.data(), V::COUNT, a.data(), V::COUNT, b.data(), V::COUNT, t.data(), V::COUNT);
  return r;
}
template <HalcyraVector V>
V MIX(const V &a, const V &b, float t) {
  V r;
  VECMIX(r.data(), V::COUNT, a.data(), V::COUNT, b.data(), V::COUNT, &t, 1);
  return r;
}

inline float FACEFORWARD(float N, float I, float Nref) { return vecmath_ops::applyScalar(VECFACEFORWARD, N, I, Nref); }
template <HalcyraVector V>
V FACEFORWARD(const V &N, const V &I, const V &Nref) {
  V r;
  VECFACEFORWARD(r.data(), V::COUNT, N.data(), V::COUNT, I.data(), V::COUNT, Nref.data(), V::COUNT);
  return r;
}

inline float REFLECT(float I, float N) { return vecmath_ops::applyScalar(VECREFLECT, I, N); }
template <HalcyraVector V>
V REFLECT(const V &I, const V &N) { return vecmath_ops::apply(VECREFLECT, I, N); }
