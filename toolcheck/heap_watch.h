#pragma once
// What the checker knows of the C heap: which blocks a tool allocated with malloc (and their
// sizes) while it was being called, and whether it freed a block it was told it does not own.
#include <cstddef>

namespace HEAPWATCH {

// Blocks allocated while tracking is on are remembered until they are freed.
void TRACK(bool on);

// True when p is a live block from malloc, calloc or realloc that was allocated while tracking was
// on; size then holds its requested size.
bool OWNS(const void* p, size_t& size);

// Marks blocks that the tool must not free; GUARDFREED tells whether one was freed while tracking.
void GUARD(const void* p);
void UNGUARDALL();
bool GUARDFREED();

// Under LeakSanitizer: no leak report when this process ends (what a tool leaves behind after it
// was released is not the checker's own).
void IGNORELEAKSATEXIT();

}  // namespace HEAPWATCH
