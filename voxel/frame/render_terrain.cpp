#include "voxel/frame/render_terrain.h"
#include "voxel/frame/rounding.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <vector>

#ifdef __SSE2__
#include <immintrin.h>
#endif
#include <numbers>

#include "voxel/frame/blend.h"
#include "voxel/frame/vector_units.h"
#include "voxel/frame/workers.h"
#include "voxel/world/detail_levels.h"

namespace voxel {

namespace {


// Projected rows outside [0, limit] behave alike in the span logic, so they are held there
// before conversion (rays at or behind the side give infinite or undefined rows).
inline int32_t clampRow(double row, int32_t limit) {
  if (!(row > 0.0)) return 0;
  if (row > double(limit)) return limit;
  return int32_t(RoundHalfEven(row));
}

}  // namespace

namespace {

// Inline for the renderer, which fogs every span it draws.
inline uint32_t fogColour(uint32_t colour, double d, double fogDistance) {
  if (!(d > fogDistance - FOG_BAND)) return colour;
  uint32_t weight = uint32_t(2 * RoundToInt(FOG_BAND - fogDistance + d));
  return BlendOver((weight << 24) | 0xFFFFFFu, colour);
}

}  // namespace

uint32_t FogColour(uint32_t colour, double d, double fogDistance) { return fogColour(colour, d, fogDistance); }

namespace {

inline uint32_t rowFog(uint32_t colour, double d, double fogDistance, double band) {
  const uint32_t alpha = DetailFogAlpha(d, fogDistance, band);
  return alpha ? BlendOver((alpha << 24) | 0xFFFFFFu, colour) : colour;
}

}  // namespace

uint32_t WaterColour(const ViewerState& vs, double px, double py) {
  const Image& water = *vs.textures[TEX_WATER];
  const double t = vs.waterPhase;
  auto texel = [&](double u, double v) {
    return PixelAt(water, int32_t(int64_t(u) & 255), int32_t(int64_t(v) & 255));  // truncation toward zero
  };
  uint32_t first = texel(px, py + t + 2 * std::cos(0.2 * py + 3 * t));
  uint32_t second = texel(px + 3 * t, py);
  return BlendHalf(second, first);
}

namespace {

// One step of a ray: where it is, and the height and colour there (water marked, its colour
// worked out only when a span shows it).
struct RaySample {
  double d, px, py;
  int32_t height;
  uint32_t colour;
  bool water;
};

// The water colour from the water texture's copy at level (its texels 2^level texture texels wide),
// by the same two layers as WaterColour.
uint32_t waterColourAt(const ViewerState& vs, double px, double py, int32_t level) {
  const uint32_t* water = vs.waterDetail[level];
  if (level == 0 || !water) return WaterColour(vs, px, py);
  const double t = vs.waterPhase;
  const int32_t side = WATER_SIDE >> level;
  auto texel = [&](double u, double v) {
    return water[((int64_t(v) & 255) >> level) * side + ((int64_t(u) & 255) >> level)];
  };
  const uint32_t first = texel(px, py + t + 2 * std::cos(0.2 * py + 3 * t));
  const uint32_t second = texel(px + 3 * t, py);
  return BlendHalf(second, first);
}

// Rays are marched in batches: first the positions and cell reads of a batch (independent
// loads, so the memory system can serve many at once), then the spans in painter's order.
constexpr int BATCH = 256;

constexpr int64_t CHUNK_COLUMNS = 16;  // one cache line of picture per row
constexpr int32_t UNTOUCHED = INT32_MIN;  // no distance or sky: the row keeps its picture

// Column groups a piece of work: at least CHUNK_COLUMNS pixel columns.
int64_t blockGroups(int64_t colStep) { return std::max<int64_t>(1, (CHUNK_COLUMNS + colStep - 1) / colStep); }

}  // namespace

namespace {

// Everything one column group needs that is the same for the whole frame.
struct FrameConstants {
  const ViewerState* vs;
  int64_t renderWidth;
  int32_t renderHeight;
  int64_t colStep;
  uint32_t* pixels;
  int32_t* depth;
  const Image* sky;
  const MapCell* cells;
  int64_t mapWidth;
  double fog;
  int64_t quarter;
  double halfH;        // the centre row
  double heightScale;  // render pixels per unit of height at distance 1
  const int32_t* skyRows;  // the sky texture's row for each picture row (-1: above it, white)
  // Level of detail: the map's smaller copies and the width of a column group per unit of distance.
  const DetailCell* const* detail;
  int32_t detailLevels;
  double groupWidth;
  double mapW, mapH;
  int32_t waterLevel;
  double fogBand;     // with level of detail: how far short of the fog distance the fog begins
  int32_t rowLimit;  // rows past this are treated alike by the span logic; it keeps the arithmetic in range
};

// Narrows [in, out] to the distances along a ray at which its place on one axis, start + d * dir,
// lies at least a cell inside [0, size): there no rounding of the place crosses the map's edge.
inline void keepOverMap(double start, double dir, double size, double& in, double& out) {
  if (dir == 0) {
    if (!(start >= 1 && start < size - 1)) out = -INFINITY;
    return;
  }
  const double enter = (1 - start) / dir, leave = (size - 1 - start) / dir;
  in = std::max(in, std::min(enter, leave));
  out = std::min(out, std::max(enter, leave));
}

// The sky of a column group above row top: the panorama's column for the ray's angle.
inline void drawSky(const FrameConstants& f, uint32_t* colours, int32_t* depths, double a, int32_t top) {
  const int64_t u = RoundToInt(81.487 * a) & 511;
  for (int32_t j = 0; j < top; ++j) {
    const int32_t v = f.skyRows[j];
    colours[j] = v >= 0 ? PixelAt(*f.sky, int32_t(u), v) : 0xFFFFFFFFu;
    depths[j] = 0;
  }
}

// Where a far-to-near march along one ray is: the distance and place of its next sample, the step
// (8, 4, 2 and 1 units, finer toward the eyes) and which colour its cells give (coarse until the
// last quarter).
struct FarToNear {
  double d, px, py;
  double s, sx, sy;
  int32_t lod;
  double nextLod;
};

FarToNear startFarToNear(const FrameConstants& f, double a) {
  const ViewerState& vs = *f.vs;
  const double ca = std::cos(a), sa = std::sin(a);
  FarToNear m;
  m.d = f.fog;
  m.px = vs.camX + m.d * ca;
  m.py = vs.camY + m.d * sa;
  m.s = 8;
  m.sx = ca * 8;
  m.sy = sa * 8;
  m.lod = 0;
  m.nextLod = double(RoundToInt(f.fog - double(f.quarter)));
  return m;
}

// The march's next samples, up to BATCH of them while the distance is above 0.1: their distance,
// place, height and colour; low ground, and all outside the map, is water. Returns how many.
inline int marchBatch(const FrameConstants& f, FarToNear& m, RaySample* batch) {
  int count = 0;
  for (; count < BATCH && m.d > 0.1; ++count) {
    if (m.lod < 3 && m.d < m.nextLod) {
      ++m.lod;
      m.sx *= 0.5;
      m.sy *= 0.5;
      m.s *= 0.5;
      m.nextLod -= double(f.quarter);
    }
    RaySample& sample = batch[count];
    sample.d = m.d;
    sample.px = m.px;
    sample.py = m.py;
    sample.height = f.waterLevel;
    sample.colour = 0;
    sample.water = true;
    if (m.px >= 0 && m.px < f.mapW && m.py >= 0 && m.py < f.mapH) {
      // No branch on the cell read: the loop goes on to the next samples' reads meanwhile.
      const MapCell& cell = f.cells[int64_t(m.py) * f.mapWidth + int64_t(m.px)];
      const int32_t height = cell.height;
      const bool land = height > f.waterLevel;
      sample.height = land ? height : f.waterLevel;
      sample.colour = m.lod == 3 ? cell.colour : cell.coarseColour;
      sample.water = !land;
    }
    m.d -= m.s;
    m.px -= m.sx;
    m.py -= m.sy;
  }
  return count;
}

// The picture rows of a batch's samples, two at a time where the processor can: the same
// operations in the same order as clampRow, so the same bits. corr: the cosine of the ray's angle
// to the view direction.
inline void batchRows(const FrameConstants& f, double corr, const RaySample* batch, int count, int32_t* rows) {
  const ViewerState& vs = *f.vs;
  int k = 0;
#ifdef __SSE2__
  const __m128d halfHV = _mm_set1_pd(f.halfH), camZ = _mm_set1_pd(vs.camZ), corrV = _mm_set1_pd(corr);
  const __m128d scaleV = _mm_set1_pd(f.heightScale);
  const __m128d shift = _mm_set1_pd(double(vs.horizonShift)), limit = _mm_set1_pd(double(f.rowLimit));
  const __m128d magic = _mm_set1_pd(6755399441055744.0), zero = _mm_setzero_pd();
  for (; k + 2 <= count; k += 2) {
    const __m128d dv = _mm_set_pd(batch[k + 1].d, batch[k].d);
    const __m128d h = _mm_cvtepi32_pd(_mm_set_epi32(0, 0, batch[k + 1].height, batch[k].height));
    const __m128d row = _mm_add_pd(_mm_add_pd(halfHV, _mm_div_pd(_mm_mul_pd(_mm_sub_pd(camZ, h), scaleV), _mm_mul_pd(corrV, dv))), shift);
    const __m128d rounded = _mm_sub_pd(_mm_add_pd(row, magic), magic);
    const __m128d beyond = _mm_cmpgt_pd(row, limit);
    const __m128d held = _mm_and_pd(_mm_cmpgt_pd(row, zero), _mm_or_pd(_mm_and_pd(beyond, limit), _mm_andnot_pd(beyond, rounded)));
    const __m128i whole = _mm_cvttpd_epi32(held);
    rows[k] = _mm_cvtsi128_si32(whole);
    rows[k + 1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
  }
#endif
  for (; k < count; ++k) {
    rows[k] = clampRow(f.halfH + (vs.camZ - batch[k].height) * f.heightScale / (corr * batch[k].d) + vs.horizonShift, f.rowLimit);
  }
}

// Painting a column far to near: each sample seen below the one before fills the rows between the
// two with the farther one's colour, fogged by its own distance. top: the highest such row, down
// to which the sky reaches.
struct FarToNearPainter {
  uint32_t prevColour = 0xFFFFFFFFu;
  bool prevWater = false;  // the previous sample is water at (waterX, waterY); prevColour is then not yet known
  double waterX = 0, waterY = 0;
  int32_t top;
  int32_t prevRow = -1;
};

inline void paintBatch(const FrameConstants& f, FarToNearPainter& p, const RaySample* batch, const int32_t* rows, int count,
                       uint32_t* colours, int32_t* depths) {
  for (int k = 0; k < count; ++k) {
    const RaySample& sample = batch[k];
    int32_t row = rows[k];
    if (p.prevRow == -1) p.prevRow = row;
    if (row >= p.prevRow) {
      if (row > f.renderHeight) row = f.renderHeight;
      if (row < p.top) p.top = row;
      if (p.prevRow < row) {
        if (p.prevWater) p.prevColour = WaterColour(*f.vs, p.waterX, p.waterY);
        p.prevWater = false;
        const uint32_t colour = fogColour(p.prevColour, sample.d, f.fog);
        const int32_t depthValue = int32_t(RoundToInt(sample.d));
        for (int32_t r = p.prevRow; r < row; ++r) {
          colours[r] = colour;
          depths[r] = depthValue;
        }
      }
    }
    p.prevRow = row;
    p.prevWater = sample.water;
    if (sample.water) {
      p.waterX = sample.px;
      p.waterY = sample.py;
    } else {
      p.prevColour = sample.colour;
    }
  }
}

// Without level of detail: one column group far to near, in painter's order, into colours and
// depths, one entry per picture row; rows it does not reach are left as they are. Samples sit at
// fixed distances from the eyes and read the map itself.
void renderColumn(const FrameConstants& f, uint32_t* colours, int32_t* depths, double a) {
  const double corr = std::cos(a - f.vs->heading);
  FarToNear march = startFarToNear(f, a);
  FarToNearPainter painter;
  painter.top = f.renderHeight;
  RaySample batch[BATCH];
  int32_t rows[BATCH];
  while (march.d > 0.1) {
    const int count = marchBatch(f, march, batch);
    batchRows(f, corr, batch, count, rows);
    paintBatch(f, painter, batch, rows, count, colours, depths);
  }
  if (painter.top > 0) drawSky(f, colours, depths, a, painter.top);
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VOXEL_HAVE_AVX2_COLUMNS 1
constexpr int LANES = 8;
constexpr int LANE_BATCH = 128;  // samples a batch: the batch's figures stay in the first-level cache

// Four lanes' tests (all bits set or clear a lane) as four words.
__attribute__((target("avx2"))) inline __m128i laneWords(__m256d test, __m256i lowWords) {
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(test), lowWords));
}

// Whether four places lie on the map.
__attribute__((target("avx2"))) inline __m256d overMap(__m256d x, __m256d y, __m256d mapW, __m256d mapH) {
  const __m256d zero = _mm256_setzero_pd();
  return _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(x, zero, _CMP_GE_OQ), _mm256_cmp_pd(x, mapW, _CMP_LT_OQ)),
                       _mm256_and_pd(_mm256_cmp_pd(y, zero, _CMP_GE_OQ), _mm256_cmp_pd(y, mapH, _CMP_LT_OQ)));
}

