// Pictures of any size: the command line, the sizes that follow a new picture, the doubling of
// odd sizes, the texts and minimap that grow with the picture, a view that keeps its direction
// through a resize, and the map's smaller copies that far samples read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "voxel/benchmark.h"
#include "voxel/controls.h"
#include "voxel/frame/blend.h"
#include "voxel/frame/frame.h"
#include "voxel/frame/overlay.h"
#include "voxel/frame/render_terrain.h"
#include "voxel/frame/rounding.h"
#include "voxel/frame/vector_units.h"
#include "voxel/frame/workers.h"
#include "voxel/image/font8x8.h"
#include "voxel/options.h"
#include "voxel/viewer_setup.h"
#include "voxel/world/detail_levels.h"
#include "voxel/world/terrain_gen.h"
#include "voxel_fixture.h"

using namespace voxel;
using voxeltest::FlatWorld;

namespace {

TEST(Resolution, SizesAndNativeAreReadAndMistakesNamed) {
  const struct {
    std::vector<std::string> args;
    int32_t width, height;
    bool native;
    const char* error;
  } cases[] = {
      {{}, 0, 0, false, ""},
      {{"--resolution", "1920x1080"}, 1920, 1080, false, ""},
      {{"--resolution=1280X720"}, 1280, 720, false, ""},
      {{"--resolution", "320x240"}, 320, 240, false, ""},
      {{"--resolution", "3840\u00d72160"}, 3840, 2160, false, ""},
      {{"--resolution", "native"}, 0, 0, true, ""},
      {{"--resolution", "1001x777", "--resolution", "native"}, 0, 0, true, ""},
      {{"--resolution", "319x240"}, 0, 0, false, "invalid resolution '319x240' (WxH from 320x240 to 3840x2160, or native)"},
      {{"--resolution", "3840x2161"}, 0, 0, false, "invalid resolution '3840x2161' (WxH from 320x240 to 3840x2160, or native)"},
      {{"--resolution", "1920"}, 0, 0, false, "invalid resolution '1920' (WxH from 320x240 to 3840x2160, or native)"},
      {{"--resolution", "-640x480"}, 0, 0, false, "invalid resolution '-640x480' (WxH from 320x240 to 3840x2160, or native)"},
      {{"--resolution"}, 0, 0, false, "option '--resolution' needs a value"},
      {{"--benchmark", "--headless", "--resolution", "native"}, 0, 0, true, "--resolution native needs a window (not --headless)"},
  };
  for (const auto& c : cases) {
    const Options o = ParseOptions(c.args);
    const std::string line = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(o.error, c.error) << line;
    if (*c.error) continue;
    EXPECT_EQ(o.pictureWidth, c.width) << line;
    EXPECT_EQ(o.pictureHeight, c.height) << line;
    EXPECT_EQ(o.nativeResolution, c.native) << line;
  }
  const std::string help = UsageText();
  EXPECT_NE(help.find("--resolution WxH"), std::string::npos);
  EXPECT_NE(help.find("--resolution native"), std::string::npos);
  EXPECT_NE(help.find("level of detail"), std::string::npos);
}

TEST(Resolution, EverySizeFollowsThePictureAndDetailIsOnAbove640x480) {
  const struct {
    int32_t width, height;
    uint32_t renderWidth, renderHeight;
    double heightScale;
    int32_t lodOn, overlay;
  } cases[] = {
      {640, 480, 320, 240, 120, -1, 1},   {320, 240, 160, 120, 60, -1, 1},     {1280, 720, 640, 360, 240, 1, 1},
      {1920, 1080, 960, 540, 360, 1, 2},  {3840, 2160, 1920, 1080, 720, 1, 4}, {1001, 777, 501, 389, 187.875, 1, 1},
      {800, 384, 400, 192, 150, -1, 1},
  };
  for (const auto& c : cases) {
    ViewerState vs;
    SetViewerDefaults(vs, c.width, c.height);
    EXPECT_EQ(vs.renderWidth, c.renderWidth) << c.width;
    EXPECT_EQ(vs.renderHeight, c.renderHeight) << c.width;
    EXPECT_EQ(vs.halfRenderWidth, int32_t(c.renderWidth / 2)) << c.width;
    EXPECT_EQ(vs.halfRenderHeight, int32_t(c.renderHeight / 2)) << c.width;
    EXPECT_EQ(vs.renderPixelCount, c.renderWidth * c.renderHeight) << c.width;
    EXPECT_EQ(vs.heightScale, c.heightScale) << c.width;
    EXPECT_EQ(vs.lodOn, c.lodOn) << c.width;
    EXPECT_EQ(vs.colStep, 2) << "as many rays as the picture is wide, whatever its size";
    EXPECT_EQ(vs.projDist, int32_t(std::lround(c.renderWidth / (60 * 3.141592653589793 / 180)))) << c.width;
    vs.screenHeight = uint32_t(c.height);
    EXPECT_EQ(OverlayScale(vs), c.overlay) << c.height;
  }
}

TEST(Resolution, EnlargingDoublesAnySizeAndOddSidesRepeatTheLastPixel) {
  for (const auto& size : {std::pair{7, 5}, std::pair{640, 480}, std::pair{1001, 777}}) {
    const int32_t sw = (size.first + 1) / 2, sh = (size.second + 1) / 2;
    Image* src = CreateImage(sw, sh, 0);
    Image* dst = CreateImage(size.first, size.second, MASK_COLOUR);
    for (int32_t i = 0; i < sw * sh; ++i) src->pixels[i] = 0xFF000000u | uint32_t(i);
    ASSERT_TRUE(EnlargeImage(dst, src));
    for (int32_t y = 0; y < size.second; ++y)
      for (int32_t x = 0; x < size.first; ++x)
        ASSERT_EQ(PixelAt(*dst, x, y), PixelAt(*src, std::min(x / 2, sw - 1), std::min(y / 2, sh - 1))) << x << "," << y;
    DestroyImage(src);
    DestroyImage(dst);
  }
  EXPECT_FALSE(EnlargeImage(nullptr, nullptr));
}

TEST(Resolution, ResizingKeepsTheViewAndThereAndBackGivesThePitchItHad) {
  FlatWorld world(64);
  ViewerState& vs = world.vs;
  vs.heading = 1.25;
  vs.pitch = 37.5;
  vs.horizonShift = 37;
  const double camX = vs.camX, camY = vs.camY, camZ = vs.camZ;
  const double lookBefore = vs.pitch / vs.heightScale;
  for (const auto& size : {std::pair{1920, 1080}, std::pair{1001, 777}, std::pair{3840, 2160}, std::pair{640, 480}}) {
    ASSERT_TRUE(ResizeViewerPicture(vs, size.first, size.second));
    EXPECT_EQ(vs.screenImage->width, size.first);
    EXPECT_EQ(vs.screenImage->height, size.second);
    EXPECT_EQ(vs.renderImage->width, int32_t(vs.renderWidth));
    EXPECT_EQ(vs.depthImage->height, int32_t(vs.renderHeight));
    EXPECT_EQ(vs.spareImage->width, int32_t(vs.renderWidth));
    EXPECT_NEAR(vs.pitch / vs.heightScale, lookBefore, 1e-9) << "the view keeps its tilt at " << size.first;
    EXPECT_EQ(vs.horizonShift, int32_t(std::floor(vs.pitch)));
    EXPECT_EQ(vs.heading, 1.25);
    EXPECT_EQ(vs.camX, camX);
    EXPECT_EQ(vs.camY, camY);
    EXPECT_EQ(vs.camZ, camZ);
    RenderFrame(vs);  // the passes work at the new size
  }
  EXPECT_EQ(vs.pitch, 37.5) << "back at 640 x 480 the pitch is what it was";
  EXPECT_EQ(vs.horizonShift, 37);
  EXPECT_EQ(vs.angleStep, 60 * 3.141592653589793 / 180 / 320 * 2);
}

TEST(Resolution, ColumnGroupsWiderThanASmallerPictureAreHalvedToFit) {
  FlatWorld world(64);
  ViewerState& vs = world.vs;
  ASSERT_TRUE(ResizeViewerPicture(vs, 1920, 1080));
  vs.colStep = 512;
  ASSERT_TRUE(ResizeViewerPicture(vs, 640, 480));
  EXPECT_EQ(vs.colStep, 256);
  EXPECT_EQ(vs.angleStep, 60 * 3.141592653589793 / 180 / 320 * 256);
}

TEST(Resolution, LKeyTogglesDetailAndTheChoiceOutlivesANewSize) {
  FlatWorld world(64);
  ViewerState& vs = world.vs;
  ASSERT_TRUE(ResizeViewerPicture(vs, 1280, 720));
  EXPECT_EQ(vs.lodOn, 1);
  ASSERT_TRUE(ResizeViewerPicture(vs, 640, 480));
  EXPECT_EQ(vs.lodOn, -1) << "unchosen, it follows the size";
  FrameInput l;
  l.typed = 'l';
  ApplyControls(vs, l, [] { return 0.5; });
  EXPECT_EQ(vs.lodOn, 1);
  ASSERT_TRUE(ResizeViewerPicture(vs, 800, 600));
  ASSERT_TRUE(ResizeViewerPicture(vs, 640, 480));
  EXPECT_EQ(vs.lodOn, 1) << "chosen, it stays";
  ApplyControls(vs, l, [] { return 0.5; });
  EXPECT_EQ(vs.lodOn, -1);
}

TEST(Resolution, APlaceReadAsTheWindowChangesIsANewStartNotALook) {
  FlatWorld world(64);
  ViewerState& vs = world.vs;
  vs.prevMouseX = 320;
  vs.prevMouseY = 240;
  FrameInput jumped;
  jumped.mouseX = 160;  // the same pointer read through the window's new size
  jumped.mouseY = 130;
  jumped.pointerReset = true;
  ApplyControls(vs, jumped, [] { return 0.5; });
  EXPECT_EQ(vs.heading, 0);
  EXPECT_EQ(vs.pitch, 0);
  EXPECT_EQ(vs.horizonShift, 0);
  // The next move counts from there.
  FrameInput moved;
  moved.mouseX = vs.mouseX + 40;
  moved.mouseY = vs.mouseY;
  ApplyControls(vs, moved, [] { return 0.5; });
  EXPECT_DOUBLE_EQ(vs.heading, 0.1);
  EXPECT_EQ(vs.pitch, 0);
  // Without the mark the same jump turns and tilts the view, as any move does.
  vs.prevMouseX = 320;
  vs.prevMouseY = 240;
  jumped.pointerReset = false;
  ApplyControls(vs, jumped, [] { return 0.5; });
  EXPECT_NE(vs.pitch, 0);
}

// Whether glyph ch is drawn at (x, y) with every glyph pixel a scale x scale block.
bool scaledGlyphAt(const Image& image, int x, int y, char ch, uint32_t colour, int scale) {
  const auto& rows = GlyphRows(ch);
  for (int r = 0; r < 8 * scale; ++r)
    for (int c = 0; c < 8 * scale; ++c)
      if ((PixelAt(image, x + c, y + r) == colour) != bool(rows[r / scale] & (0x80 >> (c / scale)))) return false;
  return true;
}

TEST(Resolution, TextsAndMinimapGrowWithThePictureHeight) {
  FlatWorld world(64);
  ViewerState& vs = world.vs;
  ASSERT_TRUE(ResizeViewerPicture(vs, 1920, 1080));
  FillImage(*vs.minimapImage, 0xFF8080FFu);
  vs.camX = 2048;
  vs.camY = 2048;
  DrawStatus(vs);
  DrawMinimap(vs);
  const Image& screen = *vs.screenImage;
  EXPECT_TRUE(scaledGlyphAt(screen, 20, 36, '(', 0xFFFF0000u, 2));
  EXPECT_TRUE(scaledGlyphAt(screen, 20, 20, 'F', 0xFFFF0000u, 2));
  EXPECT_TRUE(scaledGlyphAt(screen, 20, 1080 - 40, 'M', 0xFFFFFFFFu, 2));
  EXPECT_TRUE(scaledGlyphAt(screen, 20 + 16 * 4, 1080 - 20, '<', 0xFFFFFFFFu, 2));
  // The minimap: 256 x 256 at the top right, the dot a 2 x 2 block.
  EXPECT_EQ(PixelAt(screen, 1920 - 256, 0), 0xFF6060C0u);
  EXPECT_EQ(PixelAt(screen, 1919, 255), 0xFF6060C0u);
  EXPECT_EQ(PixelAt(screen, 1920 - 257, 10), OPAQUE_BLACK);
  EXPECT_EQ(PixelAt(screen, 1800, 256), OPAQUE_BLACK);
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) EXPECT_EQ(PixelAt(screen, 1664 + 128 + dx, 128 + dy), 0xFFFFFF00u);
}

