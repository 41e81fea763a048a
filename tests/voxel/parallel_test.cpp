// The worker threads: every chunk once, waits on earlier chunks, and the world and the frame passes
// the same bit for bit whatever the number of threads.
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "voxel/controls.h"
#include "voxel/frame/blend.h"
#include "voxel/frame/frame.h"
#include "voxel/frame/render_sprites.h"
#include "voxel/frame/render_terrain.h"
#include "voxel/world/terrain_gen.h"
#include "voxel/viewer_setup.h"
#include "voxel/frame/vector_units.h"
#include "voxel/frame/workers.h"
#include "voxel_fixture.h"

using namespace voxel;

namespace {

// Puts the default thread count back after a test that changes it.
struct Threads {
  explicit Threads(int32_t count) { SetThreadCount(count); }
  // A destructor does this so that a test left early by a failed ASSERT does not pass its thread
  // count on to the next one.
  ~Threads() { SetThreadCount(0); }
};

// FNV-1a: each byte is XORed in, then the sum is multiplied, wrapping at 64 bits. Passing an
// earlier result as h continues that sum, so several pieces can be hashed as one run. It reads raw
// memory, so data with padding bytes would give sums that vary.
uint64_t hashBytes(const void* data, size_t size, uint64_t h = 0xCBF29CE484222325ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t k = 0; k < size; ++k) h = (h ^ p[k]) * 0x100000001B3ull;
  return h;
}

TEST(Workers, EveryIndexRunsOnceWhateverTheThreadsAndChunks) {
  const struct {
    int32_t threads;
    int64_t count, grain;
  } cases[] = {{1, 100, 7}, {2, 100, 7}, {3, 1000, 1}, {4, 5, 10}, {2, 1, 1}, {8, 4097, 64}};
  for (const auto& c : cases) {
    // Declared inside the loop, so the default count returns before the next case sets its own.
    Threads threads(c.threads);
    EXPECT_EQ(ThreadCount(), c.threads);
    // Both loops share one signature and must keep the same promises, so the same body runs
    // through each.
    for (auto* loop : {&ParallelFor, &ParallelForSplit}) {
      const char* name = loop == &ParallelFor ? "ParallelFor" : "ParallelForSplit";
      for (int round = 0; round < 20; ++round) {  // loops back to back, as a frame's passes come
        // The counters are atomic because a faulty loop could hand one index to two threads at
        // once, and a plain int might then miss an increment.
        std::vector<std::atomic<int>> hits(static_cast<size_t>(c.count));
        std::atomic<int> chunks{0};
        (*loop)(c.count, c.grain, [&](int64_t begin, int64_t end) {
          // A chunk is at most grain long and starts at a multiple of it, so a body can work out
          // its chunk number as begin / grain.
          EXPECT_LE(end - begin, c.grain);
          EXPECT_EQ(begin % c.grain, 0);
          ++chunks;
          for (int64_t i = begin; i < end; ++i) ++hits[size_t(i)];
        });
        for (int64_t i = 0; i < c.count; ++i) ASSERT_EQ(hits[size_t(i)].load(), 1) << name << ", " << c.threads << " threads, index " << i;
        // Rounds up: 100 indices by 7 make 15 chunks, the last of 2; 4097 by 64 make 65, the last
        // of 1; 5 by 10 make a single one.
        EXPECT_EQ(chunks.load(), (c.count + c.grain - 1) / c.grain) << name;
      }
    }
  }
}

TEST(Workers, AChunkMayWaitForTheOneBeforeIt) {
  Threads threads(3);
  const int64_t count = 300;
  std::vector<std::atomic<bool>> done(static_cast<size_t>(count));
  std::vector<int64_t> order;
  std::atomic<int64_t> last{-1};
  // With a grain of 1, begin is also the chunk number. The wait ends only if chunks are handed out
  // in rising order: if all three threads held later chunks while an earlier one was still waiting
  // for a thread, they would spin for ever.
  ParallelFor(count, 1, [&](int64_t begin, int64_t) {
    // Chunk 0 has nothing before it and must start at once, or no other could.
    if (begin > 0) {
      while (!done[size_t(begin - 1)].load()) std::this_thread::yield();
    }
    // exchange returns the chunk that came before; the start value of -1 makes this hold for chunk
    // 0 too.
    EXPECT_EQ(last.exchange(begin), begin - 1);
    // Set last, after the exchange. Releasing the next chunk earlier would let it write its number
    // into last first.
    done[size_t(begin)] = true;
  });
  EXPECT_EQ(last.load(), count - 1);
}

