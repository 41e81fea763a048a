// Height refinement, ground colours and shadow, and the whole world on small maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "voxel/frame/blend.h"
#include "voxel/world/terrain_gen.h"
#include "voxel_fixture.h"

using namespace voxel;

namespace {

// Checks world generation from its smallest steps up to whole maps. WorldRandom takes either a
// seed or a script that answers each draw by stream, cell and draw number, so single passes can be
// worked out by hand with chosen numbers. Refinement, averaging, ground colour and shadow are
// checked alone first. The whole-world tests then run GenerateWorld and work out the expected
// colours again from the finished heights with those same functions. The last test swaps the map's
// allocator for one that refuses.
const ScriptedNumbers ZERO_NUMBERS = [](uint32_t, uint64_t, uint32_t) { return 0.0; };
// Keeps the address of the script above, which therefore has to be declared first and to live as
// long.
const WorldRandom ZERO(&ZERO_NUMBERS);

// The figures fit 1 + 768 * first * second: 0.75 * 0.75 gives 433. High ground then moves by 256 *
// (third - 0.5), here -128 to 305, and low ground rises by 64 * fourth, here 32 to 337. The height
// of 2.5 and that of 193.5 check that halves round to even, to 2 and 194.
TEST(Heights, FirstPassSeedsTwoByTwoBlocksFromTheProductOfTwoRandoms) {
  const int n = 1024;
  std::vector<int32_t> h(size_t(n) * n, 0);
  const double almostOne = 0.9999999999999999;
  // The script is asked by cell index, row by row: cell (256, 512) is 512 * 1024 + 256 = 524544.
  auto cell = [&](int x, int y) { return uint64_t(y) * n + x; };
  // The numbers of each cell by draw: 0 and 1 multiplied, 2 moves high ground, 3 raises low ground.
  const std::map<std::pair<uint64_t, uint32_t>, double> numbers = {
      {{cell(256, 256), 0}, 0.0625},   {{cell(256, 256), 1}, 0.03125}, {{cell(256, 256), 3}, 0.0},  // 2.5 rounds to even 2
      {{cell(512, 256), 0}, almostOne}, {{cell(512, 256), 1}, almostOne}, {{cell(512, 256), 2}, 0.5},  // 769, moved by 0
      {{cell(256, 512), 0}, 0.5},      {{cell(256, 512), 1}, 0.5},     {{cell(256, 512), 3}, 1.0 / 128},  // 193.5 to 194
      {{cell(512, 512), 0}, 0.75},     {{cell(512, 512), 1}, 0.75},    {{cell(512, 512), 2}, 0.0},  // 433 drops to 305,
      {{cell(512, 512), 3}, 0.5},                                                                     // then rises by 32
  };
  std::vector<std::pair<uint64_t, uint32_t>> asked;
  // The refinement may ask from several threads at once, so the list needs a lock, and its order
  // means nothing until it is sorted.
  std::mutex askedMutex;
  const ScriptedNumbers script = [&](uint32_t stream, uint64_t c, uint32_t draw) {
    EXPECT_EQ(stream, HeightStream(256));
    std::lock_guard lock(askedMutex);
    asked.emplace_back(c, draw);
    auto found = numbers.find({c, draw});
    // A draw missing from the table gets a number all the same, but it is in the list of those
    // asked and fails the comparison below.
    return found == numbers.end() ? 0.999 : found->second;
  };
  RefineHeights(h.data(), n, 256, WorldRandom(&script));
  std::sort(asked.begin(), asked.end());
  // The map hands out its keys in sorted order, so this list already matches the sorted one. A
  // number drawn twice would make the lists differ.
  std::vector<std::pair<uint64_t, uint32_t>> wanted;
  for (const auto& [key, value] : numbers) wanted.push_back(key);
  EXPECT_EQ(asked, wanted) << "each cell draws exactly the numbers its heights call for";
  const struct {
    int x, y, v;
  } points[] = {{256, 256, 2}, {512, 256, 769}, {256, 512, 194}, {512, 512, 337}};
  // Each seed fills a 2 x 2 block at half the step: (256, 256) also sets (384, 256), (256, 384)
  // and (384, 384). The whole map is compared, so a height written elsewhere fails too.
  std::vector<int32_t> expected(size_t(n) * n, 0);
  for (const auto& p : points)
    for (int dy : {0, 128})
      for (int dx : {0, 128}) expected[size_t(p.y + dy) * n + p.x + dx] = p.v;
  EXPECT_EQ(h, expected);
}

TEST(Heights, LaterPassesAverageNeighboursInPlace) {
  const int n = 512;
  std::vector<int32_t> h(size_t(n) * n, 0);
  auto at = [&](int x, int y) -> int32_t& { return h[size_t(y) * n + x]; };
  at(256, 256) = 300;
  // Each cell becomes the mean of itself and its four neighbours 128 away, row by row from the
  // top. (256, 128) sees the 300 below it and becomes 300 / 5 = 60. The zero draws add nothing to
  // these heights.
  RefineHeights(h.data(), n, 128, ZERO);
  EXPECT_EQ(at(128, 128), 0);
  EXPECT_EQ(at(256, 128), 60);
  EXPECT_EQ(at(128, 256), 60);
  // (300 + 60 + 60) / 5: the two neighbours written earlier in this pass already count.
  EXPECT_EQ(at(256, 256), 84);
  // Results are copied in blocks half a step wide: (320, 320) belongs to the cell at (256, 256),
  // and (192, 320) to the one at (128, 256).
  EXPECT_EQ(at(320, 320), 84);
  EXPECT_EQ(at(192, 320), 60);
}

TEST(Heights, WholeRefinementLeavesTheEdgesAtZeroAndFollowsTheGenerator) {
  const int n = 1024;
  std::vector<int32_t> a(size_t(n) * n, 0), b(size_t(n) * n, 0), c(size_t(n) * n, 0);
  GenerateHeights(a.data(), n, WorldRandom(7));
  GenerateHeights(b.data(), n, WorldRandom(7));
  GenerateHeights(c.data(), n, WorldRandom(8));
  EXPECT_EQ(a, b) << "the same seed gives the same island";
  EXPECT_NE(a, c) << "another seed gives another island";
  int land = 0;
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(a[i], 0);
    ASSERT_EQ(a[size_t(n - 1) * n + i], 0);
    ASSERT_EQ(a[size_t(i) * n], 0);
    ASSERT_EQ(a[size_t(i) * n + n - 1], 0);
  }
  for (int32_t v : a) {
    ASSERT_GE(v, 0);
    land += v > 64;
  }
  // More than 262144 of the 1048576 cells must rise above 64, so a map that stayed nearly flat
  // fails.
  EXPECT_GT(land, n * n / 4);
}

