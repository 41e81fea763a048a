// Start values, images and textures of the set-up, the status texts and the minimap.
#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "test_support.h"
#include "voxel/image/font8x8.h"
#include "voxel/frame/overlay.h"
#include "voxel/viewer_setup.h"
#include "voxel_fixture.h"

using namespace voxel;

namespace {

// Checks the viewer from its start values to the texts and small map drawn over the finished
// picture. The set-up tests take a bare ViewerState through defaults, images, textures and
// shutdown, in that order, because each step works on what the one before it left in the state.
// The overlay tests take a FlatWorld, set camera fields on its state, call one drawing function
// and read single pixels back from screenImage. Expected positions belong to the 640 x 480
// picture, except where a test resizes it.
TEST(Setup, StartValues) {
  ViewerState vs;
  SetViewerDefaults(vs);
  const struct {
    const char* field;
    double value, expected;
  } cases[] = {
      {"renderWidth", double(vs.renderWidth), 320},       {"renderHeight", double(vs.renderHeight), 240},
      {"halfRenderWidth", double(vs.halfRenderWidth), 160}, {"halfRenderHeight", double(vs.halfRenderHeight), 120},
      {"renderPixelCount", double(vs.renderPixelCount), 76800}, {"screenWidth", double(vs.screenWidth), 640},
      {"screenHeight", double(vs.screenHeight), 480},     {"eyeHeight", double(vs.eyeHeight), 18},
      {"fovDegrees", double(vs.fovDegrees), 60},          {"fogDistance", vs.fogDistance, 768},
      {"colStep", double(vs.colStep), 2},                 {"invertMouse", double(vs.invertMouse), 1},
      {"dofOn", double(vs.dofOn), 1},                     {"dofThreshold", double(vs.dofThreshold), 100000},
      {"projDist", double(vs.projDist), 306},             {"spritesOn", double(vs.spritesOn), 1},
      {"mapWidth", double(vs.mapWidth), 4096},            {"mapHeight", double(vs.mapHeight), 4096},
      {"waterLevel", double(vs.waterLevel), 64},          {"phaseStep", vs.phaseStep, 0.025},
      {"prevMouseX", double(vs.prevMouseX), 160},         {"prevMouseY", double(vs.prevMouseY), 120},
      {"angleStep", vs.angleStep, 60 * std::numbers::pi / 180 / 320 * 2},
      {"heading", vs.heading, 0},                         {"spriteCount", double(vs.spriteCount), 0},
  };
  // Every value is compared as a double, which holds these whole numbers exactly. Two are derived:
  // 60 degrees is 1.0472 radians, so projDist is 320 / 1.0472 = 305.6, rounded to 306, and
  // angleStep is the angle of one group of two columns, 1.0472 / 320 * 2, about 0.006545.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.value, c.expected) << c.field;
}

TEST(Setup, ImagesAndTexturesAreMadeInTheirColoursAndLoadedWhereFilesExist) {
  testsupport::TempDir dir;
  // A 2 x 1 grass file: the rest of the grass stays in the mask colour; other textures are missing.
  const unsigned char bmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,
                               0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0};
  // The length is passed because the data holds zero bytes; a string made from the pointer alone
  // would end at the first of them, after three characters.
  testsupport::writeFile(dir.file("grass.bmp"), std::string(reinterpret_cast<const char*>(bmp), sizeof bmp));

