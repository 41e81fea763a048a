#pragma once
// The viewer's worker threads: a small pool that spreads the chunks of one loop over every core.
// Results never depend on which thread runs which chunk, so pictures and worlds come out the same
// bit for bit whatever the number of threads.
#include <cstdint>
#include <functional>

namespace voxel {

// How many threads the passes use, the calling thread included; 0 means one per core.
void SetThreadCount(int32_t count);
int32_t ThreadCount();

// Runs body(begin, end) over [0, count) in chunks of grain indices (the last may be shorter),
// handed out in ascending order, and returns when every chunk is done. The calling thread works
// too. Chunks run concurrently: a body may wait for an earlier chunk, never for a later one.
void ParallelFor(int64_t count, int64_t grain, const std::function<void(int64_t begin, int64_t end)>& body);

// As ParallelFor for chunks that never wait for each other, split into one contiguous block per
// thread: each thread works through its own block before it helps with the others, so a pass run
// frame after frame gives the same part of the picture to the same thread, whose cache holds it.
void ParallelForSplit(int64_t count, int64_t grain, const std::function<void(int64_t begin, int64_t end)>& body);

}  // namespace voxel
