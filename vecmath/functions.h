#pragma once
// The geometric and rounding functions, each for a plain float (what the kernel gives on one-element
// arrays) and for every vector type. Named after their kernel without the "VEC" prefix. Each is
// computed inline by its kernel's element rule (vecmath/element_rules.h), over the fixed count.
// glibc's <sys/param.h> defines MIN and MAX as macros; it must not be included with this header.
#include <cstdint>

#include "halcyra_tool.h"
#include "vecmath/element_rules.h"
#include "vecmath/operators.h"

namespace vecmath_ops {

template <HalcyraVector V, class Op>
V map(Op op, const V &x) {
  V r;
  for (int32_t i = 0; i < V::COUNT; ++i) r.data()[i] = op(x.data()[i]);
  return r;
}

// Three operands, each a vector (its element i) or a scalar (the same value for every i).
inline float at(float s, int32_t) { return s; }
template <HalcyraVector V>
float at(const V &v, int32_t i) { return v.data()[i]; }

template <HalcyraVector V, class Op, class B, class C>
V map3(Op op, const V &x, const B &b, const C &c) {
  V r;
  for (int32_t i = 0; i < V::COUNT; ++i) r.data()[i] = op(x.data()[i], at(b, i), at(c, i));
  return r;
}

}  // namespace vecmath_ops

// ---- One-operand functions ------------------------------------------------------------------------

#define HALCYRA_UNARY_FUNCTION(NAME, RULE)                         \
  inline float NAME(float x) { return RULE(x); }                  \
  template <HalcyraVector V>                                      \
  V NAME(const V &x) { return vecmath_ops::map(RULE, x); }

HALCYRA_UNARY_FUNCTION(SING, vecmath_rules::sign)
HALCYRA_UNARY_FUNCTION(FLOOR, vecmath_rules::floorOf)
HALCYRA_UNARY_FUNCTION(CEIL, vecmath_rules::ceilOf)
HALCYRA_UNARY_FUNCTION(FRACT, vecmath_rules::fraction)
HALCYRA_UNARY_FUNCTION(SQRT, vecmath_rules::root)
#undef HALCYRA_UNARY_FUNCTION

// x divided by the length of x (rounded to float first); a zero vector gives NaN everywhere.
inline float NORMALIZE(float x) { return vecmath_rules::divide(x, vecmath_rules::lengthOf(&x, 1)); }
template <HalcyraVector V>
V NORMALIZE(const V &x) {
  const float length = vecmath_rules::lengthOf(x.data(), V::COUNT);
  V r;
  for (int32_t i = 0; i < V::COUNT; ++i) r.data()[i] = vecmath_rules::divide(x.data()[i], length);
  return r;
}

// ---- MIN, MAX -----------------------------------------------------------------------------------

inline float MIN(float a, float b) { return vecmath_rules::smallerOf(a, b); }
inline float MAX(float a, float b) { return vecmath_rules::biggerOf(a, b); }
template <HalcyraVector V>
V MIN(const V &a, const V &b) { return vecmath_ops::apply(vecmath_rules::smallerOf, a, b); }
template <HalcyraVector V>
V MAX(const V &a, const V &b) { return vecmath_ops::apply(vecmath_rules::biggerOf, a, b); }

// ---- Float-valued functions -----------------------------------------------------------------------

inline float LENGTH(float x) { return vecmath_rules::lengthOf(&x, 1); }
inline float DISTANCE(float a, float b) { return vecmath_rules::distanceOf(&a, &b, 1); }
inline float DOT(float a, float b) { return vecmath_rules::dotOf(&a, &b, 1); }
template <HalcyraVector V>
float LENGTH(const V &v) { return vecmath_rules::lengthOf(v.data(), V::COUNT); }
template <HalcyraVector V>
float DISTANCE(const V &a, const V &b) { return vecmath_rules::distanceOf(a.data(), b.data(), V::COUNT); }
template <HalcyraVector V>
float DOT(const V &a, const V &b) { return vecmath_rules::dotOf(a.data(), b.data(), V::COUNT); }

// Truth of a vector: -1 when some (every) component is not 0.0, else 0.
template <HalcyraVector V>
int32_t ANYTRUE(const V &v) {
  for (int32_t i = 0; i < V::COUNT; ++i)
    if (v.data()[i] != 0.0f) return -1;
  return 0;
}
template <HalcyraVector V>
int32_t ALLTRUE(const V &v) {
  for (int32_t i = 0; i < V::COUNT; ++i)
    if (v.data()[i] == 0.0f) return 0;
  return -1;
}

// ---- CLAMP, SMOOTSTEP: bounds as vectors or scalars -----------------------------------------------

#define HALCYRA_RANGE_FUNCTION(NAME, RULE)                                                              \
  inline float NAME(float x, float lo, float hi) { return RULE(x, lo, hi); }                             \
  template <HalcyraVector V>                                                                            \
  V NAME(const V &x, const V &lo, const V &hi) { return vecmath_ops::map3(RULE, x, lo, hi); }           \
  template <HalcyraVector V>                                                                            \
  V NAME(const V &x, float lo, const V &hi) { return vecmath_ops::map3(RULE, x, lo, hi); }              \
  template <HalcyraVector V>                                                                            \
  V NAME(const V &x, const V &lo, float hi) { return vecmath_ops::map3(RULE, x, lo, hi); }              \
  template <HalcyraVector V>                                                                            \
  V NAME(const V &x, float lo, float hi) { return vecmath_ops::map3(RULE, x, lo, hi); }

HALCYRA_RANGE_FUNCTION(CLAMP, vecmath_rules::clampOf)
HALCYRA_RANGE_FUNCTION(SMOOTSTEP, vecmath_rules::smootstep)
#undef HALCYRA_RANGE_FUNCTION

// ---- MIX, FACEFORWARD, REFLECT ---------------------------------------------------------------------

inline float MIX(float a, float b, float t) { return vecmath_rules::mixOf(a, b, t); }
template <HalcyraVector V>
V MIX(const V &a, const V &b, const V &t) { return vecmath_ops::map3(vecmath_rules::mixOf, a, b, t); }
template <HalcyraVector V>
V MIX(const V &a, const V &b, float t) { return vecmath_ops::map3(vecmath_rules::mixOf, a, b, t); }

// N where dot(Nref, I) < 0, otherwise -N.
inline float FACEFORWARD(float N, float I, float Nref) {
  return vecmath_rules::dotOf(&Nref, &I, 1) < 0.0f ? N : -N;
}
template <HalcyraVector V>
V FACEFORWARD(const V &N, const V &I, const V &Nref) {
  const bool facing = vecmath_rules::dotOf(Nref.data(), I.data(), V::COUNT) < 0.0f;
  V r;
  for (int32_t i = 0; i < V::COUNT; ++i) r.data()[i] = facing ? N.data()[i] : -N.data()[i];
  return r;
}

inline float REFLECT(float I, float N) {
  return vecmath_rules::reflectOf(I, vecmath_rules::dotOf(&N, &I, 1), N);
}
template <HalcyraVector V>
V REFLECT(const V &I, const V &N) {
  const float d = vecmath_rules::dotOf(N.data(), I.data(), V::COUNT);
  V r;
  for (int32_t i = 0; i < V::COUNT; ++i) r.data()[i] = vecmath_rules::reflectOf(I.data()[i], d, N.data()[i]);
  return r;
}
