/*
 * Builds the square world map: heights refined from coarse to fine, a ground colour with shadow
 * for each cell, the minimap and the scattered sprites. GenerateWorld drives the rest and needs
 * the textures and minimap image to exist already. The heights live in a scratch array that is
 * copied into the cells and freed at the end. Random numbers are drawn in a fixed order that
 * depends on the heights, so adding or moving a draw changes the whole map that follows.
 */
#include "voxel/terrain_gen.h"
#include "voxel/rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "voxel/blend.h"

namespace voxel {

namespace {

// A replacement must return zeroed memory that std::free can release, or null on failure. The
// zeroes matter: RefineHeights never writes the map's outermost rows and columns but does read
// them as neighbours.
void* (*gAllocator)(size_t, size_t) = std::calloc;

constexpr int32_t TOP_STEP = 256;
constexpr int32_t AMPLITUDE = 768;
constexpr int32_t MIDDLE = AMPLITUDE / 2;

inline int32_t roundEven(double v) { return int32_t(RoundHalfEven(v)); }

}  // namespace

// Returns 0 for a size that cannot be made: empty, not square or wider than 65536. The count is
// 64-bit because 65536 squared no longer fits in 32 bits.
uint64_t MapMemoryNeed(uint32_t mapWidth, uint32_t mapHeight) {
  if (mapWidth == 0 || mapWidth != mapHeight || mapWidth > 65536) return 0;
  uint64_t cells = uint64_t(mapWidth) * mapHeight;
  return cells * (sizeof(MapCell) + sizeof(int32_t));
}

void SetMapAllocator(void* (*allocator)(size_t, size_t)) { gAllocator = allocator ? allocator : std::calloc; }

// Works in place, so the neighbours above and to the left already hold this pass's values. The
// loop limits keep a full step free at each edge.
void RefineHeights(int32_t* h, int32_t side, int32_t step, const RandomFn& random) {
  const int64_t n = side;
  const int64_t total = n * n;
  const int64_t half = step >> 1;
  for (int64_t y = step; y <= n - step - 1; y += step) {
    for (int64_t x = step; x <= n - step - 1; x += step) {
      const int64_t i = y * n + x;
      int32_t v;
      if (step >= TOP_STEP) {
        double a = random();
        double b = random();
        // Multiplying two draws favours low ground: 0.5 and 0.5 give 1 + 192 = 193.
        v = roundEven(1 + a * b * AMPLITUDE);
      } else {
        int64_t sum = h[i];
        int32_t count = 1;
        for (int64_t j : {i + step, i - step, i + step * n, i - step * n}) {
          if (j >= 0 && j < total) {
            sum += h[j];
            ++count;
          }
        }
        v = roundEven(double(sum) / count);
      }
      if (step > 1) {
        // The second test sees the result of the first, so a height pushed below the middle is
        // also raised again. At step 2 the raise is zero, yet the number is still drawn.
        if (v > MIDDLE) v = roundEven(v + random() * step - (step >> 1));
        if (v < MIDDLE) v = roundEven(v + random() * (step >> 2));
      }
      // Fills the four points of the next finer grid, which gives that pass its starting values.
      // At step 1 all four are the same cell.
      h[i] = v;
      h[i + half] = v;
      h[(y + half) * n + x] = v;
      h[(y + half) * n + x + half] = v;
    }
  }
}

void GenerateHeights(int32_t* heights, int32_t side, const RandomFn& random) {
  // Rounding half to even ends the loop: step 1 gives 0.5, which becomes 0. Rounding halves up
  // would stay at 1 for ever.
  for (int32_t step = TOP_STEP; step >= 1; step = roundEven(step * 0.5)) RefineHeights(heights, side, step, random);
}

uint32_t GroundColour(uint32_t grassTexel, uint32_t rockTexel, int32_t height) {
  // Grass has full alpha up to height 256 and none from 511; height 400 gives 111.
  uint32_t a = uint32_t(std::clamp(511 - height, 0, 255));
  return BlendOver((a << 24) | (grassTexel & 0xFFFFFFu), rockTexel);
}

// Counts each new highest point met while walking back up to 15 cells. From height 10, the heights
// 12, 11 and 15 give 2 steps.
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
  uint32_t shade = uint32_t(std::min(10 * steps, 255));
  return BlendOver((shade << 24) | 0x000010u, colour);
}