struct RowFigures {
  __m256d zero, halfH, camZ, scale, shift, footRow;
};

// Four lanes' rows as clampRow works them out (its rounding is to the nearest, halves to even),
// held to the picture's foot: rows past the foot behave alike.
__attribute__((target("avx2"))) inline __m128i rowsOf(__m128i height, __m256d corr, __m256d dv, const RowFigures& f) {
  const __m256d row = _mm256_add_pd(
      _mm256_add_pd(f.halfH, _mm256_div_pd(_mm256_mul_pd(_mm256_sub_pd(f.camZ, _mm256_cvtepi32_pd(height)), f.scale),
                                           _mm256_mul_pd(corr, dv))),
      f.shift);
  const __m256d rounded = _mm256_round_pd(row, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  return _mm256_cvttpd_epi32(_mm256_and_pd(_mm256_cmp_pd(row, f.zero, _CMP_GT_OQ), _mm256_min_pd(rounded, f.footRow)));
}

// A batch of samples of eight lanes: sample j at index j + 1; index 0 holds the last sample of
// the batch before.
struct LaneBatch {
  alignas(32) double dAt[LANE_BATCH + 1];
  alignas(32) double xAt[LANE_BATCH + 1][LANES], yAt[LANE_BATCH + 1][LANES];
  alignas(32) int32_t rowAt[LANE_BATCH + 1][LANES], landAt[LANE_BATCH + 1][LANES];
  alignas(32) uint32_t colourAt[LANE_BATCH + 1][LANES];
  alignas(32) uint8_t draws[LANE_BATCH] = {};  // per sample, bit l: lane l draws

  // The batch's last sample is the one before the next batch's first.
  void carryLast(int count) {
    std::memcpy(xAt[0], xAt[count], sizeof xAt[0]);
    std::memcpy(yAt[0], yAt[count], sizeof yAt[0]);
    std::memcpy(rowAt[0], rowAt[count], sizeof rowAt[0]);
    std::memcpy(landAt[0], landAt[count], sizeof landAt[0]);
    std::memcpy(colourAt[0], colourAt[count], sizeof colourAt[0]);
  }
};

// Each lane paints its drawing samples of the batch in order: the rows from the sample before
// down to the sample's, in the earlier one's colour fogged by the sample's distance.
__attribute__((target("avx2"))) void paintLanes(const ViewerState& vs, const LaneBatch& batch, int count, double fog,
                                              uint32_t* const* colours, int32_t* const* depths) {
  for (int l = 0; l < LANES; ++l) {
    uint32_t* column = colours[l];
    int32_t* depth = depths[l];
    // The lane's bits of 32 samples at a time: bit l of each byte shifted up to the byte's top.
    for (int from = 0; from < count; from += 32) {
      const __m256i bytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(batch.draws + from));
      uint32_t bits = uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(bytes, 7 - l)));
      if (count - from < 32) bits &= (1u << (count - from)) - 1;
      for (; bits != 0; bits &= bits - 1) {
        const int at = from + __builtin_ctz(bits) + 1;
        const uint32_t behind = batch.landAt[at - 1][l] ? batch.colourAt[at - 1][l]
                                                        : WaterColour(vs, batch.xAt[at - 1][l], batch.yAt[at - 1][l]);
        const uint32_t painted = fogColour(behind, batch.dAt[at], fog);
        const int32_t depthValue = int32_t(RoundToInt(batch.dAt[at]));
        for (int32_t r = batch.rowAt[at - 1][l]; r < batch.rowAt[at][l]; ++r) {
          column[r] = painted;
          depth[r] = depthValue;
        }
      }
    }
  }
}

