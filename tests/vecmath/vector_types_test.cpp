// The vector types: layout, constructors, group accessors in the three alphabets, operators with the
// scalar on either side, compound assignments, truth vectors and the functions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "float_match.h"
#include "vecmath/vec_types.h"

using vecmath_test::floatsOf;
using vecmath_test::sameFloat;
using vecmath_test::sameFloats;

namespace {

const float kInf = std::numeric_limits<float>::infinity();
// NaN is unequal even to itself, so expectations that contain it go through sameFloats instead of
// ==.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct ValueCase {
  const char *what;
  std::vector<float> got;
  std::vector<float> expected;
};

// EXPECT lets the remaining cases run after a failure, and the trace names the one that failed.
void checkAll(const std::vector<ValueCase> &cases) {
  for (const ValueCase &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(sameFloats(c.got, c.expected));
  }
}

TEST(VectorTypes, Constructors) {
  // The arguments count upwards from 1, so a constructor that swaps, drops or repeats a component
  // gives a visibly wrong list.
  checkAll({
      {"VEC2()", floatsOf(VEC2()), {0, 0}},
      {"VEC2(x, y)", floatsOf(VEC2(1, 2)), {1, 2}},
      {"VEC3()", floatsOf(VEC3()), {0, 0, 0}},
      {"VEC3(x, y, z)", floatsOf(VEC3(1, 2, 3)), {1, 2, 3}},
      {"VEC3(VEC2, z)", floatsOf(VEC3(VEC2(1, 2), 3)), {1, 2, 3}},
      {"VEC3(x, VEC2)", floatsOf(VEC3(1, VEC2(2, 3))), {1, 2, 3}},
      {"VEC4()", floatsOf(VEC4()), {0, 0, 0, 0}},
      {"VEC4(x, y, z, w)", floatsOf(VEC4(1, 2, 3, 4)), {1, 2, 3, 4}},
      {"VEC4(VEC2, VEC2)", floatsOf(VEC4(VEC2(1, 2), VEC2(3, 4))), {1, 2, 3, 4}},
      {"VEC4(VEC3, w)", floatsOf(VEC4(VEC3(1, 2, 3), 4)), {1, 2, 3, 4}},
      {"VEC4(x, VEC3)", floatsOf(VEC4(1, VEC3(2, 3, 4))), {1, 2, 3, 4}},
      {"VEC4(VEC2, z, w)", floatsOf(VEC4(VEC2(1, 2), 3, 4)), {1, 2, 3, 4}},
      {"VEC4(x, VEC2, w)", floatsOf(VEC4(1, VEC2(2, 3), 4)), {1, 2, 3, 4}},
      {"VEC4(x, y, VEC2)", floatsOf(VEC4(1, 2, VEC2(3, 4))), {1, 2, 3, 4}},
  });
  // The fields are the array elements.
  const VEC4 v(1, 2, 3, 4);
  // With the first and last field at offsets 0 and 3, code can hand data() and a count to
  // functions that work on plain float arrays.
  EXPECT_EQ(&v.x, v.data());
  EXPECT_EQ(&v.w, v.data() + 3);
}

// One accessor group: the component indices and its read and write accessors in the alphabets
// x y z w, r g b a and s t p q.
template <class V>
struct Group {
  // names labels failures. indices holds the zero-based components in the order the accessor lists
  // them. Entry k of reads and entry k of writes belong to the same alphabet.
  const char *names;
  std::vector<int> indices;
  std::vector<std::function<std::vector<float>(const V &)>> reads;
  std::vector<std::function<void(V &, const std::vector<float> &)>> writes;
};

// Builds the argument for a write accessor. c must hold at least G::COUNT values, so a group needs
// as many indices as its type has components.
template <class G>
G groupValue(const std::vector<float> &c) {
  G g;
  for (int i = 0; i < G::COUNT; ++i) g.data()[i] = c[i];
  return g;
}