TEST(DetailLevels, EachLevelAveragesTwoByTwoOfTheOneBelowAndFollowsEdits) {
  FlatWorld world(64);
  ViewerState& vs = world.vs;
  for (int64_t y = 0; y < 64; ++y)
    for (int64_t x = 0; x < 64; ++x) {
      MapCell& cell = world.cell(x, y);
      cell.colour = 0xFF000000u | uint32_t((x * 4) << 16) | uint32_t((y * 4) << 8) | uint32_t((x + y) & 255);
      cell.height = int32_t(x * 10 + y);
    }
  ASSERT_TRUE(BuildDetailLevels(vs));
  EXPECT_EQ(vs.detailLevels, DETAIL_LEVELS);
  EXPECT_EQ(DetailMemoryNeed(4096), uint64_t(8) * (2048 * 2048 + 1024 * 1024 + 512 * 512 + 256 * 256 + 128 * 128 + 64 * 64));
  EXPECT_LE(DetailMemoryNeed(4096) * 3, uint64_t(4096) * 4096 * sizeof(MapCell)) << "at most a third of the map";
  // Level 1 cell (3, 5) stands for cells (6..7, 10..11).
  const DetailCell& one = vs.detail[1][5 * 32 + 3];
  EXPECT_EQ(one.height, (60 + 10 + 70 + 10 + 60 + 11 + 70 + 11 + 2) / 4);
  EXPECT_EQ((one.colour >> 16) & 255, uint32_t((24 + 28 + 24 + 28 + 2) / 4));
  EXPECT_EQ(one.colour >> 24, 0xFFu);
  // The top level is one 2 x 2 of level 5 per cell: 1 x 1 for a 64-cell map.
  const DetailCell& top = vs.detail[6][0];
  EXPECT_NEAR(top.height, 31.5 * 10 + 31.5, 1.0);

  // An edit near a corner, then the update, gives what a whole new build gives.
  for (int64_t y = 0; y < 8; ++y)
    for (int64_t x = 0; x < 8; ++x) {
      world.cell(x, y).height += 500;
      world.cell(x, y).colour = 0xFFFF0000u;
    }
  UpdateDetailLevels(vs, 0, 0, 7, 7);
  std::vector<std::vector<DetailCell>> updated;
  for (int32_t level = 1; level <= DETAIL_LEVELS; ++level) {
    const size_t side = size_t(64) >> level;
    updated.emplace_back(vs.detail[level], vs.detail[level] + side * side);
  }
  ASSERT_TRUE(BuildDetailLevels(vs));
  for (int32_t level = 1; level <= DETAIL_LEVELS; ++level) {
    const size_t side = size_t(64) >> level;
    for (size_t i = 0; i < side * side; ++i) {
      ASSERT_EQ(updated[size_t(level - 1)][i].height, vs.detail[level][i].height) << "level " << level << ", cell " << i;
      ASSERT_EQ(updated[size_t(level - 1)][i].colour, vs.detail[level][i].colour) << "level " << level << ", cell " << i;
    }
  }
}

