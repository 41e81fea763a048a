#pragma once
// The particle list: records that tools link in, drawn and moved by the editor once per frame.
#include "tools/include/halcyra_tool.h"

namespace PARTICLES {

// Head of the list (null when empty); tools receive its address with message 2.
extern PARTICLE* particleList;

// Simulation clock value (platform/sim_clock.h) at the end of the previous UPDATE; 0.0 before the
// first.
extern double particleClock;

// Seconds of drag time, the speed below which a particle counts as slow, and the slow time after
// which it dies.
constexpr float DRAGTIME = 5.0f;
constexpr float SLOWSPEED = 50.0f;
constexpr float SLOWLIMIT = 3.0f;

// Draws every particle as one GL line from previous to position (one batch), then moves, ages and
// frees them in the same walk. Expects game-unit projection, identity model-view, texturing off.
void UPDATE();

// The same step without drawing and without GL: a level run ahead to a moment nobody sees.
void ADVANCE();

// Frees every particle: the list is empty afterwards (a restarted level).
void CLEAR();

}  // namespace PARTICLES
