/*
 * Multiplies the kernel's page counts by the page size, asking afresh on each call.
 */
#include <unistd.h>

#include <cstdio>

#include "platform/process_memory.h"

namespace PROCESSMEMORY {

uint64_t RESIDENT() {
  // The second field of statm: resident pages.
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  unsigned long long size = 0, resident = 0;
  const int read = std::fscanf(file, "%llu %llu", &size, &resident);
  std::fclose(file);
  const long page = sysconf(_SC_PAGESIZE);
  // Both fields must parse; 2560 resident pages of 4096 bytes give 10485760.
  return read == 2 && page > 0 ? static_cast<uint64_t>(resident) * static_cast<uint64_t>(page) : 0;
}

uint64_t MACHINE() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  // sysconf answers -1 on failure, which the unsigned casts would make huge.
  return pages > 0 && page > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) : 0;
}

}  // namespace PROCESSMEMORY
