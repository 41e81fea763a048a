#pragma once
// The world, made once at start: island heights by coarse-to-fine random refinement, ground
// colours from the grass and rock textures with a cheap shadow, the minimap, the tree and bush
// sprites and the coarse colours for far samples.
#include <cstdint>
#include <functional>
#include <string>

#include "voxel/viewer_state.h"
#include "voxel/world/world_random.h"

namespace voxel {

using ConsoleFn = std::function<void(const std::string&)>;

// Bytes that the map and the temporary height array need together; 0 when the sizes cannot be
// held at all (not square, empty, or wider than 65536).
uint64_t MapMemoryNeed(uint32_t mapWidth, uint32_t mapHeight);

// The zeroed-memory allocator used for the map and the heights (calloc semantics). Tests put
// one that fails here; nullptr restores calloc.
void SetMapAllocator(void* (*allocator)(size_t count, size_t size));

// Asks the system to back the whole pages of a large block with large pages, where it has them
// (nothing happens elsewhere). The map and its copies are read all over by every frame and written
// all over once: with 2 MiB pages the processor finds a place's page without walking the page
// tables, and the first writes fault once per 2 MiB instead of once per 4 KiB.
void AdviseLargePages(void* block, size_t bytes);

// Fills the N x N heights (all 0 at entry) in place. Edges stay 0.
void GenerateHeights(int32_t* heights, int32_t side, const WorldRandom& random);
// One refinement pass of GenerateHeights at the given step (256 is the first pass). A cell's new
// value uses the new values of its left and upper neighbours, so rows are worked on by several
// threads in a wavefront: each row follows the one above it, column block by column block.
void RefineHeights(int32_t* heights, int32_t side, int32_t step, const WorldRandom& random);

// sum / count (count 1 to 5) rounded to the nearest whole number, halves to even: the value
// of the refinement's average.
int32_t AverageRounded(int64_t sum, int32_t count);

// Grass over rock by height: pure grass up to 256, pure rock from 511 on.
uint32_t GroundColour(uint32_t grassTexel, uint32_t rockTexel, int32_t height);
// How many times the heights of the 15 cells before index rise above the highest seen so far.
int32_t ShadowSteps(const int32_t* heights, int64_t index);
// The colour darkened by n shadow steps (10 alpha each, at most 255).
uint32_t ShadeColour(uint32_t colour, int32_t steps);

// Appends one sprite; false (and nothing added) when memory is short.
bool AddSprite(double x, double y, double z, const Image* image, ViewerState& vs);

// Makes the whole world for mapWidth x mapHeight (square) on every worker thread; the same
// generator gives the same world bit for bit whatever the number of threads. Prints
// "Texturing..." and "done" through console. False when the memory for the map cannot be had:
// cells stay unset and failure says why.
bool GenerateWorld(ViewerState& vs, const WorldRandom& random, const ConsoleFn& console, std::string* failure = nullptr);

}  // namespace voxel