  ViewerState vs;
  SetViewerDefaults(vs);
  // A failure has to end the test here, since the lines below dereference the images.
  ASSERT_TRUE(CreateViewerImages(vs));
  LoadViewerTextures(vs, dir.path().string());
  EXPECT_EQ(vs.renderImage->width, 320);
  // The pitch counts bytes, not pixels: 320 pixels of 4 bytes are 1280.
  EXPECT_EQ(vs.renderImage->pitch, 320 * 4);
  EXPECT_EQ(vs.screenImage->height, 480);
  EXPECT_EQ(vs.minimapImage->width, 128);
  EXPECT_EQ(PixelAt(*vs.renderImage, 5, 5), OPAQUE_BLACK);
  EXPECT_EQ(PixelAt(*vs.screenImage, 600, 400), OPAQUE_BLACK);
  // Pixel (2, 2) lies outside the 2 x 1 picture in the file, so the mask colour is expected there
  // for the grass as well as for the textures without a file.
  for (int t = 0; t < TEXTURE_COUNT; ++t) {
    EXPECT_EQ(vs.textures[t]->width, TEXTURES[t].width) << TEXTURES[t].fileName;
    EXPECT_EQ(vs.textures[t]->height, TEXTURES[t].height) << TEXTURES[t].fileName;
    EXPECT_EQ(PixelAt(*vs.textures[t], 2, 2), MASK_COLOUR) << TEXTURES[t].fileName;
  }
  EXPECT_EQ(PixelAt(*vs.textures[TEX_GRASS], 0, 0), 0xFF302010u);
  EXPECT_EQ(PixelAt(*vs.textures[TEX_GRASS], 1, 0), 0xFF605040u);
  EXPECT_EQ(PixelAt(*vs.textures[TEX_SKY], 0, 0), MASK_COLOUR);

  // Shutdown must also clear the pointers: the checks below read them, and the second call sees
  // the same state again.
  ShutdownViewer(vs);
  EXPECT_EQ(vs.renderImage, nullptr);
  EXPECT_EQ(vs.textures[TEX_TREE3], nullptr);
  ShutdownViewer(vs);  // a second time is harmless
}

TEST(Setup, TexturesMissingFromTheWorkingFolderComeFromTheProgramFolder) {
  testsupport::TempDir work, program;
  // One-pixel BMPs: grass in both folders (the working folder's wins), rock only in the program's.
  auto onePixel = [](unsigned char b, unsigned char g, unsigned char r) {
    // BMP rows are padded to a multiple of four bytes, so the three bytes of the one pixel are
    // followed by a zero.
    const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,
                                 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, b, g, r, 0};
    return std::string(reinterpret_cast<const char*>(bmp), sizeof bmp);
  };
  testsupport::writeFile(work.file("grass.bmp"), onePixel(0x01, 0x02, 0x03));
  testsupport::writeFile(program.file("grass.bmp"), onePixel(0x11, 0x12, 0x13));
  testsupport::writeFile(program.file("rock.bmp"), onePixel(0x21, 0x22, 0x23));

  ViewerState vs;
  SetViewerDefaults(vs);
  ASSERT_TRUE(CreateViewerImages(vs));
  // Broken files: cut short in the working folder, not a BMP in the program's, and a cut one in
  // the working folder that hides a good one in the program's.
  const std::string good = onePixel(0x31, 0x32, 0x33);
  // 20 bytes end inside the 54-byte header, whereas the 56 bytes of tree3.bmp below hold the whole
  // header and only two of the four pixel bytes. The two cuts give different messages.
  testsupport::writeFile(work.file("water.bmp"), good.substr(0, 20));
  testsupport::writeFile(program.file("tree2.bmp"), "random bytes, not a picture");
  testsupport::writeFile(work.file("tree3.bmp"), good.substr(0, 56));
  testsupport::writeFile(program.file("tree3.bmp"), good);
  const std::vector<std::string> problems = LoadViewerTextures(vs, work.path().string(), program.path().string());
  // The arguments are blue, green, red and the pixel is alpha, red, green, blue: 0x01, 0x02, 0x03
  // become 0xFF030201.
  EXPECT_EQ(PixelAt(*vs.textures[TEX_GRASS], 0, 0), 0xFF030201u);
  EXPECT_EQ(PixelAt(*vs.textures[TEX_ROCK], 0, 0), 0xFF232221u);
  EXPECT_EQ(PixelAt(*vs.textures[TEX_SKY], 0, 0), MASK_COLOUR) << "in neither folder";
  EXPECT_EQ(PixelAt(*vs.textures[TEX_TREE3], 0, 0), MASK_COLOUR) << "the working folder's file counts, though broken";
  const std::string w = work.path().string() + "/", p = program.path().string() + "/";
  // Order counts in this comparison. A file found in neither folder is reported under the working
  // folder, a broken one under the folder it was found in, and grass and rock, which loaded, have
  // no line.
  const std::vector<std::string> expected = {
      w + "sky.bmp: cannot open: No such file or directory; the sky is drawn magenta",
      w + "tree_leaves.bmp: cannot open: No such file or directory; no bushes",
      w + "tree1.bmp: cannot open: No such file or directory; no trees of one kind",
      w + "water.bmp: cut short in its header; the water is drawn magenta",
      p + "tree2.bmp: not a BMP file; no trees of one kind",
      w + "tree3.bmp: cut short: its palette or pixels reach past the end; no trees of one kind",
  };
  EXPECT_EQ(problems, expected);
  ShutdownViewer(vs);
}

