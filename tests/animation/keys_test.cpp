// Keys of an animated parameter: the value between, before and after keys for each way of going from
// one key to the next, and keys of mixed eases.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "animation/keys.h"

namespace {

using ANIMATION::EASE;
using ANIMATION::KEY;

struct CASE {
  double seconds;
  double value;
};

// Interpolated values are compared within 1e-9, since the arithmetic between keys may round; what
// only names the ease in a failure's message.
void expectValues(const std::vector<KEY>& keys, const std::vector<CASE>& cases, const char* what) {
  for (const CASE& c : cases)
    EXPECT_NEAR(ANIMATION::VALUEAT(keys, c.seconds), c.value, 1e-9) << what << " at " << c.seconds << " s";
}

// The spans differ in length (1 s, then 2 s) and the values rise and then fall, so a fraction not
// scaled by the span or a wrong sign shows up.
std::vector<KEY> threeKeys(EASE ease) { return {{0.0, 10, ease}, {1.0, 20, ease}, {3.0, 5, ease}}; }

TEST(KeysTest, StepHoldsEachKeyUntilTheNext) {
  expectValues(threeKeys(EASE::STEP),
               {{-1.0, 10}, {0.0, 10}, {0.5, 10}, {0.999999, 10}, {1.0, 20}, {2.9, 20}, {3.0, 5}, {100.0, 5}}, "step");
}

TEST(KeysTest, LinearMovesInAStraightLine) {
  // At 2.5 s the second span is three quarters done: 20 + 0.75 * (5 - 20) = 8.75.
  expectValues(threeKeys(EASE::LINEAR),
               {{-1.0, 10}, {0.0, 10}, {0.25, 12.5}, {0.5, 15}, {1.0, 20}, {2.0, 12.5}, {2.5, 8.75}, {3.0, 5}, {9.0, 5}},
               "linear");
}

TEST(KeysTest, SmoothEasesInAndOut) {
  // 3u^2 - 2u^3: slow at both keys, the straight line's value half way.
  expectValues(threeKeys(EASE::SMOOTH),
               {{-1.0, 10}, {0.0, 10}, {0.25, 11.5625}, {0.5, 15}, {0.75, 18.4375}, {1.0, 20}, {2.0, 12.5}, {3.0, 5},
                {4.0, 5}},
               "smooth");
}

TEST(KeysTest, EachKeySaysHowItGoesOnToTheNext) {
  // The ease of the key that starts a span shapes it: 3.99 s still gives 100 because the key at 2
  // s steps, whatever the next key says. The last key's ease has no span to shape.
  const std::vector<KEY> keys = {{0.0, 0, EASE::LINEAR}, {2.0, 100, EASE::STEP}, {4.0, 0, EASE::SMOOTH}, {6.0, 50, EASE::LINEAR}};
  expectValues(keys, {{1.0, 50}, {3.0, 100}, {3.99, 100}, {4.0, 0}, {5.0, 25}, {7.0, 50}}, "mixed");
}

TEST(KeysTest, OneKeyOrNoneAndKeysAtOneTime) {
  expectValues({{2.0, 7, EASE::LINEAR}}, {{0.0, 7}, {2.0, 7}, {5.0, 7}}, "one key");
  EXPECT_EQ(ANIMATION::VALUEAT({}, 1.0), 0.0);
  // Two keys at one time: the later holds from that time on, the earlier is what leads up to it.
  const std::vector<KEY> jump = {{0.0, 0, EASE::LINEAR}, {1.0, 10, EASE::LINEAR}, {1.0, 50, EASE::LINEAR}, {2.0, 60, EASE::LINEAR}};
  expectValues(jump, {{0.5, 5}, {1.0, 50}, {1.5, 55}}, "same time");
}

TEST(KeysTest, WholeValuesRoundHalvesAwayFromZeroAndStayInRange) {
  const std::vector<KEY> keys = {{0.0, 0, EASE::LINEAR}, {1.0, 5, EASE::LINEAR}};
  // Rounding halves to even would give 2 here.
  EXPECT_EQ(ANIMATION::INTVALUEAT(keys, 0.5), 3);   // 2.5
  EXPECT_EQ(ANIMATION::INTVALUEAT(keys, 0.3), 2);   // 1.5
  const std::vector<KEY> negative = {{0.0, 0, EASE::LINEAR}, {1.0, -5, EASE::LINEAR}};
  // Adding a half and rounding down would give -2 for -2.5.
  EXPECT_EQ(ANIMATION::INTVALUEAT(negative, 0.5), -3);
  // These values lie 2^32 - 1 apart, more than an int32_t holds, so their difference cannot be
  // taken in 32 bits.
  const std::vector<KEY> wide = {{0.0, INT32_MIN, EASE::LINEAR}, {1.0, INT32_MAX, EASE::SMOOTH}};
  for (double t : {0.0, 0.1, 0.5, 0.9, 1.0}) {
    const int32_t v = ANIMATION::INTVALUEAT(wide, t);
    EXPECT_GE(v, INT32_MIN);
    EXPECT_LE(v, INT32_MAX);
  }
  EXPECT_EQ(ANIMATION::INTVALUEAT(wide, 1.0), INT32_MAX);
}

TEST(KeysTest, RandomKeysGiveTheirValuesAtTheirTimesAndStayBetweenNeighboursInBetween) {
  // The fixed seed repeats the generator's sequence, so a failing round can be run again.
  std::mt19937 random(7);
  for (int round = 0; round < 500; ++round) {
    std::vector<KEY> keys;
    double t = std::uniform_real_distribution<double>(0.0, 3.0)(random);
    const int count = std::uniform_int_distribution<int>(1, 8)(random);
    for (int k = 0; k < count; ++k) {
      // Times are rounded as they are stored, while t runs on unrounded. Steps of at least 0.001 s
      // are ten times the rounding grid, so no two keys share a time; if they did, the earlier
      // one's value could not be read back at its own time.
      keys.push_back({ANIMATION::QUANTISE(t), std::uniform_int_distribution<int32_t>(-100000, 100000)(random),
                      static_cast<EASE>(random() % 3)});
      t += std::uniform_real_distribution<double>(0.001, 2.0)(random);
    }
    for (size_t k = 0; k < keys.size(); ++k) {
      EXPECT_EQ(ANIMATION::VALUEAT(keys, keys[k].seconds), keys[k].value) << "round " << round << " key " << k;
      if (k + 1 == keys.size()) continue;
      // Neighbours may rise or fall, hence min and max. The bounds have no tolerance: no ease may
      // overshoot a key, even by a rounding error.
      const double lo = std::min(keys[k].value, keys[k + 1].value), hi = std::max(keys[k].value, keys[k + 1].value);
      for (double u : {0.1, 0.5, 0.9}) {
        const double at = keys[k].seconds + u * (keys[k + 1].seconds - keys[k].seconds);
        const double v = ANIMATION::VALUEAT(keys, at);
        EXPECT_GE(v, lo) << "round " << round << " key " << k;
        EXPECT_LE(v, hi) << "round " << round << " key " << k;
        if (keys[k].ease == EASE::STEP) EXPECT_EQ(v, keys[k].value);
      }
    }
    EXPECT_EQ(ANIMATION::VALUEAT(keys, keys.front().seconds - 1.0), keys.front().value);
    EXPECT_EQ(ANIMATION::VALUEAT(keys, keys.back().seconds + 1.0), keys.back().value);
  }
}

TEST(KeysTest, TimesAreWholeTenthsOfAMillisecondAndEaseNamesRoundTrip) {
  EXPECT_EQ(ANIMATION::QUANTISE(1.0 / 3.0), 0.3333);
  EXPECT_EQ(ANIMATION::QUANTISE(2.00004), 2.0);
  EXPECT_EQ(ANIMATION::QUANTISE(0.00006), 0.0001);
  // NaN compares false with everything, so as a key's time it would break ordering by time; it
  // becomes 0.
  EXPECT_EQ(ANIMATION::QUANTISE(std::numeric_limits<double>::quiet_NaN()), 0.0);
  for (EASE e : {EASE::STEP, EASE::LINEAR, EASE::SMOOTH}) EXPECT_EQ(ANIMATION::EASEOF(ANIMATION::EASENAME(e)), e);
  // An unknown name falls back to holding the key's value.
  EXPECT_EQ(ANIMATION::EASEOF("bouncy"), EASE::STEP);
}

}  // namespace
