// Colour blends, the blended blit, doubling, text drawing and the BMP reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"
#include "voxel/frame/blend.h"
#include "voxel/image/bmp_reader.h"
#include "voxel/image/font8x8.h"
#include "voxel/image/image.h"
#include "voxel/frame/rounding.h"

using namespace voxel;

namespace {

// Checks pixel work on small images whose results can be worked out by hand: blending, copying,
// doubling, glyphs, bitmap decoding and the rounding helper. ImageHolder creates an image for a
// test and destroys it when the scope ends, so a failed assertion that returns early still frees
// it. Tests fill the target with a known colour first, which makes both wrong writes and missing
// writes show. The bitmap tests build files in memory with bmpBytes, then damage or decode them.
struct ImageHolder {
  Image* image;
  ImageHolder(int w, int h, uint32_t fill) : image(CreateImage(w, h, fill)) {}
  ~ImageHolder() { DestroyImage(image); }
  Image& operator*() { return *image; }
};

struct BlendCase {
  uint32_t src, dst, over, half;
};

TEST(Blend, OverAndHalfFollowTheIntegerFormula) {
  const BlendCase cases[] = {
      // alpha 0 keeps dst, alpha 255 gives src; half ignores src's alpha in both.
      {0x00FF0000u, 0xFF0000FFu, 0xFF0000FFu, 0xFF80007Fu},
      {0xFFFF0000u, 0xFF0000FFu, 0xFFFF0000u, 0xFF80007Fu},
      // 128 of red over blue: red 128, blue 127, alphas add up to at most 255.
      {0x80FF0000u, 0xFF0000FFu, 0xFF80007Fu, 0xFF80007Fu},
      // 64 of white over transparent black: 64 per channel, alpha 64 + 0.
      {0x40FFFFFFu, 0x00000000u, 0x40404040u, 0x80808080u},
      {0x12000000u, 0x00FFFFFFu, 0x12EDEDEDu, 0x807F7F7Fu},
      {0x01FFFFFFu, 0x10000000u, 0x11010101u, 0x90808080u},
  };
  for (const BlendCase& c : cases) {
    EXPECT_EQ(BlendOver(c.src, c.dst), c.over) << std::hex << c.src << " over " << c.dst;
    // The half blend equals an over blend with the source's alpha taken as 128, which is why both
    // columns agree in the third case. Alphas add: 0x10 under 0x01 gives 0x11 for over, and 0x10 +
    // 0x80 = 0x90 for half.
    EXPECT_EQ(BlendHalf(c.src, c.dst), c.half) << std::hex << c.src << " half " << c.dst;
  }
}

TEST(Blend, BlitBlendedMixesChannelsSkipsMaskAndClips) {
  ImageHolder dst(4, 4, 0xFF000000u);
  ImageHolder src(2, 2, 0xFFFFFFFFu);
  PixelAt(*src, 1, 0) = MASK_COLOUR;
  // The zero alpha does not hide this pixel: the weight comes from the blit's last argument, and
  // alpha is mixed like a colour channel.
  PixelAt(*src, 0, 1) = 0x00102030u;
  BlitBlended(*dst, 3, 3, *src, 192);  // only the source's top-left pixel lands
  // d + (((s - d) * 193) >> 8): 0 + (255 * 193 >> 8) = 192 per colour, alpha 255 stays.
  EXPECT_EQ(PixelAt(*dst, 3, 3), 0xFFC0C0C0u);
  EXPECT_EQ(PixelAt(*dst, 2, 2), 0xFF000000u);

  // At the origin the whole source fits, so the masked pixel and the zero-alpha pixel are reached
  // this time.
  BlitBlended(*dst, 0, 0, *src, 192);
  EXPECT_EQ(PixelAt(*dst, 1, 0), 0xFF000000u) << "mask colour is not drawn";
  // Falling channels use an arithmetic shift: 0xFF + ((0x00 - 0xFF) * 193 >> 8) = 255 - 193 = 62.
  EXPECT_EQ(PixelAt(*dst, 0, 1), 0x3E0C1824u);
}

TEST(DoubleImage, CopiesEachPixelIntoATwoByTwoBlock) {
  ImageHolder src(16, 2, 0);
  // With x below 100 each source pixel has its own value, so a pixel copied from the wrong place
  // is noticed.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 16; ++x) PixelAt(*src, x, y) = uint32_t(y * 100 + x);
  ImageHolder dst(32, 4, 0xDEADBEEFu);
  // Destination pixel (5, 3) must come from source pixel (2, 1), which holds 102.
  ASSERT_TRUE(DoubleImage(dst.image, src.image));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(PixelAt(*dst, x, y), uint32_t((y / 2) * 100 + x / 2)) << x << "," << y;
}

TEST(DoubleImage, RefusesWrongSizesAndMissingImagesWithoutCopying) {
  // Sizes must be exactly double in both directions, with a source width that is a multiple of 16.
  // Each case breaks this or leaves an image out.
  struct Case {
    const char* what;
    int sw, sh, dw, dh;
    bool nullSrc, nullDst;
  };
  const Case cases[] = {
      {"missing source", 16, 2, 32, 4, true, false},
      {"missing destination", 16, 2, 32, 4, false, true},
      {"destination one row short", 16, 2, 32, 3, false, false},
      {"destination too wide", 16, 2, 64, 4, false, false},
      {"source width not a multiple of 16", 24, 2, 48, 4, false, false},
      {"destination width not a multiple of 32", 8, 2, 16, 4, false, false},
  };
  for (const Case& c : cases) {
    ImageHolder src(c.sw, c.sh, 0xFF112233u);
    ImageHolder dst(c.dw, c.dh, 0xDEADBEEFu);
    // Both images exist even when null is passed for one, so the loop below can still look at the
    // destination's pixels.
    EXPECT_FALSE(DoubleImage(c.nullDst ? nullptr : dst.image, c.nullSrc ? nullptr : src.image)) << c.what;
    for (int i = 0; i < c.dw * c.dh; ++i) ASSERT_EQ(dst.image->pixels[i], 0xDEADBEEFu) << c.what;
  }
}

TEST(Font, DrawsGlyphPixelsInColourAndLeavesTheRest) {
  ImageHolder image(20, 10, 0xFF000000u);
  DrawText(*image, 1, 1, "H", 0xFFFF0000u);
  const auto& rows = GlyphRows('H');
  int lit = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Each glyph row is one byte with its highest bit leftmost.
      const bool on = rows[y] & (0x80 >> x);
      lit += on;
      EXPECT_EQ(PixelAt(*image, 1 + x, 1 + y), on ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
    }
  }
  // An empty glyph would pass the loop above, so the letter must also have some lit pixels.
  EXPECT_GT(lit, 10);
}