// Eight lanes' rays: where each starts (at the fog distance), its coarsest step, the cosine of its
// angle to the view direction, and the distances at which every lane is over the map (there the
// test per sample is left out).
struct LaneRays {
  alignas(32) double startX[LANES], startY[LANES], stepX[LANES], stepY[LANES], corrs[LANES];
  double safeIn = -INFINITY, safeOut = INFINITY;
};

LaneRays laneRays(const FrameConstants& f, const double* angles) {
  const ViewerState& vs = *f.vs;
  LaneRays r;
  for (int l = 0; l < LANES; ++l) {
    const double ca = std::cos(angles[l]), sa = std::sin(angles[l]);
    r.stepX[l] = ca * 8;
    r.stepY[l] = sa * 8;
    r.startX[l] = vs.camX + f.fog * ca;
    r.startY[l] = vs.camY + f.fog * sa;
    r.corrs[l] = std::cos(angles[l] - vs.heading);
  }
  for (int l = 0; l < LANES; ++l) {
    keepOverMap(vs.camX, r.stepX[l] / 8, f.mapW, r.safeIn, r.safeOut);
    keepOverMap(vs.camY, r.stepY[l] / 8, f.mapH, r.safeIn, r.safeOut);
  }
  return r;
}

// renderColumn for eight column groups at once, one in each lane. All eight march the same
// distances, so their samples are worked out side by side: positions, cell reads and rows, with
// the same operations in the same order as one column and no fused multiply-adds, so the same
// bits. Painting far to near, a sample draws only where its row lies below the previous sample's
// (rows clamped to the picture's foot), the rows between the two in the previous sample's colour
// fogged by its own distance; the sky reaches down to the highest row of a sample that is not
// above the previous one. Both follow from neighbouring rows alone, so they are found side by
// side too, and each lane then paints its drawing samples in order. The places are held in two
// halves of four lanes. Needs cell indices (three words a cell) within 32 bits.
__attribute__((target("avx2"))) void renderColumnsAvx2(const FrameConstants& f, uint32_t* const* colours,
                                                     int32_t* const* depths, const double* angles) {
  const ViewerState& vs = *f.vs;
  const int32_t renderHeight = f.renderHeight;
  const double fog = f.fog;
  const LaneRays rays = laneRays(f, angles);
  const double* const startX = rays.startX;
  const double* const startY = rays.startY;
  const double* const stepX = rays.stepX;
  const double* const stepY = rays.stepY;
  const double* const corrs = rays.corrs;
  const double safeIn = rays.safeIn, safeOut = rays.safeOut;
  __m256d pxLow = _mm256_load_pd(startX), pxHigh = _mm256_load_pd(startX + 4);
  __m256d pyLow = _mm256_load_pd(startY), pyHigh = _mm256_load_pd(startY + 4);
  __m256d sxLow = _mm256_load_pd(stepX), sxHigh = _mm256_load_pd(stepX + 4);
  __m256d syLow = _mm256_load_pd(stepY), syHigh = _mm256_load_pd(stepY + 4);
  const __m256d corrLow = _mm256_load_pd(corrs), corrHigh = _mm256_load_pd(corrs + 4);
  const __m256d zero = _mm256_setzero_pd(), mapW = _mm256_set1_pd(f.mapW), mapH = _mm256_set1_pd(f.mapH);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d halfH = _mm256_set1_pd(f.halfH), camZ = _mm256_set1_pd(vs.camZ), scale = _mm256_set1_pd(f.heightScale);
  const __m256d shift = _mm256_set1_pd(double(vs.horizonShift)), footRow = _mm256_set1_pd(double(renderHeight));
  const __m256i mapWidth = _mm256_set1_epi32(int32_t(f.mapWidth)), water = _mm256_set1_epi32(f.waterLevel);
  const __m256i foot = _mm256_set1_epi32(renderHeight), everyLane = _mm256_set1_epi32(-1);
  const __m256i lowWords = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const RowFigures rows{zero, halfH, camZ, scale, shift, footRow};
  const auto* words = reinterpret_cast<const int*>(f.cells);

  LaneBatch batch;
  double* const dAt = batch.dAt;
  auto& xAt = batch.xAt;
  auto& yAt = batch.yAt;
  auto& rowAt = batch.rowAt;
  auto& landAt = batch.landAt;
  auto& colourAt = batch.colourAt;
  uint8_t* const draws = batch.draws;
  __m256i prevRow = _mm256_setzero_si256(), top = foot;
  bool first = true;

  int32_t lod = 0;
  double nextLod = double(RoundToInt(fog - double(f.quarter)));
  double s = 8, d = fog;
  while (d > 0.1) {
    int count = 0;
    for (; count < LANE_BATCH && d > 0.1; ++count) {
      if (lod < 3 && d < nextLod) {
        ++lod;
        sxLow = _mm256_mul_pd(sxLow, half);
        sxHigh = _mm256_mul_pd(sxHigh, half);
        syLow = _mm256_mul_pd(syLow, half);
        syHigh = _mm256_mul_pd(syHigh, half);
        s *= 0.5;
        nextLod -= double(f.quarter);
      }
      const int at = count + 1;
      dAt[at] = d;
      _mm256_store_pd(xAt[at], pxLow);
      _mm256_store_pd(xAt[at] + 4, pxHigh);
      _mm256_store_pd(yAt[at], pyLow);
      _mm256_store_pd(yAt[at] + 4, pyHigh);
      __m256i inside = everyLane;
      if (!(d > safeIn && d < safeOut)) {
        inside = _mm256_set_m128i(laneWords(overMap(pxHigh, pyHigh, mapW, mapH), lowWords),
                                  laneWords(overMap(pxLow, pyLow, mapW, mapH), lowWords));
      }
      // Lanes off the map read the first cell, and their samples are water whatever it holds.
      const __m256i cx = _mm256_set_m128i(_mm256_cvttpd_epi32(pxHigh), _mm256_cvttpd_epi32(pxLow));
      const __m256i cy = _mm256_set_m128i(_mm256_cvttpd_epi32(pyHigh), _mm256_cvttpd_epi32(pyLow));
      const __m256i cell = _mm256_and_si256(inside, _mm256_add_epi32(_mm256_mullo_epi32(cy, mapWidth), cx));
      const __m256i word = _mm256_add_epi32(_mm256_add_epi32(cell, cell), cell);
      // One load a lane: faster than the gather instructions on some processors, and never slower here.
      alignas(32) int32_t at8[LANES];
      _mm256_store_si256(reinterpret_cast<__m256i*>(at8), word);
      const int* heights = words + 2;
      const int* shades = words + (lod == 3 ? 0 : 1);
      const __m256i height = _mm256_setr_epi32(heights[at8[0]], heights[at8[1]], heights[at8[2]], heights[at8[3]],
                                               heights[at8[4]], heights[at8[5]], heights[at8[6]], heights[at8[7]]);
      const __m256i colour = _mm256_setr_epi32(shades[at8[0]], shades[at8[1]], shades[at8[2]], shades[at8[3]],
                                               shades[at8[4]], shades[at8[5]], shades[at8[6]], shades[at8[7]]);
      // Low ground, and all outside the map, is water.
      const __m256i land = _mm256_and_si256(inside, _mm256_cmpgt_epi32(height, water));
      const __m256i shown = _mm256_or_si256(_mm256_and_si256(land, height), _mm256_andnot_si256(land, water));
      _mm256_store_si256(reinterpret_cast<__m256i*>(colourAt[at]), colour);
      _mm256_store_si256(reinterpret_cast<__m256i*>(landAt[at]), land);
      const __m256d dv = _mm256_set1_pd(d);
      const __m256i rowHere = _mm256_set_m128i(rowsOf(_mm256_extracti128_si256(shown, 1), corrHigh, dv, rows),
                                               rowsOf(_mm256_castsi256_si128(shown), corrLow, dv, rows));
      _mm256_store_si256(reinterpret_cast<__m256i*>(rowAt[at]), rowHere);
      if (first) {  // the farthest sample draws nothing, and the sky reaches at most down to it
        prevRow = rowHere;
        first = false;
      }
      const __m256i above = _mm256_cmpgt_epi32(prevRow, rowHere);
      top = _mm256_min_epi32(top, _mm256_blendv_epi8(rowHere, top, above));
      draws[count] = uint8_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(rowHere, prevRow))));
      prevRow = rowHere;
      d -= s;
      pxLow = _mm256_sub_pd(pxLow, sxLow);
      pxHigh = _mm256_sub_pd(pxHigh, sxHigh);
      pyLow = _mm256_sub_pd(pyLow, syLow);
      pyHigh = _mm256_sub_pd(pyHigh, syHigh);
    }

    paintLanes(vs, batch, count, fog, colours, depths);
    batch.carryLast(count);
  }
  alignas(32) int32_t tops[LANES];
  _mm256_store_si256(reinterpret_cast<__m256i*>(tops), top);
  for (int l = 0; l < LANES; ++l)
    if (tops[l] > 0) drawSky(f, colours[l], depths[l], angles[l], tops[l]);
}
#endif

