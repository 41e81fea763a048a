// Values of the kernels: rounding rules, IEEE results, precision of sums, truth tests, the colour
// packer and aliasing of the output with an input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "float_match.h"
#include "halcyra_tool.h"

using vecmath_test::sameFloat;
using vecmath_test::sameFloats;

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

using Unary = void (*)(float *, int32_t, const float *, int32_t);
using Binary = void (*)(float *, int32_t, const float *, int32_t, const float *, int32_t);

float binary(Binary kernel, float a, float b) {
  float out = 0.0f;
  kernel(&out, 1, &a, 1, &b, 1);
  return out;
}

std::vector<float> unary(Unary kernel, const std::vector<float> &x) {
  std::vector<float> out(x.size(), 99.0f);
  kernel(out.data(), static_cast<int32_t>(x.size()), x.data(), static_cast<int32_t>(x.size()));
  return out;
}

struct BinaryCase {
  const char *what;
  Binary kernel;
  float a, b;
  float expected;
};

TEST(KernelValues, ArithmeticAndPower) {
  const std::vector<BinaryCase> cases = {
      {"1 / 0", VECDIV, 1, 0, kInf},
      {"-1 / 0", VECDIV, -1, 0, -kInf},
      {"0 / 0", VECDIV, 0, 0, kNaN},
      {"sum overflows to infinity", VECSUM, 3e38f, 3e38f, kInf},
      {"power", VECPOT, 2, 10, 1024},
      {"anything to the power 0", VECPOT, kNaN, 0, 1},
      {"negative base, fractional exponent", VECPOT, -8, 1.0f / 3.0f, kNaN},
      {"zero to a negative power", VECPOT, 0, -1, kInf},
      {"min takes b on equality", VECMIN, 0.0f, -0.0f, -0.0f},
      {"min takes b on equality, other zero", VECMIN, -0.0f, 0.0f, 0.0f},
      {"max takes b on equality", VECMAX, -0.0f, 0.0f, 0.0f},
      {"min", VECMIN, -3, 2, -3},
      {"max", VECMAX, -3, 2, 2},
  };
  for (const BinaryCase &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(sameFloat(binary(c.kernel, c.a, c.b), c.expected)) << binary(c.kernel, c.a, c.b);
  }
}

// Operands are rounded half to even, the remainder takes the dividend's sign, and the cases without an
// integer result give 0 instead of trapping.
TEST(KernelValues, RemainderOfRoundedOperands) {
  const std::vector<BinaryCase> cases = {
      {"7.4 mod 2.6 is 7 mod 3", VECMOD, 7.4f, 2.6f, 1},
      {"negative dividend", VECMOD, -7, 3, -1},
      {"negative divisor", VECMOD, 7, -3, 1},
      {"2.5 rounds down to the even 2", VECMOD, 2.5f, 2, 0},
      {"3.5 rounds up to the even 4", VECMOD, 3.5f, 3, 1},
      {"-2.5 rounds to -2", VECMOD, -2.5f, 3, -2},
      {"divisor 0.5 rounds to even 0", VECMOD, 5, 0.5f, 0},
      {"divisor 0", VECMOD, 5, 0, 0},
      {"divisor -0.4 rounds to 0", VECMOD, 5, -0.4f, 0},
      {"smallest integer is in range", VECMOD, -2147483648.0f, 7, -2},
      {"smallest integer by -1", VECMOD, -2147483648.0f, -1, 0},
      {"dividend 2^31 out of range", VECMOD, 2147483648.0f, 7, 0},
      {"largest float below 2^31", VECMOD, 2147483520.0f, 1000, 520},
      {"divisor out of range", VECMOD, 7, -3e9f, 0},
      {"NaN dividend", VECMOD, kNaN, 3, 0},
      {"infinite divisor", VECMOD, 7, kInf, 0},
  };
  for (const BinaryCase &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(sameFloat(binary(c.kernel, c.a, c.b), c.expected)) << binary(c.kernel, c.a, c.b);
  }
}

TEST(KernelValues, ComparisonsWriteMinusOneOrZero) {
  const float a[] = {1, 2, 3};
  const float b[] = {2};
  float out[3];
  VECBIGGER(out, 3, a, 3, b, 1);
  EXPECT_TRUE(sameFloats({out, out + 3}, {0, 0, -1}));
  VECSMALERSAME(out, 3, a, 3, b, 1);
  EXPECT_TRUE(sameFloats({out, out + 3}, {-1, -1, 0}));
  // +0.0 and -0.0 are the same number.
  EXPECT_TRUE(sameFloat(binary(VECSAME, 0.0f, -0.0f), -1));
  EXPECT_TRUE(sameFloat(binary(VECNOTSAME, 0.0f, -0.0f), 0));
}