// One sum per kind of result, so that a mismatch tells which part of the generation depends on the
// threads.
struct WorldSums {
  uint64_t heights = 0, colours = 0, coarse = 0, minimap = 0, sprites = 0;
  uint32_t spriteCount = 0;
  bool operator==(const WorldSums&) const = default;
};

// Builds a world with the given number of threads and reduces it to sums; the world is freed on
// return, so worlds are compared without keeping two in memory.
WorldSums makeWorld(uint32_t side, uint64_t seed, int32_t threadCount) {
  Threads threads(threadCount);
  voxeltest::FlatWorld world(16);  // images and textures; the map is made anew below
  ViewerState& vs = world.vs;
  // Each texel gets a colour of its own, and grass and rock use different channels, so a wrong
  // texel or a wrong texture changes the colour sum.
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) {
      PixelAt(*vs.textures[TEX_GRASS], u, v) = 0xFF000000u | uint32_t(u) << 8 | uint32_t(v);
      PixelAt(*vs.textures[TEX_ROCK], u, v) = 0xFF000000u | uint32_t(u) << 16 | uint32_t(v) << 8;
    }
  // The side has to be set before the call below, which makes the map from it.
  vs.mapWidth = vs.mapHeight = side;
  EXPECT_TRUE(GenerateWorld(vs, WorldRandom(seed), [](const std::string&) {}));
  WorldSums sums;
  const size_t cells = size_t(side) * side;
  // The fields are copied out first, so that each sum covers one field alone and no other bytes of
  // a cell.
  std::vector<int32_t> heights(cells);
  std::vector<uint32_t> colours(cells), coarse(cells);
  for (size_t i = 0; i < cells; ++i) {
    heights[i] = vs.cells[i].height;
    colours[i] = vs.cells[i].colour;
    coarse[i] = vs.cells[i].coarseColour;
  }
  sums.heights = hashBytes(heights.data(), cells * 4);
  sums.colours = hashBytes(colours.data(), cells * 4);
  sums.coarse = hashBytes(coarse.data(), cells * 4);
  sums.minimap = hashBytes(vs.minimapImage->pixels, 128 * 128 * 4);
  for (uint32_t k = 0; k < vs.spriteCount; ++k) {
    const Sprite& s = vs.sprites[k];
    const double place[3] = {s.spriteX, s.spriteY, s.spriteZ};
    // The first sprite starts from the usual start value and each later one goes on from the sum
    // so far, so the order of the sprites counts as well as their places.
    sums.sprites = hashBytes(place, sizeof place, sums.sprites ? sums.sprites : 0xCBF29CE484222325ull);
    // The image's index is hashed, not its address, which may differ from one world to the next.
    const int image = int(std::find(std::begin(vs.textures), std::end(vs.textures), s.spriteImage) - std::begin(vs.textures));
    sums.sprites = hashBytes(&image, sizeof image, sums.sprites);
  }
  sums.spriteCount = vs.spriteCount;
  return sums;
}

TEST(ParallelWorld, TheSameSeedGivesTheSameWorldWithAnyNumberOfThreads) {
  const uint32_t side = 1024;
  std::vector<WorldSums> bySeed;
  for (uint64_t seed : {1ull, 2ull, 77ull, 123456789ull}) {
    const WorldSums one = makeWorld(side, seed, 1);
    // With no sprites the sprite sums would agree without having tested anything.
    EXPECT_GT(one.spriteCount, 10u) << seed;
    for (int32_t threads : {2, 3, 4}) {
      const WorldSums many = makeWorld(side, seed, threads);
      EXPECT_EQ(many.heights, one.heights) << "seed " << seed << ", " << threads << " threads";
      EXPECT_EQ(many.colours, one.colours) << "seed " << seed << ", " << threads << " threads";
      EXPECT_EQ(many.coarse, one.coarse) << "seed " << seed << ", " << threads << " threads";
      EXPECT_EQ(many.minimap, one.minimap) << "seed " << seed << ", " << threads << " threads";
      EXPECT_EQ(many.sprites, one.sprites) << "seed " << seed << ", " << threads << " threads";
      EXPECT_EQ(many.spriteCount, one.spriteCount) << "seed " << seed << ", " << threads << " threads";
    }
    // Guards against a generator that ignores its seed, which would pass all the comparisons
    // above.
    for (const WorldSums& other : bySeed) EXPECT_NE(other.heights, one.heights) << "seeds give different islands";
    bySeed.push_back(one);
  }
}

