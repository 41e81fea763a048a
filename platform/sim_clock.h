#pragma once
// The simulation clock: the seconds the live view's simulation runs on. It follows the timer while
// running, stands still while paused, and runs slower or faster by the chosen speed. The particle
// list, the tool host's frame clock and the tools (through SIMULATIONSECONDS, exported with C
// linkage) read it; the wall timer (platform/timer.h) stays for everything else, the music's tempo
// included.
//
// Unpaused at speed 1 with nothing held back it gives the timer's own value, so code that was
// timed by the timer behaves as before.

namespace SIMCLOCK {

double SECONDS();

void PAUSE();
void RESUME();
bool PAUSED();

// The speed factor (0.25, 0.5, 1, 2 in the editor); values of 0 or less are ignored.
void SETSPEED(double speed);
double SPEED();

// While paused: asks for one frame to run. Does nothing while running.
constexpr double STEPSECONDS = 1.0 / 60.0;
void STEP();
// For the frame about to run: true once for each STEP not yet taken, and then the clock has moved
// on by one frame's time at the current speed (STEPSECONDS x speed).
bool TAKESTEP();

// A clock for recording: paused at startSeconds, speed 1, and each STEP moves it by exactly
// stepSeconds (one recorded frame), never by the timer. RESET ends it.
void FIXEDSTEP(double startSeconds, double stepSeconds);

// Running, at speed 1, no step pending, following the timer again.
void RESET();

// The level's own time: LEVELSTART notes the clock's reading as the level's start (the level
// starts or restarts now), and LEVELSECONDS gives the seconds the clock has run since then.
void LEVELSTART();
double LEVELSECONDS();

}  // namespace SIMCLOCK
