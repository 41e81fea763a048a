#include "voxel/benchmark.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "voxel/frame/frame.h"
#include "voxel/frame/render_terrain.h"
#include "voxel/viewer_setup.h"

namespace voxel {

namespace {

constexpr double STEP = 0.75;        // map units a frame
constexpr double TURN = 0.03;        // radians a frame at most
// A target closer than the turning radius could be circled forever without being reached, so this
// distance has to stay above STEP / TURN when either of them changes.
constexpr double ARRIVED = 40;       // beyond the turning circle (STEP / TURN = 25)
constexpr double TWO_PI = 2 * std::numbers::pi;

// Truncates the position to a cell and clamps it to the map, so a point beyond an edge reads the
// height of the nearest edge cell.
int32_t heightAt(const ViewerState& vs, double x, double y) {
  const int64_t cx = std::clamp<int64_t>(int64_t(x), 0, int64_t(vs.mapWidth) - 1);
  const int64_t cy = std::clamp<int64_t>(int64_t(y), 0, int64_t(vs.mapHeight) - 1);
  return vs.cells[cy * vs.mapWidth + cx].height;
}

// Keeps a place 16 units inside the map edges. std::clamp needs its lower bound no greater than
// its upper one, so the map must measure at least 32 units each way.
MapPoint clampToMap(const ViewerState& vs, MapPoint p) {
  const double margin = 16;
  p.x = std::clamp(p.x, margin, double(vs.mapWidth) - margin);
  p.y = std::clamp(p.y, margin, double(vs.mapHeight) - margin);
  return p;
}

}  // namespace

// Picks the places in dependent order: trees near the camera, high ground near the trees, water
// near that ground. Each search has a fallback, so five places come back even on a map without
// sprites or water. The width serves as the side for both axes, so the map has to be square.
BenchmarkWalker PlanBenchmarkWalk(const ViewerState& vs) {
  BenchmarkWalker walker;
  const MapPoint start{vs.camX, vs.camY};
  const double side = vs.mapWidth;
  const double reach = side / 4;

  // Trees: the 128 x 128 square with the most sprites within reach of the start.
  constexpr int32_t BIN = 128;
  // Rounds up so that a partial square at the edge gets a bin too: a width of 1000 gives 1127 /
  // 128 = 8 bins a side.
  const int32_t bins = int32_t((vs.mapWidth + BIN - 1) / BIN);
  std::vector<int32_t> count(size_t(bins) * bins, 0);
  for (uint32_t k = 0; k < vs.spriteCount; ++k) {
    const Sprite& s = vs.sprites[k];
    if (std::hypot(s.spriteX - start.x, s.spriteY - start.y) > reach) continue;
    ++count[size_t(int32_t(s.spriteY) / BIN) * bins + int32_t(s.spriteX) / BIN];
  }
  // Stands when no sprite lies within reach. The strict comparison below means that of equally
  // full squares the first in row order wins.
  MapPoint trees{start.x + reach / 2, start.y};
  int32_t most = 0;
  for (int32_t by = 0; by < bins; ++by)
    for (int32_t bx = 0; bx < bins; ++bx)
      if (count[size_t(by) * bins + bx] > most) {
        most = count[size_t(by) * bins + bx];
        trees = {bx * BIN + BIN / 2.0, by * BIN + BIN / 2.0};
      }

  // High ground: the highest cell on a 16-cell grid within reach / 2 of the trees.
  MapPoint hill = trees;
  // Below any height of 0 or more, so the first such sample inside the map replaces the fallback.
  // Equal heights keep the earlier sample.
  int32_t highest = -1;
  const int32_t grid = 16;
  for (double y = trees.y - reach / 2; y <= trees.y + reach / 2; y += grid)
    for (double x = trees.x - reach / 2; x <= trees.x + reach / 2; x += grid) {
      if (x < 0 || y < 0 || x >= side || y >= side) continue;
      const int32_t h = heightAt(vs, x, y);
      if (h > highest) {
        highest = h;
        hill = {x, y};
      }
    }

  // Water: the nearest water cell to the hill, searched in growing rings; the walk goes on past
  // it, out over the water.
  MapPoint shore{side / 2, 16}, sea = shore;
  bool found = false;
  // Rings grow by 16 units and are sampled in 64 directions, so the water found is nearest only to
  // that resolution. Testing found in both loops stops the search at the first hit.
  for (int32_t r = grid; r < int32_t(side) && !found; r += grid) {
    for (int32_t k = 0; k < 64 && !found; ++k) {
      const double a = TWO_PI * k / 64;
      const MapPoint p{hill.x + r * std::cos(a), hill.y + r * std::sin(a)};
      if (p.x < 0 || p.y < 0 || p.x >= side || p.y >= side) continue;
      if (heightAt(vs, p.x, p.y) <= vs.waterLevel) {
        shore = p;
        // Lies 200 units past the shore on the same ray, which may be off the map; clampToMap
        // below brings it back inside.
        sea = {hill.x + (r + 200) * std::cos(a), hill.y + (r + 200) * std::sin(a)};
        found = true;
      }
    }
  }
  // The order is the route. StepBenchmarkWalk wraps from the last place to the first, and
  // MeasureShimmer heads for the first one.
  walker.places = {clampToMap(vs, trees), clampToMap(vs, hill), clampToMap(vs, shore), clampToMap(vs, sea), start};
  return walker;
}

// Advances the walk by one frame: choose the target, turn toward it, move, then settle the eyes at
// the new position. An empty plan leaves the viewer state untouched.
void StepBenchmarkWalk(ViewerState& vs, BenchmarkWalker& walker) {
  if (walker.places.empty()) return;
  MapPoint target = walker.places[walker.next];
  if (std::hypot(target.x - vs.camX, target.y - vs.camY) < ARRIVED) {
    walker.next = (walker.next + 1) % walker.places.size();
    target = walker.places[walker.next];
  }
  const double bearing = std::atan2(target.y - vs.camY, target.x - vs.camX);
  // The remainder lies between -pi and pi, which gives the shorter way round. From heading 6.2 to
  // bearing 0.1 the plain difference is -6.1; it becomes about +0.18 and is then limited to 0.03.
  double turn = std::remainder(bearing - vs.heading, TWO_PI);
  turn = std::clamp(turn, -TURN, TURN);
  vs.heading = std::remainder(vs.heading + turn, TWO_PI);
  // std::remainder may return a negative angle; adding a full turn keeps the heading from 0 to
  // TWO_PI.
  if (vs.heading < 0) vs.heading += TWO_PI;

  vs.camX = std::clamp(vs.camX + STEP * std::cos(vs.heading), 0.0, double(vs.mapWidth) - 1);
  vs.camY = std::clamp(vs.camY + STEP * std::sin(vs.heading), 0.0, double(vs.mapHeight) - 1);
  double ground = heightAt(vs, vs.camX, vs.camY) + vs.eyeHeight;
  // Over water the eyes stay at least 6 above the surface rather than following the bed. Despite
  // its name, ground already includes the eye height.
  if (ground < vs.waterLevel + 6) ground = vs.waterLevel + 6;
  // Up a slope at once, down it gently, as the walking physics settle the eyes.
  vs.camZ = vs.camZ < ground ? ground : vs.camZ + (ground - vs.camZ) * 0.33;

  // Swings the view by up to 30 either way, one full swing taking about 628 frames. The floor
  // below rounds downward for negative values too, so -0.5 becomes -1.
  vs.pitch = 30 * std::sin(double(walker.frame) * 0.01);
  vs.horizonShift = int32_t(std::floor(vs.pitch));
  ++walker.frame;
}

// Passing one picture's result in as previous chains the pictures, so the final value depends on
// all of them and on their order. Arithmetic is unsigned and wraps at 64 bits. Pixels are read as
// one unbroken run of width x height.
uint64_t PictureChecksum(const Image& image, uint64_t previous) {
  // Four independent lanes keep the multiplications from waiting on each other.
  uint64_t lane[4] = {previous ^ 0x9E3779B97F4A7C15ull, previous + 1, previous + 2, previous + 3};
  const size_t count = size_t(image.width) * image.height;
  size_t i = 0;
  for (; i + 4 <= count; i += 4)
    for (int k = 0; k < 4; ++k) lane[k] = (lane[k] ^ image.pixels[i + k]) * 0x100000001B3ull;
  // Up to three pixels are left when the count is not a multiple of four; they all go into lane 0.
  for (; i < count; ++i) lane[0] = (lane[0] ^ image.pixels[i]) * 0x100000001B3ull;
  uint64_t h = 0;
  for (uint64_t l : lane) h = (h ^ l) * 0xBF58476D1CE4E5B9ull + (h >> 29);
  return h;
}

// Mean absolute change per colour channel, over pixels whose depth lies in the band in both
// pictures. The near limit is excluded and the far limit included, so bands that share a limit
// never count a pixel twice. One pixel going from 0x102030 to 0x132030 changes by 3 in one of
// three channels and gives 1.0; an empty band gives 0.
double FarHalfDifference(const uint32_t* before, const int32_t* beforeDepth, const uint32_t* after,
                         const int32_t* afterDepth, size_t count, double nearest, double farthest) {
  uint64_t sum = 0, pixels = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!(beforeDepth[i] > nearest && afterDepth[i] > nearest && beforeDepth[i] <= farthest && afterDepth[i] <= farthest))
      continue;
    // Stops before the top byte, so alpha plays no part.
    for (int shift = 0; shift < 24; shift += 8) {
      const int32_t a = int32_t((before[i] >> shift) & 255), b = int32_t((after[i] >> shift) & 255);
      sum += uint64_t(a > b ? a - b : b - a);
    }
    ++pixels;
  }
  return pixels ? double(sum) / (3.0 * double(pixels)) : 0.0;
}

