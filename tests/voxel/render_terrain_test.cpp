// The column renderer on flat synthetic worlds.
#include <gtest/gtest.h>

#include <cmath>

#include "voxel/frame/blend.h"
#include "voxel/frame/render_terrain.h"
#include "voxel_fixture.h"

using namespace voxel;
using voxeltest::FlatWorld;
using voxeltest::LAND;
using voxeltest::LAND_COARSE;
using voxeltest::WATER;

namespace {

// Pixels still equal to this after a render were not written, which is how the tests tell drawn
// columns from skipped ones.
constexpr uint32_t UNTOUCHED = 0xFF0A0B0Cu;

// Must run before RenderTerrain. The depth sentinel is nonzero, so a sky pixel that reads depth 0
// proves the renderer cleared it and did not merely leave it alone.
void fillSentinels(FlatWorld& world) {
  FillImage(*world.vs.renderImage, UNTOUCHED);
  FillImage(*world.vs.depthImage, 12345);
}

// FlatWorld::SkyTexel stores the texture row in the green byte, so this recovers the row for
// values up to 255.
int skyRow(uint32_t pixel) { return int((pixel >> 8) & 255); }

// White of weight 2 * round(128 - 768 + d) over the colour, as the far spans get it.
uint32_t withFog(uint32_t colour, int32_t d) { return BlendOver(uint32_t(2 * (128 - 768 + d)) << 24 | 0xFFFFFFu, colour); }

// Fog starts at 768 - 128 = 640. At 650 the white weight is 2 * 10 = 20, which over black gives
// 0x14 in each channel; 700.4 rounds to 700 and gives 2 * 60 = 0x78. At 300 the weight would be
// negative, and the colour must come back unchanged.
TEST(Fog, FadesTheLast128UnitsTowardWhite) {
  const struct {
    double d;
    uint32_t colour, expected;
  } cases[] = {{640, 0xFF000000u, 0xFF000000u}, {650, 0xFF000000u, 0xFF141414u}, {700, 0xFF000000u, 0xFF787878u},
               {700.4, 0xFF000000u, 0xFF787878u}, {767, 0xFF000000u, 0xFFFEFEFEu}, {300, 0xFF123456u, 0xFF123456u}};
  for (const auto& c : cases) EXPECT_EQ(FogColour(c.colour, c.d, 768), c.expected) << c.d;
}

TEST(RenderTerrain, FlatLandMeetsTheSkyAtRow123ForTheCentreColumn) {
  FlatWorld world(1024);
  world.vs.camX = 200.5;
  world.vs.camY = 512.5;
  fillSentinels(world);
  RenderTerrain(world.vs);
  // Two screen rows share one sky row: row 0 shows texel row 192 and row 122 shows 253.
  for (int j = 0; j < 123; ++j) {
    ASSERT_EQ(world.depth(160, j), 0) << j;
    ASSERT_EQ(world.pixel(160, j), FlatWorld::SkyTexel(0, (j + 384) >> 1)) << j;
  }
  // The first span below the sky is drawn by the sample at 616 in the colour of the one at 624.
  EXPECT_EQ(world.pixel(160, 123), LAND_COARSE);
  EXPECT_EQ(world.depth(160, 123), 616);
  for (int j = 124; j < 240; ++j) {
    ASSERT_GT(world.depth(160, j), 0) << j;
    ASSERT_LE(world.depth(160, j), world.depth(160, j - 1)) << "nearer toward the bottom, row " << j;
  }
  EXPECT_EQ(world.pixel(160, 239), LAND) << "near ground in full detail";
  // The top row must be sky and the bottom row must be drawn across the whole width, not just in
  // the centre column checked above.
  for (int x = 0; x < 320; ++x) {
    ASSERT_EQ(world.depth(x, 0), 0) << x;
    ASSERT_NE(world.pixel(x, 239), UNTOUCHED) << x;
    if (x % 2 == 1) {
      for (int j = 0; j < 240; ++j) ASSERT_EQ(world.pixel(x, j), world.pixel(x - 1, j)) << "column groups of 2";
    }
  }
}

TEST(RenderTerrain, FarSpansAreFoggedAndOnlyTheNearQuarterUsesFullDetail) {
  FlatWorld world(2048);
  world.vs.camZ = 250;  // high above the land, so far samples get rows of their own
  fillSentinels(world);
  RenderTerrain(world.vs);
  int fogged = 0, coarse = 0, fine = 0;
  for (int j = 0; j < 240; ++j) {
    const int32_t d = world.depth(160, j);
    const uint32_t p = world.pixel(160, j);
    // Sky has depth 0 and would otherwise be counted as near ground.
    if (d == 0) continue;
    if (d > 640) {
      ASSERT_EQ(p, withFog(LAND_COARSE, d)) << "depth " << d;
      ASSERT_NE(p, LAND_COARSE);
      // The bound sits just under 768 / 4 = 192 because a span can carry the depth of one sample
      // and the colour of the next one out.
      ++fogged;
    } else if (d >= 190) {
      ASSERT_EQ(p, LAND_COARSE) << "depth " << d;
      ++coarse;
    } else {
      ASSERT_EQ(p, LAND) << "depth " << d;
      ++fine;
    }
  }
  // The counts keep the loop from passing on an empty band, for instance if no span lay beyond
  // 640.
  EXPECT_GT(fogged, 3);
  EXPECT_GT(coarse, 10);
  EXPECT_GT(fine, 10);
}

TEST(RenderTerrain, NoSamplesWithinTheSmallestFogDistanceLeaveAllSky) {
  FlatWorld world(256);
  world.vs.fogDistance = 0.1;
  fillSentinels(world);
  RenderTerrain(world.vs);
  for (int j = 0; j < 240; ++j) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(world.depth(x, j), 0);
      // Row 127 maps to texel row (127 + 384) >> 1 = 255; row 128 would need 256, so white is
      // expected from there down.
      if (j >= 128) {
        ASSERT_EQ(world.pixel(x, j), 0xFFFFFFFFu) << "below the panorama";
      } else {
        ASSERT_EQ(skyRow(world.pixel(x, j)), (j + 384) >> 1);
      }
    }
  }
}

