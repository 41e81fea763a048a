#include "voxel/frame/render_sprites.h"
#include "voxel/frame/rounding.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "voxel/frame/blend.h"
#include "voxel/frame/render_terrain.h"
#include "voxel/frame/vector_units.h"
#include "voxel/frame/workers.h"

namespace voxel {

namespace {

constexpr double PI = std::numbers::pi;


// Where and how one sprite lands in the picture, worked out once per frame before drawing.
struct SpriteDraw {
  const Image* image;
  int64_t x0, x1, y0, y1;
  double uStart, vStart, t, d;
  int32_t depthValue;
  bool fogged;
};

// The direction of view, for a first test of each sprite's bearing.
struct Facing {
  double x, y;
};

bool placeSprite(const ViewerState& vs, const Facing& facing, const Sprite& sprite, SpriteDraw& out) {
  const Image* image = sprite.spriteImage;
  if (!image || !image->pixels) return false;
  const int64_t w = image->width, h = image->height;
  const double fog = vs.fogDistance;
  const int64_t renderWidth = vs.renderWidth, renderHeight = vs.renderHeight;

  // The angles below are compared within one turn; the arrow keys turn without wrapping the
  // heading, so it is taken into [0, 2 pi] here (headings already there are used as they are).
  double cam = vs.heading;
  if (!(cam >= 0 && cam <= 2 * PI)) {
    cam = std::fmod(cam, 2 * PI);
    if (cam < 0) cam += 2 * PI;
  }
  const double dx = sprite.spriteX - vs.camX, dy = sprite.spriteY - vs.camY;
  if (!(-fog < dx && dx < fog && -fog < dy && dy < fog)) return false;
  const double q = dx * dx + dy * dy;
  if (!(1 < q && q < fog * fog - 1000)) return false;
  const double d = std::sqrt(q);
  // More than 60 degrees off the view (cos 60 = 0.5) is outside the window below (54 degrees)
  // by any reckoning of the angles, so the arc tangent is left out for most sprites.
  if (!(dx * facing.x + dy * facing.y > 0.5 * d)) return false;

  double theta = std::atan2(dy, dx);
  if (dy < 0) theta += 2 * PI;
  if (cam - theta >= PI) {
    cam += PI;
    theta += PI;
  }
  if (theta - cam >= PI) {
    cam += PI;
    theta += PI;
  }
  if (theta > 2 * PI) theta -= 2 * PI;
  if (cam > 2 * PI) cam -= 2 * PI;
  if (!(cam - SPRITE_ANGLE_WINDOW < theta && theta < cam + SPRITE_ANGLE_WINDOW)) return false;

  const double scale = vs.heightScale / (std::cos(theta - cam) * d);
  const double centreX = vs.halfRenderWidth - (cam - theta) * vs.projDist;
  const double centreY = vs.halfRenderHeight + (vs.camZ - sprite.spriteZ) * scale + vs.horizonShift;
  const double bottom = vs.halfRenderHeight + (vs.camZ - sprite.spriteZ + double(h >> 1)) * scale + vs.horizonShift;
  // Far outside any picture: nothing to draw, and the integers below stay in range.
  if (!(std::fabs(centreX) < 1e9 && std::fabs(centreY) < 1e9 && std::fabs(bottom) < 1e9)) return false;
  int64_t x0 = RoundToInt(centreX);
  int64_t y0 = RoundToInt(centreY);
  const int64_t size = RoundToInt(bottom) - y0;
  if (size <= 0) return false;
  const double t = double(w - 1) / double(size);

  y0 -= size >> 1;
  x0 -= size >> 1;
  int64_t x1 = x0 + size - 1;
  int64_t y1 = y0 + size - 1;
  // A square wholly outside the picture draws nothing (clipping it would leave a stray edge line).
  if (x1 < 0 || y1 < 0 || x0 > renderWidth - 1 || y0 > renderHeight - 1) return false;

  double uStart = 0, vStart = 0;
  if (x0 < 0) {
    uStart = double(-x0) * t;
    if (std::trunc(uStart) > double(w - 1)) uStart = double(w - 1);
    x0 = 0;
  }
  if (x1 > renderWidth - 1) x1 = renderWidth - 1;
  if (y0 < 0) {
    vStart = double(-y0) * t;
    if (std::trunc(vStart) > double(h - 1)) vStart = double(h - 1);
    y0 = 0;
  }
  if (y1 > renderHeight - 1) y1 = renderHeight - 1;

  out = SpriteDraw{image, x0, x1, y0, y1, uStart, vStart, t, d, int32_t(RoundToInt(d)), d > fog - FogBand(vs)};
  return true;
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VOXEL_HAVE_AVX2_KERNELS 1
#endif

constexpr int64_t BAND = SpriteBands::BAND;
constexpr double ENDED = -1;  // no texture column left: the sprite ends before the band

// The texture column at the first column of each band the sprite reaches: u advances by t per
// picture column from x0 on, added up one column at a time as the one-thread drawing does, so
// every band starts from the same value bit for bit.
void bandStarts(const SpriteDraw& s, int64_t bands, double* uAt) {
  const int64_t w = s.image->width;
  double u = s.uStart;
  int64_t c = s.x0;
  for (int64_t band = 0; band < bands; ++band) {
    const int64_t begin = band * BAND;
    if (begin + BAND <= s.x0 || begin > s.x1) {
      uAt[band] = ENDED;
      continue;
    }
    for (; c < begin && u != ENDED; ++c) {
      u += s.t;
      if (int64_t(u) > w - 1) u = ENDED;
    }
    uAt[band] = u;
  }
}

#ifdef VOXEL_HAVE_AVX2_KERNELS
// An unfogged sprite over one whole band, as two halves of eight columns. The texture columns of a
// half rise from its first one; where they span at most eight texels (the sprite at least as wide
// as its texture), each row's texels come from one load and a shuffle instead of eight loads.
// Columns of the band the sprite does not cover are written back unchanged: the band is this
// thread's alone while it draws.
__attribute__((target("avx2"))) void drawBandAvx2(ViewerState& vs, const SpriteDraw& s, int64_t bandBegin,
                                                   const int32_t* texColumn, int64_t offset, int64_t columns) {
  const Image* image = s.image;
  const int64_t w = image->width, h = image->height;
  alignas(32) int32_t lane[BAND];  // each band column's texture column; the sprite's edge ones repeated outside it
  alignas(32) int32_t inside[BAND];
  for (int64_t k = 0; k < BAND; ++k) {
    lane[k] = texColumn[std::clamp<int64_t>(k - offset, 0, columns - 1)];
    inside[k] = k >= offset && k < offset + columns ? -1 : 0;
  }
  enum Fetch { NONE, SHUFFLE, SHUFFLE_AT_EDGE, EACH };  // EACH: eight separate loads
  struct Half {
    Fetch fetch;
    int32_t base;
    __m256i valid, index, loadable;
  } halves[2];
  for (int half = 0; half < 2; ++half) {
    Half& hf = halves[half];
    const int32_t* at = lane + 8 * half;
    hf.valid = _mm256_load_si256(reinterpret_cast<const __m256i*>(inside + 8 * half));
    hf.base = at[0];
    hf.index = _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
    hf.loadable = _mm256_setzero_si256();
    if (_mm256_testz_si256(hf.valid, hf.valid)) {
      hf.fetch = NONE;
    } else if (at[7] - at[0] < 8) {
      hf.index = _mm256_sub_epi32(hf.index, _mm256_set1_epi32(hf.base));
      // Near the texture's right edge the load stops at the row's end (the last row ends the image).
      hf.fetch = hf.base + 8 <= w ? SHUFFLE : SHUFFLE_AT_EDGE;
      hf.loadable = _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(w - hf.base)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    } else {
      hf.fetch = EACH;
    }
  }
  const __m256i mask = _mm256_set1_epi32(int32_t(MASK_COLOUR)), limit = _mm256_set1_epi32(int32_t(s.d));
  const __m256i newDepth = _mm256_set1_epi32(s.depthValue), zero = _mm256_setzero_si256();
  const int64_t renderWidth = vs.renderWidth;
  double v = s.vStart;
  for (int64_t r = s.y0; r <= s.y1; ++r) {
    const uint32_t* texRow = image->pixels + int64_t(v) * w;
    uint32_t* pixels = vs.renderImage->pixels + r * renderWidth + bandBegin;
    int32_t* depth = DepthBuffer(vs) + r * renderWidth + bandBegin;
    for (int half = 0; half < 2; ++half) {
      const Half& hf = halves[half];
      if (hf.fetch == NONE) continue;
      auto* pixelAt = reinterpret_cast<__m256i*>(pixels + 8 * half);
      auto* depthAt = reinterpret_cast<__m256i*>(depth + 8 * half);
      const __m256i oldDepth = _mm256_loadu_si256(depthAt);
      const __m256i behind =
          _mm256_and_si256(hf.valid, _mm256_or_si256(_mm256_cmpeq_epi32(oldDepth, zero), _mm256_cmpgt_epi32(oldDepth, limit)));
      if (_mm256_testz_si256(behind, behind)) continue;  // hidden by nearer land: no texel needed
      __m256i texel;
      const int32_t* from = reinterpret_cast<const int32_t*>(texRow);
      if (hf.fetch == SHUFFLE) {
        texel = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + hf.base)), hf.index);
      } else if (hf.fetch == SHUFFLE_AT_EDGE) {
        texel = _mm256_permutevar8x32_epi32(_mm256_maskload_epi32(from + hf.base, hf.loadable), hf.index);
      } else {
        const int32_t* at = lane + 8 * half;
        texel = _mm256_setr_epi32(from[at[0]], from[at[1]], from[at[2]], from[at[3]], from[at[4]], from[at[5]], from[at[6]], from[at[7]]);
      }
      const __m256i draw = _mm256_andnot_si256(_mm256_cmpeq_epi32(texel, mask), behind);
      if (_mm256_testz_si256(draw, draw)) continue;
      _mm256_storeu_si256(pixelAt, _mm256_blendv_epi8(_mm256_loadu_si256(pixelAt), texel, draw));
      _mm256_storeu_si256(depthAt, _mm256_blendv_epi8(oldDepth, newDepth, draw));
    }
    v += s.t;
    if (int64_t(v) > h - 1) break;
  }
}
#endif