struct UnaryCase {
  const char *what;
  Unary kernel;
  std::vector<float> x;
  std::vector<float> expected;
};

TEST(KernelValues, RoundingSignAndRoots) {
  const std::vector<UnaryCase> cases = {
      {"sign, -0.0 gives +0.0", VECSING, {-3, -0.0f, 0.0f, 5, kNaN}, {-1, 0, 0, 1, 0}},
      {"abs clears the sign", VECABS, {-3, -0.0f, 2.5f, -kInf}, {3, 0, 2.5f, kInf}},
      {"floor", VECFLOOR, {-0.5f, 2.0f, 2.75f, -3}, {-1, 2, 2, -3}},
      {"ceil of a negative fraction is +0.0", VECCEIL, {-0.5f, 2.0f, 2.25f, -2.5f}, {0.0f, 2, 3, -2}},
      {"ceil keeps integral values, -0.0 included", VECCEIL, {-0.0f, kInf, -7}, {-0.0f, kInf, -7}},
      {"fract", VECFRACT, {-1.25f, 2.75f, 3, -0.0f}, {0.75f, 0.75f, 0, 0}},
      {"fract of a tiny negative rounds up to 1.0", VECFRACT, {-1e-10f, -1e-30f}, {1, 1}},
      {"square root", VECSQRT, {4, 2.25f, 0, -1}, {2, 1.5f, 0, kNaN}},
  };
  for (const UnaryCase &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(sameFloats(unary(c.kernel, c.x), c.expected));
  }
}

TEST(KernelValues, LengthDistanceDot) {
  const float v34[] = {3, 4};
  const float p[] = {1, 1};
  const float q[] = {4, 5};
  const float a[] = {1, 2, 3};
  const float b[] = {4, 5, 6};
  EXPECT_EQ(VECLENGTH(v34, 2), 5.0f);
  EXPECT_EQ(VECDISTANCE(p, 2, q, 2), 5.0f);
  EXPECT_EQ(VECDISTANCE(q, 2, p, 2), 5.0f);
  EXPECT_EQ(VECDOT(a, 3, b, 3), 32.0f);
  EXPECT_EQ(VECDISTANCE(a, 0, b, 0), 0.0f);
}

// Sums run in a double accumulator: 1e8 + 1 survives until -1e8 takes the 1e8 away again. A float
// accumulator would lose the 1.
TEST(KernelValues, SumsAccumulateInDouble) {
  const float a[] = {1e8f, 1, -1e8f};
  const float ones[] = {1, 1, 1};
  EXPECT_EQ(VECDOT(a, 3, ones, 3), 1.0f);
  // 4096^2 + 8 ones is 16777224, whose root rounds to 4096 + 2^-10; a float accumulator would drop
  // each 1 against 2^24 and give 4096.
  const float v[] = {4096, 1, 1, 1, 1, 1, 1, 1, 1};
  const float zeros[9] = {};
  EXPECT_EQ(VECLENGTH(v, 9), 4096.0f + 0x1p-10f);
  EXPECT_EQ(VECDISTANCE(v, 9, zeros, 9), 4096.0f + 0x1p-10f);
  EXPECT_EQ(VECDISTANCE(zeros, 9, v, 9), 4096.0f + 0x1p-10f);
}

TEST(KernelValues, NormalizeWithAndWithoutAliasing) {
  float out[2];
  const float x[] = {3, 4};
  VECNORMALIZE(out, 2, x, 2);
  EXPECT_TRUE(sameFloats({out, out + 2}, {0.6f, 0.8f}));
  // The length is taken before anything is written, so normalising in place gives the same result.
  float inPlace[] = {3, 4};
  VECNORMALIZE(inPlace, 2, inPlace, 2);
  EXPECT_TRUE(sameFloats({inPlace, inPlace + 2}, {0.6f, 0.8f}));
  float zero[] = {0, 0};
  VECNORMALIZE(zero, 2, zero, 2);
  EXPECT_TRUE(sameFloats({zero, zero + 2}, {kNaN, kNaN}));
}