TEST(RenderTerrain, LookingFullyUpPushesLowTerrainBelowThePicture) {
  FlatWorld world(1024);
  world.vs.horizonShift = 240;
  fillSentinels(world);
  RenderTerrain(world.vs);
  for (int j = 0; j < 240; ++j) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(world.depth(x, j), 0) << x << "," << j;
      // A shift of 240 lowers the sky offset from 384 to 144. The bottom row reads (239 + 144) >>
      // 1 = 191, so the panorama fills the picture and no white appears.
      ASSERT_EQ(skyRow(world.pixel(x, j)), (j + 144) >> 1) << x << "," << j;
    }
  }
}

TEST(RenderTerrain, TheSeaGoesOnBeyondTheMapEdgeAndRisingWaterCoversLand) {
  FlatWorld world(1024);
  // The map ends 23.5 units ahead at x = 1024, so samples deeper than 30 in the centre column lie
  // past the edge, while nearer ones may still be land and are not checked.
  world.vs.camX = 1000.5;
  world.vs.camY = 512.5;
  fillSentinels(world);
  RenderTerrain(world.vs);
  int water = 0;
  for (int j = 0; j < 240; ++j) {
    const int32_t d = world.depth(160, j);
    if (d > 30 && d <= 640) {
      ASSERT_EQ(world.pixel(160, j), WATER) << "depth " << d;
      ++water;
    } else if (d > 640) {
      ASSERT_EQ(world.pixel(160, j), withFog(WATER, d));
    }
  }
  EXPECT_GT(water, 10);

  world.vs.camX = 512.5;
  // Water at 150 covers the land at height 100, and the camera stays 6 above the surface.
  world.vs.waterLevel = 150;
  world.vs.camZ = 156;
  RenderTerrain(world.vs);
  for (int j = 0; j < 240; ++j) {
    for (int x = 0; x < 320; ++x) {
      const uint32_t p = world.pixel(x, j);
      ASSERT_TRUE(p != LAND && p != LAND_COARSE) << x << "," << j;
      // Deeper water is mixed with fog, so there only the absence of the plain land colours is
      // checked.
      if (world.depth(x, j) > 0 && world.depth(x, j) <= 640) {
        ASSERT_EQ(p, WATER);
      }
    }
  }
}