// Draws the part of a placed sprite that falls in the picture columns [bandBegin, bandEnd), whose
// first drawn column starts at texture column u. Texture columns advance per picture column and
// texture rows per picture row independently of each other, so the rectangle is drawn row by row
// (picture and texture memory in order) with the same texels, tests and writes as column by column.
void drawSprite(ViewerState& vs, const SpriteDraw& s, int64_t bandBegin, int64_t bandEnd, double u, VectorUnits units) {
  if (u == ENDED || s.x1 < bandBegin || s.x0 >= bandEnd) return;
  const Image* image = s.image;
  const int64_t w = image->width, h = image->height;
  const int64_t renderWidth = vs.renderWidth;
  const int64_t first = std::max(s.x0, bandBegin), last = std::min(s.x1, bandEnd - 1);
  int32_t texColumn[BAND];
  int64_t columns = 0;
  for (int64_t c = first; c <= last; ++c) {
    texColumn[columns++] = int32_t(int64_t(u));
    u += s.t;
    if (int64_t(u) > w - 1) break;
  }
#ifdef VOXEL_HAVE_AVX2_KERNELS
  if (units == VectorUnits::AVX2 && !s.fogged && bandEnd - bandBegin == BAND && columns > 0) {
    drawBandAvx2(vs, s, bandBegin, texColumn, first - bandBegin, columns);
    return;
  }
#endif
  // depth > d for a whole depth and 1 < d: the same as depth > trunc(d).
  const int32_t nearer = int32_t(s.d);
  // The fog of a sprite depends only on its distance, as the land's does (see FogColour and FogBand).
  const double band = FogBand(vs);
  const uint32_t fogAlpha = !s.fogged                ? 0u
                            : band == FOG_BAND ? uint32_t(2 * RoundToInt(128 - vs.fogDistance + s.d))
                                               : DetailFogAlpha(s.d, vs.fogDistance, band);
  const uint32_t fogWord = s.fogged ? (fogAlpha << 24) | 0xFFFFFFu : 0;
  double v = s.vStart;
  for (int64_t r = s.y0; r <= s.y1; ++r) {
    const uint32_t* texRow = image->pixels + int64_t(v) * w;
    uint32_t* pixels = vs.renderImage->pixels + r * renderWidth + first;
    int32_t* depth = DepthBuffer(vs) + r * renderWidth + first;
    int64_t k = 0;
#ifdef __SSE2__
    if (!s.fogged && units != VectorUnits::PORTABLE) {  // four pixels at a time: the tests become masks, the writes blends
      const __m128i mask = _mm_set1_epi32(int32_t(MASK_COLOUR)), limit = _mm_set1_epi32(nearer);
      const __m128i newDepth = _mm_set1_epi32(s.depthValue), zero = _mm_setzero_si128();
      for (; k + 4 <= columns; k += 4) {
        auto* pixelAt = reinterpret_cast<__m128i*>(pixels + k);
        auto* depthAt = reinterpret_cast<__m128i*>(depth + k);
        const __m128i oldDepth = _mm_loadu_si128(depthAt);
        const __m128i behind = _mm_or_si128(_mm_cmpeq_epi32(oldDepth, zero), _mm_cmpgt_epi32(oldDepth, limit));
        if (_mm_movemask_epi8(behind) == 0) continue;  // hidden by nearer land: no texel needed
        const __m128i texel = _mm_set_epi32(int32_t(texRow[texColumn[k + 3]]), int32_t(texRow[texColumn[k + 2]]),
                                            int32_t(texRow[texColumn[k + 1]]), int32_t(texRow[texColumn[k]]));
        const __m128i draw = _mm_andnot_si128(_mm_cmpeq_epi32(texel, mask), behind);
        if (_mm_movemask_epi8(draw) == 0) continue;
        _mm_storeu_si128(pixelAt, _mm_or_si128(_mm_and_si128(draw, texel), _mm_andnot_si128(draw, _mm_loadu_si128(pixelAt))));
        _mm_storeu_si128(depthAt, _mm_or_si128(_mm_and_si128(draw, newDepth), _mm_andnot_si128(draw, oldDepth)));
      }
    }
#endif
    for (; k < columns; ++k) {
      uint32_t texel = texRow[texColumn[k]];
      if (texel != MASK_COLOUR && (depth[k] == 0 || depth[k] > nearer)) {
        if (s.fogged) texel = BlendOver(fogWord, texel);
        pixels[k] = texel;
        depth[k] = s.depthValue;
      }
    }
    v += s.t;
    if (int64_t(v) > h - 1) break;
  }
}

