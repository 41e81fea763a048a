// The kernels and the vector and matrix types against the kernels as they were before the speed work
// (reference_kernels.cpp): the same bits for random inputs, special values, every count combination
// and aliased outputs. NaN results must be NaN in both; their payloads may differ.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "reference_kernels.h"
#include "vecmath/vec_types.h"

namespace {

// Same bits, or both NaN.
bool sameBits(float a, float b) {
  // NaN has many bit patterns, so two NaN results could fail the bit test below. One NaN against a
  // number still counts as a difference.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // Comparing bits rather than using == keeps 0.0f and -0.0f apart, so a kernel that loses the
  // sign of a zero fails.
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

::testing::AssertionResult sameArrays(const std::vector<float> &got, const std::vector<float> &want) {
  // The length of got drives the loop, so want must hold at least as many elements.
  for (size_t i = 0; i < got.size(); ++i)
    if (!sameBits(got[i], want[i]))
      return ::testing::AssertionFailure() << "element " << i << ": got " << got[i] << " (0x" << std::hex
                                           << std::bit_cast<uint32_t>(got[i]) << "), want " << want[i] << " (0x"
                                           << std::bit_cast<uint32_t>(want[i]) << ")";
  return ::testing::AssertionSuccess();
}

// Floats of every kind: raw bit patterns (NaN, infinities, subnormals included), small integers and
// halves (rounding ties for the remainder and the colour packer), ordinary magnitudes, and the
// special values themselves.
class Inputs {
 public:
  // Each test passes a fixed seed, so a failing round draws the same values when the same build
  // runs again.
  explicit Inputs(uint32_t seed) : random(seed) {}

  float next() {
    // 2147483648.0f is 2 to the 31st, the first positive float beyond the int32_t range, while its
    // negative is the lowest int32_t value.
    static const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.5f, -2.5f, 3.5f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::min(), 2147483648.0f, -2147483648.0f};
    // The six kinds are equally likely, so special values turn up far more often than raw bit
    // patterns alone would give them.
    switch (random() % 6) {
      case 0: return std::bit_cast<float>(static_cast<uint32_t>(random()));
      // The remainder 0..40 becomes -20..20 and is then halved, giving -10 to 10 in steps of 0.5;
      // a remainder of 25 gives 2.5. The cast to a signed type must come before the subtraction,
      // or 5 - 20 would wrap to a huge unsigned number.
      case 1: return static_cast<float>(static_cast<int32_t>(random() % 41) - 20) / 2.0f;
      case 2: return specials[random() % std::size(specials)];
      case 3: return std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
      case 4: return std::uniform_real_distribution<float>(-1.0e6f, 1.0e6f)(random);
      // Scales a fraction in [0.5, 1) by 2 to a power from -150 to 149, spreading values over the
      // whole exponent range. The ends run past what a float can hold: exponents above 128 give
      // infinity, and the lowest ones give subnormals or zero.
      default: return std::ldexp(std::uniform_real_distribution<float>(0.5f, 1.0f)(random),
                                 static_cast<int>(random() % 300) - 150);
    }
  }

  std::vector<float> array(size_t n) {
    std::vector<float> v(n);
    for (float &f : v) f = next();
    return v;
  }

  // Public because the test of the kernels with a result also draws from it directly, which
  // advances the same sequence as next().
  std::mt19937 random;
};

// The largest output count is 16 and the largest operand count 17, so at least seven elements lie
// beyond whatever a call is told about.
constexpr int32_t CAPACITY = 24;  // every array; counts stay below it, so stray writes show
// The tests scale this to the number of count combinations they try per round. Since the output
// count is picked by round % 9, 200 rounds use each of the nine counts at least 22 times.
constexpr int ROUNDS = 200;

// Counts a kernel is called with: the output's count, and operand counts that fit it, broadcast,
// ask for a default, or do not fit.
const int32_t outputCounts[] = {-1, 0, 1, 2, 3, 4, 5, 7, 16};
// For n = 4 this gives 4, 1, 0, -1, 5 and 3. For n of 1 or less the last entry is 2, since n - 1
// would only repeat a zero or go negative. Small n still produce duplicates, which merely repeat a
// combination with new random data.
std::vector<int32_t> operandCounts(int32_t n) { return {n, 1, 0, -1, n + 1, n > 1 ? n - 1 : 2}; }

// Where the output lies: its own array, or over the first or second operand.
enum Alias { OWN, OVER_FIRST, OVER_SECOND };

using Binary = void (*)(float *, int32_t, const float *, int32_t, const float *, int32_t);
using Unary = void (*)(float *, int32_t, const float *, int32_t);
using Ternary = void (*)(float *, int32_t, const float *, int32_t, const float *, int32_t, const float *, int32_t);

// Pairs a kernel with its reference. Both have the same pointer type, so the test can make the two
// calls with matching arguments; name only labels failures.
struct BinaryCase {
  const char *name;
  Binary kernel, old;
};

struct UnaryCase {
  const char *name;
  Unary kernel, old;
};

struct TernaryCase {
  const char *name;
  Ternary kernel, old;
};

// Runs every kernel in the table through 200 rounds, 6 x 6 operand counts and 3 output positions,
// which makes 21600 compared call pairs per kernel.
TEST(KernelsMatchReference, TwoOperandKernels) {
  const BinaryCase cases[] = {
      {"VECSUM", VECSUM, reference::VECSUM},           {"VECSUB", VECSUB, reference::VECSUB},
      {"VECMUL", VECMUL, reference::VECMUL},           {"VECDIV", VECDIV, reference::VECDIV},
      {"VECPOT", VECPOT, reference::VECPOT},           {"VECMOD", VECMOD, reference::VECMOD},
      {"VECSAME", VECSAME, reference::VECSAME},        {"VECNOTSAME", VECNOTSAME, reference::VECNOTSAME},
      {"VECBIGGER", VECBIGGER, reference::VECBIGGER},  {"VECSMALER", VECSMALER, reference::VECSMALER},
      {"VECBIGGERSAME", VECBIGGERSAME, reference::VECBIGGERSAME},
      {"VECSMALERSAME", VECSMALERSAME, reference::VECSMALERSAME},
      {"VECMIN", VECMIN, reference::VECMIN},           {"VECMAX", VECMAX, reference::VECMAX},
      {"VECREFLECT", VECREFLECT, reference::VECREFLECT},
  };
  Inputs in(17);
  for (const BinaryCase &c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < ROUNDS; ++round) {
      const int32_t n = outputCounts[round % std::size(outputCounts)];
      for (int32_t na : operandCounts(n))
        for (int32_t nb : operandCounts(n))
          for (Alias alias : {OWN, OVER_FIRST, OVER_SECOND}) {
            // The output starts as random data too, so an element that one version writes and the
            // other leaves alone shows up as a difference.
            std::vector<float> a = in.array(CAPACITY), b = in.array(CAPACITY), out = in.array(CAPACITY);
            // The copies must be taken before either call. With an aliased output the first call
            // overwrites its operand, and the second would then start from different input.
            std::vector<float> a2 = a, b2 = b, out2 = out;
            // Each side's output pointer stays within its own set of arrays, so both calls see the
            // same overlap without touching each other's data.
            float *o = alias == OWN ? out.data() : alias == OVER_FIRST ? a.data() : b.data();
            float *o2 = alias == OWN ? out2.data() : alias == OVER_FIRST ? a2.data() : b2.data();
            c.kernel(o, n, a.data(), na, b.data(), nb);
            c.old(o2, n, a2.data(), na, b2.data(), nb);
            SCOPED_TRACE(::testing::Message() << "n " << n << ", na " << na << ", nb " << nb << ", alias " << alias);
            // All three arrays are compared whichever alias is in use: the result may lie in a or
            // b, and an array that is not the output must come through the same on both sides.
            // ASSERT ends the test at the first mismatch instead of reporting thousands.
            ASSERT_TRUE(sameArrays(out, out2));
            ASSERT_TRUE(sameArrays(a, a2));
            ASSERT_TRUE(sameArrays(b, b2));
          }
    }
  }
}