// V is the vector type, G the type of the group, and X, C and T are its accessor names in the
// three alphabets; the remaining arguments are the indices. GROUP(VEC3, VEC2, xz, rb, sp, 0, 2)
// gets the label "xz rb sp" and the indices 0 and 2. Each accessor name must work both without
// arguments, as a read, and with a G, as a write.
#define GROUP(V, G, X, C, T, ...)                                                                     \
  Group<V> {                                                                                          \
    #X " " #C " " #T, {__VA_ARGS__},                                                                  \
        {[](const V &v) { return floatsOf(v.X()); }, [](const V &v) { return floatsOf(v.C()); },     \
         [](const V &v) { return floatsOf(v.T()); }},                                                 \
        {[](V &v, const std::vector<float> &c) { v.X(groupValue<G>(c)); },                            \
         [](V &v, const std::vector<float> &c) { v.C(groupValue<G>(c)); },                            \
         [](V &v, const std::vector<float> &c) { v.T(groupValue<G>(c)); } }                           \
  }

// Derives the expected values from the indices alone. For xz of a VEC3, start is 1, 2, 3, so a
// read must give 1, 3; writing 10, 11 must give 10, 2, 11, which also proves that y is left alone.
template <class V>
void checkGroups(const std::vector<Group<V>> &groups) {
  V start;
  for (int i = 0; i < V::COUNT; ++i) start.data()[i] = static_cast<float>(i + 1);
  for (const Group<V> &g : groups) {
    SCOPED_TRACE(g.names);
    std::vector<float> picked, written = floatsOf(start), fresh;
    for (size_t k = 0; k < g.indices.size(); ++k) {
      picked.push_back(start.data()[g.indices[k]]);
      // New values start at 10, above every starting value, so a write that never lands cannot
      // pass unnoticed.
      fresh.push_back(static_cast<float>(10 + k));
      written[g.indices[k]] = fresh.back();
    }
    for (size_t alphabet = 0; alphabet < 3; ++alphabet) {
      SCOPED_TRACE(alphabet);
      EXPECT_TRUE(sameFloats(g.reads[alphabet](start), picked));
      // Each alphabet writes to a new copy; reusing v would let an earlier alphabet's write hide a
      // later one that does nothing.
      V v = start;
      g.writes[alphabet](v, fresh);
      EXPECT_TRUE(sameFloats(floatsOf(v), written));
    }
  }
}

TEST(VectorTypes, GroupAccessorsInAllAlphabets) {
  // The vector type is spelled out because it cannot be deduced from a braced list.
  checkGroups<VEC2>({GROUP(VEC2, VEC2, xy, rg, st, 0, 1)});
  checkGroups<VEC3>({
      GROUP(VEC3, VEC2, xy, rg, st, 0, 1),
      GROUP(VEC3, VEC2, xz, rb, sp, 0, 2),
      GROUP(VEC3, VEC2, yz, gb, tp, 1, 2),
      GROUP(VEC3, VEC3, xyz, rgb, stp, 0, 1, 2),
  });
  // These are all the ascending selections from four components: six pairs, four triples and the
  // whole vector.
  checkGroups<VEC4>({
      GROUP(VEC4, VEC2, xy, rg, st, 0, 1),
      GROUP(VEC4, VEC2, xz, rb, sp, 0, 2),
      GROUP(VEC4, VEC2, xw, ra, sq, 0, 3),
      GROUP(VEC4, VEC2, yz, gb, tp, 1, 2),
      GROUP(VEC4, VEC2, yw, ga, tq, 1, 3),
      GROUP(VEC4, VEC2, zw, ba, pq, 2, 3),
      GROUP(VEC4, VEC3, xyz, rgb, stp, 0, 1, 2),
      GROUP(VEC4, VEC3, xyw, rga, stq, 0, 1, 3),
      GROUP(VEC4, VEC3, xzw, rba, spq, 0, 2, 3),
      GROUP(VEC4, VEC3, yzw, gba, tpq, 1, 2, 3),
      GROUP(VEC4, VEC4, xyzw, rgba, stpq, 0, 1, 2, 3),
  });
}
#undef GROUP