// One generated world, viewed from a table of places with the passes of a frame.
struct FrameScene {
  voxeltest::FlatWorld world{16};
  FrameScene() {
    ViewerState& vs = world.vs;
    for (int t = 0; t < TEXTURE_COUNT; ++t) {
      Image& image = *vs.textures[t];
      // The multiplication scatters the values, and v >> 29 is 0 for about one texel in eight; in
      // the sprite images those become holes. The remaining texels are opaque, their colour taken
      // from the upper 24 bits of v.
      for (int32_t i = 0; i < image.width * image.height; ++i) {
        // Varied texels with some see-through ones in the sprite images.
        uint32_t v = uint32_t(i) * 2654435761u + uint32_t(t) * 40503u;
        image.pixels[i] = (t >= TEX_LEAVES && t != TEX_WATER && (v >> 29) == 0) ? MASK_COLOUR : (0xFF000000u | (v >> 8));
      }
    }
    vs.mapWidth = vs.mapHeight = 1024;
    // EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(GenerateWorld(vs, WorldRandom(5), [](const std::string&) {}));
  }
};

struct View {
  const char* what;
  double x, y, heading;
  int32_t horizonShift, colStep, fov;
  double fog;
};

// The table of checksums further down is matched to these rows by index, so a row added, moved or
// changed here needs its sums there. The groups of 48 leave a remainder: six take 288 of the 320
// columns and the last has 32.
const View VIEWS[] = {
    {"centre, start settings", 512, 512, 0, 0, 2, 60, 768},
    {"turned, looking down", 500, 530, 2.5, 60, 2, 60, 768},
    {"looking up, fine columns", 530, 480, 4.0, -120, 1, 60, 768},
    {"groups that do not divide the width", 400, 600, 5.9, 0, 48, 75, 768},
    {"wide view, far fog", 600, 420, 1.0, 10, 4, 100, 1200},
    {"near the shore", 120, 512, 3.1, 0, 2, 60, 768},
};

// Draws the frame of view v over pictures filled with fixed colours.
void drawView(ViewerState& vs, const View& v) {
  vs.camX = v.x;
  vs.camY = v.y;
  // The eyes stand above the ground at the view's own cell, so x and y must lie inside the map.
  vs.camZ = CellAt(vs, int64_t(v.x), int64_t(v.y)).height + vs.eyeHeight;
  vs.heading = v.heading;
  vs.horizonShift = v.horizonShift;
  vs.colStep = v.colStep;
  vs.fovDegrees = v.fov;
  vs.fogDistance = v.fog;
  // A fixed phase keeps the water from differing between two drawings of one view.
  vs.waterPhase = 1000.25;
  // Both values derive from the field of view, and the angle step from colStep too, so they are
  // recomputed after those are set; otherwise the previous view's angles would be used.
  RecomputeAngleStep(vs);
  RecomputeProjDist(vs);
  // The same start for every drawing: a pixel that a pass leaves out shows the fill colour instead
  // of a remnant of the last picture.
  FillImage(*vs.renderImage, 0xFF102030u);
  FillImage(*vs.spareImage, MASK_COLOUR);
  FillImage(*vs.depthImage, 0);
  RenderFrame(vs);
}

