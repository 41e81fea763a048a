#pragma once
// The map's smaller copies for far samples: each level halves the one below it in both directions,
// a cell holding the average colour and height of the 2 x 2 cells it stands for. Made once with the
// world, and again around every cell the mouse edits change.
#include <bit>
#include <cstdint>

#include "voxel/viewer_state.h"

namespace voxel {

// Bytes that the levels of a mapWidth x mapWidth map take together.
uint64_t DetailMemoryNeed(uint32_t mapWidth);

// Makes every level from the cells, on all worker threads. False (and no levels: the viewer then
// draws without them) when the memory cannot be had or the map is too small to halve.
bool BuildDetailLevels(ViewerState& vs);

// Works out again every level cell that stands for a cell in columns x0 to x1 and rows y0 to y1
// (clipped to the map), after those cells changed.
void UpdateDetailLevels(ViewerState& vs, int64_t x0, int64_t y0, int64_t x1, int64_t y1);

void FreeDetailLevels(ViewerState& vs);

// The level whose cells a sample of a ray covers: a step of `step` units along the ray and
// `width` units across it make an area of about one cell of that level (4^level cells of the map).
inline int32_t DetailLevelFor(double step, double width) {
  // round(log2(area) / 2) = floor(log2(2 * area)) >> 1, the whole log2 read from the exponent bits.
  const double twice = 2 * step * width;
  if (!(twice >= 1.0)) return 0;
  if (!(twice < 1e300)) return DETAIL_LEVELS;
  const uint64_t bits = std::bit_cast<uint64_t>(twice);
  const int32_t exponent = int32_t((bits >> 52) & 0x7FF) - 1023;
  return exponent >> 1;
}

}  // namespace voxel