TEST(KernelsMatchReference, OneOperandKernels) {
  const UnaryCase cases[] = {
      {"VECABS", VECABS, reference::VECABS},       {"VECSING", VECSING, reference::VECSING},
      {"VECFLOOR", VECFLOOR, reference::VECFLOOR}, {"VECCEIL", VECCEIL, reference::VECCEIL},
      {"VECFRACT", VECFRACT, reference::VECFRACT}, {"VECSQRT", VECSQRT, reference::VECSQRT},
      {"VECNORMALIZE", VECNORMALIZE, reference::VECNORMALIZE},
  };
  Inputs in(23);
  for (const UnaryCase &c : cases) {
    SCOPED_TRACE(c.name);
    // One operand gives only 6 counts x 2 positions per round, so twenty times the rounds are
    // affordable: 48000 call pairs per kernel.
    for (int round = 0; round < 20 * ROUNDS; ++round) {
      const int32_t n = outputCounts[round % std::size(outputCounts)];
      for (int32_t nx : operandCounts(n))
        for (bool inPlace : {false, true}) {
          std::vector<float> x = in.array(CAPACITY), out = in.array(CAPACITY);
          std::vector<float> x2 = x, out2 = out;
          // In place, x is both operand and output, so a kernel that reads an element after
          // overwriting it would differ from the reference.
          c.kernel(inPlace ? x.data() : out.data(), n, x.data(), nx);
          c.old(inPlace ? x2.data() : out2.data(), n, x2.data(), nx);
          SCOPED_TRACE(::testing::Message() << "n " << n << ", nx " << nx << ", in place " << inPlace);
          ASSERT_TRUE(sameArrays(out, out2));
          ASSERT_TRUE(sameArrays(x, x2));
        }
    }
  }
}

