// The level's seed: srand and the simulation's own sequence start again from it at each level start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "platform/sim_random.h"

extern "C" uint32_t SIMULATIONRANDOM(void);

namespace {

struct Draws {
  std::vector<uint32_t> own;
  std::vector<int> library;
};

// A level start with the seed, then what a tool would draw from both generators.
Draws drawsAfterStart(uint32_t seed) {
  SIMRANDOM::SETSEED(seed);
  SIMRANDOM::LEVELSTART();
  Draws draws;
  for (int i = 0; i < 64; ++i) {
    draws.own.push_back(SIMULATIONRANDOM());
    draws.library.push_back(std::rand());
  }
  return draws;
}

class SimRandomTest : public ::testing::Test {
 protected:
  void TearDown() override { SIMRANDOM::SETSEED(SIMRANDOM::DEFAULTSEED); }
};

TEST_F(SimRandomTest, EachLevelStartRepeatsBothSequencesForItsSeedAndAnotherSeedGivesOthers) {
  EXPECT_EQ(1u, SIMRANDOM::SEED());
  const Draws first = drawsAfterStart(1);
  const Draws again = drawsAfterStart(1);
  EXPECT_EQ(first.own, again.own);
  EXPECT_EQ(first.library, again.library);
  std::srand(1);
  EXPECT_EQ(std::rand(), first.library[0]) << "the C library's generator is seeded with the level's seed";

  const Draws other = drawsAfterStart(2);
  EXPECT_NE(first.own, other.own);
  EXPECT_NE(first.library, other.library);
  EXPECT_EQ(2u, SIMRANDOM::SEED());
}

TEST_F(SimRandomTest, TheOwnSequenceIsNotMovedByRandAndUsesAllItsBits) {
  SIMRANDOM::SETSEED(7);
  SIMRANDOM::LEVELSTART();
  const uint32_t a = SIMULATIONRANDOM();
  SIMRANDOM::LEVELSTART();
  for (int i = 0; i < 10; ++i) std::rand();  // another library drawing in between
  EXPECT_EQ(a, SIMULATIONRANDOM());

  // Every bit takes both values, and the values do not repeat early.
  uint32_t ones = 0, zeros = 0;
  std::set<uint32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    const uint32_t v = SIMULATIONRANDOM();
    ones |= v;
    zeros |= ~v;
    seen.insert(v);
  }
  EXPECT_EQ(0xFFFFFFFFu, ones);
  EXPECT_EQ(0xFFFFFFFFu, zeros);
  EXPECT_EQ(1000u, seen.size());
}

}  // namespace