TEST(KernelValues, ClampSmoothStepMix) {
  float out[2];
  const float x[] = {0.5f, 2};
  const float lo[] = {1};
  const float hi[] = {0};
  VECCLAMP(out, 2, x, 2, lo, 1, hi, 1);  // lo above hi: below lo gives lo, all else hi
  EXPECT_TRUE(sameFloats({out, out + 2}, {1, 0}));

  const float zero[] = {0};
  VECSMOOTSTEP(out, 1, zero, 1, nullptr, 0, nullptr, 0);  // 1 / 0
  EXPECT_TRUE(sameFloat(out[0], kInf));

  const float a[] = {0};
  const float b[] = {10};
  const std::vector<std::pair<float, float>> factors = {{0.25f, 2.5f}, {2, 10}, {-1, 0}, {1, 10}, {0, 0}};
  for (const auto &[t, expected] : factors) {
    VECMIX(out, 1, a, 1, b, 1, &t, 1);
    EXPECT_EQ(out[0], expected) << "t = " << t;
  }
}

TEST(KernelValues, FaceForwardAndReflect) {
  float out[2];
  const float N[] = {0, 1};
  const float Iaway[] = {0, -1};
  const float Itoward[] = {0, 1};
  const float Iflat[] = {1, 0};
  VECFACEFORWARD(out, 2, N, 2, Iaway, 2, N, 2);
  EXPECT_TRUE(sameFloats({out, out + 2}, {0, 1}));
  VECFACEFORWARD(out, 2, N, 2, Itoward, 2, N, 2);
  EXPECT_TRUE(sameFloats({out, out + 2}, {-0.0f, -1}));
  VECFACEFORWARD(out, 2, N, 2, Iflat, 2, N, 2);  // a dot product of exactly 0 gives -N
  EXPECT_TRUE(sameFloats({out, out + 2}, {-0.0f, -1}));

  const float I[] = {1, -1};
  VECREFLECT(out, 2, I, 2, N, 2);
  EXPECT_TRUE(sameFloats({out, out + 2}, {1, 1}));
}

// The dot product is taken once, before anything is written. Recomputing it per element after the
// output (an input too) has changed would flip the later elements.
TEST(KernelValues, FaceForwardAndReflectAliasing) {
  const float N[] = {1, 2};
  const float I[] = {1, 1};
  float nref[] = {-1, -1};  // dot -2: out is N
  VECFACEFORWARD(nref, 2, N, 2, I, 2, nref, 2);
  EXPECT_TRUE(sameFloats({nref, nref + 2}, {1, 2}));

  float i2[] = {1, 0};
  const float n2[] = {1, 1};  // dot 1: I - 2N
  VECREFLECT(i2, 2, i2, 2, n2, 2);
  EXPECT_TRUE(sameFloats({i2, i2 + 2}, {-1, -2}));

  float n3[] = {1, 1};
  const float i3[] = {1, 0};
  VECREFLECT(n3, 2, i3, 2, n3, 2);
  EXPECT_TRUE(sameFloats({n3, n3 + 2}, {-1, -2}));
}

struct TruthCase {
  std::vector<float> v;
  int8_t any, all;
};

TEST(KernelValues, TruthTests) {
  const std::vector<TruthCase> cases = {
      {{0, 0, -1}, -1, 0}, {{0, 0}, 0, 0},         {{}, 0, -1},         {{-1, 2}, -1, -1},
      {{-1, 0}, -1, 0},    {{-0.0f, 0}, 0, 0},     {{kNaN}, -1, -1},    {{0.5f, -0.0f}, -1, 0},
  };
  for (const TruthCase &c : cases) {
    SCOPED_TRACE(vecmath_test::show(c.v));
    const int32_t n = static_cast<int32_t>(c.v.size());
    EXPECT_EQ(VECANYTRUE(c.v.data(), n), c.any);
    EXPECT_EQ(VECALLTRUE(c.v.data(), n), c.all);
  }
}

struct ColourCase {
  const char *what;
  std::vector<float> v;
  uint32_t expected;
};

TEST(KernelValues, ColourPacker) {
  const std::vector<ColourCase> cases = {
      {"127.5 rounds to the even 128", {1, 0.5f, 0}, 0xFFFF8000u},
      {"alpha from the fourth component", {0, 0, 1, 0.5f}, 0x800000FFu},
      {"1.2 gives 306, which leaves 50", {1.2f, 0, 0}, 0xFF320000u},
      {"-0.1 gives -26, which leaves 230", {0, -0.1f, 0}, 0xFF00E600u},
      {"382.5 rounds to the even 382, which leaves 126", {0, 0, 1.5f}, 0xFF00007Eu},
      {"-127.5 rounds to -128, which leaves 128", {-0.5f, 0, 0, 1}, 0xFF800000u},
      {"huge, infinite and NaN channels leave 0", {1e30f, kInf, kNaN, -1e30f}, 0x00000000u},
  };
  for (const ColourCase &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VECRGB(c.v.data(), static_cast<int32_t>(c.v.size())), c.expected);
  }
}

}  // namespace