// Renders frames + 1 pictures along a straight line and averages the differences between
// neighbours. Run once with detail and once without from the same viewer state, it follows the
// same line, so the two results can be compared.
ShimmerFigures MeasureShimmer(ViewerState& vs, int32_t frames, bool detail) {
  const ViewerState saved = vs;  // the fields only: the images and the map are drawn over, not replaced
  vs.lodOn = detail ? 1 : -1;
  vs.spritesOn = -1;  // the land alone: trees and the softening are the same either way
  vs.dofOn = -1;
  // Has to come before the plan and the start point, which both read the camera position.
  PlaceCamera(vs);
  const BenchmarkWalker walker = PlanBenchmarkWalk(vs);
  const MapPoint target = walker.places.empty() ? MapPoint{vs.camX + 1, vs.camY} : walker.places.front();
  const MapPoint start{vs.camX, vs.camY};
  const double heading = std::atan2(target.y - start.y, target.x - start.x);
  vs.heading = heading < 0 ? heading + TWO_PI : heading;
  vs.pitch = 0;
  vs.horizonShift = 0;
  auto place = [&](int32_t frame) {
    return MapPoint{std::clamp(start.x + frame * STEP * std::cos(heading), 0.0, double(vs.mapWidth) - 1),
                    std::clamp(start.y + frame * STEP * std::sin(heading), 0.0, double(vs.mapHeight) - 1)};
  };
  // Straight toward the walk's first place at its pace, looking level, the eyes held at the highest
  // eye height along the way: what changes from frame to frame is then the sampling of the far
  // land, not the view rising, falling or turning.
  double eyes = 0;
  for (int32_t frame = 0; frame <= frames; ++frame) {
    const MapPoint p = place(frame);
    // Equals the larger of height + eyeHeight and waterLevel + 6, the same floor as in
    // StepBenchmarkWalk. With eyeHeight 2, waterLevel 10 and height 3 it is max(3, 14) + 2 = 16.
    eyes = std::max(eyes, double(std::max(heightAt(vs, p.x, p.y), vs.waterLevel + 6 - vs.eyeHeight) + vs.eyeHeight));
  }
  const size_t count = vs.renderPixelCount;
  std::vector<uint32_t> before(count);
  std::vector<int32_t> beforeDepth(count);
  // Spans are fogged by their distance when it is beyond FOG_BAND short of the fog distance; the
  // depth written is that distance rounded, so whole depths up to the band's start are unfogged.
  const double half = vs.fogDistance / 2, fogStart = vs.fogDistance - FOG_BAND;
  ShimmerFigures total;
  for (int32_t frame = 0; frame <= frames; ++frame) {
    const MapPoint p = place(frame);
    vs.camX = p.x;
    vs.camY = p.y;
    vs.camZ = eyes;
    RenderFrame(vs);
    // Fetched again after each render, because the viewer's picture pointer can change.
    const uint32_t* pixels = vs.renderImage->pixels;
    const int32_t* depth = DepthBuffer(vs);
    if (frame > 0) {
      // The first picture has no predecessor and just fills the buffers. With a fog distance of
      // 800 and a band of 200, clear takes depths over 400 up to 600, and fog those over 600 up to
      // 800.
      total.clear += FarHalfDifference(before.data(), beforeDepth.data(), pixels, depth, count, half, fogStart);
      total.fog += FarHalfDifference(before.data(), beforeDepth.data(), pixels, depth, count, fogStart, vs.fogDistance);
      // Measured separately because it is not the sum of the other two: it averages over its own
      // pixels, and includes those that cross the fog's start between frames, which neither part
      // counts.
      total.whole += FarHalfDifference(before.data(), beforeDepth.data(), pixels, depth, count, half, vs.fogDistance);
    }
    std::copy(pixels, pixels + count, before.begin());
    std::copy(depth, depth + count, beforeDepth.begin());
  }
  // Read before the restore, which overwrites both pointers.
  Image* renderImage = vs.renderImage;
  Image* spareImage = vs.spareImage;
  vs = saved;
  // The depth-of-field pass swaps its two pictures; both stay the viewer's, whichever is which.
  vs.renderImage = renderImage;
  vs.spareImage = spareImage;
  if (frames > 0) {
    total.clear /= frames;
    total.fog /= frames;
    total.whole /= frames;
  }
  return total;
}

