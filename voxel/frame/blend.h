#pragma once
// Integer colour blends used by every pass of the viewer, the constant-alpha blit of the
// minimap and the doubling of the half-size picture to the window.
#include <cstdint>

#include "voxel/image/image.h"

namespace voxel {

namespace blenddetail {
inline uint32_t mixChannel(uint32_t s, uint32_t d, uint32_t ws, uint32_t wd) {
  uint32_t t = (ws * s + wd * d + 128) & 0xFFFFu;
  return ((t >> 8) + t) >> 8;
}
inline uint32_t mix(uint32_t src, uint32_t dst, uint32_t ws, uint32_t wd) {
  uint32_t alpha = ws + (dst >> 24);
  alpha = alpha < 255 ? alpha : 255;
  uint32_t r = mixChannel((src >> 16) & 255, (dst >> 16) & 255, ws, wd);
  uint32_t g = mixChannel((src >> 8) & 255, (dst >> 8) & 255, ws, wd);
  uint32_t b = mixChannel(src & 255, dst & 255, ws, wd);
  return (alpha << 24) | (r << 16) | (g << 8) | b;
}
}  // namespace blenddetail

// src over dst with src's alpha as weight; alphas add up (at most 255). Inline: the world's
// colouring and every fogged sample call it.
inline uint32_t BlendOver(uint32_t src, uint32_t dst) {
  const uint32_t a = src >> 24;
  if (a == 0) return dst;
  if (a == 255) return src;
  return blenddetail::mix(src, dst, a, 255 - a);
}
// src and dst at about half weight each (128 and 127), whatever src's alpha.
inline uint32_t BlendHalf(uint32_t src, uint32_t dst) { return blenddetail::mix(src, dst, 128, 127); }

// Draws src onto dst at (x, y), clipped to dst, skipping mask-coloured pixels: every channel,
// alpha too, becomes d + (((s - d) * (alpha + 1)) >> 8).
void BlitBlended(Image& dst, int32_t x, int32_t y, const Image& src, int32_t alpha);
// The same with every source pixel drawn as a scale x scale block.
void BlitBlendedScaled(Image& dst, int32_t x, int32_t y, const Image& src, int32_t alpha, int32_t scale);

// Copies each source pixel into the 2 x 2 block at twice its place. Refuses (false, nothing
// copied) a missing image, a destination not exactly twice the source in both directions, a
// destination width that is not a multiple of 32 or a source width not a multiple of 16.
bool DoubleImage(Image* dst, const Image* src);

// Doubles src into dst for any sizes: dst pixel (x, y) is src pixel (x / 2, y / 2), held within src
// (so an odd destination side repeats the source's last column or row). False for a missing image.
bool EnlargeImage(Image* dst, const Image* src);

}  // namespace voxel
