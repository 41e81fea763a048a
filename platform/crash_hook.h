#pragma once
// A last word before the process dies of a fault. On Linux the fatal signals (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT), handled on an alternate stack; on Windows an unhandled structured
// exception (an access violation, a division by zero, a stack overflow, ...) or abort(). The
// handler runs once, may only make crash-safe calls (platform/sys_file.h) on memory prepared
// beforehand, and the process then ends as it would have without it. One system file each.
namespace CRASHHOOK {

// what: the fault's name as the system calls it ("SIGSEGV", "EXCEPTION_ACCESS_VIOLATION").
using HANDLER = void (*)(const char* what);

void INSTALL(HANDLER handler);
// The system's own reactions again.
void UNINSTALL();

// Inside the handler: whether the fault came from within the C library's allocator (malloc, free
// and their kin found it damaged), so that the tool running then is likely not the one that damaged
// it. False where it cannot be told.
bool INALLOCATOR();

// Seconds since 1970 (UTC), crash-safe.
long long NOW();
// Seconds east of UTC in local time now; not crash-safe (taken beforehand).
long UTCOFFSET();

}  // namespace CRASHHOOK
