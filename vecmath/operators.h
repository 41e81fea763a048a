#pragma once
// Arithmetic, power (^) and comparison operators of the vector and matrix types. Every operator gives
// what one kernel gives for its operands laid out as float arrays (a scalar as a one-element array on
// the side where it was written, so s - v computes s - v[i] and v - s computes v[i] - s), computed
// inline by the kernel's own element rule.
// Comparisons answer a truth vector of -1.0 (true) and 0.0 (false), not a bool.
#include <concepts>
#include <cstdint>

#include "halcyra_tool.h"
#include "vecmath/element_rules.h"
#include "vecmath/matrix_types.h"
#include "vecmath/vector_types.h"

template <class T>
concept HalcyraVector = std::same_as<T, VEC2> || std::same_as<T, VEC3> || std::same_as<T, VEC4>;

template <class T>
concept HalcyraMatrix = std::same_as<T, MAT2> || std::same_as<T, MAT3> || std::same_as<T, MAT4>;

// Vectors and matrices alike: a fixed number of floats that the element-wise kernels run over.
template <class T>
concept HalcyraFloatBlock = HalcyraVector<T> || HalcyraMatrix<T>;

namespace vecmath_ops {

// Every element by the same rule as the kernel the operation stands for (vecmath/element_rules.h),
// over the type's fixed count, with the scalar on the side where it was written. Inlined, so the
// compiler sees plain float arithmetic.
template <HalcyraFloatBlock T, class Op>
T apply(Op op, const T &a, const T &b) {
  T r;
  for (int32_t i = 0; i < T::COUNT; ++i) r.data()[i] = op(a.data()[i], b.data()[i]);
  return r;
}

template <HalcyraFloatBlock T, class Op>
T apply(Op op, float s, const T &b) {
  T r;
  for (int32_t i = 0; i < T::COUNT; ++i) r.data()[i] = op(s, b.data()[i]);
  return r;
}

template <HalcyraFloatBlock T, class Op>
T apply(Op op, const T &a, float s) {
  T r;
  for (int32_t i = 0; i < T::COUNT; ++i) r.data()[i] = op(a.data()[i], s);
  return r;
}

template <HalcyraFloatBlock T, class Op>
void update(Op op, T &self, const T &operand) {
  for (int32_t i = 0; i < T::COUNT; ++i) self.data()[i] = op(self.data()[i], operand.data()[i]);
}

template <HalcyraFloatBlock T, class Op>
void update(Op op, T &self, float s) {
  for (int32_t i = 0; i < T::COUNT; ++i) self.data()[i] = op(self.data()[i], s);
}

}  // namespace vecmath_ops

// ---- Negation, +, -, / (vectors and matrices, element by element) -----------------------------

template <HalcyraFloatBlock T>
T operator-(const T &v) { return vecmath_ops::apply(vecmath_rules::subtract, 0.0f, v); }

template <HalcyraFloatBlock T>
T operator+(const T &a, const T &b) { return vecmath_ops::apply(vecmath_rules::add, a, b); }
template <HalcyraFloatBlock T>
T operator+(float s, const T &b) { return vecmath_ops::apply(vecmath_rules::add, s, b); }
template <HalcyraFloatBlock T>
T operator+(const T &a, float s) { return vecmath_ops::apply(vecmath_rules::add, a, s); }

template <HalcyraFloatBlock T>
T operator-(const T &a, const T &b) { return vecmath_ops::apply(vecmath_rules::subtract, a, b); }
template <HalcyraFloatBlock T>
T operator-(float s, const T &b) { return vecmath_ops::apply(vecmath_rules::subtract, s, b); }
template <HalcyraFloatBlock T>
T operator-(const T &a, float s) { return vecmath_ops::apply(vecmath_rules::subtract, a, s); }

template <HalcyraFloatBlock T>
T operator/(const T &a, const T &b) { return vecmath_ops::apply(vecmath_rules::divide, a, b); }
template <HalcyraFloatBlock T>
T operator/(float s, const T &b) { return vecmath_ops::apply(vecmath_rules::divide, s, b); }
template <HalcyraFloatBlock T>
T operator/(const T &a, float s) { return vecmath_ops::apply(vecmath_rules::divide, a, s); }

// ---- * : element-wise for vectors, scalar products for both ------------------------------------

template <HalcyraVector V>
V operator*(const V &a, const V &b) { return vecmath_ops::apply(vecmath_rules::multiply, a, b); }
template <HalcyraFloatBlock T>
T operator*(float s, const T &b) { return vecmath_ops::apply(vecmath_rules::multiply, s, b); }
template <HalcyraFloatBlock T>
T operator*(const T &a, float s) { return vecmath_ops::apply(vecmath_rules::multiply, a, s); }

