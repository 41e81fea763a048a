#pragma once
// Arithmetic, power (^) and comparison operators of the vector and matrix types. Every operator lays
// its operands out as float arrays and calls one kernel; a scalar travels as a one-element array on
// the side where it was written, so s - v computes s - v[i] and v - s computes v[i] - s.
// Comparisons answer a truth vector of -1.0 (true) and 0.0 (false), not a bool.
#include <concepts>
#include <cstdint>

#include "halcyra_tool.h"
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

using BinaryKernel = void (*)(float *, int32_t, const float *, int32_t, const float *, int32_t);

template <HalcyraFloatBlock T>
T apply(BinaryKernel kernel, const T &a, const T &b) {
  T r;
  kernel(r.data(), T::COUNT, a.data(), T::COUNT, b.data(), T::COUNT);
  return r;
}

template <HalcyraFloatBlock T>
T apply(BinaryKernel kernel, float s, const T &b) {
  T r;
  kernel(r.data(), T::COUNT, &s, 1, b.data(), T::COUNT);
  return r;
}

template <HalcyraFloatBlock T>
T apply(BinaryKernel kernel, const T &a, float s) {
  T r;
  kernel(r.data(), T::COUNT, a.data(), T::COUNT, &s, 1);
  return r;
}

template <HalcyraFloatBlock T>
void update(BinaryKernel kernel, T &self, const T &operand) {
  kernel(self.data(), T::COUNT, self.data(), T::COUNT, operand.data(), T::COUNT);
}

template <HalcyraFloatBlock T>
void update(BinaryKernel kernel, T &self, float s) {
  kernel(self.data(), T::COUNT, self.data(), T::COUNT, &s, 1);
}

}  // namespace vecmath_ops

// ---- Negation, +, -, / (vectors and matrices, element by element) -----------------------------

template <HalcyraFloatBlock T>
T operator-(const T &v) { return vecmath_ops::apply(VECSUB, 0.0f, v); }

template <HalcyraFloatBlock T>
T operator+(const T &a, const T &b) { return vecmath_ops::apply(VECSUM, a, b); }
template <HalcyraFloatBlock T>
T operator+(float s, const T &b) { return vecmath_ops::apply(VECSUM, s, b); }
template <HalcyraFloatBlock T>
T operator+(const T &a, float s) { return vecmath_ops::apply(VECSUM, a, s); }

template <HalcyraFloatBlock T>
T operator-(const T &a, const T &b) { return vecmath_ops::apply(VECSUB, a, b); }
template <HalcyraFloatBlock T>
T operator-(float s, const T &b) { return vecmath_ops::apply(VECSUB, s, b); }
template <HalcyraFloatBlock T>
T operator-(const T &a, float s) { return vecmath_ops::apply(VECSUB, a, s); }

template <HalcyraFloatBlock T>
T operator/(const T &a, const T &b) { return vecmath_ops::apply(VECDIV, a, b); }
template <HalcyraFloatBlock T>
T operator/(float s, const T &b) { return vecmath_ops::apply(VECDIV, s, b); }
template <HalcyraFloatBlock T>
T operator/(const T &a, float s) { return vecmath_ops::apply(VECDIV, a, s); }

// ---- * : element-wise for vectors, scalar products for both ------------------------------------

template <HalcyraVector V>
V operator*(const V &a, const V &b) { return vecmath_ops::apply(VECMUL, a, b); }
template <HalcyraFloatBlock T>
T operator*(float s, const T &b) { return vecmath_ops::apply(VECMUL, s, b); }
template <HalcyraFloatBlock T>
T operator*(const T &a, float s) { return vecmath_ops::apply(VECMUL, a, s); }

// ---- ^ (power), vectors only ---------------------------------------------------------------------

template <HalcyraVector V>
V operator^(const V &a, const V &b) { return vecmath_ops::apply(VECPOT, a, b); }
template <HalcyraVector V>
V operator^(float s, const V &b) { return vecmath_ops::apply(VECPOT, s, b); }
template <HalcyraVector V>
V operator^(const V &a, float s) { return vecmath_ops::apply(VECPOT, a, s); }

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

HALCYRA_COMPARISON(==, VECSAME)
HALCYRA_COMPARISON(!=, VECNOTSAME)
HALCYRA_COMPARISON(>, VECBIGGER)
HALCYRA_COMPARISON(<, VECSMALER)
HALCYRA_COMPARISON(>=, VECBIGGERSAME)
HALCYRA_COMPARISON(<=, VECSMALERSAME)
#undef HALCYRA_COMPARISON_FOR
#undef HALCYRA_COMPARISON

// ---- Compound assignments: change the left operand in place, return nothing -----------------------

template <HalcyraFloatBlock T>
void operator+=(T &self, const T &o) { vecmath_ops::update(VECSUM, self, o); }
template <HalcyraFloatBlock T>
void operator+=(T &self, float s) { vecmath_ops::update(VECSUM, self, s); }
template <HalcyraFloatBlock T>
void operator-=(T &self, const T &o) { vecmath_ops::update(VECSUB, self, o); }
template <HalcyraFloatBlock T>
void operator-=(T &self, float s) { vecmath_ops::update(VECSUB, self, s); }
template <HalcyraFloatBlock T>
void operator/=(T &self, const T &o) { vecmath_ops::update(VECDIV, self, o); }
template <HalcyraFloatBlock T>
void operator/=(T &self, float s) { vecmath_ops::update(VECDIV, self, s); }
template <HalcyraFloatBlock T>
void operator*=(T &self, float s) { vecmath_ops::update(VECMUL, self, s); }
template <HalcyraVector V>
void operator*=(V &self, const V &o) { vecmath_ops::update(VECMUL, self, o); }
template <HalcyraVector V>
void operator^=(V &self, const V &o) { vecmath_ops::update(VECPOT, self, o); }
template <HalcyraVector V>
void operator^=(V &self, float s) { vecmath_ops::update(VECPOT, self, s); }

// ---- Matrix products ---------------------------------------------------------------------------

// a x b. The fresh result is overwritten entirely by the product.
template <HalcyraMatrix M>
M operator*(const M &a, const M &b) {
  M r;
  MATMULT(r.data(), M::SIZE, M::SIZE, a.data(), M::SIZE, M::SIZE, b.data(), M::SIZE, M::SIZE);
  return r;
}

// The column vector m x v.
template <HalcyraMatrix M>
typename M::Column operator*(const M &m, const typename M::Column &v) {
  typename M::Column r;
  MATMULT(r.data(), 1, M::SIZE, m.data(), M::SIZE, M::SIZE, v.data(), 1, M::SIZE);
  return r;
}

// self = self x o; the kernel works in a scratch matrix, so self may be its own operand.
template <HalcyraMatrix M>
void operator*=(M &self, const M &o) {
  MATMULT(self.data(), M::SIZE, M::SIZE, self.data(), M::SIZE, M::SIZE, o.data(), M::SIZE, M::SIZE);
}

// Element-by-element product.
template <HalcyraMatrix M>
M MATCOMPMULT(const M &a, const M &b) { return vecmath_ops::apply(VECMUL, a, b); }
