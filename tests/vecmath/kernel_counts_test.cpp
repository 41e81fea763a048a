// Count rules of the kernels: scalar broadcast on either side, optional operands, and calls whose
// counts do not fit, which must leave the output exactly as it was (nothing beyond n is ever written).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "float_match.h"
#include "halcyra_tool.h"

using vecmath_test::sameFloats;

namespace {

// A slot that still holds this value counts as unwritten, so no case may expect 99 as a computed
// result.
constexpr float kUntouched = 99.0f;
constexpr int kSlots = 6;  // more than any n below, so stray writes past n show

using Binary = void (*)(float *, int32_t, const float *, int32_t, const float *, int32_t);

// Runs a call on an output buffer prefilled with kUntouched and returns the whole buffer.
std::vector<float> runOnBuffer(const std::function<void(float *)> &call) {
  // The whole buffer is returned, not just the first n elements, so that one comparison checks
  // both the results and the slots behind them.
  std::vector<float> out(kSlots, kUntouched);
  call(out.data());
  return out;
}

// The expected buffer: `written` at the front, kUntouched after it.
std::vector<float> buffer(std::vector<float> written) {
  // The list must not be longer than kSlots, or resize would cut it. {9, 8, 7} becomes {9, 8, 7,
  // 99, 99, 99}, and an empty list becomes six untouched slots, which is how a call that must
  // write nothing is expressed.
  written.resize(kSlots, kUntouched);
  return written;
}

// The counts are kept apart from the vectors' sizes because some cases pass a count that the data
// does not have, such as -3 with three elements.
struct BroadcastCase {
  const char *what;
  int32_t n;
  std::vector<float> a;
  int32_t na;
  std::vector<float> b;
  int32_t nb;
  std::vector<float> expected;  // empty: nothing may be written
};

// VECSUB shows which operand is which.
TEST(KernelCounts, BroadcastRuleOnSubtraction) {
  // An operand of count 1 is accepted only if the other count equals n; otherwise both must equal
  // n. So 5 - 2 gives 3 for n = 1, while the same two scalars write nothing for n = 3. The zero
  // scalar shows that the count decides, not the value: 0 - {1, 2, 3} is {-1, -2, -3}.
  const std::vector<BroadcastCase> cases = {
      {"scalar on the left", 3, {10}, 1, {1, 2, 3}, 3, {9, 8, 7}},
      {"zero scalar on the left", 3, {0}, 1, {1, 2, 3}, 3, {-1, -2, -3}},
      {"scalar on the right", 3, {1, 2, 3}, 3, {1}, 1, {0, 1, 2}},
      {"element by element", 3, {5, 6, 7}, 3, {1, 2, 3}, 3, {4, 4, 4}},
      {"scalar with scalar into one element", 1, {5}, 1, {2}, 1, {3}},
      {"scalar with scalar never fills a longer output", 3, {5}, 1, {2}, 1, {}},
      {"left scalar taken first, right too long for n", 1, {5}, 1, {1, 2, 3}, 3, {}},
      {"left scalar, right of another length", 3, {5}, 1, {1, 2}, 2, {}},
      {"right scalar, left of another length", 3, {1, 2}, 2, {5}, 1, {}},
      {"both longer than n", 2, {1, 2, 3}, 3, {1, 2, 3}, 3, {}},
      {"left shorter than n", 3, {1, 2}, 2, {1, 2, 3}, 3, {}},
      {"right shorter than n", 3, {1, 2, 3}, 3, {1, 2}, 2, {}},
      {"zero count", 0, {1}, 1, {1}, 1, {}},
      {"negative count", -1, {1}, 1, {1}, 1, {}},
      {"negative operand counts", 3, {1, 2, 3}, -3, {1, 2, 3}, -3, {}},
  };
  for (const BroadcastCase &c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = runOnBuffer([&](float *out) { VECSUB(out, c.n, c.a.data(), c.na, c.b.data(), c.nb); });
    EXPECT_TRUE(sameFloats(got, buffer(c.expected)));
  }
}

// Swapped operands show only where the two lists differ, as for VECSUB or VECBIGGER; for symmetric
// kernels such as VECSUM both lists are the same, and the case checks just the values and counts.
struct BinaryKernelCase {
  const char *name;
  Binary kernel;
  std::vector<float> scalarLeft;   // [2] with [1, 2, 3]
  std::vector<float> scalarRight;  // [1, 2, 3] with [2]
};

// Every kernel under the broadcast rule keeps the operands in order whichever side is the scalar.
TEST(KernelCounts, EveryBroadcastKernelKeepsOperandOrder) {
  // Comparisons yield -1 for true and 0 for false: 2 > {1, 2, 3} is {-1, 0, 0}. For VECMOD, 2 mod
  // {1, 2, 3} is {0, 0, 2} and {1, 2, 3} mod 2 is {1, 0, 1}. The comparison is exact, so 2/3 is
  // written as a float division instead of a rounded decimal.
  const std::vector<BinaryKernelCase> cases = {
      {"VECSUM", VECSUM, {3, 4, 5}, {3, 4, 5}},
      {"VECSUB", VECSUB, {1, 0, -1}, {-1, 0, 1}},
      {"VECMUL", VECMUL, {2, 4, 6}, {2, 4, 6}},
      {"VECDIV", VECDIV, {2, 1, 2.0f / 3.0f}, {0.5f, 1, 1.5f}},
      {"VECPOT", VECPOT, {2, 4, 8}, {1, 4, 9}},
      {"VECMOD", VECMOD, {0, 0, 2}, {1, 0, 1}},
      {"VECSAME", VECSAME, {0, -1, 0}, {0, -1, 0}},
      {"VECNOTSAME", VECNOTSAME, {-1, 0, -1}, {-1, 0, -1}},
      {"VECBIGGER", VECBIGGER, {-1, 0, 0}, {0, 0, -1}},
      {"VECSMALER", VECSMALER, {0, 0, -1}, {-1, 0, 0}},
      {"VECBIGGERSAME", VECBIGGERSAME, {-1, -1, 0}, {0, -1, -1}},
      {"VECSMALERSAME", VECSMALERSAME, {0, -1, -1}, {-1, -1, 0}},
  };
  const float scalar[] = {2};
  const float vec[] = {1, 2, 3};
  for (const BinaryKernelCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(sameFloats(runOnBuffer([&](float *out) { c.kernel(out, 3, scalar, 1, vec, 3); }),
                           buffer(c.scalarLeft)));
    EXPECT_TRUE(sameFloats(runOnBuffer([&](float *out) { c.kernel(out, 3, vec, 3, scalar, 1); }),
                           buffer(c.scalarRight)));
    // These two calls repeat the refusals for each kernel in the table: operands longer than n,
    // and two scalars for an output of three.
    EXPECT_TRUE(sameFloats(runOnBuffer([&](float *out) { c.kernel(out, 2, vec, 3, vec, 3); }), buffer({})));
    EXPECT_TRUE(sameFloats(runOnBuffer([&](float *out) { c.kernel(out, 3, scalar, 1, scalar, 1); }), buffer({})));
  }
}

// The output may be the full-length operand itself.
TEST(KernelCounts, BroadcastOutputMayBeAnOperand) {
  // Both calls work on the same array, so their order matters: 2 - {1, 2, 3} leaves {1, 0, -1},
  // and the second call squares that into {1, 0, 1}.
  float v[] = {1, 2, 3};
  const float two[] = {2};
  VECSUB(v, 3, two, 1, v, 3);
  // Pointers do not convert to float, so the braces select the vector's iterator-range constructor
  // and copy the three elements.
  EXPECT_TRUE(sameFloats({v, v + 3}, {1, 0, -1}));
  VECMUL(v, 3, v, 3, v, 3);
  EXPECT_TRUE(sameFloats({v, v + 3}, {1, 0, 1}));
}

// Wrapping each call in a std::function lets kernels with different parameter lists share one
// loop.
struct MismatchCase {
  const char *what;
  std::function<void(float *)> call;
};

// Kernels without broadcast, and the matrix kernels, with counts that do not fit: nothing written.
TEST(KernelCounts, MismatchedCountsWriteNothing) {
  // Four elements suffice for a 2x2 matrix. The lambdas below hold these arrays by reference, so
  // the arrays must outlive the case list.
  const float a[] = {1, 2, 3, 4};
  const float b[] = {5, 6, 7, 8};
  // The other counts in a case are kept valid where possible, so that the named one causes the
  // refusal. MATMULT takes columns before rows for each matrix: with a at 2, 2 and b at 1, 3, the
  // 2 columns of a do not meet the 3 rows of b. Several zero and negative cases have counts that
  // agree with each other, such as -2 and -2, so a test for equality alone would let them through.
  const std::vector<MismatchCase> cases = {
      {"VECMIN never broadcasts a left scalar", [&](float *o) { VECMIN(o, 3, a, 1, b, 3); }},
      {"VECMIN never broadcasts a right scalar", [&](float *o) { VECMIN(o, 3, a, 3, b, 1); }},
      {"VECMAX never broadcasts", [&](float *o) { VECMAX(o, 3, a, 1, b, 3); }},
      {"VECMAX with a shorter right operand", [&](float *o) { VECMAX(o, 3, a, 3, b, 2); }},
      {"VECABS", [&](float *o) { VECABS(o, 3, a, 2); }},
      {"VECSING", [&](float *o) { VECSING(o, 2, a, 3); }},
      {"VECFLOOR", [&](float *o) { VECFLOOR(o, 3, a, 1); }},
      {"VECCEIL", [&](float *o) { VECCEIL(o, 3, a, 4); }},
      {"VECFRACT", [&](float *o) { VECFRACT(o, 1, a, 3); }},
      {"VECSQRT", [&](float *o) { VECSQRT(o, 3, a, 2); }},
      {"VECNORMALIZE", [&](float *o) { VECNORMALIZE(o, 3, a, 2); }},
      {"VECABS with zero count", [&](float *o) { VECABS(o, 0, a, 0); }},
      {"VECSING with negative count", [&](float *o) { VECSING(o, -2, a, -2); }},
      {"VECCLAMP", [&](float *o) { VECCLAMP(o, 3, a, 2, a, 1, b, 1); }},
      {"VECSMOOTSTEP", [&](float *o) { VECSMOOTSTEP(o, 3, a, 4, a, 0, b, 0); }},
      {"VECMIX left", [&](float *o) { VECMIX(o, 3, a, 1, b, 3, a, 1); }},
      {"VECMIX right", [&](float *o) { VECMIX(o, 3, a, 3, b, 1, a, 1); }},
      {"VECFACEFORWARD N", [&](float *o) { VECFACEFORWARD(o, 3, a, 2, b, 3, b, 3); }},
      {"VECFACEFORWARD I", [&](float *o) { VECFACEFORWARD(o, 3, a, 3, b, 2, b, 3); }},
      {"VECFACEFORWARD Nref", [&](float *o) { VECFACEFORWARD(o, 3, a, 3, b, 3, b, 1); }},
      {"VECREFLECT I", [&](float *o) { VECREFLECT(o, 3, a, 1, b, 3); }},
      {"VECREFLECT N", [&](float *o) { VECREFLECT(o, 3, a, 3, b, 1); }},
      {"MATMULT right columns differ from out", [&](float *o) { MATMULT(o, 2, 2, a, 2, 2, b, 1, 2); }},
      {"MATMULT left rows differ from out", [&](float *o) { MATMULT(o, 1, 2, a, 1, 4, b, 1, 1); }},
      {"MATMULT inner counts differ", [&](float *o) { MATMULT(o, 1, 2, a, 2, 2, b, 1, 3); }},
      {"MATMULT negative columns", [&](float *o) { MATMULT(o, -1, 2, a, 2, 2, b, -1, 2); }},
      {"MATMULT negative rows", [&](float *o) { MATMULT(o, 2, -2, a, 2, -2, b, 2, 2); }},
      {"MATMULT negative inner count", [&](float *o) { MATMULT(o, 2, 2, a, -2, 2, b, 2, -2); }},
      {"MATMULT empty", [&](float *o) { MATMULT(o, 0, 2, a, 2, 2, b, 0, 2); }},
      {"IDENTITYMATRIXSET 0", [&](float *o) { IDENTITYMATRIXSET(o, 0); }},
      {"IDENTITYMATRIXSET negative", [&](float *o) { IDENTITYMATRIXSET(o, -2); }},
  };
  for (const MismatchCase &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(sameFloats(runOnBuffer(c.call), buffer({})));
  }
}

// These kernels return a value instead of filling a buffer, so a refusal shows as a fixed result.
// With no elements VECANYTRUE is 0 and VECALLTRUE is -1, its value for true. The null pointers,
// and the count of 5 on a three-element array, require the count to be checked before any element
// is read.
TEST(KernelCounts, FloatResultsOfMismatchedCounts) {
  const float a[] = {1, 2, 3};
  const float b[] = {4, 5, 6};
  EXPECT_EQ(VECDOT(a, 2, b, 3), 0.0f);
  EXPECT_EQ(VECDISTANCE(a, 3, b, 2), 0.0f);
  EXPECT_EQ(VECLENGTH(a, 0), 0.0f);
  EXPECT_EQ(VECLENGTH(nullptr, -1), 0.0f);
  EXPECT_EQ(VECRGB(a, 2), 0u);
  EXPECT_EQ(VECRGB(a, 5), 0u);
  EXPECT_EQ(VECANYTRUE(nullptr, 0), 0);
  EXPECT_EQ(VECALLTRUE(nullptr, -1), -1);
}

// The bounds are raw pointers, not vectors, so that a case can pair a null array with any count.
struct OptionalCase {
  const char *what;
  const float *lo;
  int32_t nlo;
  const float *hi;
  int32_t nhi;
  std::vector<float> expected;
};

// An optional bound is its only element, its element i, or the default (0.0 low, 1.0 high) without
// the array being read: the null arrays below would crash if it were.
TEST(KernelCounts, OptionalBoundsOfClamp) {
  // One value lies below the default range, one inside and one above, so both default bounds show
  // in the results.
  const float x[] = {-1, 0.5f, 2};
  const float one[] = {0.25f};
  const float three[] = {-2, 0.75f, 1.5f};
  const float hiOne[] = {0.4f};
  // The low bound is tested first and the high one only if x is not below it, which matters where
  // the bounds cross. With low 0 and high -2, x = -1 gives 0; with low 1.5 and high 1, x = 2 gives
  // 1. Taking a minimum and then a maximum, or the reverse, would fail one of these two cases.
  const std::vector<OptionalCase> cases = {
      {"both defaults", nullptr, 0, nullptr, 0, {0, 0.5f, 1}},
      {"counts neither 1 nor n give defaults", nullptr, 2, nullptr, 5, {0, 0.5f, 1}},
      {"negative counts give defaults", nullptr, -1, nullptr, -3, {0, 0.5f, 1}},
      {"scalar low, default high", one, 1, nullptr, 0, {0.25f, 0.5f, 1}},
      {"default low, scalar high", nullptr, 0, hiOne, 1, {0, 0.4f, 0.4f}},
      {"per-element low", three, 3, nullptr, 0, {-1, 0.75f, 1}},
      {"per-element high", nullptr, 0, three, 3, {0, 0.5f, 1.5f}},
  };
  for (const OptionalCase &c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = runOnBuffer([&](float *out) { VECCLAMP(out, 3, x, 3, c.lo, c.nlo, c.hi, c.nhi); });
    EXPECT_TRUE(sameFloats(got, buffer(c.expected)));
  }
}

TEST(KernelCounts, OptionalBoundsOfSmoothStepAndFactorOfMix) {
  const float x[] = {0.5f, 2};
  // With the defaults 0 and 1 the results are (1 - 0.5) / (0 - 0.5) = -1 and (1 - 2) / (0 - 2) =
  // 0.5.
  EXPECT_TRUE(sameFloats(runOnBuffer([&](float *o) { VECSMOOTSTEP(o, 2, x, 2, nullptr, 0, nullptr, 0); }),
                         buffer({-1, 0.5f})));
  // One low bound serves both elements while the high bound has one for each: the two counts are
  // resolved independently.
  const float lo[] = {1};
  const float hi[] = {3, 4};
  // (3 - 0.5) / (1 - 0.5) and (4 - 2) / (1 - 2).
  EXPECT_TRUE(sameFloats(runOnBuffer([&](float *o) { VECSMOOTSTEP(o, 2, x, 2, lo, 1, hi, 2); }),
                         buffer({5, -2})));

  // With a at zero, each result is b times the factor, so the factor that was used can be read off
  // directly.
  const float a[] = {0, 0};
  const float b[] = {10, 20};
  const float t[] = {0.25f, 1};
  // The default factor is 0.5, giving {5, 10}. A count of 3 fits neither 1 nor n = 2, so the next
  // call falls back to it as well.
  EXPECT_TRUE(sameFloats(runOnBuffer([&](float *o) { VECMIX(o, 2, a, 2, b, 2, nullptr, 0); }), buffer({5, 10})));
  EXPECT_TRUE(sameFloats(runOnBuffer([&](float *o) { VECMIX(o, 2, a, 2, b, 2, nullptr, 3); }), buffer({5, 10})));
  // A count of 1 applies 0.25 to both elements, giving {2.5, 5}; a count of 2 uses 0.25 and then
  // 1, so the second result becomes 20.
  EXPECT_TRUE(sameFloats(runOnBuffer([&](float *o) { VECMIX(o, 2, a, 2, b, 2, t, 1); }), buffer({2.5f, 5})));
  EXPECT_TRUE(sameFloats(runOnBuffer([&](float *o) { VECMIX(o, 2, a, 2, b, 2, t, 2); }), buffer({2.5f, 20})));
}

}  // namespace