// nearbyint rounds halves to even in the default rounding mode and serves as the reference. Exact
// halves come up only for counts 2 and 4; an odd count cannot leave a remainder of one half.
TEST(Heights, AveragesRoundLikeTheDivisionOfDoublesWithHalvesToEven) {
  for (int32_t count = 1; count <= 5; ++count) {
    // The larger sums sit on both sides of 2 to the 24th and just above 2 to the 30th, beyond the
    // range that the loop below runs through in full.
    for (int64_t sum : {int64_t(0), int64_t(1), int64_t(2), int64_t(3), int64_t(7), int64_t((1 << 24) - 1), int64_t(1) << 24, (int64_t(1) << 30) + 3}) {
      ASSERT_EQ(AverageRounded(sum, count), int32_t(std::nearbyint(double(sum) / count))) << sum << " / " << count;
    }
    for (int64_t sum = 0; sum < 200000; ++sum) {
      ASSERT_EQ(AverageRounded(sum, count), int32_t(std::nearbyint(double(sum) / count))) << sum << " / " << count;
    }
  }
  EXPECT_EQ(AverageRounded(5, 2), 2);
  EXPECT_EQ(AverageRounded(7, 2), 4);
  EXPECT_EQ(AverageRounded(10, 4), 2);
  EXPECT_EQ(AverageRounded(14, 4), 4);
}