TEST(KernelsMatchReference, ThreeOperandKernels) {
  const TernaryCase cases[] = {
      {"VECCLAMP", VECCLAMP, reference::VECCLAMP},
      {"VECSMOOTSTEP", VECSMOOTSTEP, reference::VECSMOOTSTEP},
      {"VECMIX", VECMIX, reference::VECMIX},
      {"VECFACEFORWARD", VECFACEFORWARD, reference::VECFACEFORWARD},
  };
  Inputs in(29);
  for (const TernaryCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Three operands make 216 count combinations, hence only 50 rounds, or 10800 call pairs per
    // kernel.
    for (int round = 0; round < ROUNDS / 4; ++round) {
      const int32_t n = outputCounts[round % std::size(outputCounts)];
      for (int32_t na : operandCounts(n))
        for (int32_t nb : operandCounts(n))
          for (int32_t nc : operandCounts(n)) {
            std::vector<float> a = in.array(CAPACITY), b = in.array(CAPACITY), t = in.array(CAPACITY);
            std::vector<float> out = in.array(CAPACITY);
            // Only a and out are copied, because the output never lies over b or t; both calls
            // read those two as shared input.
            std::vector<float> a2 = a, out2 = out;
            // There are nine output counts, an odd number, so the parity flips each time a count
            // comes round again: count -1 has its own output in round 0 and works in place in
            // round 9. Rounds 0 to 17 therefore cover each count both ways.
            const bool inPlace = round % 2 == 1;
            c.kernel(inPlace ? a.data() : out.data(), n, a.data(), na, b.data(), nb, t.data(), nc);
            c.old(inPlace ? a2.data() : out2.data(), n, a2.data(), na, b.data(), nb, t.data(), nc);
            SCOPED_TRACE(::testing::Message() << "n " << n << ", counts " << na << " " << nb << " " << nc);
            ASSERT_TRUE(sameArrays(out, out2));
            ASSERT_TRUE(sameArrays(a, a2));
          }
    }
  }
}

