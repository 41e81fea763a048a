#pragma once
// The level's seed and the simulation's own random sequence. At each level start the editor seeds
// the C library's generator (srand) with the level's seed, so tools that draw with rand() make the
// same particles every time, and resets its own generator, which tools import as SIMULATIONRANDOM
// (C linkage): a sequence that nothing but the tools' own calls can move on.
#include <cstdint>

namespace SIMRANDOM {

constexpr uint32_t DEFAULTSEED = 1;

// The seed the next level start uses (DEFAULTSEED until set).
void SETSEED(uint32_t seed);
uint32_t SEED();

// A level starts: srand(SEED()) and the simulation's sequence from its beginning for that seed; the
// level's time (SIMCLOCK::LEVELSECONDS) counts from now.
void LEVELSTART();

// The next value of the simulation's sequence (what SIMULATIONRANDOM answers).
uint32_t NEXT();

}  // namespace SIMRANDOM