TEST(GroundColour, GrassBelow257RockFrom511AndMixedBetween) {
  const uint32_t grass = 0xFF20C040u, rock = 0xFF808080u;
  // Below and above the band the colour stays pure, even at -5 or 900. At 383, halfway, each
  // channel is the mean: red 0x20 and 0x80 give 0x50.
  const struct {
    int32_t height;
    uint32_t colour;
  } cases[] = {{-5, grass}, {100, grass}, {256, grass}, {300, 0xFF31B54Bu}, {383, 0xFF50A060u}, {450, 0xFF698F71u}, {511, rock}, {900, rock}};
  for (const auto& c : cases) EXPECT_EQ(GroundColour(grass, rock, c.height), c.colour) << c.height;
}

// A step counts when a cell is higher than the shaded cell and all those between. From height 10,
// the row 20, 15, 25, 24, 30 gives three steps, at 20, 25 and 30; the dips to 15 and 24 add
// nothing.
TEST(Shadow, CountsEachRiseAmongTheFifteenCellsBefore) {
  const struct {
    const char* what;
    std::vector<int32_t> before;  // nearest first
    int32_t steps;
  } cases[] = {
      {"flat", {10, 10, 10, 10}, 0},
      {"lower", {5, 3, 1}, 0},
      {"five rising", {11, 12, 13, 14, 15}, 5},
      {"rises and dips", {20, 15, 25, 24, 30}, 3},
      {"sixteenth cell is out of reach", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 99}, 0},
      {"fifteenth is in reach", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 99}, 1},
  };
  for (const auto& c : cases) {
    // The table lists the nearest cell first, while the map holds it last, so the row is reversed
    // and the shaded cell, of height 10, put at its end.
    std::vector<int32_t> heights(c.before.rbegin(), c.before.rend());
    heights.push_back(10);
    EXPECT_EQ(ShadowSteps(heights.data(), int64_t(heights.size()) - 1), c.steps) << c.what;
  }
  const int32_t start[] = {50, 40, 30};
  EXPECT_EQ(ShadowSteps(start, 0), 0) << "nothing before the first cell";
  EXPECT_EQ(ShadeColour(0xFF808080u, 0), 0xFF808080u);
  // Red and green fall from 128 to 128 * 205 / 255, about 103 or 0x67. Blue gains 16 * 50 / 255,
  // about 3, and ends at 0x6A.
  EXPECT_EQ(ShadeColour(0xFF808080u, 5), 0xFF67676Au) << "0x000010 at alpha 50";
}

TEST(Sprites, AddSpriteGrowsAndKeepsEveryEntryInOrder) {
  ViewerState vs;
  // The sprite keeps the image's address, as the loop below checks, so an image without pixels
  // will do.
  Image image{1, 1, 4, nullptr};
  for (int k = 0; k < 1000; ++k) ASSERT_TRUE(AddSprite(k, k + 1, k + 2, &image, vs));
  ASSERT_EQ(vs.spriteCount, 1000u);
  for (int k = 0; k < 1000; ++k) {
    EXPECT_EQ(vs.sprites[k].spriteX, k);
    EXPECT_EQ(vs.sprites[k].spriteZ, k + 2);
    EXPECT_EQ(vs.sprites[k].spriteImage, &image);
  }
  // No ShutdownViewer runs in this test, so the array is given back by hand.
  std::free(vs.sprites);
}