TEST(KernelsMatchReference, KernelsWithAResult) {
  Inputs in(31);
  for (int round = 0; round < 20 * ROUNDS; ++round) {
    const int32_t n = outputCounts[round % std::size(outputCounts)];
    std::vector<float> a = in.array(CAPACITY), b = in.array(CAPACITY);
    if (round % 3 == 0)  // truth arrays, where the tests look at every element
      for (float &f : a) f = (in.random() % 4 == 0) ? 0.0f : f;
    SCOPED_TRACE(::testing::Message() << "n " << n);
    // These results can be NaN, which EXPECT_EQ would reject even when both sides agree, so they
    // go through sameBits. The truth and colour kernels further down return integers and can be
    // compared directly.
    EXPECT_TRUE(sameBits(VECLENGTH(a.data(), n), reference::VECLENGTH(a.data(), n)));
    for (int32_t nb : operandCounts(n)) {
      EXPECT_TRUE(sameBits(VECDISTANCE(a.data(), n, b.data(), nb), reference::VECDISTANCE(a.data(), n, b.data(), nb)));
      EXPECT_TRUE(sameBits(VECDOT(a.data(), n, b.data(), nb), reference::VECDOT(a.data(), n, b.data(), nb)));
    }
    EXPECT_EQ(VECANYTRUE(a.data(), n), reference::VECANYTRUE(a.data(), n));
    EXPECT_EQ(VECALLTRUE(a.data(), n), reference::VECALLTRUE(a.data(), n));
    EXPECT_EQ(VECRGB(a.data(), n), reference::VECRGB(a.data(), n));
  }
}

// Roots that lie exactly halfway between two floats, or a hair beside that point: 16779424² + 5793²
// is 16779425², and 16779425 sits halfway between the floats 16779424 and 16779426.
TEST(KernelsMatchReference, LengthsHalfwayBetweenFloats) {
  // The scale multiplies both components by the same power of two, which keeps the halfway case
  // intact while moving the squares through the range. At scale 40 the square of the first
  // component exceeds 2 to the 128th, more than a float can hold.
  for (int scale : {-60, -20, 0, 20, 40})
    for (float nudge : {0.0f, 1.0f, -1.0f, 0.5f, 0.25f, -0.25f}) {
      // 0.0009765625 is 2 to the -10th. Floats near 5793 lie 2 to the -11th apart, so a nudge of 1
      // moves the second component by two float steps and 0.5 by one, just enough to push the root
      // off the halfway point.
      const float v[2] = {std::ldexp(16779424.0f, scale), std::ldexp(5793.0f + nudge * 0.0009765625f, scale)};
      SCOPED_TRACE(::testing::Message() << "scale " << scale << ", nudge " << nudge);
      EXPECT_TRUE(sameBits(VECLENGTH(v, 2), reference::VECLENGTH(v, 2)));
      EXPECT_TRUE(sameBits(LENGTH(VEC2(v[0], v[1])), reference::VECLENGTH(v, 2)));
      float out[2], want[2];
      // Normalizing is checked on the same vectors, as its result depends on the length as well.
      VECNORMALIZE(out, 2, v, 2);
      reference::VECNORMALIZE(want, 2, v, 2);
      EXPECT_TRUE(sameArrays({out[0], out[1]}, {want[0], want[1]}));
    }
}

TEST(KernelsMatchReference, MatrixProductsAndIdentity) {
  Inputs in(37);
  const int32_t sizes[] = {-1, 0, 1, 2, 3, 4, 5, 9};
  for (int round = 0; round < ROUNDS; ++round) {
    for (int32_t oc : sizes)
      for (int32_t orows : {1, 2, 4, 3}) {
        // Adding 8 keeps the sum from going negative: round 0 with oc = -1 gives index 7, so inner
        // is 9. As round advances, each oc meets every inner size.
        const int32_t inner = sizes[(round + oc + 8) % std::size(sizes)];
        // Mostly fitting counts, sometimes one that does not fit.
        const int32_t br = round % 7 == 0 ? inner + 1 : inner;
        // The largest matrix is b with 9 columns and 9 + 1 rows, 90 cells, so 100 cells hold every
        // shape and leave a tail that shows stray writes.
        const size_t cells = 100;
        std::vector<float> a = in.array(cells), b = in.array(cells), out = in.array(cells);
        std::vector<float> a2 = a, b2 = b, out2 = out;
        // Rotates the output through its own array, over a and over b. A product reads each input
        // cell several times, so an overlapping output could destroy values that are still needed.
        const int alias = round % 3;
        float *o = alias == 0 ? out.data() : alias == 1 ? a.data() : b.data();
        float *o2 = alias == 0 ? out2.data() : alias == 1 ? a2.data() : b2.data();
        // a has inner columns and orows rows, b has oc columns and br rows, so the shapes fit only
        // when br equals inner.
        MATMULT(o, oc, orows, a.data(), inner, orows, b.data(), oc, br);
        reference::MATMULT(o2, oc, orows, a2.data(), inner, orows, b2.data(), oc, br);
        SCOPED_TRACE(::testing::Message() << oc << " x " << orows << ", inner " << inner << ", br " << br);
        ASSERT_TRUE(sameArrays(out, out2));
        ASSERT_TRUE(sameArrays(a, a2));
        ASSERT_TRUE(sameArrays(b, b2));
      }
  }
  // The largest size uses 49 of the 64 cells. For zero and negative sizes the arrays must still
  // end up alike, random contents included.
  for (int32_t size : {-2, 0, 1, 2, 3, 4, 7}) {
    std::vector<float> m = in.array(64), m2 = m;
    IDENTITYMATRIXSET(m.data(), size);
    reference::IDENTITYMATRIXSET(m2.data(), size);
    EXPECT_TRUE(sameArrays(m, m2)) << size;
  }
}