// The depth-of-field pass for groups of two pixels, several groups a step: groups [g, last) whose
// four neighbours all lie inside the picture. A group is softened when its depth is not 0 and lies
// outside [near, far]; it then gets the mean of its neighbours' channels (each sum shifted right by
// two), else keeps its own pixels. Returns the first group left for the plain loop.
struct PairSoftening {
  const uint32_t* old;
  uint32_t* out;
  const int32_t* depth;
  int32_t near, far;
  int64_t across, down;
};

#ifdef __SSE2__
int64_t softenPairsSse2(const PairSoftening& p, int64_t g, int64_t last) {
  const __m128i zero = _mm_setzero_si128(), nearV = _mm_set1_epi32(p.near), farV = _mm_set1_epi32(p.far);
  const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  auto load = [](const uint32_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  for (; g + 2 <= last; g += 2) {
    const int64_t i = 2 * g;
    const __m128i depth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.depth + i));
    __m128i soft = _mm_or_si128(_mm_cmpgt_epi32(depth, farV), _mm_cmplt_epi32(depth, nearV));
    soft = _mm_shuffle_epi32(_mm_andnot_si128(_mm_cmpeq_epi32(depth, zero), soft), _MM_SHUFFLE(2, 2, 0, 0));
    const __m128i own = load(p.old + i);
    __m128i result = own;
    if (_mm_movemask_epi8(soft) != 0) {
      const uint32_t* at = p.old + i;
      const __m128i a = load(at + p.across), b = load(at - p.across), c = load(at - p.down), d = load(at + p.down);
      const __m128i low = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                        _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)));
      const __m128i high = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                         _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero)));
      __m128i mean = _mm_or_si128(_mm_packus_epi16(_mm_srli_epi16(low, 2), _mm_srli_epi16(high, 2)), alpha);
      mean = _mm_shuffle_epi32(mean, _MM_SHUFFLE(2, 2, 0, 0));  // each group's first pixel for both
      result = _mm_or_si128(_mm_and_si128(soft, mean), _mm_andnot_si128(soft, own));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p.out + i), result);
  }
  return g;
}
#endif

