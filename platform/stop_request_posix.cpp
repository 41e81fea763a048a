/*
 * Signals and REQUEST set one flag that ASKED polls; nothing clears it.
 */
#include "platform/stop_request.h"

#include <csignal>

namespace STOPREQUEST {
namespace {

volatile std::sig_atomic_t asked = 0;

void onSignal(int) { asked = 1; }

}  // namespace

void INSTALL() {
  // Zeroed flags omit SA_RESTART, so a signal can interrupt blocking system calls.
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool ASKED() { return asked != 0; }

void REQUEST() { asked = 1; }

}  // namespace STOPREQUEST