// Growing may move the array, so pointers into it do not survive a call. If realloc fails, the old
// array and count stay valid. The image is only referenced and must outlive the sprite.
bool AddSprite(double x, double y, double z, const Image* image, ViewerState& vs) {
  if (vs.spriteCount == vs.spriteCapacity) {
    uint32_t capacity = vs.spriteCapacity ? vs.spriteCapacity * 2 : 64;
    auto* grown = static_cast<Sprite*>(std::realloc(vs.sprites, size_t(capacity) * sizeof(Sprite)));
    if (!grown) return false;
    vs.sprites = grown;
    vs.spriteCapacity = capacity;
  }
  vs.sprites[vs.spriteCount++] = Sprite{x, y, z, image};
  return true;
}

bool GenerateWorld(ViewerState& vs, const RandomFn& random, const ConsoleFn& console, std::string* failure) {
  // The old map goes first so that two never need memory together; after a refusal vs.cells stays
  // null.
  std::free(vs.cells);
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

  const int32_t n = int32_t(vs.mapWidth);
  GenerateHeights(heights, n, random);
  console("Texturing...");

  const Image& grass = *vs.textures[TEX_GRASS];
  const Image& rock = *vs.textures[TEX_ROCK];
  const int32_t miniStep = std::max<int32_t>(1, n >> 7);
  for (int32_t row = 0; row < n; ++row) {
    for (int32_t column = 0; column < n; ++column) {
      const int64_t i = int64_t(row) * n + column;
      const int32_t h = heights[i];
      MapCell& cell = cells[i];
      cell.height = h;
      uint32_t c = GroundColour(PixelAt(grass, column & 255, row & 255), PixelAt(rock, column & 255, row & 255), h);
      c = ShadeColour(c, ShadowSteps(heights, i));
      cell.colour = c;

      // A 4096 map is sampled every 32 cells. The limits of 128 matter for other sizes: 4000 gives
      // step 31, and column 3968 would land on minimap column 128.
      if (column % miniStep == 0 && row % miniStep == 0 && column / miniStep < 128 && row / miniStep < 128) {
        PixelAt(*vs.minimapImage, column / miniStep, row / miniStep) = h > vs.waterLevel ? c : 0xFF8080FFu;
      }

      if (h > 67 && random() < 0.0002) AddSprite(column, row, h + random() * 17 - 8, vs.textures[TEX_LEAVES], vs);
      if (h > 67 && h < 300 && random() < 0.00003) AddSprite(column, row, h + 64, vs.textures[TEX_TREE1], vs);
      if (h > 80 && h < 340 && random() < 0.00003) AddSprite(column, row, h + 64, vs.textures[TEX_TREE2], vs);
      if (h > 100 && h < 340 && random() < 0.00001) AddSprite(column, row, h + 64, vs.textures[TEX_TREE3], vs);
    }
  }

  // Every 2 x 2 block shares the colour of its top left cell; the inner limits cover an odd side.
  for (int32_t row = 0; row < n; row += 2) {
    for (int32_t column = 0; column < n; column += 2) {
      const uint32_t c = cells[int64_t(row) * n + column].colour;
      for (int32_t dy = 0; dy < 2 && row + dy < n; ++dy) {
        for (int32_t dx = 0; dx < 2 && column + dx < n; ++dx) cells[int64_t(row + dy) * n + column + dx].coarseColour = c;
      }
    }
  }

  std::free(heights);
  console("done");
  return true;
}

}  // namespace voxel