#ifdef VOXEL_HAVE_AVX2_KERNELS
__attribute__((target("avx2"))) int64_t softenPairsAvx2(const PairSoftening& p, int64_t g, int64_t last) {
  const __m256i zero = _mm256_setzero_si256(), nearV = _mm256_set1_epi32(p.near), farV = _mm256_set1_epi32(p.far);
  const __m256i alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
#define VOXEL_LOAD256(at) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))
  for (; g + 4 <= last; g += 4) {
    const int64_t i = 2 * g;
    const __m256i depth = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.depth + i));
    __m256i soft = _mm256_or_si256(_mm256_cmpgt_epi32(depth, farV), _mm256_cmpgt_epi32(nearV, depth));
    soft = _mm256_shuffle_epi32(_mm256_andnot_si256(_mm256_cmpeq_epi32(depth, zero), soft), _MM_SHUFFLE(2, 2, 0, 0));
    const __m256i own = VOXEL_LOAD256(p.old + i);
    __m256i result = own;
    if (_mm256_movemask_epi8(soft) != 0) {
      const uint32_t* at = p.old + i;
      const __m256i a = VOXEL_LOAD256(at + p.across), b = VOXEL_LOAD256(at - p.across);
      const __m256i c = VOXEL_LOAD256(at - p.down), d = VOXEL_LOAD256(at + p.down);
      const __m256i low = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)),
                                           _mm256_add_epi16(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(d, zero)));
      const __m256i high = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)),
                                            _mm256_add_epi16(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(d, zero)));
      __m256i mean = _mm256_or_si256(_mm256_packus_epi16(_mm256_srli_epi16(low, 2), _mm256_srli_epi16(high, 2)), alpha);
      mean = _mm256_shuffle_epi32(mean, _MM_SHUFFLE(2, 2, 0, 0));
      result = _mm256_blendv_epi8(own, mean, soft);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.out + i), result);
  }
