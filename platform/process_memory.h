#pragma once
// How much memory the process holds and the machine has, one system file each.
#include <cstdint>

namespace PROCESSMEMORY {

// The process's resident bytes now (0 when the system does not say).
uint64_t RESIDENT();
// The machine's physical memory in bytes (0 when the system does not say).
uint64_t MACHINE();

}  // namespace PROCESSMEMORY
