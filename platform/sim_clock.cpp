#include "platform/sim_clock.h"

#include "platform/timer.h"

namespace SIMCLOCK {
namespace {

// The clock reads base + (timer - anchor) x speed while running and base while paused. At speed 1
// it reads timer - (anchor - base), so without a pause it is the timer exactly.
bool paused = false;
double speed = 1.0;
double base = 0.0;
double anchor = 0.0;
int stepsPending = 0;
double stepLength = STEPSECONDS;  // seconds of one step at speed 1
double levelStart = 0.0;          // the reading when the level last started

double running(double timer) {
  if (speed == 1.0) return timer - (anchor - base);
  return base + (timer - anchor) * speed;
}

// Starts a new stretch at the current reading, so the next change applies from now on.
void reanchor() {
  const double timer = TIMER::SECONDS();
  if (!paused) base = running(timer);
  anchor = timer;
}

}  // namespace

double SECONDS() { return paused ? base : running(TIMER::SECONDS()); }

void PAUSE() {
  if (paused) return;
  reanchor();
  paused = true;
}

void RESUME() {
  if (!paused) return;
  anchor = TIMER::SECONDS();
  paused = false;
  stepsPending = 0;
}

bool PAUSED() { return paused; }

void SETSPEED(double newSpeed) {
  if (!(newSpeed > 0.0) || newSpeed == speed) return;
  reanchor();
  speed = newSpeed;
}

double SPEED() { return speed; }

void STEP() {
  if (paused) ++stepsPending;
}

bool TAKESTEP() {
  if (stepsPending == 0) return false;
  --stepsPending;
  base += stepLength * speed;
  return true;
}

void FIXEDSTEP(double startSeconds, double stepSeconds) {
  paused = true;
  speed = 1.0;
  base = startSeconds;
  anchor = 0.0;
  stepsPending = 0;
  stepLength = stepSeconds > 0.0 ? stepSeconds : STEPSECONDS;
}

void RESET() {
  stepLength = STEPSECONDS;
  paused = false;
  speed = 1.0;
  base = 0.0;
  anchor = 0.0;
  stepsPending = 0;
  levelStart = SECONDS();  // no level yet: its time counts from here, not from the timer's zero
}

void LEVELSTART() { levelStart = SECONDS(); }

double LEVELSECONDS() { return SECONDS() - levelStart; }

}  // namespace SIMCLOCK

// The clock as tool libraries import it from the editor.
extern "C" __attribute__((visibility("default"))) double SIMULATIONSECONDS(void) { return SIMCLOCK::SECONDS(); }
