#pragma once
// The map's smaller copies for far samples: each level halves the one below it in both directions,
// a cell holding the average colour and height of the 2 x 2 cells it stands for. Made once with the
// world, and again around every cell the mouse edits change.
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "voxel/viewer_state.h"

namespace voxel {

constexpr int32_t WATER_SIDE = 256;  // the water texture's side

// Bytes that the levels of a mapWidth x mapWidth map take together.
uint64_t DetailMemoryNeed(uint32_t mapWidth);

// Makes every level from the cells, on all worker threads, and the water texture's levels (when it
// has its usual 256 x 256 size; far water is then drawn from the texture itself). False (and no levels: the viewer then
// draws without them) when the memory cannot be had or the map is too small to halve.
bool BuildDetailLevels(ViewerState& vs);

// Works out again every level cell that stands for a cell in columns x0 to x1 and rows y0 to y1
// (clipped to the map), after those cells changed.
void UpdateDetailLevels(ViewerState& vs, int64_t x0, int64_t y0, int64_t x1, int64_t y1);

void FreeDetailLevels(ViewerState& vs);

// The level whose cells a sample of a ray stands for: a step of `step` units along the ray and
// `width` units across it; one cell of the level (2^level map cells a side) covers the longer of
// the two, to the nearest power of two.
inline int32_t DetailLevelFor(double step, double width) {
  const double reach = step > width ? step : width;
  // round(log2(reach)) = floor(log2(2 * reach^2)) >> 1, the whole log2 read from the exponent bits.
  const double twice = 2 * reach * reach;
  if (!(twice >= 1.0)) return 0;
  if (!(twice < 1e300)) return DETAIL_LEVELS;
  uint64_t bits;
  std::memcpy(&bits, &twice, sizeof bits);  // the web build's library has no std::bit_cast
  const int32_t exponent = int32_t((bits >> 52) & 0x7FF) - 1023;
  return exponent >> 1;
}

// Where a level is read at map position (px, py): the four level cells around it and their
// weights by how near their centres are (integer weights in 1/256 steps each way, 65536 in all),
// so that the far land changes smoothly as the walker moves instead of jumping from cell to cell.
struct DetailSpot {
  const DetailCell *a, *b, *c, *d;
  uint32_t wa, wb, wc, wd;
};

inline DetailSpot FindDetail(const DetailCell* cells, int64_t side, int32_t level, double px, double py) {
  // 1 / 2^level from a table: a division here would cost more than the rest of the address.
  static constexpr double SCALES[DETAIL_LEVELS + 1] = {1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625};
  const double scale = SCALES[level];
  const double u = px * scale - 0.5, v = py * scale - 0.5;
  const double fu = u < 0 ? 0 : u, fv = v < 0 ? 0 : v;
  int64_t x0 = int64_t(fu), y0 = int64_t(fv);
  const uint32_t wx = uint32_t((fu - double(x0)) * 256.0), wy = uint32_t((fv - double(y0)) * 256.0);
  if (x0 > side - 1) x0 = side - 1;
  if (y0 > side - 1) y0 = side - 1;
  const int64_t x1 = x0 + 1 < side ? x0 + 1 : x0, y1 = y0 + 1 < side ? y0 + 1 : y0;
  return {cells + y0 * side + x0, cells + y0 * side + x1, cells + y1 * side + x0, cells + y1 * side + x1,
          (256 - wx) * (256 - wy), wx * (256 - wy), (256 - wx) * wy, wx * wy};
}

inline int32_t DetailHeight(const DetailSpot& s) {
  return int32_t((int64_t(s.a->height) * s.wa + int64_t(s.b->height) * s.wb + int64_t(s.c->height) * s.wc +
                  int64_t(s.d->height) * s.wd + 32768) >> 16);
}

inline uint32_t DetailColour(const DetailSpot& s) {
#ifdef __SSE2__
  // All four channels at once in single floats: a channel times a weight is below 2^24, and so is
  // every partial sum with the rounding half, so each is exact and the result the same bits.
  const __m128i zero = _mm_setzero_si128();
  const __m128i four = _mm_set_epi32(int32_t(s.d->colour), int32_t(s.c->colour), int32_t(s.b->colour), int32_t(s.a->colour));
  const __m128i ab = _mm_unpacklo_epi8(four, zero), cd = _mm_unpackhi_epi8(four, zero);
  const __m128 fa = _mm_cvtepi32_ps(_mm_unpacklo_epi16(ab, zero)), fb = _mm_cvtepi32_ps(_mm_unpackhi_epi16(ab, zero));
  const __m128 fc = _mm_cvtepi32_ps(_mm_unpacklo_epi16(cd, zero)), fd = _mm_cvtepi32_ps(_mm_unpackhi_epi16(cd, zero));
  __m128 sum = _mm_add_ps(_mm_mul_ps(fa, _mm_set1_ps(float(s.wa))), _mm_mul_ps(fb, _mm_set1_ps(float(s.wb))));
  sum = _mm_add_ps(sum, _mm_mul_ps(fc, _mm_set1_ps(float(s.wc))));
  sum = _mm_add_ps(sum, _mm_mul_ps(fd, _mm_set1_ps(float(s.wd))));
  const __m128i whole = _mm_srli_epi32(_mm_cvttps_epi32(_mm_add_ps(sum, _mm_set1_ps(32768.0f))), 16);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(whole, zero), zero);
  return 0xFF000000u | uint32_t(_mm_cvtsi128_si32(bytes));
#else
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t channel = ((s.a->colour >> shift) & 255) * s.wa + ((s.b->colour >> shift) & 255) * s.wb +
                             ((s.c->colour >> shift) & 255) * s.wc + ((s.d->colour >> shift) & 255) * s.wd;
    out |= ((channel + 32768) >> 16) << shift;
  }
  return out;
#endif
}

// The height and colour of a level at map position (px, py), blended between the four level cells
// around it (see FindDetail).
inline void SampleDetail(const DetailCell* cells, int64_t side, int32_t level, double px, double py, int32_t* height,
                         uint32_t* colour) {
  const DetailSpot spot = FindDetail(cells, side, level, px, py);
  *height = DetailHeight(spot);
  *colour = DetailColour(spot);
}

}  // namespace voxel