#undef VOXEL_LOAD256
  return g;
}
#endif

int64_t softenPairs(const PairSoftening& p, int64_t g, int64_t last) {
  [[maybe_unused]] const VectorUnits units = ActiveVectorUnits();
#ifdef VOXEL_HAVE_AVX2_KERNELS
  if (units == VectorUnits::AVX2) g = softenPairsAvx2(p, g, last);
#endif
#ifdef __SSE2__
  if (units != VectorUnits::PORTABLE) g = softenPairsSse2(p, g, last);
#endif
  return g;
}

}  // namespace

// The frame's placed sprites in list order, each with the texture column it starts at in every
// band. Kept per calling thread and reused from frame to frame.
struct SpriteBands::Plan {
  std::vector<SpriteDraw> slots;                // one a sprite; filled for the placed ones
  std::vector<uint32_t> candidates;             // per piece of the list: its placed sprites' numbers first
  std::vector<uint32_t> kept;                   // per piece: how many it placed
  std::vector<std::vector<double>> pieceStarts;  // per piece: each placed sprite's start in every band
  struct Placed {
    uint32_t sprite;
    const double* starts;
  };
  std::vector<Placed> order;  // the placed sprites in list order
};

SpriteBands::SpriteBands(ViewerState& vs)
    : vs_(vs), plan_([]() -> Plan& {
        static thread_local Plan plan;  // the workers must see this thread's plan, not their own
        return plan;
      }()) {
  Plan& plan = plan_;
  width_ = vs.renderWidth;
  bands_ = (width_ + BAND - 1) / BAND;
  units_ = ActiveVectorUnits();
  const Facing facing{std::cos(vs.heading), std::sin(vs.heading)};
  // Each piece of the list on any thread: most sprites lie outside the fog or behind the camera,
  // so those ahead are picked out first without a branch per sprite (a random yes or no
  // mispredicted costs more than the tests). The tests are placeSprite's first ones or looser
  // (margins for rounding), so it still decides every sprite kept. The piece's placed sprites
  // then go into their own slots, their numbers in order at the piece's start of candidates.
  constexpr int64_t PIECE = 512;
  const int64_t count = vs.spriteCount;
  plan.candidates.resize(size_t(count));
  plan.slots.resize(size_t(count));
  plan.kept.assign(size_t((count + PIECE - 1) / PIECE), 0);
  plan.pieceStarts.resize(plan.kept.size());
  const double fog = vs.fogDistance, camX = vs.camX, camY = vs.camY, reach = fog * fog - 1000;
  const int64_t bands = bands_;
  ParallelFor(count, PIECE, [&](int64_t begin, int64_t end) {
    uint32_t* ahead = plan.candidates.data() + begin;
    size_t n = 0;
    for (int64_t k = begin; k < end; ++k) {
      const double dx = vs.sprites[k].spriteX - camX, dy = vs.sprites[k].spriteY - camY;
      const double q = dx * dx + dy * dy;
      ahead[n] = uint32_t(k);
      n += (-fog < dx) & (dx < fog) & (-fog < dy) & (dy < fog) & (0.5 < q) & (q < reach + 1) &
           (dx * facing.x + dy * facing.y > 0);
    }
    uint32_t placedHere = 0;
    for (size_t i = 0; i < n; ++i)
      if (placeSprite(vs, facing, vs.sprites[ahead[i]], plan.slots[ahead[i]])) ahead[placedHere++] = ahead[i];
    const size_t piece = size_t(begin / PIECE);
    std::vector<double>& starts = plan.pieceStarts[piece];
    starts.resize(size_t(placedHere) * size_t(bands));
    for (uint32_t i = 0; i < placedHere; ++i) bandStarts(plan.slots[ahead[i]], bands, &starts[size_t(i) * size_t(bands)]);
    plan.kept[piece] = placedHere;
  });
  plan.order.clear();
  for (size_t piece = 0; piece < plan.kept.size(); ++piece)
    for (uint32_t i = 0; i < plan.kept[piece]; ++i)
      plan.order.push_back({plan.candidates[piece * PIECE + i], &plan.pieceStarts[piece][size_t(i) * size_t(bands)]});
}

