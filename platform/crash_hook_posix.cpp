#include "platform/crash_hook.h"

#include <signal.h>
#include <time.h>

#include <cerrno>
#include <ctime>

namespace CRASHHOOK {
namespace {

constexpr int SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
alignas(16) char altStack[64 * 1024];
HANDLER handler = nullptr;
bool installed = false;

const char* signalName(int number) {
  switch (number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

void onSignal(int number) {
  const int savedErrno = errno;
  if (handler != nullptr) handler(signalName(number));
  errno = savedErrno;
  // The handler was reset to the default action on entry: the signal, pending until we return,
  // ends the process as it would have without us (a fault would also simply happen again).
  ::raise(number);
}

}  // namespace

void INSTALL(HANDLER h) {
  handler = h;
  stack_t stack{};
  stack.ss_sp = altStack;
  stack.ss_size = sizeof altStack;
  ::sigaltstack(&stack, nullptr);  // a stack overflow must still find room for the handler
  struct sigaction action {};
  action.sa_handler = onSignal;
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int number : SIGNALS) sigaction(number, &action, nullptr);
  installed = true;
}

void UNINSTALL() {
  if (!installed) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int number : SIGNALS) sigaction(number, &action, nullptr);
  installed = false;
}

long long NOW() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec);
}

long UTCOFFSET() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  return localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
}

}  // namespace CRASHHOOK
