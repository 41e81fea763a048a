// What docs/tools.md tells tool authors, held against the editor: the kernels' count rules (one table
// per rule, each case run through every kernel the rule covers) and their edge cases (section 10,
// "The kernels"), and the music contract as the tool host keeps it (section 9, "Music, the clock and
// the random sequence").
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/app_state.h"
#include "foundation/tree.h"
#include "test_support.h"
#include "tools/include/halcyra_tool.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace {

constexpr float UNTOUCHED = 777.0f;
const float NaN = std::numeric_limits<float>::quiet_NaN();

// An output of n elements (at least 1) and one more behind it, all UNTOUCHED.
struct Output {
  explicit Output(int32_t n) : cells(static_cast<size_t>(std::max(n, 1)) + 1, UNTOUCHED) {}
  float* data() { return cells.data(); }
  // Whether elements 0 .. n-1 were written and nothing behind them.
  bool wroteExactly(int32_t n) const {
    for (size_t i = 0; i < cells.size(); ++i) {
      const bool written = cells[i] != UNTOUCHED;
      if (written != (static_cast<int32_t>(i) < n)) return false;
    }
    return true;
  }
  bool untouched() const { return wroteExactly(0); }
  std::vector<float> cells;
};

// Operands long enough for any count in the tables, never equal to UNTOUCHED.
std::vector<float> operand(float start) {
  std::vector<float> v;
  for (int i = 0; i < 8; ++i) v.push_back(start + 0.25f * static_cast<float>(i));
  return v;
}

using Binary = void (*)(float*, int32_t, const float*, int32_t, const float*, int32_t);
using Unary = void (*)(float*, int32_t, const float*, int32_t);

struct NamedBinary {
  const char* name;
  Binary kernel;
};

// The broadcast rule: n above 0, and na = 1 with nb = n, or nb = 1 with na = n, or both n. A
// one-element a is taken as the scalar first.
TEST(ToolsReferenceKernels, TheBroadcastRuleHoldsForEveryBroadcastingKernel) {
  const NamedBinary kernels[] = {{"VECSUM", VECSUM},       {"VECSUB", VECSUB},         {"VECMUL", VECMUL},
                                 {"VECDIV", VECDIV},       {"VECPOT", VECPOT},         {"VECMOD", VECMOD},
                                 {"VECSAME", VECSAME},     {"VECNOTSAME", VECNOTSAME}, {"VECBIGGER", VECBIGGER},
                                 {"VECSMALER", VECSMALER}, {"VECBIGGERSAME", VECBIGGERSAME},
                                 {"VECSMALERSAME", VECSMALERSAME}};
  const struct {
    int32_t n, na, nb;
    bool writes;
  } cases[] = {
      {3, 3, 3, true},  {3, 1, 3, true},  {3, 3, 1, true},  {1, 1, 1, true},  {4, 4, 4, true},
      {3, 1, 1, false},  // a scalar with a scalar fills only an output of one
      {3, 2, 3, false}, {3, 3, 2, false}, {3, 4, 4, false}, {3, 1, 2, false}, {3, 2, 1, false},
      {0, 0, 0, false}, {-1, -1, -1, false}, {0, 1, 1, false},
  };
  const std::vector<float> a = operand(2.0f), b = operand(0.5f);
  for (const NamedBinary& k : kernels) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(k.name) + " n=" + std::to_string(c.n) + " na=" + std::to_string(c.na) + " nb=" + std::to_string(c.nb));
      Output out(c.n);
      k.kernel(out.data(), c.n, a.data(), c.na, b.data(), c.nb);
      EXPECT_TRUE(c.writes ? out.wroteExactly(c.n) : out.untouched());
    }
  }
  // The reference's example: VECSUM with n = 3 and a = {10} adds 10 to each element of b.
  const float ten[1] = {10.0f}, three[3] = {1.0f, 2.0f, 3.0f};
  float sum[3] = {};
  VECSUM(sum, 3, ten, 1, three, 3);
  EXPECT_EQ(std::vector<float>(sum, sum + 3), (std::vector<float>{11.0f, 12.0f, 13.0f}));
}