// With level of detail a column ends once no land farther on can rise above what it has drawn;
// the highest land is kept with the levels, so an edit that raises land far away must show at once.
TEST(DetailLevels, ATowerRaisedFarBehindANearRidgeShowsAboveIt) {
  FlatWorld world(512);
  ViewerState& vs = world.vs;
  ASSERT_TRUE(ResizeViewerPicture(vs, 1920, 1080));
  vs.lodOn = 1;
  vs.camX = 64.5;
  vs.camY = 256.5;
  vs.heading = 0;  // along the rows, toward the tower
  vs.camZ = 100 + vs.eyeHeight;
  RecomputeAngleStep(vs);
  // The ridge, 30 ahead, rises 10 above the eyes and hides the flat land behind it.
  for (int64_t y = 0; y < 512; ++y)
    for (int64_t x = 94; x < 98; ++x) world.cell(x, y).height = 100 + vs.eyeHeight + 10;
  ASSERT_TRUE(BuildDetailLevels(vs));
  for (int64_t y = 248; y < 264; ++y)
    for (int64_t x = 400; x < 416; ++x) world.cell(x, y).height = 700;
  UpdateDetailLevels(vs, 400, 248, 415, 263);

  const int64_t width = vs.renderWidth, height = vs.renderHeight, middle = width / 2;
  auto draw = [&] {
    FillImage(*vs.renderImage, 0xFF102030u);
    FillImage(*vs.depthImage, 0);
    RenderTerrain(vs);
    return std::make_pair(std::vector<uint32_t>(vs.renderImage->pixels, vs.renderImage->pixels + width * height),
                          std::vector<int32_t>(DepthBuffer(vs), DepthBuffer(vs) + width * height));
  };
  const auto edited = draw();
  // The ridge's top in the middle column, then the tower above it.
  int64_t ridgeTop = height, towerTop = height;
  for (int64_t r = height - 1; r >= 0; --r) {
    const int32_t depth = edited.second[size_t(r * width + middle)];
    if (depth > 0 && depth < 40) ridgeTop = r;
    if (depth > 300) towerTop = r;
  }
  ASSERT_LT(ridgeTop, height) << "the ridge is drawn";
  EXPECT_LT(ridgeTop, int64_t(vs.halfRenderHeight + vs.horizonShift)) << "above the horizon";
  EXPECT_LT(towerTop, ridgeTop) << "the tower shows above the ridge";
  // And the picture is the one the levels made afresh give.
  ASSERT_TRUE(BuildDetailLevels(vs));
  const auto rebuilt = draw();
  EXPECT_TRUE(edited.first == rebuilt.first);
  EXPECT_TRUE(edited.second == rebuilt.second);
}