// The places a front-to-back ray samples, in units along its line from the map's origin: the
// farthest within the fog on the coarsest step (last[0]), where each finer step takes over (the
// last coarse place short of each band's near end, last[1] to last[3]), and the first place to
// sample (t, the nearest more than 0.1 ahead of the eyes at along) with the band it lies in.
struct DetailGrid {
  double last[4];
  int band;
  double t;
};
constexpr double DETAIL_STEPS[4] = {8, 4, 2, 1};

DetailGrid detailGrid(const FrameConstants& f, double along) {
  DetailGrid g;
  g.last[0] = std::floor((along + f.fog) / 8) * 8;
  double bandEnd = double(RoundToInt(f.fog - double(f.quarter)));
  for (int b = 1; b < 4; ++b) {
    const double coarse = DETAIL_STEPS[b - 1];
    g.last[b] = std::min(g.last[b - 1], std::ceil((along + bandEnd) / coarse) * coarse - coarse);
    bandEnd -= double(f.quarter);
  }
  g.band = 3;
  g.t = std::floor(along + 0.1) + 1;
  while (g.band > 0 && g.t > g.last[g.band]) {
    --g.band;
    g.t = std::ceil(g.t / DETAIL_STEPS[g.band]) * DETAIL_STEPS[g.band];
  }
  return g;
}

