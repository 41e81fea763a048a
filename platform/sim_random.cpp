#include "platform/sim_random.h"

#include <cstdlib>

#include "platform/sim_clock.h"

namespace SIMRANDOM {
namespace {

uint32_t chosenSeed = DEFAULTSEED;

// PCG-XSH-RR 64/32: small, fast, and the same sequence on every platform for a given seed.
constexpr uint64_t MULTIPLIER = 6364136223846793005ULL;
constexpr uint64_t INCREMENT = 1442695040888963407ULL;
uint64_t state = 0;

void reset(uint32_t seed) {
  state = 0;
  NEXT();
  state += seed;
  NEXT();
}

// Seeded at load, so that a tool drawing before any level start still gets the default sequence.
struct Start {
  Start() { reset(DEFAULTSEED); }
} start;

}  // namespace

void SETSEED(uint32_t seed) { chosenSeed = seed; }

uint32_t SEED() { return chosenSeed; }

void LEVELSTART() {
  // One moment starts the level's randomness and its time.
  SIMCLOCK::LEVELSTART();
  std::srand(chosenSeed);
  reset(chosenSeed);
}

uint32_t NEXT() {
  const uint64_t old = state;
  state = old * MULTIPLIER + INCREMENT;
  const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const uint32_t rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

}  // namespace SIMRANDOM

// The sequence as tool libraries import it from the editor.
extern "C" __attribute__((visibility("default"))) uint32_t SIMULATIONRANDOM(void) { return SIMRANDOM::NEXT(); }