TEST(DetailLevels, ALevelCellCoversTheLongerSideOfASample) {
  const struct {
    double step, width;
    int32_t level;
  } cases[] = {{1, 0.3, 0}, {1, 1.4, 0}, {1, 1.5, 1}, {2, 0.5, 1}, {4, 1, 2}, {8, 1.6, 3}, {8, 11, 3}, {8, 12, 4},
               {0.5, 0.5, 0}, {0, 0, 0}, {8, 1e200, DETAIL_LEVELS}};
  for (const auto& c : cases) EXPECT_EQ(DetailLevelFor(c.step, c.width), c.level) << c.step << " by " << c.width;
}

TEST(DetailLevels, SamplesBlendTheFourNearestCellsOfTheirLevel) {
  std::vector<DetailCell> cells = {{0xFF000000u, 0}, {0xFF0000FFu, 100}, {0xFF00FF00u, 200}, {0xFFFF0000u, 300}};
  int32_t height = 0;
  uint32_t colour = 0;
  // Level 1 cells are 2 units wide; their centres are at 1 and 3.
  SampleDetail(cells.data(), 2, 1, 1.0, 1.0, &height, &colour);
  EXPECT_EQ(height, 0);
  EXPECT_EQ(colour, 0xFF000000u);
  SampleDetail(cells.data(), 2, 1, 3.0, 3.0, &height, &colour);
  EXPECT_EQ(height, 300);
  EXPECT_EQ(colour, 0xFFFF0000u);
  SampleDetail(cells.data(), 2, 1, 2.0, 1.0, &height, &colour);
  EXPECT_EQ(height, 50) << "halfway between the first two";
  EXPECT_EQ(colour, 0xFF000080u);
  SampleDetail(cells.data(), 2, 1, 2.0, 2.0, &height, &colour);
  EXPECT_EQ(height, 150);
  // Beyond the centres of the edge cells the edge value holds.
  SampleDetail(cells.data(), 2, 1, 0.0, 0.2, &height, &colour);
  EXPECT_EQ(height, 0);
  SampleDetail(cells.data(), 2, 1, 3.99, 3.99, &height, &colour);
  EXPECT_EQ(height, 300);
}