// The rows [row, hi) of a span in colour at depth depthValue; in the fog band each row fogged by
// its own distance, from d (the far sample's) at the span's top (row value top) to nearD at its
// foot (nearRow): the samples sit still on the ground, and fog by their own distances would fade
// the land in by steps as the eyes walk toward it.
inline void paintDetailSpan(const FrameConstants& f, uint32_t* colours, int32_t* depths, uint32_t colour, int32_t row,
                            int32_t hi, int32_t depthValue, double d, double top, double nearD, double nearRow) {
  if (d > f.fog - f.fogBand) {
    const double slope = (nearD - d) / (nearRow - top);
    for (int32_t r = row; r < hi; ++r) {
      colours[r] = rowFog(colour, d + slope * (double(r) - top), f.fog, f.fogBand);
      depths[r] = depthValue;
    }
  } else {
    for (int32_t r = row; r < hi; ++r) {
      colours[r] = colour;
      depths[r] = depthValue;
    }
  }
}

// The plain march's places in its nearest band (steps of 1, full-detail cells), nearest last:
// the same distances and places, bit for bit, as the far-to-near march reaches them, so that the
// near ground is drawn with level of detail as without it. Returns how many.
size_t plainNearBand(const FrameConstants& f, double a, std::vector<RaySample>& near) {
  FarToNear m = startFarToNear(f, a);
  near.clear();
  while (m.d > 0.1) {
    if (m.lod < 3 && m.d < m.nextLod) {
      ++m.lod;
      m.sx *= 0.5;
      m.sy *= 0.5;
      m.s *= 0.5;
      m.nextLod -= double(f.quarter);
    }
    if (m.lod == 3) near.push_back({m.d, m.px, m.py, 0, 0, false});
    m.d -= m.s;
    m.px -= m.sx;
    m.py -= m.sy;
  }
  return near.size();
}

