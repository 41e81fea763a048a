// Sprites (placement, clipping, angular window, depth test, fog) and the depth-of-field pass.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "voxel/frame/blend.h"
#include "voxel/frame/render_sprites.h"
#include "voxel/world/terrain_gen.h"
#include "voxel_fixture.h"

using namespace voxel;
using voxeltest::FlatWorld;
using voxeltest::TREE;

namespace {

// Checks sprite drawing and the depth-of-field pass by looking at single pixels and depths. Both
// parts build on a flat world with solid textures, so expected columns, rows and colours can be
// worked out by hand. The sprite tests add trees around a fixed camera, call RenderSprites and
// look for pixels that no longer hold the fill colour. The focus tests render no terrain: they
// paint the picture, set depths by hand and then call ApplyDepthOfField, which reads both.
constexpr double PI = std::numbers::pi;
// Fills the picture before each drawing, so a pixel of another colour was drawn by a sprite.
constexpr uint32_t UNTOUCHED = 0xFF0A0B0Cu;

// A walker at (100, 512) on flat land of height 100, eyes at 118, looking along +x at sky.
struct SpriteScene : FlatWorld {
  SpriteScene() : FlatWorld(1024) {
    vs.camX = 100;
    vs.camY = 512;
    FillImage(*vs.renderImage, UNTOUCHED);
    // Depth 0 means that nothing has been drawn there, as for sky, so a sprite at 100 wins over it
    // even though 100 is the larger number.
    FillImage(*vs.depthImage, 0);
  }
  // The angle is in radians from the +x axis of the map, not from the heading. Height 164 is 64
  // above the flat ground, the same lift the world generator gives its trees.
  void treeAt(double angle, double distance, TextureIndex texture = TEX_TREE1) {
    AddSprite(vs.camX + distance * std::cos(angle), vs.camY + distance * std::sin(angle), 164, vs.textures[texture], vs);
  }
  int drawn() const {
    int n = 0;
    for (int i = 0; i < 76800; ++i) n += vs.renderImage->pixels[i] != UNTOUCHED;
    return n;
  }
};

TEST(Sprites, ATreeAheadAtDistance100CoversRowsZeroTo141) {
  SpriteScene scene;
  scene.treeAt(0, 100);
  RenderSprites(scene.vs);
  // scale 1.2, size 153, square from column 84 and row -11 (clipped to 0) to 236 and 141.
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Rows have no lower bound here because the square begins above the picture. The column ends
      // follow from the size: 84 + 153 - 1 = 236.
      const bool inside = x >= 84 && x <= 236 && y <= 141;
      ASSERT_EQ(scene.pixel(x, y), inside ? TREE : UNTOUCHED) << x << "," << y;
      ASSERT_EQ(scene.depth(x, y), inside ? 100 : 0) << x << "," << y;
    }
  }
}

TEST(Sprites, OnlyThoseWithinFiftyFourDegreesOfTheViewAreDrawn) {
  // Angles are those of the tree on the map, so what counts is their difference from the heading
  // after whole turns are dropped. Heading -7 is about -401 degrees, the same as -41; a tree at
  // 330, the same as -30, is then 11 degrees to the right, and one at 300 is 19 to the left.
  const struct {
    double heading, angleDegrees;
    int drawnSide;  // -1 left half, 1 right half, 0 nothing
  } cases[] = {
      {0, 50, 1}, {0, -50, -1}, {0, 53, 1}, {0, 60, 0}, {0, -60, 0}, {0, 55, 0}, {0, 180, 0},
      // Across the wrap of the heading: 6.2 rad looks just below 2 pi.
      {6.2, 0.1 * 180 / PI, 1}, {0.1, -0.1 * 180 / PI, -1},
      // The arrow keys turn without wrapping the heading: whole turns either way change nothing.
      {0.3 - 4 * PI, 40, 1}, {0.3 + 4 * PI, 0, -1}, {-7, 330, 1}, {-7, 300, -1}, {-7, 180, 0}, {13, 0, -1}, {13, 90, 0},
      {0.3 + 6 * PI, 60, 1},
  };
  for (const auto& c : cases) {
    SpriteScene scene;
    scene.vs.heading = c.heading;
    scene.treeAt(c.angleDegrees * PI / 180, 100);
    RenderSprites(scene.vs);
    // A tree near the middle covers columns in both halves, so its side is the half with more
    // drawn pixels. With none drawn the counts tie at 0 and the side is 0.
    int left = 0, right = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        if (scene.pixel(x, y) != UNTOUCHED) (x < 160 ? left : right)++;
    const int side = right > left ? 1 : (left > right ? -1 : 0);
    EXPECT_EQ(side, c.drawnSide) << c.heading << " / " << c.angleDegrees << ": " << left << " left, " << right << " right";
  }
}

