#pragma once
// VEC2, VEC3 and VEC4: 2, 3 and 4 floats laid out as a plain float array (component i is element i),
// so the kernels take them directly. A fresh vector is all 0.0.
//
// Group accessors: for every group of two or more components in increasing index order there is a
// read accessor v.xz() returning a new vector and a write accessor v.xz(VEC2(...)) storing into the
// group, under three equal names, one per alphabet: x y z w, r g b a and s t p q.
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Read and write accessors of one group, under its names in the three alphabets.
#define HALCYRA_GROUP2(X, C, T, I, J)                                \
  VEC2 X() const { return VEC2(data()[I], data()[J]); }              \
  void X(const VEC2 &v) { data()[I] = v.x, data()[J] = v.y; }        \
  VEC2 C() const { return X(); }                                     \
  void C(const VEC2 &v) { X(v); }                                    \
  VEC2 T() const { return X(); }                                     \
  void T(const VEC2 &v) { X(v); }

#define HALCYRA_GROUP3(X, C, T, I, J, K)                                         \
  VEC3 X() const { return VEC3(data()[I], data()[J], data()[K]); }               \
  void X(const VEC3 &v) { data()[I] = v.x, data()[J] = v.y, data()[K] = v.z; }   \
  VEC3 C() const { return X(); }                                                 \
  void C(const VEC3 &v) { X(v); }                                                \
  VEC3 T() const { return X(); }                                                 \
  void T(const VEC3 &v) { X(v); }

#define HALCYRA_GROUP4(X, C, T)                   \
  VEC4 X() const { return *this; }                \
  void X(const VEC4 &v) { *this = v; }            \
  VEC4 C() const { return X(); }                  \
  void C(const VEC4 &v) { X(v); }                 \
  VEC4 T() const { return X(); }                  \
  void T(const VEC4 &v) { X(v); }

struct VEC2 {
  static constexpr int32_t COUNT = 2;
  float x = 0.0f, y = 0.0f;

  constexpr VEC2() = default;
  constexpr VEC2(float x_, float y_) : x(x_), y(y_) {}

  float *data() { return &x; }
  const float *data() const { return &x; }

  HALCYRA_GROUP2(xy, rg, st, 0, 1)
};

struct VEC3 {
  static constexpr int32_t COUNT = 3;
  float x = 0.0f, y = 0.0f, z = 0.0f;

  constexpr VEC3() = default;
  constexpr VEC3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr VEC3(const VEC2 &xy_, float z_) : x(xy_.x), y(xy_.y), z(z_) {}
  constexpr VEC3(float x_, const VEC2 &yz_) : x(x_), y(yz_.x), z(yz_.y) {}

  float *data() { return &x; }
  const float *data() const { return &x; }

  HALCYRA_GROUP2(xy, rg, st, 0, 1)
  HALCYRA_GROUP2(xz, rb, sp, 0, 2)
  HALCYRA_GROUP2(yz, gb, tp, 1, 2)
  HALCYRA_GROUP3(xyz, rgb, stp, 0, 1, 2)
};

struct VEC4 {
  static constexpr int32_t COUNT = 4;
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

  constexpr VEC4() = default;
  constexpr VEC4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr VEC4(const VEC2 &xy_, const VEC2 &zw_) : x(xy_.x), y(xy_.y), z(zw_.x), w(zw_.y) {}
  constexpr VEC4(const VEC3 &xyz_, float w_) : x(xyz_.x), y(xyz_.y), z(xyz_.z), w(w_) {}
  constexpr VEC4(float x_, const VEC3 &yzw_) : x(x_), y(yzw_.x), z(yzw_.y), w(yzw_.z) {}
  constexpr VEC4(const VEC2 &xy_, float z_, float w_) : x(xy_.x), y(xy_.y), z(z_), w(w_) {}
  constexpr VEC4(float x_, const VEC2 &yz_, float w_) : x(x_), y(yz_.x), z(yz_.y), w(w_) {}
  constexpr VEC4(float x_, float y_, const VEC2 &zw_) : x(x_), y(y_), z(zw_.x), w(zw_.y) {}

  float *data() { return &x; }
  const float *data() const { return &x; }

  HALCYRA_GROUP2(xy, rg, st, 0, 1)
  HALCYRA_GROUP2(xz, rb, sp, 0, 2)
  HALCYRA_GROUP2(xw, ra, sq, 0, 3)
  HALCYRA_GROUP2(yz, gb, tp, 1, 2)
  HALCYRA_GROUP2(yw, ga, tq, 1, 3)
  HALCYRA_GROUP2(zw, ba, pq, 2, 3)
  HALCYRA_GROUP3(xyz, rgb, stp, 0, 1, 2)
  HALCYRA_GROUP3(xyw, rga, stq, 0, 1, 3)
  HALCYRA_GROUP3(xzw, rba, spq, 0, 2, 3)
  HALCYRA_GROUP3(yzw, gba, tpq, 1, 2, 3)
  HALCYRA_GROUP4(xyzw, rgba, stpq)
};

#undef HALCYRA_GROUP2
#undef HALCYRA_GROUP3
#undef HALCYRA_GROUP4

// The kernels read and write these as float arrays: no padding, fields in order.
static_assert(sizeof(VEC2) == 2 * sizeof(float) && alignof(VEC2) == alignof(float));
static_assert(sizeof(VEC3) == 3 * sizeof(float) && alignof(VEC3) == alignof(float));
static_assert(sizeof(VEC4) == 4 * sizeof(float) && alignof(VEC4) == alignof(float));
static_assert(std::is_standard_layout_v<VEC2> && std::is_trivially_copyable_v<VEC2>);
static_assert(std::is_standard_layout_v<VEC3> && std::is_trivially_copyable_v<VEC3>);
static_assert(std::is_standard_layout_v<VEC4> && std::is_trivially_copyable_v<VEC4>);
static_assert(offsetof(VEC2, x) == 0 && offsetof(VEC2, y) == 4);
static_assert(offsetof(VEC3, x) == 0 && offsetof(VEC3, y) == 4 && offsetof(VEC3, z) == 8);
static_assert(offsetof(VEC4, x) == 0 && offsetof(VEC4, y) == 4 && offsetof(VEC4, z) == 8 &&
              offsetof(VEC4, w) == 12);