TEST(Setup, CameraStartsAtTheMapCentreAtEyeHeight) {
  voxeltest::FlatWorld world(64);
  // Only the centre cell gets this height, so reading any other cell would show: 77 + 18 for the
  // eyes gives 95.
  world.cell(32, 32).height = 77;
  PlaceCamera(world.vs);
  EXPECT_EQ(world.vs.camX, 32);
  EXPECT_EQ(world.vs.camY, 32);
  EXPECT_EQ(world.vs.camZ, 95);
}

TEST(Status, NumbersAreWrittenInTheirShortestForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{2048, "2048"}, {0, "0"}, {0.5, "0.5"}, {400.123456789, "400.123456789"}, {1.0 / 3, "0.3333333333333333"},
               {2 * std::numbers::pi, "6.283185307179586"}, {0.025, "0.025"}, {1e21, "1e+21"},
               {123456789012345678.0, "1.234567890123457e+17"}, {-17, "-17"}};
  // The cases fix a limit of 16 significant digits, with no trailing zeros: 1/3 ends after sixteen
  // threes, and 123456789012345678 is rounded to 1.234567890123457e+17. A text therefore need not
  // read back as exactly the same double.
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text);
}

TEST(Status, TextsShowPositionAngleRateAndSprites) {
  ViewerState vs;
  vs.camX = 2048.7;
  vs.camY = 100.2;
  vs.camZ = 218.5;
  vs.heading = 0.25;
  vs.fps = 57;
  vs.spriteCount = 3498;
  vs.frameTime = 0.0125;
  // x and y are cut to whole numbers, not rounded (2048.7 gives 2048), while height and angle keep
  // their fractions.
  EXPECT_EQ(PositionText(vs), "( 2048, 100, 218.5 ) Angle: 0.25");
  EXPECT_EQ(RateText(vs), "FPS 57  Sprites 3498    Timestep: 0.0125");
}

// True when the 8 x 8 cell at (x, y) shows exactly the glyph in colour (other pixels not in it).
bool glyphAt(const Image& image, int x, int y, char ch, uint32_t colour) {
  // One byte per row, with the leftmost pixel in the highest bit, hence the mask 0x80 >> c.
  const auto& rows = GlyphRows(ch);
  // Both directions count: a glyph pixel must have the colour and a blank one must not, so the
  // answer means something only where the background differs from colour.
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      if ((PixelAt(image, x + c, y + r) == colour) != bool(rows[r] & (0x80 >> c))) return false;
  return true;
}

TEST(Status, FourLinesAtTheirPlacesAndColours) {
  voxeltest::FlatWorld world(64);
  DrawStatus(world.vs);
  const Image& screen = *world.vs.screenImage;
  EXPECT_TRUE(glyphAt(screen, 10, 18, '(', 0xFFFF0000u));
  // Characters are 8 pixels apart, so the third one of "( 32, ..." starts at 10 + 16 = 26.
  EXPECT_TRUE(glyphAt(screen, 10 + 8 * 2, 18, '3', 0xFFFF0000u)) << "camX 32";
  EXPECT_TRUE(glyphAt(screen, 10, 10, 'F', 0xFFFF0000u));
  EXPECT_TRUE(glyphAt(screen, 10, 460, 'M', 0xFFFFFFFFu));
  EXPECT_TRUE(glyphAt(screen, 10 + 8 * 4, 470, '<', 0xFFFFFFFFu));
}

