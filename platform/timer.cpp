/*
 * Gives seconds from the steady clock unless a test clock is set; only differences between
 * readings carry meaning.
 */
#include "platform/timer.h"

#include <chrono>

namespace TIMER {
namespace {
double (*testClock)() = nullptr;
}

double SECONDS() {
  if (testClock != nullptr) return testClock();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SETCLOCKFORTESTS(double (*clock)()) { testClock = clock; }

}  // namespace TIMER