TEST(DetailLevels, EveryChannelIsWeightedAndRoundedOnItsOwn) {
  // Cells of level 1 (centres at 1 and 3), in the order top left, top right, bottom left, bottom right.
  const struct {
    uint32_t colours[4];
    double px, py;
    uint32_t expected;
  } cases[] = {
      // The largest sums: full channels stay full, whatever the weights.
      {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 2.3, 1.7, 0xFFFFFFFFu},
      // Three quarters of 255 is 191.25: rounded down; each channel in its own place.
      {{0xFF0000FFu, 0, 0, 0}, 1.5, 1.0, 0xFF0000BFu},
      {{0xFF00FF00u, 0, 0, 0}, 1.5, 1.0, 0xFF00BF00u},
      {{0xFFFF0000u, 0, 0, 0}, 1.5, 1.0, 0xFFBF0000u},
      // Half of 255 is 127.5: the half rounds up.
      {{0xFF00FF00u, 0xFFFF0000u, 0, 0}, 2.0, 1.0, 0xFF808000u},
      // A quarter of each, sums of 352, 416 and 480: 88, 104 and 120 (the halves from the rounding
      // term fall below the next whole number); the cells' alpha plays no part.
      {{0x00102030u, 0x11405060u, 0x22708090u, 0x33A0B0C0u}, 2.0, 2.0, 0xFF586878u},
  };
  for (const auto& c : cases) {
    std::vector<DetailCell> cells;
    for (uint32_t colour : c.colours) cells.push_back({colour, 0});
    int32_t height = -1;
    uint32_t colour = 0;
    SampleDetail(cells.data(), 2, 1, c.px, c.py, &height, &colour);
    EXPECT_EQ(colour, c.expected) << std::hex << c.colours[0] << " at " << c.px << ", " << c.py;
    EXPECT_EQ(height, 0);
  }
}