TEST(Font, TextRunningOffTheImageIsClipped) {
  ImageHolder image(20, 10, 0xFF000000u);
  // The first W keeps 5 of its columns and 5 of its rows; the second would start at x = 23, past
  // the 20-pixel width.
  DrawText(*image, 15, 5, "WW", 0xFF00FF00u);
  // This one ends at -23 in both directions and must leave no trace.
  DrawText(*image, -30, -30, "W", 0xFF00FF00u);
  const auto& rows = GlyphRows('W');
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      // The range tests come first because the row index and the shift would be negative without
      // them.
      const bool on = x >= 15 && y >= 5 && (rows[y - 5] & (0x80 >> (x - 15)));
      ASSERT_EQ(PixelAt(*image, x, y), on ? 0xFF00FF00u : 0xFF000000u) << x << "," << y;
    }
  }
}

TEST(Font, PrintableGlyphsAreDistinctAndOthersShowAsQuestionMark) {
  // The range starts after the space and ends before 0x7F; each pair is compared once.
  for (int a = 0x21; a < 0x7F; ++a)
    for (int b = a + 1; b < 0x7F; ++b) EXPECT_NE(GlyphRows(a), GlyphRows(b)) << char(a) << " and " << char(b);
  EXPECT_EQ(GlyphRows(0x07), GlyphRows('?'));
  EXPECT_EQ(GlyphRows(0xE9), GlyphRows('?'));
}