// A viewer ready to generate a small square map, with the program's messages kept in a list. The
// images must be created before their texels are painted; the destructor hands everything to
// ShutdownViewer.
struct SmallWorld {
  ViewerState vs;
  std::vector<std::string> printed;
  explicit SmallWorld(uint32_t side) {
    SetViewerDefaults(vs);
    CreateViewerImages(vs);
    vs.mapWidth = vs.mapHeight = side;
    for (int v = 0; v < 256; ++v)
      for (int u = 0; u < 256; ++u) {
        // Grass carries its texel's place in green and blue, rock in red and green, so a colour
        // taken from the wrong texel or the wrong texture does not match.
        PixelAt(*vs.textures[TEX_GRASS], u, v) = 0xFF000000u | uint32_t(u) << 8 | uint32_t(v);
        PixelAt(*vs.textures[TEX_ROCK], u, v) = 0xFF000000u | uint32_t(u) << 16 | uint32_t(v) << 8;
      }
  }
  ~SmallWorld() { ShutdownViewer(vs); }
  bool generate(uint64_t seed, std::string* failure = nullptr) {
    return GenerateWorld(vs, WorldRandom(seed), [&](const std::string& line) { printed.push_back(line); }, failure);
  }
};

TEST(World, CellsGetHeightsShadedGroundColoursAndCoarseColours) {
  const uint32_t n = 512;
  SmallWorld world(n);
  ASSERT_TRUE(world.generate(3));
  EXPECT_EQ(world.printed, (std::vector<std::string>{"Texturing...", "done"}));
  ViewerState& vs = world.vs;
  std::vector<int32_t> heights(size_t(n) * n);
  // ShadowSteps wants a plain array of heights, while the map keeps them inside its cells. It is
  // given one index into the whole map, so for a cell near the start of a row the cells before it
  // include the end of the row above.
  for (size_t i = 0; i < heights.size(); ++i) heights[i] = vs.cells[i].height;
  for (uint32_t y = 0; y < n; ++y) {
    for (uint32_t x = 0; x < n; ++x) {
      const int64_t i = int64_t(y) * n + x;
      const MapCell& cell = vs.cells[i];
      // The textures repeat every 256 cells: column 300 takes texel column 44.
      const uint32_t ground = GroundColour(PixelAt(*vs.textures[TEX_GRASS], x & 255, y & 255),
                                           PixelAt(*vs.textures[TEX_ROCK], x & 255, y & 255), cell.height);
      ASSERT_EQ(cell.colour, ShadeColour(ground, ShadowSteps(heights.data(), i))) << x << "," << y;
      // Clearing the lowest bit finds the top left cell of each 2 x 2 block: (5, 3) takes the
      // colour of (4, 2).
      ASSERT_EQ(cell.coarseColour, CellAt(vs, x & ~1u, y & ~1u).colour) << x << "," << y;
    }
  }
  for (uint32_t k = 0; k < n; ++k) {
    ASSERT_EQ(CellAt(vs, k, 0).height, 0);
    ASSERT_EQ(CellAt(vs, 0, k).height, 0);
    ASSERT_EQ(CellAt(vs, k, n - 1).height, 0);
    ASSERT_EQ(CellAt(vs, n - 1, k).height, 0);
  }
}

TEST(World, MinimapShowsOneCellPer32thOfTheMapAndWaterInBlue) {
  const uint32_t n = 1024;  // one minimap pixel per 8 x 8 cells
  SmallWorld world(n);
  ASSERT_TRUE(world.generate(5));
  ViewerState& vs = world.vs;
  int land = 0;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const MapCell& cell = CellAt(vs, x * 8, y * 8);
      // A height equal to the water level counts as water.
      const uint32_t expected = cell.height > vs.waterLevel ? cell.colour : 0xFF8080FFu;
      ASSERT_EQ(PixelAt(*vs.minimapImage, x, y), expected) << x << "," << y;
      land += cell.height > vs.waterLevel;
    }
  }
  // This is cell (0, 296), on the map's edge, where heights stay 0; the next check looks at cell
  // (512, 0) on another edge.
  EXPECT_EQ(PixelAt(*vs.minimapImage, 0, 37), 0xFF8080FFu);
  EXPECT_EQ(PixelAt(*vs.minimapImage, 64, 0), 0xFF8080FFu);
  EXPECT_GT(land, 1000);
}