TEST(VectorTypes, ScalarOnEitherSide) {
  const VEC2 v(1, 2);
  // Subtraction, division, power and the ordering comparisons show whether the operands were
  // swapped: 1 - v is 0, -1 but v - 1 is 0, 1. A true comparison yields -1 in its component, a
  // false one 0.
  checkAll({
      {"v * s", floatsOf(v * 2.0f), {2, 4}},
      {"s * v", floatsOf(2.0f * v), {2, 4}},
      {"v + s", floatsOf(v + 1.0f), {2, 3}},
      {"s + v", floatsOf(1.0f + v), {2, 3}},
      {"s - v", floatsOf(1.0f - v), {0, -1}},
      {"v - s", floatsOf(v - 1.0f), {0, 1}},
      {"s / v", floatsOf(2.0f / v), {2, 1}},
      {"v / s", floatsOf(v / 2.0f), {0.5f, 1}},
      {"v / 0", floatsOf(v / 0.0f), {kInf, kInf}},
      {"v ^ s", floatsOf(VEC2(2, 3) ^ 2.0f), {4, 9}},
      {"s ^ v", floatsOf(2.0f ^ VEC2(2, 3)), {4, 8}},
      {"v > s", floatsOf(VEC3(1, 2, 3) > 2.0f), {0, 0, -1}},
      {"s > v", floatsOf(2.0f > VEC3(1, 2, 3)), {-1, 0, 0}},
      {"v <= s", floatsOf(VEC3(1, 2, 3) <= 2.0f), {-1, -1, 0}},
      {"s <= v", floatsOf(2.0f <= VEC3(1, 2, 3)), {0, -1, -1}},
      {"double and int scalars", floatsOf(2.0 * VEC4(1, 2, 3, 4) - 1), {1, 3, 5, 7}},
  });
}

TEST(VectorTypes, VectorOperatorsAndTruthVectors) {
  // a and b differ only in the second component, so each comparison mixes true and false. The zero
  // there also exercises 2 / 0, which is infinity, and 2 ^ 0, which is 1.
  const VEC3 a(1, 2, 3), b(1, 0, 3);
  const VEC3 same = a == b;
  checkAll({
      {"-v", floatsOf(-VEC2(0, 1)), {0.0f, -1}},
      {"v + v", floatsOf(a + b), {2, 2, 6}},
      {"v - v", floatsOf(a - b), {0, 2, 0}},
      {"v * v", floatsOf(a * b), {1, 0, 9}},
      {"v / v", floatsOf(a / b), {1, kInf, 1}},
      {"v ^ v", floatsOf(a ^ b), {1, 1, 27}},
      {"==", floatsOf(same), {-1, 0, -1}},
      {"!=", floatsOf(a != b), {0, -1, 0}},
      {">", floatsOf(a > b), {0, -1, 0}},
      {"<", floatsOf(b < a), {0, -1, 0}},
      {">=", floatsOf(b >= a), {-1, 0, -1}},
      {"<= of VEC4", floatsOf(VEC4(1, 2, 3, 4) <= VEC4(2, 2, 2, 2)), {-1, -1, 0, 0}},
  });
  // same is -1, 0, -1: one false component defeats ALLTRUE, while one true component is enough for
  // ANYTRUE.
  EXPECT_EQ(ALLTRUE(same), 0);
  EXPECT_EQ(ANYTRUE(same), -1);
  EXPECT_EQ(ALLTRUE(VEC2(-1, -1)), -1);
  EXPECT_EQ(ANYTRUE(VEC4()), 0);
}