// "both": na = nb = n, no broadcast.
TEST(ToolsReferenceKernels, TheBothRuleHoldsForMinMaxMixAndReflect) {
  const std::vector<float> a = operand(1.0f), b = operand(3.0f), t = operand(0.1f);
  const std::vector<std::pair<const char*, std::function<void(float*, int32_t, int32_t, int32_t)>>> kernels = {
      {"VECMIN", [&](float* o, int32_t n, int32_t na, int32_t nb) { VECMIN(o, n, a.data(), na, b.data(), nb); }},
      {"VECMAX", [&](float* o, int32_t n, int32_t na, int32_t nb) { VECMAX(o, n, a.data(), na, b.data(), nb); }},
      {"VECMIX", [&](float* o, int32_t n, int32_t na, int32_t nb) { VECMIX(o, n, a.data(), na, b.data(), nb, t.data(), 1); }},
      {"VECREFLECT", [&](float* o, int32_t n, int32_t na, int32_t nb) { VECREFLECT(o, n, a.data(), na, b.data(), nb); }},
  };
  const struct {
    int32_t n, na, nb;
    bool writes;
  } cases[] = {{3, 3, 3, true}, {1, 1, 1, true}, {3, 1, 3, false}, {3, 3, 1, false}, {3, 2, 2, false}, {0, 0, 0, false}};
  for (const auto& [name, kernel] : kernels) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + " n=" + std::to_string(c.n) + " na=" + std::to_string(c.na) + " nb=" + std::to_string(c.nb));
      Output out(c.n);
      kernel(out.data(), c.n, c.na, c.nb);
      EXPECT_TRUE(c.writes ? out.wroteExactly(c.n) : out.untouched());
    }
  }
}

// "one": nx = n, n above 0.
TEST(ToolsReferenceKernels, TheOneRuleHoldsForEveryOneOperandKernel) {
  const struct {
    const char* name;
    Unary kernel;
  } kernels[] = {{"VECABS", VECABS},   {"VECSING", VECSING}, {"VECFLOOR", VECFLOOR},         {"VECCEIL", VECCEIL},
                 {"VECFRACT", VECFRACT}, {"VECSQRT", VECSQRT}, {"VECNORMALIZE", VECNORMALIZE}};
  const struct {
    int32_t n, nx;
    bool writes;
  } cases[] = {{3, 3, true}, {1, 1, true}, {5, 5, true}, {3, 1, false}, {1, 3, false}, {0, 0, false}, {-2, -2, false}};
  const std::vector<float> x = operand(0.5f);
  for (const auto& k : kernels) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(k.name) + " n=" + std::to_string(c.n) + " nx=" + std::to_string(c.nx));
      Output out(c.n);
      k.kernel(out.data(), c.n, x.data(), c.nx);
      EXPECT_TRUE(c.writes ? out.wroteExactly(c.n) : out.untouched());
    }
  }
  // VECCLAMP and VECSMOOTSTEP follow it for x too, whatever their optional operands.
  for (const auto& c : cases) {
    Output clamped(c.n), stepped(c.n);
    VECCLAMP(clamped.data(), c.n, x.data(), c.nx, x.data(), 1, x.data(), 1);
    VECSMOOTSTEP(stepped.data(), c.n, x.data(), c.nx, x.data(), 1, x.data() + 4, 1);
    EXPECT_TRUE(c.writes ? clamped.wroteExactly(c.n) : clamped.untouched()) << c.n << " " << c.nx;
    EXPECT_TRUE(c.writes ? stepped.wroteExactly(c.n) : stepped.untouched()) << c.n << " " << c.nx;
  }
}

