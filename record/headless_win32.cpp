#include <csignal>
#include <cstdlib>

#include "record/headless.h"

namespace RECORD {

void HEADLESS(void (*onStop)(int)) {
  _putenv_s("SDL_VIDEODRIVER", "offscreen");
  // Ctrl+C and Ctrl+Break in the console.
  std::signal(SIGINT, onStop);
  std::signal(SIGBREAK, onStop);
}

}  // namespace RECORD
