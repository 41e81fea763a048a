/*
 * Makes the whole world from random numbers and textures. GenerateWorld allocates the map, has
 * GenerateHeights run RefineHeights from coarse to fine, then colours the cells and fills the
 * minimap and sprites in one parallel pass over blocks of rows. Heights live in a temporary array
 * of their own, complete before the colouring starts, because shadows look at neighbouring cells.
 * Random numbers are asked for by stream, cell index and draw number instead of as a running
 * sequence, so what a cell asks for does not depend on thread order.
 */
#include "voxel/world/terrain_gen.h"
#include "voxel/frame/rounding.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "voxel/frame/blend.h"
#include "voxel/frame/workers.h"

namespace voxel {

namespace {

// A replacement must return zeroed memory that std::free can release. Row 0 and column 0 of the
// heights are read as neighbours but never written, so they count as 0.
void* (*gAllocator)(size_t, size_t) = std::calloc;

constexpr int32_t TOP_STEP = 256;
constexpr int32_t AMPLITUDE = 768;
// Height 384 parts the two kinds of noise in RefineHeights: centred above it, upward only below
// it.
constexpr int32_t MIDDLE = AMPLITUDE / 2;

inline int32_t roundEven(double v) { return int32_t(RoundHalfEven(v)); }

// sum / count rounded to the nearest whole number with halves to even, as the double division and
// rounding give it (count is 1 to 5, so the quotient is never near a half without being one), in
// integers: the in-place averaging is one long chain of dependent cells, and a division there
// costs more than everything else in the cell.
}  // namespace

// count must be 1 to 5, as it indexes the table.
int32_t AverageRounded(int64_t sum, int32_t count) {
  // ceil(2^32 / count): exact floor division for 0 <= sum < 2^24.
  static constexpr uint64_t RECIPROCAL[6] = {0, 1ull << 32, 1ull << 31, 1431655766ull, 1ull << 30, 858993460ull};
  // Outside this range the reciprocal is not known to be exact, so the double division takes over.
  if (sum < 0 || sum >= (int64_t(1) << 24)) return roundEven(double(sum) / count);
  const int64_t q = int64_t((uint64_t(sum) * RECIPROCAL[count]) >> 32);
  // Compares twice the remainder with count to round: 7 / 2 has q = 3 and a tie, and odd q goes up
  // to 4; 5 / 2 has q = 2 and stays 2.
  const int64_t twice = 2 * (sum - q * count);
  return int32_t(twice > count || (twice == count && (q & 1)) ? q + 1 : q);
}

namespace {

// ShadowSteps without branches on the heights, for the colouring loop.
inline int32_t shadowStepsAt(const int32_t* heights, int64_t index) {
  int32_t highest = heights[index], steps = 0;
  // Stopping at index keeps the look back from going before the first cell.
  const int64_t reach = index < 15 ? index : 15;
  for (int64_t k = 1; k <= reach; ++k) {
    const int32_t h = heights[index - k];
    const bool rises = h > highest;
    steps += rises;
    highest = rises ? h : highest;
  }
  return steps;
}

}  // namespace

uint64_t MapMemoryNeed(uint32_t mapWidth, uint32_t mapHeight) {
  // 0 means that no such map can be made, and GenerateWorld refuses on it.
  if (mapWidth == 0 || mapWidth != mapHeight || mapWidth > 65536) return 0;
  uint64_t cells = uint64_t(mapWidth) * mapHeight;
  // 16 bytes a cell, of which the 4 for the height are needed only during generation: 1024 x 1024
  // cells need 16 MiB.
  return cells * (sizeof(MapCell) + sizeof(int32_t));
}

void SetMapAllocator(void* (*allocator)(size_t, size_t)) { gAllocator = allocator ? allocator : std::calloc; }

void AdviseLargePages(void* block, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  // Start is rounded up and end down, since madvise wants an aligned start and the hint should
  // cover only pages wholly inside the block. With 4096-byte pages, 10000 bytes at address 5000
  // give 8192 to 12288.
  const uintptr_t start = (uintptr_t(block) + page - 1) / page * page, end = (uintptr_t(block) + bytes) / page * page;
  if (block && end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);  // a hint: failure is harmless
#else
  (void)block, (void)bytes;
#endif
}

// One pass over the grid points that lie step apart, changing h in place. Each result is also
// copied half a step to the right, below and diagonally, which gives the next pass, at half the
// step, its starting values.
void RefineHeights(int32_t* h, int32_t side, int32_t step, const WorldRandom& random) {
  const int64_t n = side;
  const int64_t total = n * n;
  const int64_t half = step >> 1;
  const uint32_t stream = HeightStream(step);
  // The last grid row keeps y + step inside the map, so neighbours and the half-step copies need
  // no wider margin. Side 1024 and step 256 give 767 / 256 = 2 rows, at y = 256 and 512. A map too
  // small for the step gets no rows and is left as it is.
  const int64_t rows = n - step - 1 >= step ? (n - step - 1) / step : 0;     // y = step, 2 step, ...
  const int64_t columns = rows;                                             // the map is square
  if (rows == 0) return;
  // progress[r]: how many grid columns of row r are done. A row reads the new value above it and
  // the old value below it, so it may work on a column block only once the row above is past it.
  std::vector<std::atomic<int64_t>> progress(static_cast<size_t>(rows));
  for (auto& p : progress) p.store(0, std::memory_order_relaxed);
  constexpr int64_t BLOCK = 128;

  auto refineRow = [&](int64_t r) {
    const int64_t y = (r + 1) * step;
    for (int64_t c0 = 0; c0 < columns; c0 += BLOCK) {
      const int64_t c1 = std::min(columns, c0 + BLOCK);
      // The top step reads no neighbours, so its rows need not wait for each other.
      if (r > 0 && step < TOP_STEP) {
        // The acquire load pairs with the release store at the end of a block, so the heights
        // written by the row above are visible once its count is.
        for (int spins = 0; progress[size_t(r - 1)].load(std::memory_order_acquire) < c1; ++spins) {
          if (spins > 64) std::this_thread::yield();
        }
      }
      for (int64_t c = c0; c < c1; ++c) {
        const int64_t x = (c + 1) * step;
        const int64_t i = y * n + x;
        int32_t v;
        if (step >= TOP_STEP) {
          // The product of two draws favours low land: 0.5 and 0.5 give 1 + 192 = 193.
          v = roundEven(1 + random(stream, uint64_t(i), 0) * random(stream, uint64_t(i), 1) * AMPLITUDE);
        } else {
          int64_t sum = h[i];
          int32_t count = 1;
          // Left and upper neighbours already hold this pass's values, right and lower ones still
          // the old. The waiting between rows keeps that so with several threads, and the result
          // equals that of a single one.
          for (int64_t j : {i + step, i - step, i + step * n, i - step * n}) {
            if (j >= 0 && j < total) {
              sum += h[j];
              ++count;
            }
          }
          v = AverageRounded(sum, count);
        }
        if (step > 1) {
          // At step 64 this adds the draw times 64, less 32. It can push a height below MIDDLE,
          // and then the next line applies too: 390 with a draw of 0.1 becomes 364 and may rise by
          // up to 16. Step 1 only smooths.
          if (v > MIDDLE) v = roundEven(v + random(stream, uint64_t(i), 2) * step - (step >> 1));
          if (v < MIDDLE) v = roundEven(v + random(stream, uint64_t(i), 3) * (step >> 2));
        }
        h[i] = v;
        // At step 1 half is 0 and all four writes hit the same cell.
        h[i + half] = v;
        h[(y + half) * n + x] = v;
        h[(y + half) * n + x + half] = v;
      }
      progress[size_t(r)].store(c1, std::memory_order_release);
    }
  };
  // Rows are handed out one by one in rising order, so the row above is already taken by some
  // thread when a row starts to wait for it. Another order could leave all threads waiting.
  ParallelFor(rows, 1, [&](int64_t begin, int64_t end) {
    for (int64_t r = begin; r < end; ++r) refineRow(r);
  });
}

void GenerateHeights(int32_t* heights, int32_t side, const WorldRandom& random) {
  // The steps run 256, 128 and so on to 1; then 0.5 rounds to the even 0 and ends the loop.
  for (int32_t step = TOP_STEP; step >= 1; step = roundEven(step * 0.5)) RefineHeights(heights, side, step, random);
}

uint32_t GroundColour(uint32_t grassTexel, uint32_t rockTexel, int32_t height) {
  // Grass has full weight up to height 256, 127 at 384 and none from 511, where bare rock remains.
  uint32_t a = uint32_t(std::clamp(511 - height, 0, 255));
  return BlendOver((a << 24) | (grassTexel & 0xFFFFFFu), rockTexel);
}

// Counts how often the height reaches a new maximum while going back up to 15 cells. From a cell
// of height 10 with 12, 11 and 15 before it, the result is 2: 11 does not top 12.
int32_t ShadowSteps(const int32_t* heights, int64_t index) {
  int32_t highest = heights[index], steps = 0;
  for (int64_t k = 1; k <= 15 && index - k >= 0; ++k) {
    if (heights[index - k] > highest) {
      ++steps;
      highest = heights[index - k];
    }
  }
  return steps;
}

uint32_t ShadeColour(uint32_t colour, int32_t steps) {
  // Three steps give a shade weight of 30. ShadowSteps gives at most 15, so 150; the limit keeps
  // larger counts within the byte.
  uint32_t shade = uint32_t(std::min(10 * steps, 255));
  return BlendOver((shade << 24) | 0x000010u, colour);
}

// Keeps the image pointer, not a copy, so the image must outlive the sprite list.
bool AddSprite(double x, double y, double z, const Image* image, ViewerState& vs) {
  if (vs.spriteCount == vs.spriteCapacity) {
    uint32_t capacity = vs.spriteCapacity ? vs.spriteCapacity * 2 : 64;
    auto* grown = static_cast<Sprite*>(std::realloc(vs.sprites, size_t(capacity) * sizeof(Sprite)));
    // A failed realloc leaves the old block valid, so the list and its count stay usable.
    if (!grown) return false;
    vs.sprites = grown;
    vs.spriteCapacity = capacity;
  }
  vs.sprites[vs.spriteCount++] = Sprite{x, y, z, image};
  return true;
}

bool GenerateWorld(ViewerState& vs, const WorldRandom& random, const ConsoleFn& console, std::string* failure) {
  std::free(vs.cells);
  // Cleared at once, so that every refusal below leaves a null map instead of a freed one.
  vs.cells = nullptr;

  const uint64_t need = MapMemoryNeed(vs.mapWidth, vs.mapHeight);
  const uint64_t mib = (uint64_t(vs.mapWidth) * vs.mapHeight * 16 + (1u << 20) - 1) >> 20;
  auto refuse = [&](const std::string& why) {
    if (failure) *failure = why;
    return false;
  };
  if (need == 0) {
    return refuse("The map of " + std::to_string(vs.mapWidth) + " x " + std::to_string(vs.mapHeight) +
                  " cells cannot be made (about " + std::to_string(mib) + " MiB).");
  }
  const size_t cellCount = size_t(vs.mapWidth) * vs.mapHeight;
  auto* cells = static_cast<MapCell*>(gAllocator(cellCount, sizeof(MapCell)));
  auto* heights = static_cast<int32_t*>(cells ? gAllocator(cellCount, sizeof(int32_t)) : nullptr);
  if (!cells || !heights) {
    std::free(cells);
    return refuse("Not enough memory for the map: " + std::to_string(vs.mapWidth) + " x " +
                  std::to_string(vs.mapHeight) + " cells need " + std::to_string(need >> 20) + " MiB.");
  }
  vs.cells = cells;
  AdviseLargePages(cells, cellCount * sizeof(MapCell));
  AdviseLargePages(heights, cellCount * sizeof(int32_t));

  const int32_t n = int32_t(vs.mapWidth);
  GenerateHeights(heights, n, random);
  console("Texturing...");

  // The grass and rock textures and the minimap image must exist before this call; they are used
  // without a test.
  const Image& grass = *vs.textures[TEX_GRASS];
  const Image& rock = *vs.textures[TEX_ROCK];
  const Image* const leaves = vs.textures[TEX_LEAVES];
  const Image* const tree1 = vs.textures[TEX_TREE1];
  const Image* const tree2 = vs.textures[TEX_TREE2];
  const Image* const tree3 = vs.textures[TEX_TREE3];
  // Map cells per minimap pixel: 8 at side 1024. Side 1000 gives 7, which would reach pixel 142,
  // hence the limit of 128 where the pixel is written.
  const int32_t miniStep = std::max<int32_t>(1, n >> 7);
  const int32_t waterLevel = vs.waterLevel;
  Image& minimap = *vs.minimapImage;

  // Rows in blocks of an even number, so that each block also fills its own coarse colours; each
  // block keeps its sprites apart, and the blocks' lists are joined in row order afterwards.
  constexpr int32_t ROWS_PER_BLOCK = 16;
  const int64_t blocks = (n + ROWS_PER_BLOCK - 1) / ROWS_PER_BLOCK;
  std::vector<std::vector<Sprite>> blockSprites(static_cast<size_t>(blocks));
  // Blocks write only their own cells and list, and each minimap pixel comes from one cell.
  // Heights are only read now, so a shadow may look back into another block's rows.
  ParallelFor(blocks, 1, [&](int64_t begin, int64_t end) {
    for (int64_t block = begin; block < end; ++block) {
      std::vector<Sprite>& found = blockSprites[size_t(block)];
      const int32_t rowEnd = std::min<int32_t>(n, int32_t(block + 1) * ROWS_PER_BLOCK);
      for (int32_t row = int32_t(block) * ROWS_PER_BLOCK; row < rowEnd; ++row) {
        for (int32_t column = 0; column < n; ++column) {
          const int64_t i = int64_t(row) * n + column;
          const int32_t h = heights[i];
          MapCell& cell = cells[i];
          cell.height = h;
          uint32_t c = GroundColour(PixelAt(grass, column & 255, row & 255), PixelAt(rock, column & 255, row & 255), h);
          c = ShadeColour(c, shadowStepsAt(heights, i));
          cell.colour = c;

          if (column % miniStep == 0 && row % miniStep == 0 && column / miniStep < 128 && row / miniStep < 128) {
            PixelAt(minimap, column / miniStep, row / miniStep) = h > waterLevel ? c : 0xFF8080FFu;
          }

          // Low land gets no sprites. This skips only the rest of the cell; the coarse colours
          // follow after the row.
          if (h <= 67) continue;
          const uint64_t key = uint64_t(i);
          // Each test has its own draw number, so skipping one does not change the others, and one
          // cell can get several sprites.
          if (random(SPRITE_STREAM, key, 0) < 0.0002) {
            found.push_back(Sprite{double(column), double(row), h + random(SPRITE_STREAM, key, 1) * 17 - 8, leaves});
          }
          if (h < 300 && random(SPRITE_STREAM, key, 2) < 0.00003) found.push_back(Sprite{double(column), double(row), h + 64.0, tree1});
          if (h > 80 && h < 340 && random(SPRITE_STREAM, key, 3) < 0.00003) found.push_back(Sprite{double(column), double(row), h + 64.0, tree2});
          if (h > 100 && h < 340 && random(SPRITE_STREAM, key, 4) < 0.00001) found.push_back(Sprite{double(column), double(row), h + 64.0, tree3});
        }
        if (row & 1) {  // the pair of rows is done: both take the colours of the even cells above-left
          MapCell* upper = cells + int64_t(row - 1) * n;
          MapCell* lower = cells + int64_t(row) * n;
          for (int32_t column = 0; column < n; ++column) {
            // Clearing the lowest bit finds the even column: columns 4 and 5 both read 4.
            const uint32_t coarse = upper[column & ~1].colour;
            upper[column].coarseColour = coarse;
            lower[column].coarseColour = coarse;
          }
        } else if (row == n - 1) {  // an odd side leaves a last even row without its pair
          MapCell* last = cells + int64_t(row) * n;
          for (int32_t column = 0; column < n; ++column) last[column].coarseColour = last[column & ~1].colour;
        }
      }
    }
  });
  std::free(heights);

  // Block order makes the sprite order independent of which thread finished first. Running out of
  // memory here costs sprites, but the world still counts as made.
  for (const std::vector<Sprite>& found : blockSprites) {
    for (const Sprite& s : found) {
      if (!AddSprite(s.spriteX, s.spriteY, s.spriteZ, s.spriteImage, vs)) break;
    }
  }
  console("done");
  return true;
}

}  // namespace voxel
