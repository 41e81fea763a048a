#include "platform/crash_hook.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstring>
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

bool inAllocator = false;

// Whether a frame of the faulting stack is one of the C library's allocator entries: glibc checks
// its heap in malloc, free and realloc and aborts there when a write past a block damaged it.
bool allocatorOnStack() {
  void* frames[48];
  const int count = ::backtrace(frames, 48);
  static const char* const ENTRIES[] = {"malloc", "free", "realloc", "calloc", "cfree", "__libc_malloc",
                                        "__libc_free", "__libc_realloc", "__libc_calloc", "malloc_trim",
                                        "__libc_memalign", "posix_memalign", "aligned_alloc", "memalign"};
  for (int i = 0; i < count; ++i) {
    Dl_info info{};
    if (::dladdr(frames[i], &info) == 0 || info.dli_sname == nullptr || info.dli_fname == nullptr) continue;
    if (std::strstr(info.dli_fname, "libc.so") == nullptr) continue;
    for (const char* entry : ENTRIES)
      if (std::strcmp(info.dli_sname, entry) == 0) return true;
  }
  return false;
}

void onSignal(int number) {
  const int savedErrno = errno;
  inAllocator = allocatorOnStack();
  if (handler != nullptr) handler(signalName(number));
  errno = savedErrno;
  // The handler was reset to the default action on entry: the signal, pending until we return,
  // ends the process as it would have without us (a fault would also simply happen again).
  ::raise(number);
}

}  // namespace

void INSTALL(HANDLER h) {
  handler = h;
  void* frame[1];
  ::backtrace(frame, 1);  // loads the unwinder now: the handler must not load a library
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

bool INALLOCATOR() { return inAllocator; }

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