// ---- The types: each operation against the reference kernel called the way the types used to --------

template <class T>
T randomValue(Inputs &in) {
  T v;
  // COUNT is the number of floats in the type, so the same loop fills vectors and whole matrices.
  for (int32_t i = 0; i < T::COUNT; ++i) v.data()[i] = in.next();
  return v;
}

// Copies the components into a vector, so that sameArrays can compare types of every size.
template <class T>
std::vector<float> floats(const T &v) {
  return std::vector<float>(v.data(), v.data() + T::COUNT);
}

// Computes an expected value by handing the raw floats of the operands to a reference kernel. The
// overloads cover a scalar on either side, passed as a one-element array with count 1, and the
// kernels with one operand.
template <class T>
T viaKernel(Binary kernel, const T &a, const T &b) {
  T r;
  kernel(r.data(), T::COUNT, a.data(), T::COUNT, b.data(), T::COUNT);
  return r;
}
template <class T>
T viaKernel(Binary kernel, float s, const T &b) {
  T r;
  kernel(r.data(), T::COUNT, &s, 1, b.data(), T::COUNT);
  return r;
}
template <class T>
T viaKernel(Binary kernel, const T &a, float s) {
  T r;
  kernel(r.data(), T::COUNT, a.data(), T::COUNT, &s, 1);
  return r;
}
template <class T>
T viaKernel(Unary kernel, const T &x) {
  T r;
  kernel(r.data(), T::COUNT, x.data(), T::COUNT);
  return r;
}

// got comes from the operation on the type, want from the reference kernel. Functions returning a
// single number use one-element vectors, so one comparison serves all.
struct TypeCase {
  std::string what;
  std::vector<float> got, want;
};