TEST(Minimap, BlendedAtTheTopRightWithTheWalkersYellowDot) {
  const struct {
    double x, y;
    int dotX, dotY;
  } cases[] = {{2048, 2048, 576, 64}, {2047.6, 100.4, 576, 3}, {4095, 4095, 639, 127}, {0, 0, 512, 0}, {15.5, 16.5, 512, 0}};
  // The expected dots fit a position rounded to a whole number and then divided by 32, dropping
  // the remainder: 2047.6 becomes 2048, then 64, and lands at 512 + 64 = 576; 16.5 still gives 0,
  // and 4095 gives 127, the last pixel.
  for (const auto& c : cases) {
    voxeltest::FlatWorld world(64);
    FillImage(*world.vs.minimapImage, 0xFF8080FFu);
    // Minimap pixel (10, 10) falls on screen pixel (522, 10), which is read below.
    PixelAt(*world.vs.minimapImage, 10, 10) = MASK_COLOUR;
    world.vs.camX = c.x;
    world.vs.camY = c.y;
    DrawMinimap(world.vs);
    const Image& screen = *world.vs.screenImage;
    EXPECT_EQ(PixelAt(screen, c.dotX, c.dotY), 0xFFFFFF00u) << c.x << "," << c.y;
    // Keeps the blended sample out of the dot's column, whatever cases the table holds.
    const int otherX = c.dotX == 600 ? 601 : 600;
    // 0x80 is 128, and 128 * 192 / 256 = 96, which is 0x60.
    EXPECT_EQ(PixelAt(screen, otherX, 100), 0xFF6060C0u) << "192/256 of the minimap over black";
    EXPECT_EQ(PixelAt(screen, 522, 10), OPAQUE_BLACK) << "mask pixels of the minimap are not drawn";
    // Column 511 is just left of the minimap and row 128 just below it; both must stay untouched.
    EXPECT_EQ(PixelAt(screen, 511, 50), OPAQUE_BLACK);
    EXPECT_EQ(PixelAt(screen, 600, 128), OPAQUE_BLACK);
  }
}

TEST(Notice, LongTextsBreakIntoLinesThatEndLeftOfTheMinimapAndLoseNoLetter) {
  const std::string text =
      "Screenshot not saved: /home/someone/Pictures/dunmark-20270105-054512.png: No space left on device, and the "
      "working folder is read-only";
  constexpr uint32_t NOTICE = 0xFFFFFF00u;
  // Counts the pixels in the notice colour from column fromX to the right edge, over all rows.
  auto lit = [](const Image& image, int32_t fromX) {
    int n = 0;
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = fromX; x < image.width; ++x) n += PixelAt(image, x, y) == NOTICE;
    return n;
  };
  for (const auto& size : {std::pair{640, 480}, std::pair{1920, 1080}}) {
    voxeltest::FlatWorld world(64);
    ASSERT_TRUE(ResizeViewerPicture(world.vs, size.first, size.second));
    const int32_t k = OverlayScale(world.vs);
    // Without this, pixels left from before could be counted as letters.
    FillImage(*world.vs.screenImage, OPAQUE_BLACK);
    const int32_t lines = DrawNotice(world.vs, text, NOTICE);
    // The text has 134 characters. At scale 1 they need 1072 pixels and 640 - 128 = 512 are free;
    // at scale 2 they need 2144 and 1920 - 256 = 1664 are free.
    EXPECT_GE(lines, 2) << size.first;
    // Every letter drawn: as many lit pixels as the text drawn on one long line.
    Image* wide = CreateImage(int32_t(text.size()) * 8 * k, 8 * k, OPAQUE_BLACK);
    DrawText(*wide, 0, 0, text, NOTICE, k);
    // Comparing counts leaves the places of the breaks open: a blank dropped at a line's end
    // lights no pixel, but a lost letter lowers the sum.
    EXPECT_EQ(lit(*world.vs.screenImage, 0), lit(*wide, 0)) << size.first;
    DestroyImage(wide);
    EXPECT_EQ(lit(*world.vs.screenImage, size.first - 128 * k), 0) << "nothing under the minimap at " << size.first;
  }
  voxeltest::FlatWorld world(64);
  // 33 characters take 264 pixels, well within the 512.
  EXPECT_EQ(DrawNotice(world.vs, "Saved dunmark-20270105-054512.png", NOTICE), 1) << "a short one on one line";
}

}  // namespace