TEST(ParallelFrame, OneThreadAndSeveralDrawTheSamePictureBitForBit) {
  Threads restore(0);
  FrameScene scene;
  ViewerState& vs = scene.world.vs;
  for (const View& v : VIEWS) {
    std::vector<uint32_t> reference, referenceScreen;
    std::vector<int32_t> referenceDepth;
    // One thread has to come first, since its picture is the reference for the others.
    for (int32_t threads : {1, 2, 3}) {
      SetThreadCount(threads);
      drawView(vs, v);
      const uint32_t* picture = vs.renderImage->pixels;
      const int32_t* depth = DepthBuffer(vs);
      // Copies are needed because the next drawing overwrites the same images. 76800 is 320 x 240,
      // the drawn picture before it is doubled to 640 x 480.
      std::vector<uint32_t> pixels(picture, picture + 76800), screen(vs.screenImage->pixels, vs.screenImage->pixels + 640 * 480);
      std::vector<int32_t> depths(depth, depth + 76800);
      if (threads == 1) {
        reference = pixels;
        referenceDepth = depths;
        referenceScreen = screen;
        int sprites = 0;
        // A rough check along x only, to make sure that sprites stand near the view.
        for (uint32_t k = 0; k < vs.spriteCount; ++k) sprites += std::abs(vs.sprites[k].spriteX - v.x) < 700;
        EXPECT_GT(sprites, 0) << v.what;
        continue;
      }
      EXPECT_TRUE(pixels == reference) << v.what << ", " << threads << " threads";
      EXPECT_TRUE(depths == referenceDepth) << v.what << ", " << threads << " threads";
      EXPECT_TRUE(screen == referenceScreen) << v.what << ", " << threads << " threads";
    }
  }
}

// Checksums of these views as the straightforward renderer, one column and one pixel at a time,
// drew them; the faster passes must keep every bit.
TEST(ParallelFrame, ThePicturesAreTheSameAsThoseOfTheSimpleRenderer) {
  Threads restore(0);
  FrameScene scene;
  ViewerState& vs = scene.world.vs;
  struct Sums {
    uint64_t pixels, depth, screen;
  };
  // The sums hold for exactly this scene: another seed, texture pattern or view setting can change
  // them without any error in a pass. An omitted row would be filled with zeros and fail.
  const Sums expected[std::size(VIEWS)] = {
      {0x2936716db4c98ff5ull, 0x223cb331d4aebdf3ull, 0x8cfbf9216af6ff2dull},
      {0x4c3d33b0eb766e61ull, 0x4ffee1b88b2572d6ull, 0x26989153025ac445ull},
      {0xacb1caf52a919d34ull, 0x522ccd37f807c3e3ull, 0x6afd97abd0dd4125ull},
      {0xa8832f80cae0cfb0ull, 0x17416aa9c97bf3cdull, 0x8bdf460264793c55ull},  // the last group drawn narrower
      {0x21bf30ffb3527d76ull, 0x7216eedb62943992ull, 0x68f89715c132ba35ull},
      {0x08e12674341d0325ull, 0x156ed4086987e325ull, 0x23875dfeb40da325ull},
  };
  // Every vector unit the processor has (the wider ones go no further than it offers).
  struct Units {
    // AVX2 is the highest limit used here, so setting it lifts the lower ones for later tests,
    // also after an early return.
    ~Units() { LimitVectorUnits(VectorUnits::AVX2); }
  } restoreUnits;
  for (const VectorUnits units : {VectorUnits::PORTABLE, VectorUnits::SSE2, VectorUnits::AVX2}) {
    LimitVectorUnits(units);
    for (size_t k = 0; k < std::size(VIEWS); ++k) {
      for (int32_t threads : {1, 2}) {
        SetThreadCount(threads);
        drawView(vs, VIEWS[k]);
        const Sums got{hashBytes(vs.renderImage->pixels, 76800 * 4), hashBytes(DepthBuffer(vs), 76800 * 4),
                       hashBytes(vs.screenImage->pixels, 640 * 480 * 4)};
        // Names the units really in use, which may be lower than the limit asked for.
        const std::string where = std::string(VIEWS[k].what) + ", " + std::to_string(threads) + " threads, units " +
                                  std::to_string(int(ActiveVectorUnits()));
        EXPECT_EQ(got.pixels, expected[k].pixels) << where;
        EXPECT_EQ(got.depth, expected[k].depth) << where;
        EXPECT_EQ(got.screen, expected[k].screen) << where;
      }
    }
  }
}