template <class V>
std::vector<TypeCase> vectorCases(Inputs &in) {
  namespace ref = reference;
  // The draws happen in this order on every run; adding or moving one changes the values of
  // everything that follows.
  const V a = randomValue<V>(in), b = randomValue<V>(in), c = randomValue<V>(in);
  const float s = in.next(), t = in.next();
  const int32_t N = V::COUNT;
  // Negation is matched against 0 - a rather than a sign flip: for a component of +0 the
  // subtraction gives +0 and a flip would give -0, which sameBits tells apart. The comparison
  // operators are sampled, each with one arrangement of vector and scalar. ANYTRUE and ALLTRUE
  // hand the same truth vector to both sides, and their integer results are cast to float to fit
  // the table.
  std::vector<TypeCase> cases = {
      {"a + b", floats(a + b), floats(viaKernel(ref::VECSUM, a, b))},
      {"s + b", floats(s + b), floats(viaKernel(ref::VECSUM, s, b))},
      {"a + s", floats(a + s), floats(viaKernel(ref::VECSUM, a, s))},
      {"a - b", floats(a - b), floats(viaKernel(ref::VECSUB, a, b))},
      {"s - b", floats(s - b), floats(viaKernel(ref::VECSUB, s, b))},
      {"a - s", floats(a - s), floats(viaKernel(ref::VECSUB, a, s))},
      {"-a", floats(-a), floats(viaKernel(ref::VECSUB, 0.0f, a))},
      {"a * b", floats(a * b), floats(viaKernel(ref::VECMUL, a, b))},
      {"s * b", floats(s * b), floats(viaKernel(ref::VECMUL, s, b))},
      {"a * s", floats(a * s), floats(viaKernel(ref::VECMUL, a, s))},
      {"a / b", floats(a / b), floats(viaKernel(ref::VECDIV, a, b))},
      {"s / b", floats(s / b), floats(viaKernel(ref::VECDIV, s, b))},
      {"a / s", floats(a / s), floats(viaKernel(ref::VECDIV, a, s))},
      {"a ^ b", floats(a ^ b), floats(viaKernel(ref::VECPOT, a, b))},
      {"s ^ b", floats(s ^ b), floats(viaKernel(ref::VECPOT, s, b))},
      {"a ^ s", floats(a ^ s), floats(viaKernel(ref::VECPOT, a, s))},
      {"a == b", floats(a == b), floats(viaKernel(ref::VECSAME, a, b))},
      {"s != b", floats(s != b), floats(viaKernel(ref::VECNOTSAME, s, b))},
      {"a > s", floats(a > s), floats(viaKernel(ref::VECBIGGER, a, s))},
      {"a < b", floats(a < b), floats(viaKernel(ref::VECSMALER, a, b))},
      {"s >= b", floats(s >= b), floats(viaKernel(ref::VECBIGGERSAME, s, b))},
      {"a <= b", floats(a <= b), floats(viaKernel(ref::VECSMALERSAME, a, b))},
      {"SING", floats(SING(a)), floats(viaKernel(ref::VECSING, a))},
      {"FLOOR", floats(FLOOR(a)), floats(viaKernel(ref::VECFLOOR, a))},
      {"CEIL", floats(CEIL(a)), floats(viaKernel(ref::VECCEIL, a))},
      {"FRACT", floats(FRACT(a)), floats(viaKernel(ref::VECFRACT, a))},
      {"SQRT", floats(SQRT(a)), floats(viaKernel(ref::VECSQRT, a))},
      {"NORMALIZE", floats(NORMALIZE(a)), floats(viaKernel(ref::VECNORMALIZE, a))},
      {"MIN", floats(MIN(a, b)), floats(viaKernel(ref::VECMIN, a, b))},
      {"MAX", floats(MAX(a, b)), floats(viaKernel(ref::VECMAX, a, b))},
      {"REFLECT", floats(REFLECT(a, b)), floats(viaKernel(ref::VECREFLECT, a, b))},
      {"LENGTH", {LENGTH(a)}, {ref::VECLENGTH(a.data(), N)}},
      {"DISTANCE", {DISTANCE(a, b)}, {ref::VECDISTANCE(a.data(), N, b.data(), N)}},
      {"DOT", {DOT(a, b)}, {ref::VECDOT(a.data(), N, b.data(), N)}},
      {"ANYTRUE", {static_cast<float>(ANYTRUE(a == b))}, {static_cast<float>(ref::VECANYTRUE(floats(a == b).data(), N))}},
      {"ALLTRUE", {static_cast<float>(ALLTRUE(a != s))}, {static_cast<float>(ref::VECALLTRUE(floats(a != s).data(), N))}},
  };
  // Compound assignments write over the left operand.
  const std::pair<const char *, std::pair<std::function<void(V &)>, Binary>> updates[] = {
      {"+= V", {[&](V &v) { v += b; }, ref::VECSUM}}, {"-= V", {[&](V &v) { v -= b; }, ref::VECSUB}},
      {"*= V", {[&](V &v) { v *= b; }, ref::VECMUL}}, {"/= V", {[&](V &v) { v /= b; }, ref::VECDIV}},
      {"^= V", {[&](V &v) { v ^= b; }, ref::VECPOT}},
  };
  for (const auto &[what, how] : updates) {
    // Both sides start from the same a. The kernel then gets want as output and as left operand,
    // the same overlap a compound assignment has.
    V got = a, want = a;
    how.first(got);
    how.second(want.data(), N, want.data(), N, b.data(), N);
    cases.push_back({what, floats(got), floats(want)});
  }
  const std::pair<const char *, std::pair<std::function<void(V &)>, Binary>> scalarUpdates[] = {
      {"+= s", {[&](V &v) { v += s; }, ref::VECSUM}}, {"-= s", {[&](V &v) { v -= s; }, ref::VECSUB}},
      {"*= s", {[&](V &v) { v *= s; }, ref::VECMUL}}, {"/= s", {[&](V &v) { v /= s; }, ref::VECDIV}},
      {"^= s", {[&](V &v) { v ^= s; }, ref::VECPOT}},
  };
  for (const auto &[what, how] : scalarUpdates) {
    V got = a, want = a;
    how.first(got);
    // The scalar goes in as a one-element array, the only difference from the vector updates
    // above.
    how.second(want.data(), N, want.data(), N, &s, 1);
    cases.push_back({what, floats(got), floats(want)});
  }
  // Range functions with vector and scalar bounds, blending and face-forwarding.
  auto ternary = [&](Ternary kernel, const float *lo, int32_t nlo, const float *hi, int32_t nhi) {
    // a is always the first operand. lo and hi simply stand for the second and third: the bounds
    // for CLAMP and SMOOTSTEP, the other end and the factor for MIX, and the two further vectors
    // for FACEFORWARD.
    V r;
    kernel(r.data(), N, a.data(), N, lo, nlo, hi, nhi);
    return floats(r);
  };
  cases.push_back({"CLAMP(V, V, V)", floats(CLAMP(a, b, c)), ternary(ref::VECCLAMP, b.data(), N, c.data(), N)});
  cases.push_back({"CLAMP(V, s, V)", floats(CLAMP(a, s, c)), ternary(ref::VECCLAMP, &s, 1, c.data(), N)});
  cases.push_back({"CLAMP(V, V, s)", floats(CLAMP(a, b, t)), ternary(ref::VECCLAMP, b.data(), N, &t, 1)});
  cases.push_back({"CLAMP(V, s, s)", floats(CLAMP(a, s, t)), ternary(ref::VECCLAMP, &s, 1, &t, 1)});
  cases.push_back({"SMOOTSTEP(V, V, V)", floats(SMOOTSTEP(a, b, c)), ternary(ref::VECSMOOTSTEP, b.data(), N, c.data(), N)});
  cases.push_back({"SMOOTSTEP(V, s, s)", floats(SMOOTSTEP(a, s, t)), ternary(ref::VECSMOOTSTEP, &s, 1, &t, 1)});
  cases.push_back({"MIX(V, V, V)", floats(MIX(a, b, c)), ternary(ref::VECMIX, b.data(), N, c.data(), N)});
  cases.push_back({"MIX(V, V, s)", floats(MIX(a, b, s)), ternary(ref::VECMIX, b.data(), N, &s, 1)});
  cases.push_back({"FACEFORWARD", floats(FACEFORWARD(a, b, c)), ternary(ref::VECFACEFORWARD, b.data(), N, c.data(), N)});
  return cases;
}