std::string FormatBenchmarkReport(const BenchmarkReport& r) {
  std::string out;
  char line[256];
  const size_t frames = r.frameSeconds.size();
  double total = 0;
  for (double s : r.frameSeconds) total += s;
  std::snprintf(line, sizeof line, "dunmark benchmark: seed %llu, %d thread%s, %s\n", (unsigned long long)r.seed, r.threads,
                r.threads == 1 ? "" : "s", r.headless ? "headless" : "in the window");
  out += line;
  std::snprintf(line, sizeof line, "Picture:            %d x %d (terrain %d x %d), level of detail %s\n", r.pictureWidth,
                r.pictureHeight, r.renderWidth, r.renderHeight, r.detailOn ? "on" : "off");
  out += line;
  std::snprintf(line, sizeof line, "World generation:   %.0f ms\n", r.generationSeconds * 1000);
  out += line;
  std::snprintf(line, sizeof line, "Frames:             %zu in %.2f s\n", frames, total);
  out += line;
  // The frames' own time is less than the walk's: the checksum of each picture and the time given
  // to the window (or the page) between frames are not counted in it.
  if (r.walkSeconds > 0) {
    std::snprintf(line, sizeof line, "Walk:               %.2f s in all (the frames' %.2f s and, between them, the checksums and the window)\n",
                  r.walkSeconds, total);
    out += line;
  }
  if (frames == 0 || total <= 0) return out + "Frames per second:  none drawn\n";
  std::vector<double> rates;
  rates.reserve(frames);
  for (double s : r.frameSeconds) rates.push_back(s > 0 ? 1.0 / s : 0.0);
  std::sort(rates.begin(), rates.end());
  const double median = frames % 2 ? rates[frames / 2] : (rates[frames / 2 - 1] + rates[frames / 2]) / 2;
  std::snprintf(line, sizeof line, "Frames per second:  min %.1f, median %.1f, mean %.1f, max %.1f\n", rates.front(), median,
                double(frames) / total, rates.back());
  out += line;
  const double us = 1e6 / double(frames);
  const double all = r.passSeconds[0] + r.passSeconds[1] + r.passSeconds[2] + r.passSeconds[3];
  std::snprintf(line, sizeof line,
                "Frame passes:       terrain %.0f us, sprites %.0f us, depth of field %.0f us, doubling %.0f us"
                " (all four %.0f us, mean per frame)\n",
                r.passSeconds[0] * us, r.passSeconds[1] * us, r.passSeconds[2] * us, r.passSeconds[3] * us, all * us);
  out += line;
  std::snprintf(line, sizeof line, "Picture checksum:   %016llx\n", (unsigned long long)r.checksum);
  out += line;
  if (r.shimmerFrames > 0) {
    std::snprintf(line, sizeof line,
                  "Shimmer, far half: %.2f with level of detail, %.2f without (beyond half the fog distance, mean change"
                  " of a channel from frame to frame over %d frames)\n",
                  r.shimmerWith.whole, r.shimmerWithout.whole, r.shimmerFrames);
    out += line;
    std::snprintf(line, sizeof line,
                  "Shimmer:            %.2f with level of detail, %.2f without (far half short of the fog, mean change"
                  " of a channel from frame to frame over %d frames)\n",
                  r.shimmerWith.clear, r.shimmerWithout.clear, r.shimmerFrames);
    out += line;
    std::snprintf(line, sizeof line,
                  "Shimmer in the fog: %.2f with level of detail, %.2f without (the same in the fog band, where the land"
                  " also fades in as the walk nears it)\n",
                  r.shimmerWith.fog, r.shimmerWithout.fog);
    out += line;
  }
  return out;
}

}  // namespace voxel
