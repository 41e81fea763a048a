#pragma once
// Integer colour blends used by every pass of the viewer, the constant-alpha blit of the
// minimap and the doubling of the half-size picture to the window.
#include <cstdint>

#include "voxel/image.h"

namespace voxel {

// src over dst with src's alpha as weight; alphas add up (at most 255).
uint32_t BlendOver(uint32_t src, uint32_t dst);
// src and dst at about half weight each (128 and 127), whatever src's alpha.
uint32_t BlendHalf(uint32_t src, uint32_t dst);

// Draws src onto dst at (x, y), clipped to dst, skipping mask-coloured pixels: every channel,
// alpha too, becomes d + (((s - d) * (alpha + 1)) >> 8).
void BlitBlended(Image& dst, int32_t x, int32_t y, const Image& src, int32_t alpha);

// Copies each source pixel into the 2 x 2 block at twice its place. Refuses (false, nothing
// copied) a missing image, a destination not exactly twice the source in both directions, a
// destination width that is not a multiple of 32 or a source width not a multiple of 16.
bool DoubleImage(Image* dst, const Image* src);

}  // namespace voxel