template <class M>
std::vector<TypeCase> matrixCases(Inputs &in) {
  namespace ref = reference;
  const M a = randomValue<M>(in), b = randomValue<M>(in);
  const typename M::Column v = randomValue<typename M::Column>(in);
  const float s = in.next();
  const int32_t N = M::SIZE;
  // selfProduct starts as a because the call below uses it as output and as both operands,
  // mirroring got *= got.
  M product, selfProduct = a, identity;
  ref::MATMULT(product.data(), N, N, a.data(), N, N, b.data(), N, N);
  ref::MATMULT(selfProduct.data(), N, N, selfProduct.data(), N, N, selfProduct.data(), N, N);
  ref::IDENTITYMATRIXSET(identity.data(), N);
  typename M::Column column;
  // The vector is treated as a matrix of one column and N rows, and so is the result.
  ref::MATMULT(column.data(), 1, N, a.data(), N, N, v.data(), 1, N);
  M got = a;
  got *= got;
  // a * b is checked against the matrix product, while MATCOMPMULT and the scalar forms are
  // checked against the elementwise kernels over all the floats of the matrix.
  return {
      {"M()", floats(M()), floats(identity)},
      {"a * b", floats(a * b), floats(product)},
      {"a *= a", floats(got), floats(selfProduct)},
      {"a * v", floats(a * v), floats(column)},
      {"a + b", floats(a + b), floats(viaKernel(ref::VECSUM, a, b))},
      {"s - a", floats(s - a), floats(viaKernel(ref::VECSUB, s, a))},
      {"a / s", floats(a / s), floats(viaKernel(ref::VECDIV, a, s))},
      {"s * a", floats(s * a), floats(viaKernel(ref::VECMUL, s, a))},
      {"-a", floats(-a), floats(viaKernel(ref::VECSUB, 0.0f, a))},
      {"MATCOMPMULT", floats(MATCOMPMULT(a, b)), floats(viaKernel(ref::VECMUL, a, b))},
  };
}