bool SpriteBands::empty() const { return plan_.order.empty(); }

void SpriteBands::draw(int64_t band) const {
  const Plan& plan = plan_;
  const int64_t begin = band * BAND, end = std::min(width_, begin + BAND);
  for (const Plan::Placed& placed : plan.order)
    drawSprite(vs_, plan.slots[placed.sprite], begin, end, placed.starts[band], units_);
}

void RenderSprites(ViewerState& vs) {
  const SpriteBands sprites(vs);
  if (sprites.empty()) return;
  ParallelForSplit(sprites.count(), 1, [&](int64_t begin, int64_t end) {
    for (int64_t band = begin; band < end; ++band) sprites.draw(band);
  });
}

void ApplyDepthOfField(ViewerState& vs) {
  const int64_t width = vs.renderWidth, count = vs.renderPixelCount, step = vs.colStep;
  if (!vs.spareImage) vs.spareImage = CreateImage(int32_t(vs.renderWidth), int32_t(vs.renderHeight), MASK_COLOUR);
  if (!vs.spareImage || step < 1) return;
  const uint32_t* old = vs.renderImage->pixels;
  uint32_t* out = vs.spareImage->pixels;
  const int32_t* depth = DepthBuffer(vs);

  int64_t focus = depth[int64_t(vs.halfRenderHeight) * width + vs.halfRenderWidth];
  if (focus == 0) focus = RoundToInt(vs.fogDistance);

  const int64_t groups = count >= step ? (count - step) / step + 1 : 0;
  const int64_t threshold = vs.dofThreshold;
  // The softening reaches as far at every picture size: one neighbour away at 240 rows.
  const int64_t reach = std::max<int64_t>(1, int64_t(vs.renderHeight) / 240);
  const int64_t across = step * reach, down = width * reach;
  // Pairs (the usual width) go several at a time where every neighbour is inside the picture; the
  // softening test |depth - focus|^2 > threshold is then depth outside [focus - L, focus + L] for
  // the whole square root L of the threshold, held within the 32-bit range of the depths.
  int64_t root = -1;
  if (threshold >= 0) {
    root = int64_t(std::sqrt(double(threshold)));
    while (root * root > threshold) --root;
    while ((root + 1) * (root + 1) <= threshold) ++root;
  }
  PairSoftening pairs{old, out, depth,
                      int32_t(std::clamp<int64_t>(focus - root, INT32_MIN, INT32_MAX)),
                      int32_t(std::clamp<int64_t>(focus + root, INT32_MIN, INT32_MAX)), across, down};
  // Groups whose neighbours all lie in 0 ... count - 2 (down is the farthest of them).
  const int64_t firstInside = (down + step - 1) / step, lastInside = count - 2 - down >= 0 ? (count - 2 - down) / step + 1 : 0;
  auto soften = [&](int64_t begin, int64_t end) {
    for (int64_t g = begin; g < end; ++g) {
      if (step == 2 && g >= firstInside && g < lastInside) {
        const int64_t next = softenPairs(pairs, g, std::min(end, lastInside));
        if (next > g) {
          g = next - 1;
          continue;
        }
      }
      const int64_t i = g * step;
      const double e = double(depth[i] - focus);
      if (e * e > threshold && depth[i] != 0) {
        uint32_t r = 0, gr = 0, b = 0;
        for (int64_t j : {i + across, i - across, i - down, i + down}) {
          if (j >= 0 && j <= count - 2) {
            r += (old[j] >> 16) & 255;
            gr += (old[j] >> 8) & 255;
            b += old[j] & 255;
          }
        }
        const uint32_t softened = 0xFF000000u | ((r >> 2) << 16) | ((gr >> 2) << 8) | (b >> 2);
        for (int64_t k = 0; k < step; ++k) out[i + k] = softened;
      } else {
        for (int64_t k = 0; k < step; ++k) out[i + k] = old[i + k];
      }
    }
  };
  ParallelForSplit(groups, 2048 / step + 1, soften);
  // Pixels past the last whole group are not part of the new picture.
  for (int64_t i = groups * step; i < count; ++i) out[i] = MASK_COLOUR;
  std::swap(vs.renderImage, vs.spareImage);
}

}  // namespace voxel
