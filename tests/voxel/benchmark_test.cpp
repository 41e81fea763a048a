// The benchmark's walk through a generated world, and its report.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "voxel/benchmark.h"
#include "voxel/frame/frame.h"
#include "voxel/world/terrain_gen.h"
#include "voxel/viewer_setup.h"
#include "voxel/frame/workers.h"
#include "voxel_fixture.h"

using namespace voxel;

namespace {

// Plans a walk through a generated 1024 by 1024 world, steps the camera along it and checks where
// it went, what was drawn and how the timings print. Each walk test builds its own WalkWorld from
// a seed, asks PlanBenchmarkWalk for a walker and hands the state and that walker to
// StepBenchmarkWalk once a frame. The map size is set before GenerateWorld runs, and the camera is
// placed once the land exists. The report test draws nothing and formats figures filled in by
// hand.
struct WalkWorld {
  voxeltest::FlatWorld world{16};
  explicit WalkWorld(uint64_t seed) {
    ViewerState& vs = world.vs;
    vs.mapWidth = vs.mapHeight = 1024;
    EXPECT_TRUE(GenerateWorld(vs, WorldRandom(seed), [](const std::string&) {}));
    PlaceCamera(vs);
    // A fixed start in place of the clock's time, so that two walks from one seed show the same
    // water in the same frame.
    vs.waterPhase = vs.phaseStep;
  }
};

TEST(BenchmarkWalk, GoesAmongTreesUpHillOverWaterAndTurns) {
  for (uint64_t seed : {1ull, 9ull, 31ull}) {
    WalkWorld w(seed);
    ViewerState& vs = w.world.vs;
    BenchmarkWalker walker = PlanBenchmarkWalk(vs);
    ASSERT_EQ(walker.places.size(), 5u) << seed;
    bool overWater = false, amongTrees = false;
    double lowest = 1e9, highest = -1e9, turned = 0, lastHeading = vs.heading;
    for (int frame = 0; frame < 6000; ++frame) {
      StepBenchmarkWalk(vs, walker);
      const MapCell& cell = CellAt(vs, int64_t(vs.camX), int64_t(vs.camY));
      overWater = overWater || cell.height <= vs.waterLevel;
      int near = 0;
      // Each comparison adds 0 or 1, so near is the number of sprites less than 60 away on the
      // ground plane; three at once count as being among trees.
      for (uint32_t k = 0; k < vs.spriteCount; ++k)
        near += std::hypot(vs.sprites[k].spriteX - vs.camX, vs.sprites[k].spriteY - vs.camY) < 60;
      amongTrees = amongTrees || near >= 3;
      lowest = std::min(lowest, vs.camZ);
      highest = std::max(highest, vs.camZ);
      // The remainder takes the short way round: a heading going from 6.2 to 0.1 differs by -6.1,
      // which becomes about 0.18 instead of nearly a full circle. Left and right turns both add.
      turned += std::fabs(std::remainder(vs.heading - lastHeading, 2 * 3.141592653589793));
      lastHeading = vs.heading;
      ASSERT_GE(vs.camZ, cell.height + vs.eyeHeight - 1e-9) << "the eyes never sink into the ground";
      ASSERT_LE(std::abs(vs.horizonShift), 30);
    }
    EXPECT_TRUE(overWater) << seed;
    EXPECT_TRUE(amongTrees) << seed;
    EXPECT_GT(highest - lowest, 50) << seed << ": it climbs";
    EXPECT_GT(turned, 3.0) << seed << ": it turns";
  }
}

TEST(BenchmarkWalk, TheSameFramesGiveTheSamePicturesWithOneThreadOrTwo) {
  uint64_t sums[2] = {};
  for (int run = 0; run < 2; ++run) {
    SetThreadCount(run + 1);
    WalkWorld w(4);
    ViewerState& vs = w.world.vs;
    BenchmarkWalker walker = PlanBenchmarkWalk(vs);
    for (int frame = 0; frame < 60; ++frame) {
      StepBenchmarkWalk(vs, walker);
      RenderFrame(vs);
      vs.waterPhase += vs.phaseStep;
      // The sum so far goes in with the next picture, so a difference in one early frame still
      // reaches the final number.
      sums[run] = PictureChecksum(*vs.renderImage, sums[run]);
    }
  }
  SetThreadCount(0);
  EXPECT_EQ(sums[0], sums[1]);
}

TEST(BenchmarkReport, NamesTheGenerationTimeRatesAndPasses) {
  BenchmarkReport r;
  r.seed = 1;
  r.threads = 2;
  r.headless = true;
  r.generationSeconds = 0.8125;
  // These add up to 0.021 s, so the mean is 4 / 0.021 = 190.5 and not the average of the four
  // rates, 262.5; the median lies halfway between 200 and 250.
  r.frameSeconds = {0.01, 0.005, 0.004, 0.002};  // 100, 200, 250 and 500 frames a second
  // Pass times are totals over the frames: 0.004 s over 4 frames prints as 1000 us.
  r.passSeconds[0] = 0.004;
  r.passSeconds[1] = 0.0008;
  r.passSeconds[2] = 0.0004;
  r.passSeconds[3] = 0.0012;
  r.checksum = 0xABCDEF;
  r.walkSeconds = 0.031;
  r.pictureWidth = 1920;
  r.pictureHeight = 1080;
  r.renderWidth = 960;
  r.renderHeight = 540;
  r.detailOn = true;
  r.shimmerFrames = 120;
  r.shimmerWith = {2.125, 1.0, 1.5};
  r.shimmerWithout = {6.5, 1.375, 4.0};
  const std::string text = FormatBenchmarkReport(r);
  EXPECT_EQ(text,
            "dunmark benchmark: seed 1, 2 threads, headless\n"
            "Picture:            1920 x 1080 (terrain 960 x 540), level of detail on\n"
            "World generation:   812 ms\n"
            "Frames:             4 in 0.02 s\n"
            "Walk:               0.03 s in all (the frames' 0.02 s and, between them, the checksums and the window)\n"
            "Frames per second:  min 100.0, median 225.0, mean 190.5, max 500.0\n"
            "Frame passes:       terrain 1000 us, sprites 200 us, depth of field 100 us, doubling 300 us (all four 1600 us, mean per frame)\n"
            "Picture checksum:   0000000000abcdef\n"
            "Shimmer, far half: 1.50 with level of detail, 4.00 without (beyond half the fog distance, mean change of a channel from frame to frame over 120 frames)\n"
            "Shimmer:            2.12 with level of detail, 6.50 without (far half short of the fog, mean change of a channel from frame to frame over 120 frames)\n"
            "Shimmer in the fog: 1.00 with level of detail, 1.38 without (the same in the fog band, where the land also fades in as the walk nears it)\n");
  r.frameSeconds.clear();
  EXPECT_NE(FormatBenchmarkReport(r).find("none drawn"), std::string::npos);
}

}  // namespace
