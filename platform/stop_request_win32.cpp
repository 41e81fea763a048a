#include "platform/stop_request.h"

#include <SDL.h>
#include <windows.h>

#include <atomic>

namespace STOPREQUEST {
namespace {

std::atomic<bool> asked{false};

// Runs on a thread of its own that the system starts for the console's event.
BOOL WINAPI onConsole(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      asked = true;
      return TRUE;
    default:
      return FALSE;
  }
}

// A program with windows learns of the session's end through its windows' messages, which SDL
// passes here before handling them itself.
void SDLCALL onMessage(void*, void*, unsigned int message, Uint64 wParam, Sint64) {
  if (message == WM_QUERYENDSESSION || (message == WM_ENDSESSION && wParam != 0)) asked = true;
}

}  // namespace

void INSTALL() {
  SetConsoleCtrlHandler(onConsole, TRUE);
  SDL_SetWindowsMessageHook(onMessage, nullptr);
}

bool ASKED() { return asked.load(); }

void REQUEST() { asked = true; }

}  // namespace STOPREQUEST