// With level of detail: one column group front to back. The near ground, where the cells are
// many pixels tall, is sampled where the plain march samples it (steps from the eyes, one ray's
// places as its neighbours'): a grid fixed on the ground there would cut each ray's cell edges at
// its own phase and leave a comb along them. Farther on the samples sit on the same ground grid
// as the far-to-near march puts them (steps of 8, 4, 2 and 1 units along the ray from the map's
// origin, finer toward the eyes), and each pair of neighbours fills the rows between their tops
// as painting far to near would: the far sample's colour, fogged row by row, down to the highest
// row a nearer pair has already drawn. Rows once drawn are final, so a sample hidden below them
// costs only its height, and the column ends once no land left on the ray can reach above them.
void renderColumnDetail(const FrameConstants& f, uint32_t* colours, int32_t* depths, double a) {
  const ViewerState& vs = *f.vs;
  const int32_t renderHeight = f.renderHeight;
  const double ca = std::cos(a), sa = std::sin(a);
  const double corr = std::cos(a - vs.heading);
  const double along = vs.camX * ca + vs.camY * sa;  // the eyes' place on the ray's line
  const double horizon = f.halfH + double(vs.horizonShift);
  const double rowScale = f.heightScale / corr;  // rows per unit of height below the eyes, at distance 1
  const double camZ = vs.camZ;
  DetailGrid grid = detailGrid(f, along);

  // No land on the ray is higher than this, so none lies above its row at any distance.
  const double reach = (camZ - double(std::max(vs.detailHighest, f.waterLevel))) * rowScale;
  const double farthest = grid.last[0] - along;

  // Where the ray is over the map: samples there skip the exact test.
  double safeIn = -INFINITY, safeOut = INFINITY;
  keepOverMap(vs.camX, ca, f.mapW, safeIn, safeOut);
  keepOverMap(vs.camY, sa, f.mapH, safeIn, safeOut);

  // Past this the column is done: no land left on the ray can reach above row hi. Above the
  // eyes the highest land comes nearest the horizon at the far end; below them it sinks toward it.
  const double boundFar = horizon + reach / farthest;

  int32_t hi = -1;  // rows from hi down are drawn (-1: no sample yet)
  double nearRow = 0, nearD = 0;  // the previous (nearer) sample's row, not rounded, and distance
  double t = grid.t;
  int band = grid.band;

  // The near band as the plain march paints it: its rows, colours and fog.
  static thread_local std::vector<RaySample> nearStore;
  for (size_t k = plainNearBand(f, a, nearStore); k-- > 0;) {
    const RaySample& sample = nearStore[k];
    const double d = sample.d;
    int32_t height = f.waterLevel;
    const MapCell* cell = nullptr;
    if (sample.px >= 0 && sample.px < f.mapW && sample.py >= 0 && sample.py < f.mapH) {
      cell = &f.cells[int64_t(sample.py) * f.mapWidth + int64_t(sample.px)];
      height = cell->height;
    }
    const bool water = height <= f.waterLevel;
    if (water) height = f.waterLevel;
    const int32_t row = clampRow(f.halfH + (camZ - double(height)) * f.heightScale / (corr * d) + vs.horizonShift, f.rowLimit);
    if (hi < 0) {
      hi = std::min(row, renderHeight);
    } else if (row < hi) {
      const uint32_t colour = fogColour(water ? WaterColour(vs, sample.px, sample.py) : cell->colour, nearD, f.fog);
      const int32_t depthValue = int32_t(RoundToInt(nearD));
      for (int32_t r = row; r < hi; ++r) {
        colours[r] = colour;
        depths[r] = depthValue;
      }
      hi = row;
      if (hi == 0) return;  // the whole column is land
    }
    nearRow = std::max(std::min(horizon + (camZ - double(height)) * rowScale / d, double(f.rowLimit)), 0.0);
    nearD = d;
    if (reach < 0 ? reach > (double(hi) - horizon) * d : boundFar > double(hi)) {
      band = -1;  // nothing farther shows
      break;
    }
    if (k == 0) {  // the grid takes over at its first place beyond the near band, on the step of 2
      band = 2;
      t = (std::floor((along + d) / 2) + 1) * 2;
      while (band > 0 && t > grid.last[band]) {
        --band;
        t = std::ceil(t / DETAIL_STEPS[band]) * DETAIL_STEPS[band];
      }
    }
  }
  for (int b = band; b >= 0; --b) {
    const double s = DETAIL_STEPS[b], bandLast = grid.last[b];
    // The level grows with the distance: worked out again only where it may change (a new
    // step, or past the distance where the group's width reaches the next level's cell).
    int32_t level = 0;
    double levelUntil = -1;
    bool done = false;
    for (; t <= bandLast; t += s) {
      const double d = t - along;
      const double px = vs.camX + d * ca, py = vs.camY + d * sa;
      if (d >= levelUntil) {
        level = std::min(DetailLevelFor(s, d * f.groupWidth), f.detailLevels);
        // DetailLevelFor rounds log2 of the width: the next level begins at 2^(level + 0.5).
        levelUntil = level >= f.detailLevels ? INFINITY
                                             : std::max(d, double(int64_t(1) << level) * std::numbers::sqrt2 / f.groupWidth * (1 - 1e-12));
      }
      const bool inside = (d > safeIn && d < safeOut) || (px >= 0 && px < f.mapW && py >= 0 && py < f.mapH);
      int32_t height = f.waterLevel;
      DetailSpot spot;
      const MapCell* cell = nullptr;
      if (inside) {
        if (level == 0) {
          cell = &f.cells[int64_t(py) * f.mapWidth + int64_t(px)];
          height = cell->height;
        } else {
          spot = FindDetail(f.detail[level], f.mapWidth >> level, level, px, py);
          height = DetailHeight(spot);
        }
      }
      const bool water = height <= f.waterLevel;
      if (water) height = f.waterLevel;
      const double rowValue = std::min(horizon + (camZ - double(height)) * rowScale / d, double(f.rowLimit));
      if (hi < 0) {
        hi = std::min(clampRow(rowValue, f.rowLimit), renderHeight);
      } else if (rowValue < double(hi) - 0.5) {  // rounds to a row above those drawn
        const int32_t row = clampRow(rowValue, f.rowLimit);
        const uint32_t colour = water ? waterColourAt(vs, px, py, level) : (cell ? cell->colour : DetailColour(spot));
        paintDetailSpan(f, colours, depths, colour, row, hi, int32_t(RoundToInt(nearD)), d, std::max(rowValue, 0.0), nearD,
                        nearRow);
        hi = row;
        if (hi == 0) return;  // the whole column is land
      }
      nearRow = std::max(rowValue, 0.0);
      nearD = d;
      if (reach < 0 ? reach > (double(hi) - horizon) * d : boundFar > double(hi)) {
        done = true;
        break;
      }
    }
    if (done || b == 0) break;
    t = bandLast + DETAIL_STEPS[b - 1];  // the next coarser step takes over from the band's last place
  }
  if (hi < 0) hi = renderHeight;
  if (hi > 0) drawSky(f, colours, depths, a, hi);
}

