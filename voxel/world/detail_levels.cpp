/*
 * Turns the map cells into a stack of averaged copies and keeps them in step with edits. fillRows
 * does the averaging for both the full build and a partial update; it reads the level below, so
 * levels have to be filled from 1 upwards. detailLevels above 0 is the sign that the levels exist,
 * and a build that runs short of memory hands everything back through FreeDetailLevels.
 * detailHighest is an upper bound on the heights, not their exact maximum once edits have been
 * made.
 */
#include "voxel/world/detail_levels.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "voxel/frame/workers.h"
#include "voxel/world/terrain_gen.h"

namespace voxel {

namespace {

uint32_t average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Each byte is summed apart, so no channel carries into the next. Adding 2 before the shift
    // rounds to nearest: 1, 2, 2, 2 give (7 + 2) >> 2 = 2, and four times 255 still gives 255.
    const uint32_t sum = ((a >> shift) & 255) + ((b >> shift) & 255) + ((c >> shift) & 255) + ((d >> shift) & 255);
    out |= ((sum + 2) >> 2) << shift;
  }
  return out;
}

int32_t averageHeight(int32_t a, int32_t b, int32_t c, int32_t d) {
  // The sum is taken in 64 bits because four int32_t heights can overflow 32. Halves go up, also
  // below zero: a sum of -6 gives -4 >> 2 = -1.
  return int32_t((int64_t(a) + b + c + d + 2) >> 2);
}

// Level `level` cells in rows y0 to y1 and columns x0 to x1 (its own coordinates) from the level
// below. Gives the highest map cell read for level 1 (INT32_MIN otherwise).
int32_t fillRows(ViewerState& vs, int32_t level, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
  const int64_t side = int64_t(vs.mapWidth) >> level, below = side * 2;
  DetailCell* out = vs.detail[level];
  int32_t highest = INT32_MIN;
  if (level == 1) {
    const MapCell* cells = vs.cells;
    for (int64_t y = y0; y <= y1; ++y) {
      const MapCell* upper = cells + (2 * y) * below;
      const MapCell* lower = upper + below;
      for (int64_t x = x0; x <= x1; ++x) {
        const MapCell &a = upper[2 * x], &b = upper[2 * x + 1], &c = lower[2 * x], &d = lower[2 * x + 1];
        out[y * side + x] = {average4(a.colour, b.colour, c.colour, d.colour), averageHeight(a.height, b.height, c.height, d.height)};
        highest = std::max({highest, a.height, b.height, c.height, d.height});
      }
    }
    return highest;
  }
  const DetailCell* in = vs.detail[level - 1];
  for (int64_t y = y0; y <= y1; ++y) {
    const DetailCell* upper = in + (2 * y) * below;
    const DetailCell* lower = upper + below;
    for (int64_t x = x0; x <= x1; ++x) {
      const DetailCell &a = upper[2 * x], &b = upper[2 * x + 1], &c = lower[2 * x], &d = lower[2 * x + 1];
      out[y * side + x] = {average4(a.colour, b.colour, c.colour, d.colour), averageHeight(a.height, b.height, c.height, d.height)};
    }
  }
  return highest;
}

}  // namespace

uint64_t DetailMemoryNeed(uint32_t mapWidth) {
  uint64_t bytes = 0;
  for (int32_t level = 1; level <= DETAIL_LEVELS; ++level) {
    // A side of 1024 gives 512 x 512 x 8 bytes = 2 MiB at level 1 and a quarter of that at each
    // further level. The water copies are not counted.
    const uint64_t side = uint64_t(mapWidth) >> level;
    bytes += side * side * sizeof(DetailCell);
  }
  return bytes;
}

