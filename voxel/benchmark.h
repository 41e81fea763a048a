#pragma once
// The benchmark's walk and its report. The walk is the same for the same world, frame by frame,
// whatever the machine: it depends on the frame number, never on the clock.
#include <cstdint>
#include <string>
#include <vector>

#include "voxel/viewer_state.h"

namespace voxel {

struct MapPoint {
  double x, y;
};

// A walker that follows a loop of places picked from the world: the densest stand of trees near
// the start, the highest ground near them, the nearest water beyond it and out over it, and back.
struct BenchmarkWalker {
  std::vector<MapPoint> places;
  size_t next = 0;
  int64_t frame = 0;
};

BenchmarkWalker PlanBenchmarkWalk(const ViewerState& vs);
// Moves the camera one frame along the walk: turns toward the next place at a limited rate, steps
// forward, keeps the eyes at walking height above the ground (or the water), and nods the view up
// and down a little.
void StepBenchmarkWalk(ViewerState& vs, BenchmarkWalker& walker);

// A checksum of the picture, to compare runs frame by frame.
uint64_t PictureChecksum(const Image& image, uint64_t previous = 0);

// Shimmer: the mean change of a colour channel from one frame to the next over the pixels that
// show land or water at a depth in (nearest, farthest] in both frames. 0 when there is none.
double FarHalfDifference(const uint32_t* before, const int32_t* beforeDepth, const uint32_t* after,
                         const int32_t* afterDepth, size_t count, double nearest, double farthest);

// The far half of the view (beyond half the fog distance) as a whole, and in two parts: short of
// the fog, where a change from frame to frame is the land's sampling; and the fog band, where the
// land also fades in as the walker nears it, which a renderer that keeps the ground in place shows
// as a change.
struct ShimmerFigures {
  double clear = 0;
  double fog = 0;
  double whole = 0;
};

// Walks `frames` steps of the benchmark walk's pace from the map centre straight toward its first
// place, looking level with the eyes held at one height, with level of detail on or off, and gives
// the mean FarHalfDifference from frame to frame of the land alone (no trees, no depth of field,
// the water still). The camera and the settings are put back afterwards; the pictures are drawn over.
ShimmerFigures MeasureShimmer(ViewerState& vs, int32_t frames, bool detail);

constexpr int32_t SHIMMER_FRAMES = 120;

struct BenchmarkReport {
  uint64_t seed = 0;
  int32_t threads = 1;
  bool headless = false;
  int32_t pictureWidth = 640, pictureHeight = 480, renderWidth = 320, renderHeight = 240;
  bool detailOn = false;
  int32_t shimmerFrames = 0;  // 0: not measured
  ShimmerFigures shimmerWith, shimmerWithout;
  double generationSeconds = 0;
  std::vector<double> frameSeconds;  // each frame's time, start to shown
  double walkSeconds = 0;            // the whole walk's, the checksums and the page's turns between frames too
  double passSeconds[4] = {};        // sums over all frames: terrain, sprites, depth of field, doubling
  uint64_t checksum = 0;
};

std::string FormatBenchmarkReport(const BenchmarkReport& report);

}  // namespace voxel