// A BMP file with the given header fields and pixel bytes.
std::vector<uint8_t> bmpBytes(int32_t width, int32_t height, uint16_t bits, const std::vector<uint32_t>& palette,
                              const std::vector<uint8_t>& data) {
  // The pixels follow a 14-byte file header, a 40-byte info header and 4 bytes for each palette
  // entry.
  const uint32_t offset = 54 + uint32_t(palette.size()) * 4;
  std::vector<uint8_t> b(offset, 0);
  // Writes the low n bytes of v, lowest first, as the BMP format stores its numbers.
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + k] = uint8_t(v >> (8 * k));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, offset + uint32_t(data.size()), 4);
  put(10, offset, 4);
  put(14, 40, 4);
  put(18, uint32_t(width), 4);
  // The cast keeps the bits of a negative height, which marks rows stored top row first.
  put(22, uint32_t(height), 4);
  put(26, 1, 2);
  put(28, bits, 2);
  // The palette size is stored too, so a file may carry fewer than 256 colours.
  put(46, uint32_t(palette.size()), 4);
  for (size_t k = 0; k < palette.size(); ++k) put(54 + k * 4, palette[k], 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(BmpReader, Reads24BitRowsWithPaddingBottomUpAsOpaque) {
  // 3 x 2 pixels: rows of 9 bytes padded to 12, bottom row first.
  const std::vector<uint8_t> data = {
      0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF, 0x00, 0xFF, 0, 0, 0,   // bottom row
      0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0, 0, 0};  // top row
  ImageHolder image(3, 2, 0);
  ASSERT_TRUE(DecodeBitmapInto(bmpBytes(3, 2, 24, {}, data), *image));
  // Pixel bytes come as blue, green, red: 10 20 30 in the file reads as 0x302010 with full alpha.
  EXPECT_EQ(PixelAt(*image, 0, 0), 0xFF302010u);
  EXPECT_EQ(PixelAt(*image, 2, 0), 0xFF908070u);
  EXPECT_EQ(PixelAt(*image, 1, 1), 0xFF060504u);
  EXPECT_EQ(PixelAt(*image, 2, 1), MASK_COLOUR) << "magenta in the file is the mask colour";
}

TEST(BmpReader, ReadsTopDownAnd8BitThroughThePalette) {
  ImageHolder image(2, 2, 0);
  // Top-down (negative height), 8-bit: indices padded to 4 bytes per row.
  const std::vector<uint32_t> palette = {0x00000000u, 0x00FF00FFu, 0x00123456u};
  // The first four bytes are the top row: indices 2 and 1, then two bytes of padding.
  ASSERT_TRUE(DecodeBitmapInto(bmpBytes(2, -2, 8, palette, {2, 1, 0, 0, 0, 2, 0, 0}), *image));
  EXPECT_EQ(PixelAt(*image, 0, 0), 0xFF123456u);
  EXPECT_EQ(PixelAt(*image, 1, 0), MASK_COLOUR);
  EXPECT_EQ(PixelAt(*image, 0, 1), 0xFF000000u);
  EXPECT_EQ(PixelAt(*image, 1, 1), 0xFF123456u);
}

TEST(BmpReader, CopiesAsMuchAsFitsIntoTheImage) {
  ImageHolder small(1, 1, 0);
  const std::vector<uint8_t> data = {1, 1, 1, 2, 2, 2, 0, 0, 3, 3, 3, 4, 4, 4, 0, 0};  // 2 x 2, bottom row first
  ASSERT_TRUE(DecodeBitmapInto(bmpBytes(2, 2, 24, {}, data), *small));
  // The file's top-left pixel is kept when the image is smaller, and that comes from the second
  // stored row.
  EXPECT_EQ(PixelAt(*small, 0, 0), 0xFF030303u);
  ImageHolder large(3, 3, 0xFFABCDEFu);
  ASSERT_TRUE(DecodeBitmapInto(bmpBytes(2, 2, 24, {}, data), *large));
  EXPECT_EQ(PixelAt(*large, 1, 1), 0xFF020202u);
  // Cells beyond the picture keep their old colour.
  EXPECT_EQ(PixelAt(*large, 2, 2), 0xFFABCDEFu);
}

TEST(BmpReader, RefusesDamagedFilesAndLeavesTheImageAlone) {
  const std::vector<uint8_t> good = bmpBytes(2, 2, 24, {}, std::vector<uint8_t>(16, 7));
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<uint8_t> notBmp = good;
  notBmp[0] = 'X';
  std::vector<uint8_t> compressed = good;
  // Byte 30 holds the compression kind; 1 means 8-bit run-length data, which does not go with 24
  // bits.
  compressed[30] = 1;
  std::vector<uint8_t> shortPalette = bmpBytes(2, 2, 8, std::vector<uint32_t>(256, 0), {});
  // A full palette would end at byte 54 + 1024 = 1078, so the cut falls inside it.
  shortPalette.resize(100);
  // The huge case claims 60000 rows of 180000 bytes, 10.8 thousand million in all. That does not
  // fit in 32 bits, so a size that wrapped round could seem to fit the file.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"pixel data cut short", truncated},
      {"no BM signature", notBmp},
      {"run-length compressed", compressed},
      {"2 bits per pixel", bmpBytes(2, 2, 2, {}, std::vector<uint8_t>(16, 0))},
      {"huge size claimed", bmpBytes(60000, 60000, 24, {}, std::vector<uint8_t>(16, 0))},
      {"palette cut short", shortPalette},
  };
  for (const auto& c : cases) {
    ImageHolder image(2, 2, MASK_COLOUR);
    EXPECT_FALSE(DecodeBitmapInto(c.bytes, *image)) << c.what;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(image.image->pixels[i], MASK_COLOUR) << c.what;
  }
}