TEST(Sprites, TooNearOrTooFarIsNotDrawn) {
  const struct {
    double dx, dy;
    bool drawn;
  } cases[] = {{1, 0, false}, {0.6, 0.6, false}, {0, 0, false}, {1.1, 0, true}, {767, 0, true}, {767.4, 0, false}, {800, 0, false}};
  // Distance exactly 1 is still too near, and (0.6, 0.6) is only about 0.85 away. At the far end
  // 767 is drawn and 767.4 is not.
  for (const auto& c : cases) {
    SpriteScene scene;
    AddSprite(scene.vs.camX + c.dx, scene.vs.camY + c.dy, 164, scene.vs.textures[TEX_TREE1], scene.vs);
    RenderSprites(scene.vs);
    EXPECT_EQ(scene.drawn() > 0, c.drawn) << c.dx << "," << c.dy;
  }
}

TEST(Sprites, DistantSpritesFadeTowardWhite) {
  SpriteScene scene;
  scene.treeAt(0, 700);
  RenderSprites(scene.vs);
  // The loop skips undrawn pixels, so without this check an empty picture would pass.
  ASSERT_GT(scene.drawn(), 0);
  for (int i = 0; i < 76800; ++i) {
    if (scene.vs.renderImage->pixels[i] == UNTOUCHED) continue;
    // The alpha is 2 * 60 = 120, or 0x78. By the same sum the fade starts from 0 at distance 640.
    ASSERT_EQ(scene.vs.renderImage->pixels[i], BlendOver(0x78FFFFFFu, TREE)) << "white at 2 * (128 - 768 + 700)";
    ASSERT_NE(scene.vs.renderImage->pixels[i], TREE);
    ASSERT_EQ(DepthBuffer(scene.vs)[i], 700);
  }
}

TEST(Sprites, DepthTestLetsTheNearerThingWinPixelByPixel) {
  const double tenDegrees = 10 * PI / 180;
  // Adding the trees in both orders shows that distance decides, not the order in the list.
  for (bool nearFirst : {true, false}) {
    SpriteScene scene;
    // The fixture paints all the trees alike, so the far one needs a colour of its own.
    FillImage(*scene.vs.textures[TEX_TREE2], 0xFF804020u);
    if (nearFirst) scene.treeAt(0, 100, TEX_TREE1);
    scene.treeAt(tenDegrees, 150, TEX_TREE2);  // columns 162 to 265, partly behind the near tree
    if (!nearFirst) scene.treeAt(0, 100, TEX_TREE1);
    RenderSprites(scene.vs);
    // Column 200 lies in both squares, 84 to 236 and 162 to 265, so the nearer tree must show
    // there; column 250 lies in the farther one alone.
    EXPECT_EQ(scene.pixel(200, 100), TREE) << "near first: " << nearFirst;
    EXPECT_EQ(scene.depth(200, 100), 100);
    EXPECT_EQ(scene.pixel(250, 100), 0xFF804020u) << "near first: " << nearFirst;
    EXPECT_EQ(scene.depth(250, 100), 150);
  }
  // Terrain nearer than the sprite hides it; farther terrain does not.
  for (int32_t terrain : {50, 150}) {
    SpriteScene scene;
    FillImage(*scene.vs.depthImage, terrain);
    scene.treeAt(0, 100);
    RenderSprites(scene.vs);
    EXPECT_EQ(scene.pixel(160, 100), terrain < 100 ? UNTOUCHED : TREE) << terrain;
  }
}

TEST(Sprites, MaskTexelsAreSeeThrough) {
  SpriteScene scene;
  Image& tree = *scene.vs.textures[TEX_TREE1];
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 128; ++x) PixelAt(tree, x, y) = MASK_COLOUR;
  scene.treeAt(0, 100);
  RenderSprites(scene.vs);
  // The square's middle is column 160, so column 100 takes its texel from the masked half and
  // column 200 from the other.
  EXPECT_EQ(scene.pixel(100, 100), UNTOUCHED);
  EXPECT_EQ(scene.pixel(200, 100), TREE);
}

TEST(Sprites, ASquareWhollyOutsideThePictureDrawsNothing) {
  SpriteScene scene;
  scene.treeAt(50 * PI / 180, 700);   // passes the angular window, lands right of the picture
  scene.treeAt(-50 * PI / 180, 700);  // and left of it
  RenderSprites(scene.vs);
  EXPECT_EQ(scene.drawn(), 0);
  scene.vs.horizonShift = 240;  // looking up: a small far tree falls below the picture
  scene.treeAt(0, 500);
  // The two side trees are still in the list, so this pass must leave out all three.
  RenderSprites(scene.vs);
  EXPECT_EQ(scene.drawn(), 0);
}