// ---- ^ (power), vectors only ---------------------------------------------------------------------

template <HalcyraVector V>
V operator^(const V &a, const V &b) { return vecmath_ops::apply(vecmath_rules::power, a, b); }
template <HalcyraVector V>
V operator^(float s, const V &b) { return vecmath_ops::apply(vecmath_rules::power, s, b); }
template <HalcyraVector V>
V operator^(const V &a, float s) { return vecmath_ops::apply(vecmath_rules::power, a, s); }

// ---- Comparisons: truth vectors, vectors only ------------------------------------------------------

// Plain overloads per vector type: some compilers refuse a constrained operator== template whose
// other operand is a float.
#define HALCYRA_COMPARISON_FOR(V, OP, KERNEL)                                                      \
  inline V operator OP(const V &a, const V &b) { return vecmath_ops::apply(KERNEL, a, b); }        \
  inline V operator OP(float s, const V &b) { return vecmath_ops::apply(KERNEL, s, b); }           \
  inline V operator OP(const V &a, float s) { return vecmath_ops::apply(KERNEL, a, s); }
#define HALCYRA_COMPARISON(OP, KERNEL)       \
  HALCYRA_COMPARISON_FOR(VEC2, OP, KERNEL)   \
  HALCYRA_COMPARISON_FOR(VEC3, OP, KERNEL)   \
  HALCYRA_COMPARISON_FOR(VEC4, OP, KERNEL)

HALCYRA_COMPARISON(==, vecmath_rules::same)
HALCYRA_COMPARISON(!=, vecmath_rules::notSame)
HALCYRA_COMPARISON(>, vecmath_rules::bigger)
HALCYRA_COMPARISON(<, vecmath_rules::smaller)
HALCYRA_COMPARISON(>=, vecmath_rules::biggerSame)
HALCYRA_COMPARISON(<=, vecmath_rules::smallerSame)
#undef HALCYRA_COMPARISON_FOR
#undef HALCYRA_COMPARISON

// ---- Compound assignments: change the left operand in place, return nothing -----------------------

template <HalcyraFloatBlock T>
void operator+=(T &self, const T &o) { vecmath_ops::update(vecmath_rules::add, self, o); }
template <HalcyraFloatBlock T>
void operator+=(T &self, float s) { vecmath_ops::update(vecmath_rules::add, self, s); }
template <HalcyraFloatBlock T>
void operator-=(T &self, const T &o) { vecmath_ops::update(vecmath_rules::subtract, self, o); }
template <HalcyraFloatBlock T>
void operator-=(T &self, float s) { vecmath_ops::update(vecmath_rules::subtract, self, s); }
template <HalcyraFloatBlock T>
void operator/=(T &self, const T &o) { vecmath_ops::update(vecmath_rules::divide, self, o); }
template <HalcyraFloatBlock T>
void operator/=(T &self, float s) { vecmath_ops::update(vecmath_rules::divide, self, s); }
template <HalcyraFloatBlock T>
void operator*=(T &self, float s) { vecmath_ops::update(vecmath_rules::multiply, self, s); }
template <HalcyraVector V>
void operator*=(V &self, const V &o) { vecmath_ops::update(vecmath_rules::multiply, self, o); }
template <HalcyraVector V>
void operator^=(V &self, const V &o) { vecmath_ops::update(vecmath_rules::power, self, o); }
template <HalcyraVector V>
void operator^=(V &self, float s) { vecmath_ops::update(vecmath_rules::power, self, s); }

// ---- Matrix products ---------------------------------------------------------------------------

// a x b. The fresh result is overwritten entirely by the product.
template <HalcyraMatrix M>
M operator*(const M &a, const M &b) {
  M r;
  vecmath_rules::product<M::SIZE, M::SIZE, M::SIZE>(r.data(), a.data(), b.data());
  return r;
}

// The column vector m x v.
template <HalcyraMatrix M>
typename M::Column operator*(const M &m, const typename M::Column &v) {
  typename M::Column r;
  vecmath_rules::product<1, M::SIZE, M::SIZE>(r.data(), m.data(), v.data());
  return r;
}

// self = self x o; the product is built in a scratch matrix, so self may be its own operand.
template <HalcyraMatrix M>
void operator*=(M &self, const M &o) {
  vecmath_rules::product<M::SIZE, M::SIZE, M::SIZE>(self.data(), self.data(), o.data());
}

// Element-by-element product.
template <HalcyraMatrix M>
M MATCOMPMULT(const M &a, const M &b) { return vecmath_ops::apply(vecmath_rules::multiply, a, b); }
