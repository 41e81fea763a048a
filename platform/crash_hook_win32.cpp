#include "platform/crash_hook.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace CRASHHOOK {
namespace {

HANDLER handler = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
void (*previousAbort)(int) = SIG_DFL;
bool installed = false;
std::atomic<bool> fired{false};

const char* exceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "EXCEPTION_ACCESS_VIOLATION";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    case EXCEPTION_FLT_INVALID_OPERATION: return "EXCEPTION_FLT_INVALID_OPERATION";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case EXCEPTION_IN_PAGE_ERROR: return "EXCEPTION_IN_PAGE_ERROR";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case EXCEPTION_PRIV_INSTRUCTION: return "EXCEPTION_PRIV_INSTRUCTION";
    case EXCEPTION_STACK_OVERFLOW: return "EXCEPTION_STACK_OVERFLOW";
    default: return "EXCEPTION";
  }
}

void once(const char* what) {
  // The exchange sets the flag and returns its old value in one step, so of two threads failing
  // together one wins, and a fault inside the handler does not start it again. The null test comes
  // first so that a missing handler does not use up the single run.
  if (handler != nullptr && !fired.exchange(true)) handler(what);
}

LONG WINAPI onException(EXCEPTION_POINTERS* info) {
  once(exceptionName(info->ExceptionRecord->ExceptionCode));
  // On to the system's own handling (error report, end of the process), as without us.
  return previousFilter != nullptr ? previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int number) {
  once("SIGABRT");
  // With the default action back in place, the raise ends the process instead of returning here.
  std::signal(SIGABRT, SIG_DFL);
  std::raise(number);
}

}  // namespace

void INSTALL(HANDLER h) {
  // Stored before the hooks are set, so a fault right after them already finds it.
  handler = h;
  // Room for the handler when the fault is a stack overflow.
  ULONG reserve = 64 * 1024;
  // This covers only the calling thread.
  SetThreadStackGuarantee(&reserve);
  previousFilter = SetUnhandledExceptionFilter(onException);
  previousAbort = std::signal(SIGABRT, onAbort);
  installed = true;
}

void UNINSTALL() {
  if (!installed) return;
  SetUnhandledExceptionFilter(previousFilter);
  // SIG_ERR reports that the earlier signal call failed and is not an action to restore.
  std::signal(SIGABRT, previousAbort == SIG_ERR ? SIG_DFL : previousAbort);
  installed = false;
}

long long NOW() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // File times count steps of 100 nanoseconds, ten million a second; 116444736000000000 of them
  // give 0.
  return static_cast<long long>(ticks / 10000000ULL) - 11644473600LL;  // from 1601 to 1970
}

long UTCOFFSET() {
  TIME_ZONE_INFORMATION zone{};
  const DWORD which = GetTimeZoneInformation(&zone);
  if (which == TIME_ZONE_ID_INVALID) return 0;
  // Bias: minutes west of UTC, with the summer or winter part that is in force.
  const LONG bias = zone.Bias + (which == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
  // Turns minutes west into seconds east: a bias of -60 with a summer part of -60 gives 7200.
  return -static_cast<long>(bias) * 60;
}

// The heap's own checks end the process through other paths here; not told apart.
bool INALLOCATOR() { return false; }

}  // namespace CRASHHOOK