TEST(World, SpritesStandOnHighEnoughCellsWithTheirImagesHeights) {
  SmallWorld world(1024);
  ASSERT_TRUE(world.generate(11));
  ViewerState& vs = world.vs;
  // The checks sit inside the loop, so a world with no sprites would pass without this.
  ASSERT_GT(vs.spriteCount, 20u);
  int trees = 0;
  for (uint32_t k = 0; k < vs.spriteCount; ++k) {
    const Sprite& s = vs.sprites[k];
    // The cast drops the fraction of the position and so finds the cell the sprite stands on.
    const int32_t h = CellAt(vs, int64_t(s.spriteX), int64_t(s.spriteY)).height;
    ASSERT_GT(h, 67);
    if (s.spriteImage == vs.textures[TEX_LEAVES]) {
      EXPECT_GE(s.spriteZ, h - 8);
      EXPECT_LT(s.spriteZ, h + 9);
      continue;
    }
    ++trees;
    EXPECT_EQ(s.spriteZ, h + 64);
    // The ranges overlap: ground from 101 to 299 may carry all three kinds of tree, while above
    // 299 the first kind is out and from 340 up all are.
    if (s.spriteImage == vs.textures[TEX_TREE1]) EXPECT_LT(h, 300);
    else if (s.spriteImage == vs.textures[TEX_TREE2]) EXPECT_TRUE(h > 80 && h < 340);
    else if (s.spriteImage == vs.textures[TEX_TREE3]) EXPECT_TRUE(h > 100 && h < 340);
    else ADD_FAILURE() << "sprite with a foreign image";
  }
  EXPECT_GT(trees, 0);
}

// Globals, since the allocator is a plain function that carries no state; both are set anew before
// each case.
int gAllocations = 0;
int gFailFrom = 0;
// Refuses from request number gFailFrom on: 1 turns down the first, 2 grants one and then refuses,
// and 99 is out of reach here.
void* countingAllocator(size_t count, size_t size) {
  ++gAllocations;
  return gAllocations >= gFailFrom ? nullptr : std::calloc(count, size);
}

TEST(World, MemoryThatCannotBeHadIsRefusedWithAReason) {
  // The need comes to 16 bytes a cell: 512 * 512 * 16 is 4 MiB. Sizes that cannot be made are
  // refused before any memory is asked for, hence the zero allocations.
  const struct {
    const char* what;
    uint32_t width, height;
    int failFrom, allocations;
    const char* says;
  } cases[] = {
      {"map refused", 512, 512, 1, 1, "Not enough memory for the map: 512 x 512 cells need 4 MiB."},
      {"heights refused", 512, 512, 2, 2, "Not enough memory for the map: 512 x 512 cells need 4 MiB."},
      {"far too wide", 1u << 20, 1u << 20, 99, 0, "cannot be made"},
      {"not square", 512, 256, 99, 0, "cannot be made"},
  };
  for (const auto& c : cases) {
    SmallWorld world(512);
    world.vs.mapWidth = c.width;
    world.vs.mapHeight = c.height;
    gAllocations = 0;
    gFailFrom = c.failFrom;
    SetMapAllocator(countingAllocator);
    std::string failure;
    const bool made = world.generate(1, &failure);
    // The default allocator goes back before the checks, so the counting one does not reach later
    // tests.
    SetMapAllocator(nullptr);
    EXPECT_FALSE(made) << c.what;
    // In the second case the map's memory was granted before the heights were refused, so cells
    // must be null again by the time the destructor runs.
    EXPECT_EQ(world.vs.cells, nullptr) << c.what;
    EXPECT_EQ(gAllocations, c.allocations) << c.what;
    EXPECT_NE(failure.find(c.says), std::string::npos) << c.what << ": " << failure;
    // Even the first message has to wait until the memory is there.
    EXPECT_TRUE(world.printed.empty()) << c.what;
  }
  EXPECT_EQ(MapMemoryNeed(4096, 4096), 256u << 20);
}

}  // namespace