TEST(VectorTypes, CompoundAssignments) {
  // v carries over from step to step, so each expectation builds on the previous one and inserting
  // or moving an update changes all that follow.
  VEC2 v(1, 2);
  v += VEC2(3, 4);
  EXPECT_TRUE(sameFloats(floatsOf(v), {4, 6}));
  v -= 1.0f;
  EXPECT_TRUE(sameFloats(floatsOf(v), {3, 5}));
  v *= 2.0f;
  EXPECT_TRUE(sameFloats(floatsOf(v), {6, 10}));
  v /= VEC2(3, 5);
  EXPECT_TRUE(sameFloats(floatsOf(v), {2, 2}));
  v ^= VEC2(3, 2);
  EXPECT_TRUE(sameFloats(floatsOf(v), {8, 4}));
  v /= 4.0f;
  EXPECT_TRUE(sameFloats(floatsOf(v), {2, 1}));
  v ^= 2.0f;
  EXPECT_TRUE(sameFloats(floatsOf(v), {4, 1}));
  v *= VEC2(0.5f, 3);
  EXPECT_TRUE(sameFloats(floatsOf(v), {2, 3}));
  // Two updates are checked together: 2, 3 becomes 3, 4 and then 0, 1.
  v += 1.0f;
  v -= VEC2(3, 3);
  EXPECT_TRUE(sameFloats(floatsOf(v), {0, 1}));

  VEC4 w(1, 2, 3, 4);
  w += 1.0f;
  EXPECT_TRUE(sameFloats(floatsOf(w), {2, 3, 4, 5}));
}

TEST(VectorTypes, VectorFunctions) {
  // The SMOOTSTEP results equal (x - hi) / (x - lo) without clamping: x = 0.5 between 0 and 1
  // gives -0.5 / 0.5 = -1. MIX limits its factor to 0..1, so 3 returns the second vector and -1
  // the first. FACEFORWARD keeps its first vector when the dot product of the other two is
  // negative and negates it when that is positive. FRACT subtracts the floor, so -1.25 gives 0.75.
  checkAll({
      {"SING", floatsOf(SING(VEC3(-3, -0.0f, 5))), {-1, 0, 1}},
      {"FLOOR", floatsOf(FLOOR(VEC2(-0.5f, 2.5f))), {-1, 2}},
      {"CEIL", floatsOf(CEIL(VEC2(-0.5f, 2.25f))), {0.0f, 3}},
      {"FRACT", floatsOf(FRACT(VEC2(-1.25f, 2.5f))), {0.75f, 0.5f}},
      {"SQRT", floatsOf(SQRT(VEC2(4, 9))), {2, 3}},
      {"NORMALIZE", floatsOf(NORMALIZE(VEC2(3, 4))), {0.6f, 0.8f}},
      {"NORMALIZE of zero", floatsOf(NORMALIZE(VEC2(0, 0))), {kNaN, kNaN}},
      {"MIN", floatsOf(MIN(VEC2(1, 5), VEC2(3, 2))), {1, 2}},
      {"MAX", floatsOf(MAX(VEC2(1, 5), VEC2(3, 2))), {3, 5}},
      {"CLAMP(V, s, s)", floatsOf(CLAMP(VEC2(-1, 2), 0.0f, 1.0f)), {0, 1}},
      {"CLAMP(V, V, V)", floatsOf(CLAMP(VEC2(-1, 2), VEC2(-2, 0), VEC2(0, 1.5f))), {-1, 1.5f}},
      {"CLAMP(V, s, V)", floatsOf(CLAMP(VEC2(-1, 2), 0.5f, VEC2(3, 1))), {0.5f, 1}},
      {"CLAMP(V, V, s)", floatsOf(CLAMP(VEC2(-1, 2), VEC2(-3, 0), 1.0f)), {-1, 1}},
      {"SMOOTSTEP(V, s, s)", floatsOf(SMOOTSTEP(VEC2(0.5f, 2), 0.0f, 1.0f)), {-1, 0.5f}},
      {"SMOOTSTEP(V, V, V)", floatsOf(SMOOTSTEP(VEC2(0.5f, 2), VEC2(1, 1), VEC2(3, 4))), {5, -2}},
      {"SMOOTSTEP(V, s, V)", floatsOf(SMOOTSTEP(VEC2(0.5f, 2), 1.0f, VEC2(3, 4))), {5, -2}},
      {"SMOOTSTEP(V, V, s)", floatsOf(SMOOTSTEP(VEC2(0.5f, 2), VEC2(1, 1), 3.0f)), {5, -1}},
      {"MIX(V, V, s)", floatsOf(MIX(VEC2(0, 0), VEC2(10, 20), 0.5f)), {5, 10}},
      {"MIX factor 3", floatsOf(MIX(VEC2(0, 0), VEC2(10, 20), 3.0f)), {10, 20}},
      {"MIX(V, V, V)", floatsOf(MIX(VEC2(0, 0), VEC2(10, 20), VEC2(0.25f, -1))), {2.5f, 0}},
      {"REFLECT", floatsOf(REFLECT(VEC2(1, -1), VEC2(0, 1))), {1, 1}},
      {"FACEFORWARD", floatsOf(FACEFORWARD(VEC2(0, 1), VEC2(0, -1), VEC2(0, 1))), {0, 1}},
      {"FACEFORWARD away", floatsOf(FACEFORWARD(VEC3(0, 1, 2), VEC3(0, 1, 0), VEC3(0, 1, 0))), {-0.0f, -1, -2}},
  });
  // The inputs are chosen to have exact results, such as the 3-4-5 triangle, so plain equality is
  // enough.
  EXPECT_EQ(LENGTH(VEC2(3, 4)), 5.0f);
  EXPECT_EQ(LENGTH(VEC4(1, 1, 1, 1)), 2.0f);
  EXPECT_EQ(DISTANCE(VEC2(1, 1), VEC2(4, 5)), 5.0f);
  EXPECT_EQ(DOT(VEC3(1, 2, 3), VEC3(4, 5, 6)), 32.0f);
}