TEST(BmpReader, LoadsFromAFileAndIgnoresAMissingOne) {
  testsupport::TempDir dir;
  // One pixel takes 3 bytes, padded to 4.
  const std::vector<uint8_t> bytes = bmpBytes(1, 1, 24, {}, {0x30, 0x20, 0x10, 0});
  testsupport::writeFile(dir.file("one.bmp"), std::string(bytes.begin(), bytes.end()));
  ImageHolder image(1, 1, MASK_COLOUR);
  EXPECT_FALSE(LoadBitmap(dir.file("missing.bmp"), *image));
  EXPECT_EQ(PixelAt(*image, 0, 0), MASK_COLOUR);
  EXPECT_TRUE(LoadBitmap(dir.file("one.bmp"), *image));
  EXPECT_EQ(PixelAt(*image, 0, 0), 0xFF102030u);
}

}  // namespace

namespace {

TEST(Rounding, NearestWithHalvesToEvenOverTheWholeRange) {
  // The odd-looking inputs catch shortcuts. Adding 0.5 to 0.49999999999999994 gives 1 in a double,
  // so rounding down afterwards would be wrong. The odd whole numbers near 2^51 and 2^52 must
  // survive although a double has few or no fraction bits left there.
  const struct {
    double in, out;
  } cases[] = {{2.5, 2},       {3.5, 4},         {-2.5, -2},         {-3.5, -4},   {0.49999999999999994, 0},
               {1.5, 2},       {-0.4, 0},        {122.8125, 123},    {64.8, 65},   {1e15 + 0.5, 1e15},
               {4503599627370497.0, 4503599627370497.0}, {2251799813685249.0, 2251799813685249.0},
               {1e300, 1e300}, {-7.0, -7.0}};
  for (const auto& c : cases) EXPECT_EQ(voxel::RoundHalfEven(c.in), c.out) << c.in;
  // NaN does not equal itself, so it cannot go in the table.
  EXPECT_TRUE(std::isnan(voxel::RoundHalfEven(std::nan(""))));
}

}  // namespace