TEST(TypesMatchReference, EveryOperationOfEveryType) {
  Inputs in(41);
  for (int round = 0; round < 4 * ROUNDS; ++round) {
    // The elements of a braced list are evaluated from left to right, so the six groups draw from
    // in in a fixed order and a failing round can be repeated.
    std::vector<std::pair<const char *, std::vector<TypeCase>>> groups = {
        {"VEC2", vectorCases<VEC2>(in)}, {"VEC3", vectorCases<VEC3>(in)}, {"VEC4", vectorCases<VEC4>(in)},
        {"MAT2", matrixCases<MAT2>(in)}, {"MAT3", matrixCases<MAT3>(in)}, {"MAT4", matrixCases<MAT4>(in)},
    };
    for (const auto &[type, cases] : groups)
      for (const TypeCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << type << " " << c.what << ", round " << round);
        ASSERT_TRUE(sameArrays(c.got, c.want));
      }
  }
}

TEST(TypesMatchReference, ScalarFormsAndPackers) {
  namespace ref = reference;
  Inputs in(43);
  for (int round = 0; round < 50 * ROUNDS; ++round) {
    // r is the output shared by the three lambdas below. Each writes it and returns a copy, so a
    // later call cannot disturb a value already compared.
    float a = in.next(), b = in.next(), c = in.next(), r = 0.0f;
    SCOPED_TRACE(::testing::Message() << a << " " << b << " " << c);
    // The reference for a scalar form is the array kernel called with every count set to 1.
    auto unary = [&](Unary k) { k(&r, 1, &a, 1); return r; };
    auto binary = [&](Binary k) { k(&r, 1, &a, 1, &b, 1); return r; };
    auto ternary = [&](Ternary k) { k(&r, 1, &a, 1, &b, 1, &c, 1); return r; };
    ASSERT_TRUE(sameBits(SQRT(a), unary(ref::VECSQRT)));
    ASSERT_TRUE(sameBits(NORMALIZE(a), unary(ref::VECNORMALIZE)));
    ASSERT_TRUE(sameBits(FRACT(a), unary(ref::VECFRACT)));
    ASSERT_TRUE(sameBits(CEIL(a), unary(ref::VECCEIL)));
    ASSERT_TRUE(sameBits(MIN(a, b), binary(ref::VECMIN)));
    ASSERT_TRUE(sameBits(MAX(a, b), binary(ref::VECMAX)));
    ASSERT_TRUE(sameBits(REFLECT(a, b), binary(ref::VECREFLECT)));
    ASSERT_TRUE(sameBits(CLAMP(a, b, c), ternary(ref::VECCLAMP)));
    ASSERT_TRUE(sameBits(SMOOTSTEP(a, b, c), ternary(ref::VECSMOOTSTEP)));
    ASSERT_TRUE(sameBits(MIX(a, b, c), ternary(ref::VECMIX)));
    ASSERT_TRUE(sameBits(FACEFORWARD(a, b, c), ternary(ref::VECFACEFORWARD)));
    ASSERT_TRUE(sameBits(LENGTH(a), ref::VECLENGTH(&a, 1)));
    ASSERT_TRUE(sameBits(DISTANCE(a, b), ref::VECDISTANCE(&a, 1, &b, 1)));
    ASSERT_TRUE(sameBits(DOT(a, b), ref::VECDOT(&a, 1, &b, 1)));
    const float rgba[4] = {a, b, c, in.next()};
    // The count selects the colour form of the kernel: 3 matches PACKRGB, 4 matches PACKRGBA with
    // the fourth value included. The packed results are integers and must be equal exactly.
    ASSERT_EQ(PACKRGB(rgba[0], rgba[1], rgba[2]), ref::VECRGB(rgba, 3));
    ASSERT_EQ(PACKRGBA(rgba[0], rgba[1], rgba[2], rgba[3]), ref::VECRGB(rgba, 4));
  }
}

}  // namespace