// Where the land's blocks and the sprites' bands are the same columns, a frame draws each band's
// sprites right after its land; elsewhere pass after pass. Either way the picture is the one the
// passes give one after the other, whatever the picture's width and the column groups.
TEST(ParallelFrame, LandAndSpritesTogetherDrawWhatThePassesDrawInTurn) {
  Threads restore(2);
  FrameScene scene;
  ViewerState& vs = scene.world.vs;
  const struct {
    int32_t width, height, colStep;
  } cases[] = {
      {640, 480, 2}, {640, 480, 1}, {640, 480, 16}, {660, 480, 16}, {672, 480, 8}, {1366, 768, 2}, {1366, 768, 4},
  };
  for (const auto& c : cases) {
    // The drawn picture is half as wide: 660 gives 330 columns, which groups of 16 do not divide
    // (20 groups and 10 columns over), while 672 gives 336, exactly 42 groups of 8.
    ASSERT_TRUE(ResizeViewerPicture(vs, c.width, c.height));
    View v = VIEWS[0];
    v.colStep = c.colStep;
    std::vector<uint32_t> pictures[2], screens[2];
    std::vector<int32_t> depths[2];
    for (int inTurn = 0; inTurn < 2; ++inTurn) {
      if (inTurn == 0) {
        drawView(vs, v);
      } else {
        drawView(vs, v);  // the same settings; then again pass by pass over the same start
        // The second drawing must start from the same three fills as drawView's, because its
        // results are still in the images.
        FillImage(*vs.renderImage, 0xFF102030u);
        FillImage(*vs.spareImage, MASK_COLOUR);
        FillImage(*vs.depthImage, 0);
        RenderTerrain(vs);
        RenderSprites(vs);
        ApplyDepthOfField(vs);
        // Where DoubleImage returns false, EnlargeImage makes the screen picture instead.
        if (!DoubleImage(vs.screenImage, vs.renderImage)) EnlargeImage(vs.screenImage, vs.renderImage);
      }
      // Taken from the state in each round, as the size changes with the case.
      const size_t pixels = size_t(vs.renderWidth) * vs.renderHeight;
      pictures[inTurn].assign(vs.renderImage->pixels, vs.renderImage->pixels + pixels);
      depths[inTurn].assign(DepthBuffer(vs), DepthBuffer(vs) + pixels);
      screens[inTurn].assign(vs.screenImage->pixels, vs.screenImage->pixels + size_t(c.width) * c.height);
    }
    const std::string where = std::to_string(c.width) + " x " + std::to_string(c.height) + ", groups of " + std::to_string(c.colStep);
    EXPECT_TRUE(pictures[0] == pictures[1]) << where;
    EXPECT_TRUE(depths[0] == depths[1]) << where;
    EXPECT_TRUE(screens[0] == screens[1]) << where;
    // Two pictures in which nothing was drawn would also be equal.
    EXPECT_NE(pictures[0], std::vector<uint32_t>(pictures[0].size(), 0xFF102030u)) << where;
  }
}

TEST(ParallelFrame, CoarsestColumnsStillDrawEveryFrameWithoutMaskColour) {
  FrameScene scene;
  ViewerState& vs = scene.world.vs;
  vs.camX = vs.camY = 512;
  vs.camZ = CellAt(vs, 512, 512).height + vs.eyeHeight;
  FrameInput dot;
  dot.typed = '.';
  // Twenty presses go well past the limit: 2 doubled seven times is 256, and 512 would be more
  // than the 320 columns.
  for (int press = 0; press < 20; ++press) {
    ApplyControls(vs, dot, [] { return 0.5; });
    RenderFrame(vs);
    ASSERT_LE(vs.colStep, int32_t(vs.renderWidth)) << "after " << press + 1 << " presses";
    // The mask colour marks see-through pixels, so none may be left in a finished picture.
    for (uint32_t i = 0; i < vs.renderPixelCount; ++i) ASSERT_NE(vs.renderImage->pixels[i], MASK_COLOUR) << "press " << press + 1 << ", pixel " << i;
  }
  EXPECT_EQ(vs.colStep, 256);
  // The picture still follows the view: another heading draws another picture.
  std::vector<uint32_t> before(vs.renderImage->pixels, vs.renderImage->pixels + 76800);
  // One radian, far more than the angle of a single column, so the land in view has to change even
  // with such wide groups.
  vs.heading += 1.0;
  RenderFrame(vs);
  EXPECT_FALSE(std::equal(before.begin(), before.end(), vs.renderImage->pixels));
}

}  // namespace
