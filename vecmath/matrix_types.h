/*
 * Supplies the square matrix values that the operators and text functions handle through one
 * shared shape: SIZE, COUNT, a Column type and data() over a single bare array. The types do no
 * arithmetic themselves; element-wise operators loop over COUNT floats, while matrix products take
 * SIZE as their dimensions and Column as the type of a matrix-times-vector result. COUNT must
 * therefore stay SIZE squared, and another data member would break the array layout that the
 * assertions at the end check.
 */
#pragma once
// MAT2, MAT3 and MAT4: square float matrices stored column-major as plain float arrays (row r,
// column c of an N x N matrix is element c*N + r), the layout MATMULT expects. A fresh matrix is
// the identity (what IDENTITYMATRIXSET writes).
#include <cstdint>
#include <type_traits>

#include "halcyra_tool.h"
#include "vecmath/vector_types.h"

struct MAT2 {
  static constexpr int32_t SIZE = 2;
  static constexpr int32_t COUNT = 4;
  using Column = VEC2;
  float m[COUNT];

  constexpr MAT2() : m{} {
    // m{} has already zeroed the array, so just the diagonal is left to write: a step of SIZE + 1
    // = 3 reaches elements 0 and 3.
    for (int32_t k = 0; k < COUNT; k += SIZE + 1) m[k] = 1.0f;
  }
  // Elements in storage order, column by column.
  constexpr MAT2(float m0, float m1, float m2, float m3) : m{m0, m1, m2, m3} {}
  constexpr MAT2(const VEC2 &c0, const VEC2 &c1) : m{c0.x, c0.y, c1.x, c1.y} {}

  float *data() { return m; }
  const float *data() const { return m; }
  // k is a storage index and is not checked against COUNT: in a MAT2, element 2 is row 0 of column
  // 1.
  float &operator[](int32_t k) { return m[k]; }
  const float &operator[](int32_t k) const { return m[k]; }
};

struct MAT3 {
  static constexpr int32_t SIZE = 3;
  static constexpr int32_t COUNT = 9;
  using Column = VEC3;
  float m[COUNT];

  constexpr MAT3() : m{} {
    for (int32_t k = 0; k < COUNT; k += SIZE + 1) m[k] = 1.0f;
  }
  constexpr MAT3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8)
      : m{m0, m1, m2, m3, m4, m5, m6, m7, m8} {}
  // Each argument fills a column, not a row, so c1.y lands in element 4, which is row 1 of column
  // 1.
  constexpr MAT3(const VEC3 &c0, const VEC3 &c1, const VEC3 &c2)
      : m{c0.x, c0.y, c0.z, c1.x, c1.y, c1.z, c2.x, c2.y, c2.z} {}

  float *data() { return m; }
  const float *data() const { return m; }
  float &operator[](int32_t k) { return m[k]; }
  const float &operator[](int32_t k) const { return m[k]; }
};

struct MAT4 {
  static constexpr int32_t SIZE = 4;
  static constexpr int32_t COUNT = 16;
  using Column = VEC4;
  float m[COUNT];

  constexpr MAT4() : m{} {
    for (int32_t k = 0; k < COUNT; k += SIZE + 1) m[k] = 1.0f;
  }
  constexpr MAT4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
                 float m9, float m10, float m11, float m12, float m13, float m14, float m15)
      : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15} {}
  constexpr MAT4(const VEC4 &c0, const VEC4 &c1, const VEC4 &c2, const VEC4 &c3)
      : m{c0.x, c0.y, c0.z, c0.w, c1.x, c1.y, c1.z, c1.w, c2.x, c2.y, c2.z, c2.w, c3.x, c3.y, c3.z, c3.w} {}

  float *data() { return m; }
  const float *data() const { return m; }
  float &operator[](int32_t k) { return m[k]; }
  const float &operator[](int32_t k) const { return m[k]; }
};

static_assert(sizeof(MAT2) == 4 * sizeof(float) && alignof(MAT2) == alignof(float));
static_assert(sizeof(MAT3) == 9 * sizeof(float) && alignof(MAT3) == alignof(float));
static_assert(sizeof(MAT4) == 16 * sizeof(float) && alignof(MAT4) == alignof(float));
static_assert(std::is_standard_layout_v<MAT2> && std::is_trivially_copyable_v<MAT2>);
static_assert(std::is_standard_layout_v<MAT3> && std::is_trivially_copyable_v<MAT3>);
static_assert(std::is_standard_layout_v<MAT4> && std::is_trivially_copyable_v<MAT4>);