// The picture is half the screen width. A step of 321 exceeds 320 columns and draws nothing, while
// 256 draws one full group and one of 64. With 323 columns and a step of 4, the last group has 3.
TEST(RenderTerrain, EveryColumnIsDrawnAndAGroupTheEdgeCutsShortIsNarrower) {
  const struct {
    int32_t screenWidth, colStep;
    int drawn;  // columns drawn, from the left
  } cases[] = {{640, 512, 0}, {640, 321, 0}, {640, 320, 320}, {640, 256, 320}, {640, 3, 320},
               {640, 7, 320}, {642, 2, 321}, {642, 256, 321}, {646, 4, 323}};
  for (const auto& c : cases) {
    FlatWorld world(256);
    ASSERT_TRUE(ResizeViewerPicture(world.vs, c.screenWidth, 480));
    world.vs.colStep = c.colStep;
    RecomputeAngleStep(world.vs);
    const int width = int(world.vs.renderWidth);
    // Filled after the resize, so that the sentinels cover the picture at its new size.
    fillSentinels(world);
    RenderTerrain(world.vs);
    const std::string at = std::to_string(c.screenWidth) + " wide, colStep " + std::to_string(c.colStep);
    for (int x = 0; x < width; ++x) {
      for (int j : {0, 120, 239}) {
        if (x >= c.drawn) {
          ASSERT_EQ(world.pixel(x, j), UNTOUCHED) << at << ": " << x << "," << j;
          ASSERT_EQ(world.depth(x, j), 12345);
        } else {
          ASSERT_NE(world.pixel(x, j), UNTOUCHED) << at << ": " << x << "," << j;
          // One ray a group: each column shows what its group's first column shows.
          const int first = x - x % c.colStep;
          ASSERT_EQ(world.pixel(x, j), world.pixel(first, j)) << at << ": " << x << "," << j;
          ASSERT_EQ(world.depth(x, j), world.depth(first, j)) << at << ": " << x << "," << j;
        }
      }
    }
  }
}

TEST(WaterColour, TwoLayersScrollAgainstEachOther) {
  FlatWorld world(64);
  Image& water = *world.vs.textures[TEX_WATER];
  // Each texel encodes its own column and row, so a wrong lookup in either layer changes the
  // blended result.
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) PixelAt(water, u, v) = 0xFF000000u | uint32_t(u) << 8 | uint32_t(v);
  auto texel = [&](int u, int v) { return PixelAt(water, u, v); };
  const struct {
    double px, py, phase;
    uint32_t expected;
  } cases[] = {
      {10.5, 0.0, 0.0, BlendHalf(texel(10, 0), texel(10, 2))},
      // 1 + 2 cos 3 = -0.98 truncates toward zero, to row 0; the second layer drifts 3 texels.
      {10.5, 0.0, 1.0, BlendHalf(texel(13, 0), texel(10, 0))},
      // Outside the map: -3.5 truncates to -3, which wraps to 253.
      {-3.5, -0.5, 0.0, BlendHalf(texel(253, 0), texel(253, 1))},
  };
  // At phase 0 the moving row is py + 2 cos 0: 0 + 2 gives row 2 in the first case, and -0.5 + 2 =
  // 1.5 truncates to row 1 in the last, where the other layer's -0.5 truncates to 0.
  for (const auto& c : cases) {
    world.vs.waterPhase = c.phase;
    EXPECT_EQ(WaterColour(world.vs, c.px, c.py), c.expected) << c.px << "," << c.py << " at " << c.phase;
  }
}

}  // namespace
