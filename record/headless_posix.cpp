/*
 * Changes process-wide state: SDL's driver variable, then the handlers of two signals.
 */
#include <csignal>
#include <cstdlib>

#include "record/headless.h"

namespace RECORD {

void HEADLESS(void (*onStop)(int)) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // Zeroed flags leave out SA_RESTART, so a signal can end a blocking call with EINTR.
  struct sigaction action {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace RECORD
