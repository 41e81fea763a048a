/*
 * Mixes one picture into another channel by channel on the calling thread, and enlarges a picture
 * twofold in bands of source rows handed to ParallelFor.
 */
#include "voxel/blend.h"

#include <algorithm>
#include <cstring>

#include "voxel/workers.h"

namespace voxel {

void BlitBlended(Image& dst, int32_t x, int32_t y, const Image& src, int32_t alpha) {
  // Runs 1 to 256 for alpha 0 to 255, so 255 gives exactly the source.
  const int32_t weight = alpha + 1;
  // Source coordinates: x = -3 starts at source column 3, and a picture wholly outside leaves an
  // empty range.
  const int32_t x0 = std::max(0, -x), y0 = std::max(0, -y);
  const int32_t x1 = std::min(src.width, dst.width - x), y1 = std::min(src.height, dst.height - y);
  for (int32_t sy = y0; sy < y1; ++sy) {
    for (int32_t sx = x0; sx < x1; ++sx) {
      uint32_t s = PixelAt(src, sx, sy);
      if (s == MASK_COLOUR) continue;
      uint32_t& d = PixelAt(dst, x + sx, y + sy);
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        int32_t sc = int32_t((s >> shift) & 255), dc = int32_t((d >> shift) & 255);
        // The shift rounds down: from 100 towards 0 at alpha 0, -100 >> 8 is -1, giving 99.
        int32_t c = dc + (((sc - dc) * weight) >> 8);
        out |= uint32_t(c & 255) << shift;
      }
      d = out;
    }
  }
}

bool DoubleImage(Image* dst, const Image* src) {
  if (!dst || !src || !dst->pixels || !src->pixels) return false;
  if (dst->width != src->width * 2 || dst->height != src->height * 2) return false;
  if (dst->width % 32 != 0 || src->width % 16 != 0) return false;
  const int32_t sw = src->width, dw = dst->width;
  // Source row y alone writes rows 2y and 2y + 1, so separate bands never touch the same output.
  ParallelFor(src->height, 16, [&](int64_t begin, int64_t end) {
    for (int64_t y = begin; y < end; ++y) {
      const uint32_t* in = src->pixels + size_t(y) * sw;
      uint32_t* out = dst->pixels + size_t(2 * y) * dw;
      for (int32_t x = 0; x < sw; ++x) {
        out[2 * x] = in[x];
        out[2 * x + 1] = in[x];
      }
      std::memcpy(out + dw, out, size_t(dw) * sizeof(uint32_t));
    }
  });
  return true;
}

}  // namespace voxel