// A generated world seen at 1920 x 1080.
struct WideScene {
  FlatWorld world{16};
  explicit WideScene(uint64_t seed = 5) {
    ViewerState& vs = world.vs;
    // Grainy ground and trees, as the real bitmaps are; still water, so that what changes far
    // away is the land.
    for (int t = 0; t < TEXTURE_COUNT; ++t) {
      Image& image = *vs.textures[t];
      for (int32_t i = 0; i < image.width * image.height; ++i) {
        const uint32_t v = uint32_t(i) * 2654435761u + uint32_t(t) * 40503u;
        image.pixels[i] = (t >= TEX_LEAVES && (v >> 29) == 0) ? MASK_COLOUR : (0xFF000000u | (v >> 8));
      }
    }
    FillImage(*vs.textures[TEX_WATER], voxeltest::WATER);
    vs.mapWidth = vs.mapHeight = 2048;
    EXPECT_TRUE(GenerateWorld(vs, WorldRandom(seed), [](const std::string&) {}));
    EXPECT_TRUE(BuildDetailLevels(vs));
    EXPECT_TRUE(ResizeViewerPicture(vs, 1920, 1080));
  }
};

struct Threads {
  ~Threads() {
    SetThreadCount(0);
    LimitVectorUnits(VectorUnits::AVX2);
  }
};

TEST(DetailLevels, At1920x1080OneTwoAndThreeThreadsDrawTheSamePicture) {
  Threads restore;
  WideScene scene;
  ViewerState& vs = scene.world.vs;
  const struct {
    double x, y, heading;
    int32_t horizonShift, colStep, lodOn;
  } views[] = {{512, 512, 0.3, 0, 2, 1}, {300, 700, 4.0, -200, 1, 1}, {600, 420, 2.2, 80, 4, -1}};
  for (const auto& v : views) {
    std::vector<uint32_t> reference, referenceScreen;
    std::vector<int32_t> referenceDepth;
    // One thread on the portable code first, then more threads on each of the vector units.
    const struct {
      int32_t threads;
      VectorUnits units;
    } runs[] = {{1, VectorUnits::PORTABLE}, {2, VectorUnits::PORTABLE}, {3, VectorUnits::SSE2}, {1, VectorUnits::AVX2},
                {2, VectorUnits::AVX2}, {3, VectorUnits::AVX2}};
    for (const auto& run : runs) {
      const int32_t threads = run.threads;
      LimitVectorUnits(run.units);
      SetThreadCount(threads);
      vs.camX = v.x;
      vs.camY = v.y;
      vs.camZ = CellAt(vs, int64_t(v.x), int64_t(v.y)).height + vs.eyeHeight;
      vs.heading = v.heading;
      vs.horizonShift = v.horizonShift;
      vs.colStep = v.colStep;
      vs.lodOn = v.lodOn;
      vs.waterPhase = 1000.25;
      RecomputeAngleStep(vs);
      FillImage(*vs.renderImage, 0xFF102030u);
      FillImage(*vs.spareImage, MASK_COLOUR);
      FillImage(*vs.depthImage, 0);
      RenderFrame(vs);
      DrawOverlay(vs);
      const size_t count = vs.renderPixelCount;
      std::vector<uint32_t> pixels(vs.renderImage->pixels, vs.renderImage->pixels + count);
      std::vector<uint32_t> screen(vs.screenImage->pixels, vs.screenImage->pixels + size_t(1920) * 1080);
      std::vector<int32_t> depths(DepthBuffer(vs), DepthBuffer(vs) + count);
      if (&run == &runs[0]) {
        reference = pixels;
        referenceScreen = screen;
        referenceDepth = depths;
        continue;
      }
      const int units = int(ActiveVectorUnits());
      EXPECT_TRUE(pixels == reference) << v.heading << ", " << threads << " threads, units " << units;
      EXPECT_TRUE(depths == referenceDepth) << v.heading << ", " << threads << " threads, units " << units;
      EXPECT_TRUE(screen == referenceScreen) << v.heading << ", " << threads << " threads, units " << units;
    }
  }
}