// Copies one picture row of a block of column groups two pixels wide, four groups a step: the
// colours and depths of group i lie at i * stride, and a group whose depth is UNTOUCHED keeps the
// picture's pixels. Returns the first group left for the plain loop.
int64_t copyPairs(const uint32_t* colours, const int32_t* depths, int64_t stride, int64_t n, uint32_t* p, int32_t* z) {
  int64_t i = 0;
#ifdef __SSE2__
  const __m128i untouched = _mm_set1_epi32(UNTOUCHED);
  for (; i + 4 <= n; i += 4) {
    const int32_t* d = depths + i * stride;
    const uint32_t* c = colours + i * stride;
    const __m128i depth = _mm_set_epi32(d[3 * stride], d[2 * stride], d[stride], d[0]);
    const __m128i colour = _mm_set_epi32(int32_t(c[3 * stride]), int32_t(c[2 * stride]), int32_t(c[stride]), int32_t(c[0]));
    __m128i colourLow = _mm_unpacklo_epi32(colour, colour), colourHigh = _mm_unpackhi_epi32(colour, colour);
    __m128i depthLow = _mm_unpacklo_epi32(depth, depth), depthHigh = _mm_unpackhi_epi32(depth, depth);
    auto* pixelAt = reinterpret_cast<__m128i*>(p + 2 * i);
    auto* depthAt = reinterpret_cast<__m128i*>(z + 2 * i);
    const __m128i keep = _mm_cmpeq_epi32(depth, untouched);
    if (_mm_movemask_epi8(keep) != 0) {
      const __m128i keepLow = _mm_unpacklo_epi32(keep, keep), keepHigh = _mm_unpackhi_epi32(keep, keep);
      auto blend = [](__m128i keepMask, __m128i old, __m128i now) {
        return _mm_or_si128(_mm_and_si128(keepMask, old), _mm_andnot_si128(keepMask, now));
      };
      colourLow = blend(keepLow, _mm_loadu_si128(pixelAt), colourLow);
      colourHigh = blend(keepHigh, _mm_loadu_si128(pixelAt + 1), colourHigh);
      depthLow = blend(keepLow, _mm_loadu_si128(depthAt), depthLow);
      depthHigh = blend(keepHigh, _mm_loadu_si128(depthAt + 1), depthHigh);
    }
    _mm_storeu_si128(pixelAt, colourLow);
    _mm_storeu_si128(pixelAt + 1, colourHigh);
    _mm_storeu_si128(depthAt, depthLow);
    _mm_storeu_si128(depthAt + 1, depthHigh);
  }
#else
  (void)colours, (void)depths, (void)stride, (void)n, (void)p, (void)z;
#endif
  return i;
}

}  // namespace

int64_t TerrainBlockColumns(const ViewerState& vs) { return vs.colStep < 1 ? 0 : blockGroups(vs.colStep) * vs.colStep; }