bool BuildDetailLevels(ViewerState& vs) {
  FreeDetailLevels(vs);
  // The last test needs at least 64 cells a side: 63 >> 6 is 0, which would leave the top level
  // empty.
  if (!vs.cells || vs.mapWidth != vs.mapHeight || (vs.mapWidth >> DETAIL_LEVELS) == 0) return false;
  for (int32_t level = 1; level <= DETAIL_LEVELS; ++level) {
    const size_t side = size_t(vs.mapWidth) >> level;
    vs.detail[level] = static_cast<DetailCell*>(std::malloc(side * side * sizeof(DetailCell)));
    if (!vs.detail[level]) {
      FreeDetailLevels(vs);
      return false;
    }
    AdviseLargePages(vs.detail[level], side * side * sizeof(DetailCell));
  }
  // The water texture's own smaller copies: far water is as grainy as far land would be.
  const Image* water = vs.textures[TEX_WATER];
  // With another texture size the waterDetail pointers stay null and the build still succeeds.
  if (water && water->pixels && water->width == WATER_SIDE && water->height == WATER_SIDE) {
    for (int32_t level = 1; level <= DETAIL_LEVELS; ++level) {
      const int32_t side = WATER_SIDE >> level, below = side * 2;
      vs.waterDetail[level] = static_cast<uint32_t*>(std::malloc(size_t(side) * side * sizeof(uint32_t)));
      if (!vs.waterDetail[level]) {
        FreeDetailLevels(vs);
        return false;
      }
      const uint32_t* in = level == 1 ? water->pixels : vs.waterDetail[level - 1];
      for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
          const uint32_t* upper = in + (2 * y) * below + 2 * x;
          vs.waterDetail[level][y * side + x] = average4(upper[0], upper[1], upper[below], upper[below + 1]);
        }
    }
  }
  vs.detailLevels = DETAIL_LEVELS;
  // Level 1 reads every cell: the highest of each of its rows, then of them all.
  std::vector<int32_t> highest(size_t(vs.mapWidth >> 1), INT32_MIN);
  for (int32_t level = 1; level <= DETAIL_LEVELS; ++level) {
    const int64_t side = int64_t(vs.mapWidth) >> level;
    // A chunk is about 16384 level cells: 32 rows at side 512, one row at side 16384 or more.
    // ParallelFor returns when every row is done, so the next level reads finished cells.
    ParallelFor(side, std::max<int64_t>(1, 16384 / side), [&](int64_t begin, int64_t end) {
      for (int64_t y = begin; y < end; ++y) {
        const int32_t rowHighest = fillRows(vs, level, 0, side - 1, y, y);
        // Each row has its own slot, so the threads need no lock here.
        if (level == 1) highest[size_t(y)] = rowHighest;
      }
    });
  }
  vs.detailHighest = *std::max_element(highest.begin(), highest.end());
  if (vs.mapWidth % 2) {  // the last row and column, which level 1 leaves out
    const int64_t last = int64_t(vs.mapWidth) - 1;
    for (int64_t k = 0; k <= last; ++k)
      vs.detailHighest = std::max({vs.detailHighest, vs.cells[last * vs.mapWidth + k].height, vs.cells[k * vs.mapWidth + last].height});
  }
  return true;
}

void UpdateDetailLevels(ViewerState& vs, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (vs.detailLevels == 0) return;
  const int64_t last = int64_t(vs.mapWidth) - 1;
  x0 = std::max<int64_t>(0, x0);
  y0 = std::max<int64_t>(0, y0);
  x1 = std::min(last, x1);
  y1 = std::min(last, y1);
  if (x0 > x1 || y0 > y1) return;
  // The bound is only raised. Lowering the highest cell leaves it too high, which is still a valid
  // bound and spares a scan of the whole map.
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t x = x0; x <= x1; ++x) vs.detailHighest = std::max(vs.detailHighest, vs.cells[y * vs.mapWidth + x].height);
  for (int32_t level = 1; level <= vs.detailLevels; ++level) {
    // Halving both ends keeps every parent of a changed cell: columns 5 to 8 become 2 to 4, then 1
    // to 2.
    x0 >>= 1;
    y0 >>= 1;
    x1 >>= 1;
    y1 >>= 1;
    fillRows(vs, level, x0, x1, y0, y1);
  }
}

// Can be called on a partly built or already freed state, since free ignores null and each pointer
// is cleared.
void FreeDetailLevels(ViewerState& vs) {
  for (DetailCell*& level : vs.detail) {
    std::free(level);
    level = nullptr;
  }
  for (uint32_t*& level : vs.waterDetail) {
    std::free(level);
    level = nullptr;
  }
  vs.detailLevels = 0;
}

}  // namespace voxel