// "optional": count 1 for every element, count n element by element, any other count not read:
// lo 0.0, hi 1.0, t 0.5.
TEST(ToolsReferenceKernels, OptionalOperandsAreOneForAllOneEachOrTheirDefault) {
  const float x[3] = {-0.5f, 0.5f, 1.5f};
  const float lo[3] = {0.25f, -1.0f, 1.0f}, hi[3] = {0.75f, 0.25f, 2.0f};
  const float* const unread = nullptr;  // a count that fits neither rule: never read
  const struct {
    const char* what;
    const float* lo;
    int32_t nlo;
    const float* hi;
    int32_t nhi;
    float expected[3];
  } clamps[] = {
      {"one for all", lo, 1, hi, 1, {0.25f, 0.5f, 0.75f}},
      {"each its own", lo, 3, hi, 3, {0.25f, 0.25f, 1.5f}},
      {"defaults 0 and 1", unread, 0, unread, 2, {0.0f, 0.5f, 1.0f}},
      {"lo its own, hi default", lo, 3, unread, 7, {0.25f, 0.5f, 1.0f}},
  };
  for (const auto& c : clamps) {
    SCOPED_TRACE(c.what);
    float out[3];
    VECCLAMP(out, 3, x, 3, c.lo, c.nlo, c.hi, c.nhi);
    EXPECT_EQ(std::vector<float>(out, out + 3), std::vector<float>(c.expected, c.expected + 3));
  }
  const float a[3] = {0.0f, 0.0f, 0.0f}, b[3] = {4.0f, 4.0f, 4.0f}, t[3] = {0.25f, 1.0f, 0.0f};
  const struct {
    const char* what;
    const float* t;
    int32_t nt;
    float expected[3];
  } mixes[] = {{"one for all", t, 1, {1.0f, 1.0f, 1.0f}},
               {"each its own", t, 3, {1.0f, 4.0f, 0.0f}},
               {"default one half", unread, 2, {2.0f, 2.0f, 2.0f}}};
  for (const auto& c : mixes) {
    SCOPED_TRACE(c.what);
    float out[3];
    VECMIX(out, 3, a, 3, b, 3, c.t, c.nt);
    EXPECT_EQ(std::vector<float>(out, out + 3), std::vector<float>(c.expected, c.expected + 3));
  }
  // The smooth step with its defaults: (1 - x) / (0 - x).
  float stepped[1];
  const float quarter[1] = {0.25f};
  VECSMOOTSTEP(stepped, 1, quarter, 1, unread, 0, unread, 0);
  EXPECT_EQ(stepped[0], -3.0f);
}