struct ScalarCase {
  const char *what;
  float got, expected;
};

TEST(VectorTypes, FloatForms) {
  // A float behaves like a vector of one component: LENGTH is the absolute value, NORMALIZE leaves
  // only the sign, and REFLECT(1, 1) is 1 - 2 * 1 * 1 = -1.
  const std::vector<ScalarCase> cases = {
      {"SING", SING(-2.5f), -1},
      {"FLOOR", FLOOR(-0.5f), -1},
      {"CEIL", CEIL(-0.5f), 0.0f},
      {"FRACT", FRACT(-1.25f), 0.75f},
      {"SQRT", SQRT(2.25f), 1.5f},
      {"NORMALIZE", NORMALIZE(-2.0f), -1},
      {"MIN", MIN(3.0f, -1.0f), -1},
      {"MAX", MAX(3.0f, -1.0f), 3},
      {"LENGTH", LENGTH(-3.0f), 3},
      {"DISTANCE", DISTANCE(2.0f, -1.0f), 3},
      {"DOT", DOT(2.0f, -1.5f), -3},
      {"CLAMP", CLAMP(5.0f, 0.0f, 1.0f), 1},
      {"SMOOTSTEP", SMOOTSTEP(2.0f, 0.0f, 1.0f), 0.5f},
      {"MIX", MIX(0.0f, 10.0f, 0.25f), 2.5f},
      {"FACEFORWARD", FACEFORWARD(2.0f, -1.0f, 1.0f), 2},
      {"FACEFORWARD away", FACEFORWARD(2.0f, 1.0f, 1.0f), -2},
      {"REFLECT", REFLECT(1.0f, 1.0f), -1},
  };
  for (const ScalarCase &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(sameFloat(c.got, c.expected)) << c.got;
  }
}

}  // namespace