TEST(DetailLevels, FarHalfDifferenceCountsOnlyPixelsWithinTheBandInBothFrames) {
  // Pixel 0 changes every channel by 12, pixel 2 its blue by 3, pixel 4 every channel by 6; pixel 1
  // is near in the first frame and pixel 3 sky.
  const uint32_t before[5] = {0xFF000000u, 0xFF101010u, 0xFF202020u, 0xFF000000u, 0xFF000000u};
  const uint32_t after[5] = {0xFF0C0C0Cu, 0xFFFFFFFFu, 0xFF202023u, 0xFFFFFFFFu, 0xFF060606u};
  const int32_t beforeDepth[5] = {500, 100, 600, 0, 700};
  const int32_t afterDepth[5] = {640, 600, 390, 600, 641};
  const struct {
    double nearest, farthest, expected;
  } bands[] = {
      {384, 640, (12.0 * 3 + 3) / 6},           // pixels 0 and 2: the band's far end belongs to it
      {640, 768, 6.0},                          // pixel 4 alone: its near end does not
      {384, 768, (12.0 * 3 + 3 + 6 * 3) / 9},  // pixels 0, 2 and 4
      {384, 600, 1.0},                          // pixel 2 alone
      {0, 99, 0.0},                             // no pixel lies in it in both frames
  };
  for (const auto& b : bands) {
    EXPECT_DOUBLE_EQ(FarHalfDifference(before, beforeDepth, after, afterDepth, 5, b.nearest, b.farthest), b.expected)
        << b.nearest << " to " << b.farthest;
  }
}

TEST(DetailLevels, AWalkShimmersLessThanHalfAsMuchWithThem) {
  WideScene scene;
  ViewerState& vs = scene.world.vs;
  const double camX = vs.camX, heading = vs.heading;
  const ShimmerFigures with = MeasureShimmer(vs, 40, true);
  const ShimmerFigures without = MeasureShimmer(vs, 40, false);
  std::printf("far half short of the fog, frame to frame: %.3f with level of detail, %.3f without\n", with.clear, without.clear);
  EXPECT_GT(without.clear, 0.2) << "the walk sees far land that changes";
  EXPECT_LE(with.clear, without.clear / 2);
  EXPECT_EQ(vs.camX, camX) << "the camera is put back";
  EXPECT_EQ(vs.heading, heading);
  EXPECT_EQ(vs.lodOn, 1);
  EXPECT_EQ(vs.spritesOn, 1);
}

// The benchmark's own worlds (1 is its default) with the viewer's bitmaps, at 1920 x 1080.
TEST(DetailLevels, TheBenchmarkWorldsShimmerLessThanHalfAsMuchWithThem) {
  for (const uint64_t seed : {1, 2, 3}) {
    ViewerState vs;
    SetViewerDefaults(vs, 1920, 1080);
    ASSERT_TRUE(CreateViewerImages(vs));
    LoadViewerTextures(vs, DUNMARK_RUN_DIR);
    ASSERT_TRUE(GenerateWorld(vs, WorldRandom(seed), [](const std::string&) {}));
    ASSERT_TRUE(BuildDetailLevels(vs));
    PlaceCamera(vs);
    StartFrameClock(vs, 1000.0);
    const ShimmerFigures with = MeasureShimmer(vs, SHIMMER_FRAMES, true);
    const ShimmerFigures without = MeasureShimmer(vs, SHIMMER_FRAMES, false);
    std::printf("world %d, far half: %.3f with level of detail, %.3f without; short of the fog %.3f and %.3f;"
                " in the fog %.3f and %.3f\n",
                int(seed), with.whole, without.whole, with.clear, without.clear, with.fog, without.fog);
    EXPECT_GT(without.whole, 0.2) << "world " << seed << ": the walk sees far land that changes";
    EXPECT_LE(with.whole, without.whole / 2) << "world " << seed << ": the whole far half, fog band and all";
    // The fog that fades the land in as the walker nears it begins nearer with level of detail,
    // so short of the last FOG_BAND the land changes more than the sampling alone would make it.
    EXPECT_LT(with.clear, without.clear) << "world " << seed << ": short of the fog";
    ShutdownViewer(vs);
  }
}

}  // namespace

