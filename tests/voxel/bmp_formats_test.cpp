// The viewer's own BMP reader on files as other programs write them: every header size, short
// palettes, 1 to 32 bits, run-length data with all its escape codes, bit fields, data offsets, and
// rows stored top row first. The fixtures are the same byte-by-byte layouts the editor's reader is
// tested with; the viewer's images hold the top row at row 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "test_support.h"
#include "voxel/image/bmp_reader.h"
#include "voxel/image/image.h"
#include "voxel/viewer_setup.h"
#include "voxel/viewer_state.h"

using namespace voxel;
using namespace bmpfixture;

namespace {

struct ImageHolder {
  Image* image;
  ImageHolder(int w, int h, uint32_t fill) : image(CreateImage(w, h, fill)) {}
  ~ImageHolder() { DestroyImage(image); }
  Image& operator*() { return *image; }
};

std::vector<uint8_t> toBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// What the image must hold: the picture's rows top row first, opaque.
std::vector<uint32_t> topRowFirst(const Colours& picture, int32_t width, int32_t height) {
  std::vector<uint32_t> out;
  for (int32_t y = height - 1; y >= 0; --y)
    for (int32_t x = 0; x < width; ++x) out.push_back(0xFF000000u | picture[size_t(y) * width + x]);
  return out;
}

std::vector<uint32_t> pixelsOf(const Image& image) {
  return std::vector<uint32_t>(image.pixels, image.pixels + size_t(image.width) * image.height);
}

TEST(BmpFormats, EveryCommonKindReadsPixelForPixel) {
  for (const ReadCase& c : readCases()) {
    SCOPED_TRACE(std::string(c.name) + ", header " + std::to_string(c.bmp.headerSize));
    ImageHolder image(c.bmp.width, c.bmp.height, MASK_COLOUR);
    ASSERT_TRUE(DecodeBitmapInto(toBytes(build(c.bmp)), *image));
    EXPECT_EQ(topRowFirst(c.picture, c.bmp.width, c.bmp.height), pixelsOf(*image));
  }
}

TEST(BmpFormats, RowsStoredTopRowFirstReadTheRightWayUp) {
  for (int bits : {8, 24, 32}) {
    SCOPED_TRACE(bits);
    // PICTURE given bottom row first; stored top row first the rows swap.
    const Colours topFirst = {PICTURE[3], PICTURE[4], PICTURE[5], PICTURE[0], PICTURE[1], PICTURE[2]};
    Bmp b;
    b.headerSize = 124;
    b.width = 3, b.height = -2, b.bits = uint16_t(bits);
    if (bits == 8) {
      b.palette = PICTURE;
      b.coloursUsed = 6;
      b.pixels = rows(8, 3, 2, {3, 4, 5, 0, 1, 2});
    } else {
      b.pixels = rows(bits, 3, 2, topFirst);
    }
    ImageHolder image(3, 2, MASK_COLOUR);
    ASSERT_TRUE(DecodeBitmapInto(toBytes(build(b)), *image));
    EXPECT_EQ(topRowFirst(PICTURE, 3, 2), pixelsOf(*image));
  }
}

TEST(BmpFormats, RunLengthPictureFitsIntoASmallerImage) {
  // The RLE8 case of the table, 6 x 4, into 4 x 3: the top three rows' left four pixels.
  for (const ReadCase& c : readCases()) {
    if (std::string(c.name) != "RLE8") continue;
    ImageHolder image(4, 3, MASK_COLOUR);
    ASSERT_TRUE(DecodeBitmapInto(toBytes(build(c.bmp)), *image));
    const std::vector<uint32_t> whole = topRowFirst(c.picture, 6, 4);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(whole[size_t(y) * 6 + x], PixelAt(*image, x, y)) << x << "," << y;
  }
}

TEST(BmpFormats, DamagedOrUnreadFilesLeaveTheImageAlone) {
  const auto rle8 = [](std::string codes) { return rle8Codes(std::move(codes)); };
  const Bmp v5 = v5Picture();
  const struct {
    const char* name;
    Bmp bmp;
  } cases[] = {
      {"2 bits", with(v5, [](Bmp& b) { b.bits = 2; })},
      {"run-length at 24 bits", with(v5, [](Bmp& b) { b.compression = 1; })},
      {"bit fields at 24 bits", with(v5, [](Bmp& b) { b.compression = 3; })},
      {"data offset past the end", with(v5, [](Bmp& b) { b.offsetShift = 100; })},
      {"pixels cut short", with(v5, [](Bmp& b) { b.pixels.resize(b.pixels.size() - 1); })},
      {"run-length stored top row first", with(rle8({4, 1, 0, 0, 4, 2, 0, 1}), [](Bmp& b) { b.height = -2; })},
      {"stored pixels past the end", rle8({0, 5, 1, 2})},
      {"move cut short", rle8({2, 1, 0, 2, 1})},
      {"no end code inside the picture", rle8({4, 1, 0, 0, 4, 2})},
  };
  for (const auto& c : cases) {
    ImageHolder image(4, 2, MASK_COLOUR);
    EXPECT_FALSE(DecodeBitmapInto(toBytes(build(c.bmp)), *image)) << c.name;
    for (uint32_t p : pixelsOf(*image)) ASSERT_EQ(MASK_COLOUR, p) << c.name;
  }
}

TEST(BmpFormats, FilesTheEditorReadsOtherwiseReadAsTheViewerAlwaysHas) {
  for (const DifferingCase& c : differingCases()) {
    SCOPED_TRACE(c.name);
    if (c.viewer.empty()) {
      ImageHolder image(4, 2, MASK_COLOUR);
      EXPECT_FALSE(DecodeBitmapInto(toBytes(build(c.bmp)), *image));
      for (uint32_t p : pixelsOf(*image)) ASSERT_EQ(MASK_COLOUR, p);
      continue;
    }
    const int32_t height = c.bmp.height < 0 ? -c.bmp.height : c.bmp.height;
    ImageHolder image(c.bmp.width, height, MASK_COLOUR);
    ASSERT_TRUE(DecodeBitmapInto(toBytes(build(c.bmp)), *image));
    EXPECT_EQ(topRowFirst(c.viewer, c.bmp.width, height), pixelsOf(*image));
  }
}

TEST(BmpFormats, TheViewerLoadsABitmapSavedByACommonImageProgram) {
  // grass.bmp as such a program saves it: 124-byte header, pixels at offset 138, 24 bits.
  const int32_t side = TEXTURES[TEX_GRASS].width;
  Colours picture;
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) picture.push_back(uint32_t((x * 7) & 255) << 16 | uint32_t(y) << 8 | 0x40);
  Bmp b;
  b.headerSize = 124;
  b.width = side, b.height = side;
  b.masks = {0xFF0000, 0xFF00, 0xFF, 0};
  b.pixels = rows(24, side, side, picture);
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("grass.bmp"), build(b));

  ViewerState vs;
  SetViewerDefaults(vs);
  ASSERT_TRUE(CreateViewerImages(vs));
  LoadViewerTextures(vs, dir.path().string());
  EXPECT_EQ(topRowFirst(picture, side, side), pixelsOf(*vs.textures[TEX_GRASS]));
  ShutdownViewer(vs);
}

}  // namespace
