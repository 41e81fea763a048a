// The matrix types and their operators, the text form of vectors and matrices, and the colour packers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "float_match.h"
#include "vecmath/vec_types.h"

using vecmath_test::floatsOf;
using vecmath_test::sameFloats;

namespace {

struct ValueCase {
  const char *what;
  std::vector<float> got;
  std::vector<float> expected;
};

void checkAll(const std::vector<ValueCase> &cases) {
  for (const ValueCase &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(sameFloats(c.got, c.expected));
  }
}

TEST(MatrixTypes, Constructors) {
  checkAll({
      {"MAT2()", floatsOf(MAT2()), {1, 0, 0, 1}},
      {"MAT3()", floatsOf(MAT3()), {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"MAT4()", floatsOf(MAT4()), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"MAT2 elements", floatsOf(MAT2(1, 2, 3, 4)), {1, 2, 3, 4}},
      {"MAT2 columns", floatsOf(MAT2(VEC2(1, 2), VEC2(3, 4))), {1, 2, 3, 4}},
      {"MAT3 elements", floatsOf(MAT3(1, 2, 3, 4, 5, 6, 7, 8, 9)), {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"MAT3 columns", floatsOf(MAT3(VEC3(1, 2, 3), VEC3(4, 5, 6), VEC3(7, 8, 9))), {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"MAT4 elements", floatsOf(MAT4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"MAT4 columns",
       floatsOf(MAT4(VEC4(1, 2, 3, 4), VEC4(5, 6, 7, 8), VEC4(9, 10, 11, 12), VEC4(13, 14, 15, 16))),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
  });
}

TEST(MatrixTypes, Operators) {
  const MAT2 A(1, 2, 3, 4), B(5, 6, 7, 8);
  MAT2 C = A;
  C *= B;
  MAT2 D = A;
  D *= D;
  MAT2 E = A;
  E += 1.0f;
  E -= A;
  E /= MAT2(2, 2, 2, 2);
  E *= 4.0f;
  MAT2 F = A;
  F += A;
  F /= 2.0f;
  F -= 1.0f;
  const MAT4 counting(VEC4(1, 2, 3, 4), VEC4(5, 6, 7, 8), VEC4(9, 10, 11, 12), VEC4(13, 14, 15, 16));
  MAT4 squared = counting;
  squared *= squared;
  const MAT4 ones(VEC4(1, 1, 1, 1), VEC4(1, 1, 1, 1), VEC4(1, 1, 1, 1), VEC4(1, 1, 1, 1));
  const VEC4 minusZero(-0.0f, -0.0f, -0.0f, -0.0f);
  const MAT4 minusZeros(minusZero, minusZero, minusZero, minusZero);
  // Row 0 is 1e8, 1, -1e8, 0: the 1 is lost in the first partial sum, stored as a float.
  const MAT4 cancelling(VEC4(1e8f, 0, 0, 0), VEC4(1, 0, 0, 0), VEC4(-1e8f, 0, 0, 0), VEC4(0, 0, 0, 0));
  const std::vector<float> plusZeros(16, 0.0f);
  // Columns of this MAT3 are e1, e2, e0: it moves component 0 to row 1, 1 to row 2, 2 to row 0.
  const MAT3 rotate(VEC3(0, 1, 0), VEC3(0, 0, 1), VEC3(1, 0, 0));
  const MAT3 scale(VEC3(1, 0, 0), VEC3(0, 2, 0), VEC3(0, 0, 3));
  checkAll({
      {"A * B", floatsOf(A * B), {23, 34, 31, 46}},
      {"A * v", floatsOf(A * VEC2(1, 1)), {4, 6}},
      {"A *= B", floatsOf(C), {23, 34, 31, 46}},
      {"A *= A", floatsOf(D), {7, 10, 15, 22}},
      {"A - A", floatsOf(A - A), {0, 0, 0, 0}},
      {"A + B", floatsOf(A + B), {6, 8, 10, 12}},
      {"10 - A", floatsOf(10.0f - A), {9, 8, 7, 6}},
      {"A - 10", floatsOf(A - 10.0f), {-9, -8, -7, -6}},
      {"1 + A", floatsOf(1.0f + A), {2, 3, 4, 5}},
      {"A / 2", floatsOf(A / 2.0f), {0.5f, 1, 1.5f, 2}},
      {"12 / A", floatsOf(12.0f / A), {12, 6, 4, 3}},
      {"A / A", floatsOf(A / A), {1, 1, 1, 1}},
      {"A * 2", floatsOf(A * 2.0f), {2, 4, 6, 8}},
      {"2 * A", floatsOf(2.0f * A), {2, 4, 6, 8}},
      {"-A", floatsOf(-MAT2(0, 1, -2, 3)), {0.0f, -1, 2, -3}},
      {"MATCOMPMULT", floatsOf(MATCOMPMULT(A, A)), {1, 4, 9, 16}},
      {"compound + - / * with scalars and matrices", floatsOf(E), {2, 2, 2, 2}},
      {"compound with scalars", floatsOf(F), {0, 1, 2, 3}},
      {"MAT3 * VEC3", floatsOf(rotate * VEC3(1, 2, 3)), {3, 1, 2}},
      {"MAT3 * MAT3 applies the right one first", floatsOf((rotate * scale) * VEC3(1, 2, 3)), {9, 1, 4}},
      {"MAT3 * MAT3 the other way", floatsOf((scale * rotate) * VEC3(1, 2, 3)), {3, 2, 6}},
      {"MAT4() * VEC4", floatsOf(MAT4() * VEC4(1, 2, 3, 4)), {1, 2, 3, 4}},
      {"MAT4 * MAT4() ", floatsOf(MAT4(VEC4(1, 2, 3, 4), VEC4(5, 6, 7, 8), VEC4(9, 10, 11, 12),
                                       VEC4(13, 14, 15, 16)) * MAT4()),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"MAT4 *= itself", floatsOf(squared), {90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600}},
      // Each sum starts from +0, and +0 + -0 is +0.
      {"MAT4 products of -0 sum to +0", floatsOf(minusZeros * ones), plusZeros},
      {"MAT2 products of -0 sum to +0", floatsOf(MAT2(-0.0f, -0.0f, -0.0f, -0.0f) * A), {0, 0, 0, 0}},
      {"MAT4 partial sums rounded to float", floatsOf(cancelling * ones), plusZeros},
  });
}

TEST(TextForm, VectorsAndMatrices) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {TOSTRING(VEC2(1, 0.5f)), "{ 1, 0.5 }"},
      {TOSTRING(VEC3(1, 0.5f, -2)), "{ 1, 0.5, -2 }"},
      {TOSTRING(VEC4(1.0f / 3.0f, 0.1f, 12345678.0f, 1e-8f)), "{ 0.3333333, 0.1, 1.234568e+07, 1e-08 }"},
      {TOSTRING(VEC2(-0.0f, 100000)), "{ -0, 100000 }"},
      {TOSTRING(MAT2()), "{{ 1, 0 },\r\n { 0, 1 }}"},
      {TOSTRING(MAT2(1, 2, 3, 4)), "{{ 1, 3 },\r\n { 2, 4 }}"},
      {TOSTRING(MAT3(1, 2, 3, 4, 5, 6, 7, 8, 9)), "{{ 1, 4, 7 },\r\n { 2, 5, 8 },\r\n { 3, 6, 9 }}"},
      {TOSTRING(MAT4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)),
       "{{ 1, 5, 9, 13 },\r\n { 2, 6, 10, 14 },\r\n { 3, 7, 11, 15 },\r\n { 4, 8, 12, 16 }}"},
  };
  for (const auto &[got, expected] : cases) EXPECT_EQ(got, expected);
}

TEST(ColourPackers, ByteFormsAreExactForEveryByte) {
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<uint8_t>(v);
    const auto u = static_cast<uint32_t>(v);
    ASSERT_EQ(PACKRGB(b, uint8_t{0}, uint8_t{0}), 0xFF000000u | u << 16) << v;
    ASSERT_EQ(PACKRGB(uint8_t{0}, b, uint8_t{0}), 0xFF000000u | u << 8) << v;
    ASSERT_EQ(PACKRGB(uint8_t{0}, uint8_t{0}, b), 0xFF000000u | u) << v;
    ASSERT_EQ(PACKRGB(b, b, b), 0xFF000000u | u << 16 | u << 8 | u) << v;
    ASSERT_EQ(PACKRGBA(b, uint8_t{255}, uint8_t{0}, b), u << 24 | u << 16 | 0x0000FF00u) << v;
    ASSERT_EQ(PACKRGBA(uint8_t{0}, b, uint8_t{0}, uint8_t{7}), 0x07000000u | u << 8) << v;
  }
}

TEST(ColourPackers, FloatAndLiteralForms) {
  EXPECT_EQ(PACKRGB(255, 0, 255), 0xFFFF00FFu);
  EXPECT_EQ(PACKRGB(1.0, 0.0, 1.0), 0xFFFF00FFu);
  EXPECT_EQ(PACKRGB(1.0f, 0.0f, 1.0f), 0xFFFF00FFu);
  EXPECT_EQ(PACKRGBA(0, 0, 255, 128), 0x800000FFu);
  EXPECT_EQ(PACKRGBA(0.0f, 0.0f, 1.0f, 0.5f), 0x800000FFu);  // 127.5 rounds to the even 128
  EXPECT_EQ(PACKRGB(1.0f, 0.5f, 0.0f), 0xFFFF8000u);
  EXPECT_EQ(PACKRGB(1.2f, 0.0f, 0.0f), 0xFF320000u);  // no clamping: 306 leaves 50
  // A floating channel among integers takes the float form: 1 is full intensity there.
  EXPECT_EQ(PACKRGB(1, 0.0, 0), 0xFFFF0000u);
}

}  // namespace