// Picture for the depth-of-field tests: every pixel tells its place; depth 0 (sky) unless set.
struct FocusScene : FlatWorld {
  FocusScene() : FlatWorld(8) {
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) PixelAt(*vs.renderImage, x, y) = colourAt(x, y);
    FillImage(*vs.depthImage, 0);
  }
  // Red is the column, green the row and blue mixes both: (100, 50) gives 0xFF64325E. Red and blue
  // repeat after 256 columns.
  static uint32_t colourAt(int x, int y) { return 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y) << 8 | uint32_t((x * 3 + y) & 255); }
  void setDepth(int x, int y, int32_t d) { DepthBuffer(vs)[y * 320 + x] = d; }
  // The expected soft colour: the neighbours one step left and right and one row up and down, each
  // channel summed and shifted by 2, which drops the remainder.
  static uint32_t averageAround(int x, int y, int step) {
    uint32_t r = 0, g = 0, b = 0;
    for (uint32_t c : {colourAt(x + step, y), colourAt(x - step, y), colourAt(x, y - 1), colourAt(x, y + 1)}) {
      r += (c >> 16) & 255;
      g += (c >> 8) & 255;
      b += c & 255;
    }
    return 0xFF000000u | (r >> 2) << 16 | (g >> 2) << 8 | (b >> 2);
  }
};

TEST(DepthOfField, SoftensWhatLiesFarFromTheFocusAndNeverTheSky) {
  // The depth at the picture's centre sets the focus, and a difference of 317 softens while 316
  // does not: 357 - 40 and 400 - 83 are both 317. Sky at the centre acts as a focus of 768, since
  // 768 - 451 is 317 and 768 - 452 is 316. A pixel of depth 0 stays sharp whatever the focus.
  const struct {
    int32_t centre, depth;
    bool soft;
  } cases[] = {
      {40, 356, false}, {40, 357, true}, {40, 1, false}, {400, 83, true}, {400, 84, false},
      {0, 452, false},  {0, 451, true},  {0, 1000, false}, {40, 0, false},
  };
  for (const auto& c : cases) {
    FocusScene scene;
    scene.setDepth(160, 120, c.centre);
    scene.setDepth(100, 50, c.depth);
    ApplyDepthOfField(scene.vs);
    const uint32_t expected = c.soft ? FocusScene::averageAround(100, 50, 2) : FocusScene::colourAt(100, 50);
    EXPECT_EQ(scene.pixel(100, 50), expected) << c.centre << " / " << c.depth;
    // The colours rise evenly, so the average around (100, 50) equals that pixel's own colour.
    // Softening shows here instead: column 101 takes the colour of its group in place of its own
    // 0xFF653261.
    EXPECT_EQ(scene.pixel(101, 50), c.soft ? expected : FocusScene::colourAt(101, 50)) << "the whole column group";
    EXPECT_EQ(scene.pixel(102, 50), FocusScene::colourAt(102, 50));
  }
}

TEST(DepthOfField, EdgePixelsDivideByFourWhateverTheyAdd) {
  FocusScene scene;
  FillImage(*scene.vs.renderImage, 0xFF808080u);
  FillImage(*scene.vs.depthImage, 400);
  // Everything else lies 360 from this focus, beyond the limit, so the whole picture but the
  // centre is softened.
  scene.setDepth(160, 120, 40);
  ApplyDepthOfField(scene.vs);
  EXPECT_EQ(scene.pixel(10, 10), 0xFF808080u);
  // Three neighbours of 0x80 divided by four give 0x60, and two give 0x40, so edges darken.
  EXPECT_EQ(scene.pixel(10, 0), 0xFF606060u) << "row 0 has no row above";
  EXPECT_EQ(scene.pixel(0, 0), 0xFF404040u) << "the first pixel has two neighbours";
  EXPECT_EQ(scene.pixel(10, 239), 0xFF606060u) << "the last row has no row below";

  scene.vs.colStep = 1;
  // The first pass left darkened edges, so the picture is filled again before the next one.
  FillImage(*scene.vs.renderImage, 0xFF808080u);
  ApplyDepthOfField(scene.vs);
  EXPECT_EQ(scene.pixel(318, 239), 0xFF404040u) << "the very last pixel never counts as a neighbour";
  // The pixel below is the last one and does not count, yet three do: left, above, and the next in
  // memory, which is the first pixel of row 239.
  EXPECT_EQ(scene.pixel(319, 238), 0xFF606060u);
}

TEST(DepthOfField, PixelsPastTheLastWholeGroupAreMask) {
  FocusScene scene;
  scene.vs.colStep = 7;  // 76800 = 7 * 10971 + 3
  Image* before = scene.vs.renderImage;
  // All depths are 0, so this pass copies the whole groups unchanged. They end at pixel 76796,
  // which is column 316 of the last row.
  ApplyDepthOfField(scene.vs);
  EXPECT_NE(scene.vs.renderImage, before) << "the new picture takes the old one's place";
  EXPECT_EQ(scene.pixel(316, 239), FocusScene::colourAt(316, 239));
  for (int x = 317; x < 320; ++x) EXPECT_EQ(scene.pixel(x, 239), MASK_COLOUR) << x;
  // A second pass starts from the new picture, not a stale one.
  PixelAt(*scene.vs.renderImage, 5, 5) = 0xFF123456u;
  ApplyDepthOfField(scene.vs);
  EXPECT_EQ(scene.pixel(5, 5), 0xFF123456u);
}

}  // namespace