namespace {

// The frame's figures that every column group reads, and the sky texture's row for each picture
// row (kept in skyRows).
FrameConstants frameConstants(ViewerState& vs, std::vector<int32_t>& skyRows) {
  FrameConstants f;
  f.vs = &vs;
  f.renderWidth = vs.renderWidth;
  f.renderHeight = int32_t(vs.renderHeight);
  f.colStep = vs.colStep;
  f.pixels = vs.renderImage->pixels;
  f.depth = DepthBuffer(vs);
  f.sky = vs.textures[TEX_SKY];
  f.cells = vs.cells;
  f.mapWidth = vs.mapWidth;
  f.fog = vs.fogDistance;
  f.quarter = RoundToInt(f.fog) >> 2;
  f.halfH = vs.halfRenderHeight;
  f.heightScale = vs.heightScale;
  f.detail = vs.detail;
  f.detailLevels = vs.detailLevels;
  f.groupWidth = std::fabs(vs.angleStep);
  // The sky panorama spans 512 rows of a 240-row picture above its row 128 (two rows a texel),
  // the horizon at texel row 252; other sizes keep that angle through the height scale.
  skyRows.resize(size_t(f.renderHeight));
  const double rowsPerPixel = 120.0 / f.heightScale;
  for (int32_t j = 0; j < f.renderHeight; ++j) {
    const double t = (double(j) - double(vs.horizonShift) - double(vs.halfRenderHeight)) * rowsPerPixel + 120.0;
    const double v = std::floor((t + 384.0) * 0.5);
    skyRows[size_t(j)] = (v >= 0 && v < 256) ? int32_t(v) : -1;
  }
  f.skyRows = skyRows.data();
  f.mapW = vs.mapWidth;
  f.mapH = vs.mapHeight;
  f.waterLevel = vs.waterLevel;
  f.rowLimit = f.renderHeight + 1;
  f.fogBand = FogBand(vs);
  return f;
}

// Copies a block of column groups [begin, begin + n), drawn into colours and depths (one entry a
// row, height entries a group), into the picture row by row: each group fills its colStep columns
// (the picture's last group, which its edge cuts short, fewer); rows a group did not reach keep
// the picture's pixels. pairs: two-pixel groups four at a time.
void copyBlock(const FrameConstants& f, const uint32_t* colours, const int32_t* depths, int64_t begin, int64_t n,
               int64_t wholeGroups, bool pairs) {
  const int64_t height = f.renderHeight, colStep = f.colStep, renderWidth = f.renderWidth;
  const int64_t whole = std::max<int64_t>(0, std::min(n, wholeGroups - begin));
  for (int64_t r = 0; r < height; ++r) {
    uint32_t* p = f.pixels + r * renderWidth + begin * colStep;
    int32_t* z = f.depth + r * renderWidth + begin * colStep;
    int64_t i = 0;
    if (pairs) i = copyPairs(colours + r, depths + r, height, whole, p, z);
    p += i * colStep;
    z += i * colStep;
    for (; i < n; ++i, p += colStep, z += colStep) {
      const int32_t depthValue = depths[i * height + r];
      if (depthValue == UNTOUCHED) continue;
      const uint32_t colour = colours[i * height + r];
      if (colStep == 2 && i < whole) {  // the usual width, without the loop
        p[0] = p[1] = colour;
        z[0] = z[1] = depthValue;
        continue;
      }
      const int64_t width = i < whole ? colStep : renderWidth - (begin + i) * colStep;
      for (int64_t j = 0; j < width; ++j) {
        p[j] = colour;
        z[j] = depthValue;
      }
    }
  }
}

}  // namespace

void RenderTerrain(ViewerState& vs, const TerrainBlockDone& blockDone) {
  const int64_t renderWidth = vs.renderWidth;
  const int64_t colStep = vs.colStep;
  if (colStep < 1 || colStep > renderWidth) return;  // no whole group: the picture stays as it was
  static thread_local std::vector<int32_t> skyStore;
  const FrameConstants f = frameConstants(vs, skyStore);
  const bool detail = vs.lodOn == 1 && vs.detailLevels > 0;

  // The ray angle grows by angleStep from group to group; a block of groups repeats the additions
  // up to its first group, so every ray has the same angle, bit for bit, whoever draws it.
  const double a0 = vs.heading - (vs.fovDegrees >> 1) * std::numbers::pi / 180.0;
  const double angleStep = vs.angleStep;
  // Every column is drawn: a last group that the picture's width cuts short is drawn narrower.
  const int64_t groups = (renderWidth + colStep - 1) / colStep, wholeGroups = renderWidth / colStep;
  // Each piece of work is a block of groups at least CHUNK_COLUMNS wide. Its columns are drawn
  // into buffers with one entry per row, then copied into the picture row by row: the picture's
  // rows lie a fixed stride apart, and writing it column by column misses the cache at every row.
  const int64_t height = f.renderHeight;
  const int64_t grain = blockGroups(colStep);
  const bool pairs = colStep == 2 && ActiveVectorUnits() != VectorUnits::PORTABLE;
  // Eight columns at once without level of detail, where the cell indices fit in 32 bits.
  [[maybe_unused]] const bool lanesAtOnce = !detail && ActiveVectorUnits() == VectorUnits::AVX2 &&
                                           f.mapWidth * int64_t(vs.mapHeight) * 3 < int64_t(INT32_MAX) - 3;
  ParallelForSplit(groups, grain, [&](int64_t begin, int64_t end) {
    static thread_local std::vector<uint32_t> colourStore;
    static thread_local std::vector<int32_t> depthStore;
    const int64_t n = end - begin;
    colourStore.resize(size_t(n * height));
    depthStore.assign(size_t(n * height), UNTOUCHED);
    uint32_t* colours = colourStore.data();
    int32_t* depths = depthStore.data();
    double a = a0;
    for (int64_t g = 0; g < begin; ++g) a += angleStep;
    for (int64_t g = begin; g < end; ++g) {
#ifdef VOXEL_HAVE_AVX2_COLUMNS
      if (lanesAtOnce) {
        // Up to eight groups; lanes past the block's end repeat its last group (the same figures,
        // written twice).
        const int64_t real = std::min<int64_t>(LANES, end - g);
        double angles[LANES];
        uint32_t* columnColours[LANES];
        int32_t* columnDepths[LANES];
        for (int l = 0; l < LANES; ++l) {
          if (l < real) {
            angles[l] = a;
            if (l + 1 < real) a += angleStep;
          } else {
            angles[l] = angles[real - 1];
          }
          const int64_t group = g + std::min<int64_t>(l, real - 1);
          columnColours[l] = colours + (group - begin) * height;
          columnDepths[l] = depths + (group - begin) * height;
        }
        renderColumnsAvx2(f, columnColours, columnDepths, angles);
        a += angleStep;
        g += real - 1;
        continue;
      }
#endif
      if (detail) {
        renderColumnDetail(f, colours + (g - begin) * height, depths + (g - begin) * height, a);
      } else {
        renderColumn(f, colours + (g - begin) * height, depths + (g - begin) * height, a);
      }
      a += angleStep;
    }
    copyBlock(f, colours, depths, begin, n, wholeGroups, pairs);
    if (blockDone) blockDone(begin * colStep, std::min(end * colStep, renderWidth));
  });
}

}  // namespace voxel