// "all three" and the matrix and size rules.
TEST(ToolsReferenceKernels, FaceForwardNeedsAllThreeCountsAndTheMatrixKernelsTheirShapes) {
  const std::vector<float> v = operand(1.0f);
  const struct {
    int32_t n, nN, nI, nRef;
    bool writes;
  } faces[] = {{2, 2, 2, 2, true}, {2, 2, 2, 1, false}, {2, 1, 2, 2, false}, {2, 2, 3, 2, false}, {0, 0, 0, 0, false}};
  for (const auto& c : faces) {
    Output out(c.n);
    VECFACEFORWARD(out.data(), c.n, v.data(), c.nN, v.data(), c.nI, v.data(), c.nRef);
    EXPECT_TRUE(c.writes ? out.wroteExactly(c.n) : out.untouched()) << c.n << c.nN << c.nI << c.nRef;
  }
  // out (oc x orows) = a (ac x ar) b (bc x br): bc = oc, ar = orows, br = ac, none negative, a cell.
  const struct {
    int32_t oc, orows, ac, ar, bc, br;
    bool writes;
  } products[] = {{2, 2, 2, 2, 2, 2, true}, {1, 3, 2, 3, 1, 2, true}, {2, 2, 2, 2, 3, 2, false},
                  {2, 2, 2, 3, 2, 2, false}, {2, 2, 2, 2, 2, 3, false}, {0, 2, 2, 2, 0, 2, false},
                  {-1, -1, -1, -1, -1, -1, false}};
  for (const auto& c : products) {
    const int32_t cells = std::max(c.oc * c.orows, 0);
    Output out(cells);
    MATMULT(out.data(), c.oc, c.orows, v.data(), c.ac, c.ar, v.data(), c.bc, c.br);
    EXPECT_TRUE(c.writes ? out.wroteExactly(cells) : out.untouched()) << c.oc << "x" << c.orows;
  }
  for (int32_t size : {3, 1, 0, -1}) {
    Output m(std::max(size * size, 0));
    IDENTITYMATRIXSET(m.data(), size);
    EXPECT_TRUE(m.wroteExactly(size > 0 ? size * size : 0)) << size;
  }
  float three[9];
  IDENTITYMATRIXSET(three, 3);
  EXPECT_EQ(std::vector<float>(three, three + 9), (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

// Kernels that answer a value: counts that do not fit answer 0.
TEST(ToolsReferenceKernels, ScalarAnswersAreZeroForCountsThatDoNotFit) {
  const float v[4] = {3.0f, 4.0f, 0.0f, 0.0f}, w[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const struct {
    const char* what;
    std::function<double()> answer;
    double expected;
  } cases[] = {
      {"length", [&] { return VECLENGTH(v, 2); }, 5.0},
      {"length of nothing", [&] { return VECLENGTH(v, 0); }, 0.0},
      {"length, negative count", [&] { return VECLENGTH(v, -3); }, 0.0},
      {"distance", [&] { return VECDISTANCE(v, 2, w, 2); }, 5.0},
      {"distance, unequal counts", [&] { return VECDISTANCE(v, 2, w, 3); }, 0.0},
      {"dot", [&] { return VECDOT(v, 2, v, 2); }, 25.0},
      {"dot, unequal counts", [&] { return VECDOT(v, 2, v, 1); }, 0.0},
      {"dot of nothing", [&] { return VECDOT(v, 0, v, 0); }, 0.0},
      {"any true", [&] { return VECANYTRUE(v, 4); }, -1.0},
      {"any true of zeros", [&] { return VECANYTRUE(w, 4); }, 0.0},
      {"any true of nothing", [&] { return VECANYTRUE(v, 0); }, 0.0},
      {"all true with a zero", [&] { return VECALLTRUE(v, 4); }, 0.0},
      {"all true", [&] { return VECALLTRUE(v, 2); }, -1.0},
      {"all true of nothing", [&] { return VECALLTRUE(v, 0); }, -1.0},
      {"colour of 2 components", [&] { return VECRGB(v, 2); }, 0.0},
      {"colour of 5 components", [&] { return VECRGB(v, 5); }, 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.answer(), c.expected) << c.what;
}

// The edge cases the reference's table names, one row each.
TEST(ToolsReferenceKernels, EdgeCasesAreAsTheTableSays) {
  auto binary = [](Binary k, float a, float b) {
    float out = UNTOUCHED;
    k(&out, 1, &a, 1, &b, 1);
    return out;
  };
  auto unary = [](Unary k, float x) {
    float out = UNTOUCHED;
    k(&out, 1, &x, 1);
    return out;
  };
  auto rgb = [](std::vector<float> c) { return VECRGB(c.data(), static_cast<int32_t>(c.size())); };
  const struct {
    const char* what;
    std::function<float()> got;
    float expected;  // NaN: a NaN
  } values[] = {
      {"-2 mod 3 keeps the sign of a", [&] { return binary(VECMOD, -2.0f, 3.0f); }, -2.0f},
      {"7 mod -3", [&] { return binary(VECMOD, 7.0f, -3.0f); }, 1.0f},
      {"5.5 mod 2 is 6 mod 2", [&] { return binary(VECMOD, 5.5f, 2.0f); }, 0.0f},
      {"4.5 mod 3 is 4 mod 3 (ties to even)", [&] { return binary(VECMOD, 4.5f, 3.0f); }, 1.0f},
      {"mod 0", [&] { return binary(VECMOD, 5.0f, 0.0f); }, 0.0f},
      {"mod a divisor that rounds to 0", [&] { return binary(VECMOD, 5.0f, 0.4f); }, 0.0f},
      {"mod -1", [&] { return binary(VECMOD, 5.0f, -1.0f); }, 0.0f},
      {"mod beyond 32 bits", [&] { return binary(VECMOD, 1e10f, 3.0f); }, 0.0f},
      {"1 / 0", [&] { return binary(VECDIV, 1.0f, 0.0f); }, std::numeric_limits<float>::infinity()},
      {"0 / 0", [&] { return binary(VECDIV, 0.0f, 0.0f); }, NaN},
      {"2 to the 10", [&] { return binary(VECPOT, 2.0f, 10.0f); }, 1024.0f},
      {"NaN same NaN", [&] { return binary(VECSAME, NaN, NaN); }, 0.0f},
      {"NaN not same NaN", [&] { return binary(VECNOTSAME, NaN, NaN); }, -1.0f},
      {"NaN bigger 1", [&] { return binary(VECBIGGER, NaN, 1.0f); }, 0.0f},
      {"1 smaller same 1", [&] { return binary(VECSMALERSAME, 1.0f, 1.0f); }, -1.0f},
      {"min with a NaN a gives b", [&] { return binary(VECMIN, NaN, 2.0f); }, 2.0f},
      {"max with a NaN b gives b", [&] { return binary(VECMAX, 2.0f, NaN); }, NaN},
      {"sign of -3", [&] { return unary(VECSING, -3.0f); }, -1.0f},
      {"sign of 0.1", [&] { return unary(VECSING, 0.1f); }, 1.0f},
      {"sign of -0", [&] { return unary(VECSING, -0.0f); }, 0.0f},
      {"sign of NaN", [&] { return unary(VECSING, NaN); }, 0.0f},
      {"ceiling of -0.5", [&] { return unary(VECCEIL, -0.5f); }, 0.0f},
      {"floor of -0.5", [&] { return unary(VECFLOOR, -0.5f); }, -1.0f},
      {"fraction of -0.25", [&] { return unary(VECFRACT, -0.25f); }, 0.75f},
      {"fraction of a tiny negative", [&] { return unary(VECFRACT, -1e-10f); }, 1.0f},
      {"root of -1", [&] { return unary(VECSQRT, -1.0f); }, NaN},
      {"root of 2.25", [&] { return unary(VECSQRT, 2.25f); }, 1.5f},
      {"|-0.5|", [&] { return unary(VECABS, -0.5f); }, 0.5f},
      {"normalising a zero vector", [&] { return unary(VECNORMALIZE, 0.0f); }, NaN},
  };
  for (const auto& v : values) {
    const float got = v.got();
    if (std::isnan(v.expected)) {
      EXPECT_TRUE(std::isnan(got)) << v.what << ": " << got;
    } else {
      EXPECT_EQ(got, v.expected) << v.what;
      EXPECT_EQ(std::signbit(got), std::signbit(v.expected)) << v.what << ": the sign of zero";
    }
  }
  const struct {
    const char* what;
    std::vector<float> colour;
    uint32_t expected;
  } colours[] = {
      {"0xAARRGGBB, alpha 255 for three", {1.0f, 0.0f, 0.0f}, 0xFFFF0000u},
      {"blue in the low byte", {0.0f, 0.0f, 1.0f}, 0xFF0000FFu},
      {"127.5 rounds half to even", {0.0f, 0.5f, 0.0f}, 0xFF008000u},
      {"1.2 wraps to 50", {1.2f, 0.0f, 0.0f}, 0xFF320000u},
      {"a NaN channel gives 0", {NaN, 1.0f, 1.0f}, 0xFF00FFFFu},
      {"alpha from the fourth", {0.0f, 0.0f, 0.0f, 0.5f}, 0x80000000u},
  };
  for (const auto& c : colours) EXPECT_EQ(rgb(c.colour), c.expected) << c.what;
  // Clamp with lo above hi: what is not below lo becomes hi.
  const float x[2] = {0.5f, 0.9f}, lo[1] = {0.8f}, hi[1] = {0.2f};
  float clamped[2];
  VECCLAMP(clamped, 2, x, 2, lo, 1, hi, 1);
  EXPECT_EQ(clamped[0], 0.8f);
  EXPECT_EQ(clamped[1], 0.2f);
  // Face forward: N where dot(Nref, I) < 0, else -N, a zero dot product included.
  const float N[2] = {1.0f, 2.0f}, I[2] = {1.0f, 0.0f}, away[2] = {-1.0f, 0.0f}, across[2] = {0.0f, 1.0f};
  float faced[2];
  VECFACEFORWARD(faced, 2, N, 2, I, 2, away, 2);
  EXPECT_EQ(faced[0], 1.0f);
  VECFACEFORWARD(faced, 2, N, 2, I, 2, across, 2);
  EXPECT_EQ(faced[0], -1.0f);
  // Reflect: I - 2 dot(N, I) N.
  const float down[2] = {1.0f, -1.0f}, up[2] = {0.0f, 1.0f};
  float reflected[2];
  VECREFLECT(reflected, 2, down, 2, up, 2);
  EXPECT_EQ(std::vector<float>(reflected, reflected + 2), (std::vector<float>{1.0f, 1.0f}));
}

// Section 9: every tool gets the one array of 16 volumes, also one loaded later, and the host's own
// messages (frames, reset, a level made again) never lower what the tools raised.
TEST(ToolsReferenceMusic, EveryToolGetsTheSameSixteenVolumesAndTheHostNeverLowersThem) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir.file("tools"));
  setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
  TREE::CLEAR(APP::config);
  APP::config = TREE::INIT();
  TREE::SETSTRING(APP::config, "ToolFile", dir.file("tools") + "/");
  std::filesystem::copy_file(std::string(TEST_TOOL_DIR) + "/morph_v1.so", dir.file("tools/morph.so"));
  LOADTOOLS();
  float volumes[TOOL_MUSIC_CHANNELS];
  for (int c = 0; c < TOOL_MUSIC_CHANNELS; ++c) volumes[c] = 0.5f + 0.01f * static_cast<float>(c);
  const std::vector<float> raised(volumes, volumes + TOOL_MUSIC_CHANNELS);
  TOOLS::SETMUSIC(volumes);
  std::filesystem::copy_file(std::string(TEST_TOOL_DIR) + "/recording_tool.so", dir.file("tools/recorder.so"));
  ASSERT_NE(TOOLS::LOADFILE("recorder.so"), nullptr);
  // The recording tool writes 0.25 into channel 15 of the array it is handed: the same array.
  EXPECT_EQ(volumes[15], 0.25f);
  volumes[15] = raised[15];

  TREE::HEADER level = TREE::INIT();
  TREE::SETINT(level, "Morph[1].speed", 3);
  for (int f = 0; f < 20; ++f) TOOLS::FRAME(&TOOLS::viewState);
  TOOLS::RESET();
  TOOLS::LOADLEVEL(level);
  TOOLS::BLURPASS();
  EXPECT_EQ(std::vector<float>(volumes, volumes + TOOL_MUSIC_CHANNELS), raised);

  TOOLS::UNLOAD();
  PARTICLES::CLEAR();
  TREE::CLEAR(level);
  TREE::CLEAR(APP::config);
  APP::config = TREE::INIT();
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
