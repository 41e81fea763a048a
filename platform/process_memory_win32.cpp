/*
 * Asks Windows for each figure afresh and turns a failed call into 0.
 */
#include <windows.h>
#include <psapi.h>

#include "platform/process_memory.h"

namespace PROCESSMEMORY {

uint64_t RESIDENT() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return static_cast<uint64_t>(counters.WorkingSetSize);
}

uint64_t MACHINE() {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx fails unless the structure's size is filled in beforehand.
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? static_cast<uint64_t>(status.ullTotalPhys) : 0;
}

}  // namespace PROCESSMEMORY
