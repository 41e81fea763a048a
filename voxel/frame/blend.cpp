/*
 * Blends small pictures onto a larger one and enlarges the rendered picture to twice its size,
 * writing straight into pixel memory the caller owns. The two blits clip first and then mix
 * channel by channel on the calling thread. The two enlargers split their rows over threads, which
 * works because no two ranges write the same destination row. DoubleImage takes only exact sizes
 * and returns false for the rest, so a caller can turn to EnlargeImage, which clamps its reads
 * instead.
 */
#include "voxel/frame/blend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "voxel/frame/workers.h"

namespace voxel {

void BlitBlended(Image& dst, int32_t x, int32_t y, const Image& src, int32_t alpha) {
  // The added 1 lets alpha 255 give weight 256, so the shift by 8 yields exactly the source. With
  // alpha 192, s = 200 and d = 100 the channel becomes 100 + (100 * 193 >> 8) = 175.
  const int32_t weight = alpha + 1;
  // Clipping is in source coordinates: x = -5 starts at source column 5. A picture wholly outside
  // leaves an empty range, so the loops write nothing.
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
        int32_t c = dc + (((sc - dc) * weight) >> 8);
        out |= uint32_t(c & 255) << shift;
      }
      d = out;
    }
  }
}

void BlitBlendedScaled(Image& dst, int32_t x, int32_t y, const Image& src, int32_t alpha, int32_t scale) {
  // Scales of 0 and below also end here, which keeps the divisions by scale below valid.
  if (scale <= 1) {
    BlitBlended(dst, x, y, src, alpha);
    return;
  }
  const int32_t weight = alpha + 1;
  const int32_t x0 = std::max(0, -x), y0 = std::max(0, -y);
  const int32_t x1 = std::min(src.width * scale, dst.width - x), y1 = std::min(src.height * scale, dst.height - y);
  for (int32_t sy = y0; sy < y1; ++sy) {
    for (int32_t sx = x0; sx < x1; ++sx) {
      // Clipping counts destination pixels, so a block may be cut: at scale 2 and x = -3, sx
      // starts at 3 and draws only the second half of source column 1.
      const uint32_t s = PixelAt(src, sx / scale, sy / scale);
      if (s == MASK_COLOUR) continue;
      uint32_t& d = PixelAt(dst, x + sx, y + sy);
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const int32_t sc = int32_t((s >> shift) & 255), dc = int32_t((d >> shift) & 255);
        out |= uint32_t((dc + (((sc - dc) * weight) >> 8)) & 255) << shift;
      }
      d = out;
    }
  }
}

bool EnlargeImage(Image* dst, const Image* src) {
  if (!dst || !src || !dst->pixels || !src->pixels || src->width <= 0 || src->height <= 0) return false;
  const int32_t sw = src->width, sh = src->height, dw = dst->width;
  ParallelForSplit(dst->height, 16, [&](int64_t begin, int64_t end) {
    for (int64_t y = begin; y < end; ++y) {
      // With 3 source rows and 7 destination rows, y = 6 would ask for row 3 and is held at row 2.
      const uint32_t* in = src->pixels + size_t(std::min<int64_t>(y >> 1, sh - 1)) * sw;
      uint32_t* out = dst->pixels + size_t(y) * dw;
      // Whole pairs need no clamping; the loop after them fills what is left. For dw = 7 and sw =
      // 3, three pairs cover columns 0 to 5 and column 6 repeats source column 2.
      const int32_t pairs = std::min(dw >> 1, sw);
      for (int32_t x = 0; x < pairs; ++x) out[2 * x] = out[2 * x + 1] = in[x];
      for (int32_t x = 2 * pairs; x < dw; ++x) out[x] = in[std::min(x >> 1, sw - 1)];
    }
  });
  return true;
}

bool DoubleImage(Image* dst, const Image* src) {
  if (!dst || !src || !dst->pixels || !src->pixels) return false;
  if (dst->width != src->width * 2 || dst->height != src->height * 2) return false;
  // Widths in these multiples let the four-pixel steps end exactly at the row's end, and keep
  // every row 16-byte aligned when the first one is.
  if (dst->width % 32 != 0 || src->width % 16 != 0) return false;
  const int32_t sw = src->width, dw = dst->width;
  // The aligned and streaming stores below fault on an address that is not a multiple of 16.
  [[maybe_unused]] const bool aligned = (uintptr_t(dst->pixels) & 15) == 0;
  // A picture larger than the caches goes straight to memory: the stores then need not read each
  // line first, which halves the traffic of a pass that only writes.
  [[maybe_unused]] const bool stream = int64_t(dw) * dst->height * 4 >= (int64_t(4) << 20);
  // Split by source row, so both destination rows of a pair belong to one thread.
  ParallelForSplit(src->height, 16, [&](int64_t begin, int64_t end) {
    for (int64_t y = begin; y < end; ++y) {
      const uint32_t* in = src->pixels + size_t(y) * sw;
      uint32_t* out = dst->pixels + size_t(2 * y) * dw;
#ifdef __SSE2__
      if (aligned && stream) {
        for (int32_t x = 0; x < sw; x += 4) {
          const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
          // Pixels A B C D become A A B B and C C D D, stored in both rows.
          const __m128i low = _mm_unpacklo_epi32(four, four), high = _mm_unpackhi_epi32(four, four);
          _mm_stream_si128(reinterpret_cast<__m128i*>(out + 2 * x), low);
          _mm_stream_si128(reinterpret_cast<__m128i*>(out + 2 * x + 4), high);
          _mm_stream_si128(reinterpret_cast<__m128i*>(out + dw + 2 * x), low);
          _mm_stream_si128(reinterpret_cast<__m128i*>(out + dw + 2 * x + 4), high);
        }
        continue;
      }
      if (aligned) {
        for (int32_t x = 0; x < sw; x += 4) {
          const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
          const __m128i low = _mm_unpacklo_epi32(four, four), high = _mm_unpackhi_epi32(four, four);
          _mm_store_si128(reinterpret_cast<__m128i*>(out + 2 * x), low);
          _mm_store_si128(reinterpret_cast<__m128i*>(out + 2 * x + 4), high);
          _mm_store_si128(reinterpret_cast<__m128i*>(out + dw + 2 * x), low);
          _mm_store_si128(reinterpret_cast<__m128i*>(out + dw + 2 * x + 4), high);
        }
        continue;
      }
#endif
      for (int32_t x = 0; x < sw; ++x) {
        out[2 * x] = in[x];
        out[2 * x + 1] = in[x];
      }
      std::memcpy(out + dw, out, size_t(dw) * sizeof(uint32_t));
    }
#ifdef __SSE2__
    // A fence orders only its own thread's stores, so each range issues one before it ends.
    if (stream) _mm_sfence();  // the streamed lines are in memory before the picture is read
#endif
  });
  return true;
}

}  // namespace voxel