namespace {

// With level of detail the near ground, where a cell is many pixels tall, must be what the plain
// renderer draws: a sampling grid of its own there cuts each column's cell edges at its own place
// and leaves a comb along them. Seed 3's world, walking toward its hill and looking down a little.
TEST(DetailLevels, TheNearGroundIsDrawnAsWithoutThem) {
  ViewerState vs;
  SetViewerDefaults(vs, 640, 480);
  ASSERT_TRUE(CreateViewerImages(vs));
  LoadViewerTextures(vs, DUNMARK_RUN_DIR);
  ASSERT_TRUE(GenerateWorld(vs, WorldRandom(3), [](const std::string&) {}));
  ASSERT_TRUE(BuildDetailLevels(vs));
  vs.waterPhase = 1000.25;
  for (const auto& size : {std::pair{640, 480}, std::pair{1920, 1080}}) {
    ASSERT_TRUE(ResizeViewerPicture(vs, size.first, size.second));
    PlaceCamera(vs);
    const BenchmarkWalker walker = PlanBenchmarkWalk(vs);
    ASSERT_FALSE(walker.places.empty());
    const double startX = vs.camX, startY = vs.camY;
    const double heading = std::atan2(walker.places.front().y - startY, walker.places.front().x - startX);
    vs.heading = heading < 0 ? heading + 2 * std::numbers::pi : heading;
    RecomputeAngleStep(vs);
    const size_t count = vs.renderPixelCount;
    const int64_t width = vs.renderWidth;
    // Pairs of samples both in the nearest band draw depths up to its first sample's, short of
    // the band of 2-unit steps that the two renderers sample differently.
    const int64_t quarter = RoundToInt(vs.fogDistance) >> 2;
    const int32_t nearest = int32_t(vs.fogDistance - 3.0 * double(quarter)) - 3;
    // Along the walk toward the hill, a place every 19 units, each looking level and down.
    for (int place = 0; place <= 7; ++place) {
      const double walked = place * 19.0;
      vs.camX = startX + walked * std::cos(heading);
      vs.camY = startY + walked * std::sin(heading);
      vs.camZ = std::max(CellAt(vs, int64_t(vs.camX), int64_t(vs.camY)).height, vs.waterLevel) + vs.eyeHeight;
      for (const int32_t shift : {0, -int32_t(vs.renderHeight / 3)}) {
        vs.horizonShift = shift;
        std::vector<uint32_t> pictures[2];
        std::vector<int32_t> depths[2];
        for (int detail = 0; detail < 2; ++detail) {
          vs.lodOn = detail ? 1 : -1;
          FillImage(*vs.renderImage, 0xFF102030u);
          FillImage(*vs.depthImage, 0);
          RenderTerrain(vs);
          pictures[detail].assign(vs.renderImage->pixels, vs.renderImage->pixels + count);
          depths[detail].assign(DepthBuffer(vs), DepthBuffer(vs) + count);
        }
        size_t near = 0, differ = 0, firstDiffer = count;
        for (size_t i = 0; i < count; ++i) {
          if (depths[0][i] < 1 || depths[0][i] > nearest) continue;
          ++near;
          if (pictures[0][i] != pictures[1][i] || depths[0][i] != depths[1][i]) {
            if (differ++ == 0) firstDiffer = i;
          }
        }
        const std::string where = std::to_string(size.first) + " x " + std::to_string(size.second) + ", " +
                                  std::to_string(walked) + " units on, shift " + std::to_string(shift);
        EXPECT_GT(near, count / 10) << where << ": the near ground fills a good part of the picture";
        EXPECT_EQ(differ, 0u) << where << ": first at column " << int64_t(firstDiffer) % width << ", row "
                              << int64_t(firstDiffer) / width;
      }
    }
  }
  ShutdownViewer(vs);
}

}  // namespace
