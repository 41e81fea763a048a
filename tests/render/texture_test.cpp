// The BMP and TGA readers, the colour key and the upload, with fixtures written here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "gl_fixture.h"
#include "render/texture.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::GlTestContext;
using testsupport::LogCapture;
using testsupport::TempDir;

// Builds small BMP and TGA files in memory, whole and damaged, and checks what the TEXTURE
// readers, COLORKEY and LOAD make of them. The put functions and header builders lay down
// little-endian fields, and the bmp and tga writers add pixels on top, reordering red, green, blue
// into the stored blue, green, red. Tests write the bytes to a temporary file, call a reader
// directly to see its buffer, size and format, and often call LOAD as well and read the texture
// back. Failures are judged by two things: the caller's texture name stays unchanged, and the log
// holds exactly the expected lines.
void put16(std::string& out, uint16_t v) {
  out += char(v & 0xFF);
  out += char(v >> 8);
}
// Lowest byte first, so 54 becomes 36 00 00 00 in hex. Negative sizes arrive here as their two's
// complement: -2 becomes FE FF FF FF.
void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

// File and information headers of a BMP (40-byte header, no compression).
std::string bmpHeaders(int32_t width, int32_t height, int16_t bits) {
  std::string out = "BM";
  put32(out, 0);  // file size, not read
  put32(out, 0);
  // Offset of the pixels: 14 bytes of file header and 40 of information header, plus 256 palette
  // entries of 4 bytes at 8 bits, which makes 1078.
  put32(out, 54 + (bits == 8 ? 1024 : 0));
  put32(out, 40);
  put32(out, uint32_t(width));
  put32(out, uint32_t(height));
  put16(out, 1);
  put16(out, uint16_t(bits));
  // Completes the 40-byte header. The zeros include the compression field and the count of colours
  // used, where 0 stands for the full palette.
  out.append(24, '\0');
  return out;
}

// A 24-bit BMP from red, green, blue pixels given bottom row first; rows padded to 4 bytes.
std::string bmp24(int32_t width, int32_t height, const Bytes& rgb) {
  std::string out = bmpHeaders(width, height, 24);
  for (int32_t y = 0; y < height; ++y) {
    size_t rowBytes = 0;
    for (int32_t x = 0; x < width; ++x) {
      // The index is widened to size_t before the multiplication; rgb must hold width x height x 3
      // bytes.
      const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
      out += char(p[2]);
      out += char(p[1]);
      out += char(p[0]);
      rowBytes += 3;
    }
    // A row of 3 pixels has 9 bytes and gets 3 bytes of padding; a row of 4 pixels has 12 and gets
    // none.
    while (rowBytes % 4 != 0) {
      out += char(0xEE);  // padding that must never show up as a pixel
      ++rowBytes;
    }
  }
  return out;
}

// An 8-bit BMP from palette indices given bottom row first.
std::string bmp8(int32_t width, int32_t height, const std::string& palette, const Bytes& indices) {
  // The palette must be 1024 bytes long, or the data offset in the header would not point at the
  // first index.
  std::string out = bmpHeaders(width, height, 8) + palette;
  for (int32_t y = 0; y < height; ++y) {
    size_t rowBytes = 0;
    for (int32_t x = 0; x < width; ++x, ++rowBytes) out += char(indices[size_t(y) * width + x]);
    while (rowBytes % 4 != 0) {
      // The padding is itself a valid index, one to which the palette test gives a colour, so
      // padding read as a pixel shows up in the comparison.
      out += char(0x07);
      ++rowBytes;
    }
  }
  return out;
}

// Gives the 18-byte header. The leading zeros mean no image id and no colour map, and the
// descriptor 0 means bottom row first, left to right.
std::string tgaHeader(uint8_t type, uint16_t width, uint16_t height, uint8_t bits) {
  std::string out(12, '\0');
  out[2] = char(type);
  put16(out, width);
  put16(out, height);
  out += char(bits);
  out += char(0);
  return out;
}

// Pixels given as red, green, blue (alpha) become stored blue, green, red (alpha).
std::string tgaPixel(const uint8_t* p, int bytesPerPixel) {
  std::string out;
  out += char(p[2]);
  out += char(p[1]);
  out += char(p[0]);
  if (bytesPerPixel == 4) out += char(p[3]);
  return out;
}

// The pixel list alone decides how much data follows; nothing here compares it with width x
// height.
std::string tgaRaw(uint16_t width, uint16_t height, uint8_t bits, const Bytes& pixels) {
  std::string out = tgaHeader(2, width, height, bits);
  const int bpp = bits / 8;
  for (size_t i = 0; i < pixels.size(); i += bpp) out += tgaPixel(&pixels[i], bpp);
  return out;
}

// Run-length form: a run of equal pixels becomes one run packet, the rest raw packets.
std::string tgaRle(uint16_t width, uint16_t height, uint8_t bits, const Bytes& pixels) {
  std::string out = tgaHeader(10, width, height, bits);
  const size_t bpp = bits / 8;
  const size_t count = pixels.size() / bpp;
  size_t i = 0;
  while (i < count) {
    size_t run = 1;
    // Whole pixels are compared, alpha included at 32 bits. The limit of 128 is what the seven
    // length bits of a packet head can hold, and a run may go on across a row end.
    while (i + run < count && run < 128 &&
           std::memcmp(&pixels[i * bpp], &pixels[(i + run) * bpp], bpp) == 0)
      ++run;
    if (run >= 2) {
      // High bit set, length less one below it: a run of 3 gives 130 (0x82).
      out += char(127 + run);
      out += tgaPixel(&pixels[i * bpp], int(bpp));
      i += run;
      continue;
    }
    size_t raw = 1;
    // Stops only after taking the first pixel of an equal pair. For A, B, B it writes A and B as
    // one raw packet, and the second B then gets a raw packet of its own.
    while (i + raw < count && raw < 128 &&
           std::memcmp(&pixels[(i + raw - 1) * bpp], &pixels[(i + raw) * bpp], bpp) != 0)
      ++raw;
    // With the high bit clear the head is the count less one, so two raw pixels give 1.
    out += char(raw - 1);
    for (size_t k = 0; k < raw; ++k) out += tgaPixel(&pixels[(i + k) * bpp], int(bpp));
    i += raw;
  }
  return out;
}

// A null buffer gives an empty list, so a failed read shows as a mismatch instead of a null
// access. The count must not exceed what the buffer holds.
Bytes bytesOf(const TEXTURE::PIXELS& pixels, size_t count) {
  return pixels ? Bytes(pixels.get(), pixels.get() + count) : Bytes();
}

// RGB pixels become the RGBA that glGetTexImage gives for an RGB texture.
Bytes withOpaqueAlpha(const Bytes& rgb) {
  Bytes out;
  for (size_t i = 0; i < rgb.size(); i += 3) out.insert(out.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  return out;
}

// 3 x 2 pixels, all different, bottom row first.
const Bytes PICTURE_3X2 = {10, 20, 30, 40, 50, 60, 70, 80, 90,
                           100, 110, 120, 130, 140, 150, 160, 170, 180};

class TextureTest : public GlFixture {
 protected:
  // Returns the full path, which the readers take and the expected log messages quote.
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.file(name);
    testsupport::writeFile(path, bytes);
    return path;
  }
  TempDir dir_;
};

// Rows of 9 bytes are the hard case: OpenGL's default unpack alignment of 4 would look for each
// row 12 bytes after the last and shift the second one. The buffer is checked first and then the
// texture, so a failure shows which side caused it.
TEST_F(TextureTest, ThreePixelWideBmpUploadsWithoutShear) {
  const std::string file = write("three.bmp", bmp24(3, 2, PICTURE_3X2));
  int32_t w = 0, h = 0;
  uint32_t format = 0;
  auto pixels = TEXTURE::LOADBMP(file, w, h, format);
  ASSERT_NE(nullptr, pixels);
  EXPECT_EQ(3, w);
  EXPECT_EQ(2, h);
  EXPECT_EQ(uint32_t(GL_RGB), format);
  EXPECT_EQ(PICTURE_3X2, bytesOf(pixels, PICTURE_3X2.size()));

  uint32_t name = 0;
  TEXTURE::LOAD(name, file, 0);
  ASSERT_NE(0u, name);
  int tw = 0, th = 0;
  EXPECT_EQ(withOpaqueAlpha(PICTURE_3X2), GlTestContext::readTexture(name, tw, th));
  EXPECT_EQ(3, tw);
  EXPECT_EQ(2, th);
  EXPECT_TRUE(log().lines().empty()) << log().text();
}

TEST_F(TextureTest, UploadRepeatsFiltersLinearlyAndKeepsTheCallersAlignment) {
  const std::string file = write("three.bmp", bmp24(3, 2, PICTURE_3X2));
  // Neither OpenGL's default of 4 nor the 1 that tightly packed rows need, so an upload that
  // leaves its own setting or resets to the default is noticed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
  uint32_t name = 0;
  TEXTURE::LOAD(name, file, 0);
  ASSERT_NE(0u, name);
  GLint value = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
  EXPECT_EQ(8, value);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
  EXPECT_EQ(0, value);

  // The parameters belong to the bound texture, and LOAD has just been shown to leave none bound.
  glBindTexture(GL_TEXTURE_2D, name);
  const struct {
    GLenum parameter;
    GLint expected;
  } parameters[] = {{GL_TEXTURE_WRAP_S, GL_REPEAT},
                    {GL_TEXTURE_WRAP_T, GL_REPEAT},
                    {GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                    {GL_TEXTURE_MAG_FILTER, GL_LINEAR}};
  for (const auto& p : parameters) {
    glGetTexParameteriv(GL_TEXTURE_2D, p.parameter, &value);
    EXPECT_EQ(p.expected, value) << std::hex << p.parameter;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(0u, GlTestContext::takeGlError());
}

TEST_F(TextureTest, EightBitBmpGoesThroughItsPalette) {
  // Entries are four bytes: blue, green, red and one unused. Those not set below stay black, which
  // is what index 0 is expected to give.
  std::string palette(1024, '\0');
  palette[7 * 4 + 0] = 10;  // blue
  palette[7 * 4 + 1] = 20;  // green
  palette[7 * 4 + 2] = 30;  // red
  palette[255 * 4 + 0] = char(200);
  palette[255 * 4 + 1] = char(201);
  palette[255 * 4 + 2] = char(202);
  // 5 wide: 3 bytes of padding per row.
  const Bytes indices = {7, 255, 7, 0, 7, 255, 255, 255, 7, 7};
  const std::string file = write("palette.bmp", bmp8(5, 2, palette, indices));

  int32_t w = 0, h = 0;
  uint32_t format = 0;
  auto pixels = TEXTURE::LOADBMP(file, w, h, format);
  ASSERT_NE(nullptr, pixels);
  Bytes expected;
  // The expected colours turn the palette's order round: entry 7, stored as 10, 20, 30, must come
  // out as 30, 20, 10.
  for (uint8_t index : indices) {
    if (index == 7) expected.insert(expected.end(), {30, 20, 10});
    if (index == 255) expected.insert(expected.end(), {202, 201, 200});
    if (index == 0) expected.insert(expected.end(), {0, 0, 0});
  }
  EXPECT_EQ(expected, bytesOf(pixels, expected.size()));
  EXPECT_EQ(5, w);
  EXPECT_EQ(2, h);
  EXPECT_EQ(uint32_t(GL_RGB), format);
}

TEST_F(TextureTest, ColourKeyMakesMatchingPixelsTransparent) {
  // Bottom row: the key colour, one blue step off; top row: black, white.
  const Bytes picture = {255, 0, 255, 255, 0, 254, 0, 0, 0, 255, 255, 255};
  const std::string file = write("keyed.bmp", bmp24(2, 2, picture));
  const struct {
    uint32_t key;
    Bytes rgba;  // what the texture holds
  } cases[] = {
      {0xFFFF00FF, {1, 1, 1, 0, 255, 0, 254, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
      // PACKRGB always sets alpha 255, so a key without it never matches.
      {0x00FF00FF, {255, 0, 255, 255, 255, 0, 254, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
      {0xFF000000, {255, 0, 255, 255, 255, 0, 254, 255, 1, 1, 1, 0, 255, 255, 255, 255}},
  };
  // With the first key, the pixel 255, 0, 255 packs to 0xFFFF00FF and becomes 1, 1, 1 with alpha
  // 0, while 255, 0, 254 keeps its colour and gets alpha 255.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    uint32_t name = 0;
    TEXTURE::LOAD(name, file, c.key);
    ASSERT_NE(0u, name);
    int w = 0, h = 0;
    EXPECT_EQ(c.rgba, GlTestContext::readTexture(name, w, h));
    glBindTexture(GL_TEXTURE_2D, name);
    GLint internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Holds for the second key too, which matches no pixel: any key other than 0 turns this
    // picture into RGBA.
    EXPECT_EQ(GL_RGBA, internal);
  }

  // Key 0 means none: the picture stays RGB.
  uint32_t name = 0;
  TEXTURE::LOAD(name, file, 0);
  glBindTexture(GL_TEXTURE_2D, name);
  GLint internal = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(GL_RGB, internal);
}

// The one pixel would match the key by colour and alpha, so only its RGBA format keeps it from
// being changed.
TEST(ColourKey, LeavesAnythingButRgbAlone) {
  uint32_t format = GL_RGBA;
  TEXTURE::PIXELS rgba(new uint8_t[4]{255, 0, 255, 255});
  // Taken before the buffer is moved into the call; the same address afterwards proves that the
  // buffer was handed back and not copied.
  const uint8_t* before = rgba.get();
  auto out = TEXTURE::COLORKEY(0xFFFF00FF, 1, 1, format, std::move(rgba));
  EXPECT_EQ(before, out.get());
  EXPECT_EQ(uint32_t(GL_RGBA), format);
  EXPECT_EQ((Bytes{255, 0, 255, 255}), bytesOf(out, 4));

  format = GL_RGB;
  // A null buffer passes through as null, even in the format that COLORKEY does handle, and the
  // format stays as it was.
  EXPECT_EQ(nullptr, TEXTURE::COLORKEY(0xFFFF00FF, 1, 1, format, nullptr));
  EXPECT_EQ(uint32_t(GL_RGB), format);
}

struct TgaCase {
  const char* name;
  // Chooses both the writer that builds the file and the reader that must accept it.
  bool rle;
  uint8_t bits;
  uint16_t width, height;
  Bytes pixels;  // red, green, blue (alpha), bottom row first
};

TEST_F(TextureTest, TgaFilesLoadRawAndRunLengthWithoutAnyLogLine) {
  const std::vector<TgaCase> cases = {
      {"raw24", false, 24, 3, 2, PICTURE_3X2},
      {"rle24", true, 24, 3, 2, {1, 2, 3, 1, 2, 3, 1, 2, 3, 9, 8, 7, 6, 5, 4, 6, 5, 4}},
      {"raw32", false, 32, 2, 2, {1, 2, 3, 0, 4, 5, 6, 64, 7, 8, 9, 128, 10, 11, 12, 255}},
      {"rle32", true, 32, 3, 1, {1, 2, 3, 77, 1, 2, 3, 77, 250, 251, 252, 5}},
      // 200 equal pixels need two run packets (128 + 72), then a raw packet of 2.
      {"rle24long", true, 24, 202, 1, [] {
         Bytes p;
         for (int i = 0; i < 200; ++i) p.insert(p.end(), {40, 41, 42});
         p.insert(p.end(), {1, 1, 1, 2, 2, 2});
         return p;
       }()},
  };
  // In rle24, tgaRle writes a run of 3, a raw packet of 2 and a raw packet of 1, so the reader has
  // to switch between packet kinds within one picture.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes =
        c.rle ? tgaRle(c.width, c.height, c.bits, c.pixels) : tgaRaw(c.width, c.height, c.bits, c.pixels);
    const std::string file = write(std::string(c.name) + ".tga", bytes);

    // Starting values that no case expects back, so an output the reader fails to set cannot pass
    // by chance.
    int32_t w = -1, h = -1;
    uint32_t format = 7;
    auto pixels = c.rle ? TEXTURE::LOADTGARLE(file, w, h, format) : TEXTURE::LOADTGA(file, w, h, format);
    ASSERT_NE(nullptr, pixels);
    EXPECT_EQ(c.pixels, bytesOf(pixels, c.pixels.size()));
    EXPECT_EQ(c.width, w);
    EXPECT_EQ(c.height, h);
    EXPECT_EQ(uint32_t(c.bits == 32 ? GL_RGBA : GL_RGB), format);
    // The other TGA reader refuses the file and says so by zeros.
    auto other = c.rle ? TEXTURE::LOADTGA(file, w, h, format) : TEXTURE::LOADTGARLE(file, w, h, format);
    // The sizes and format still hold the successful read's results here, so the zeros below must
    // have been written by the refusing reader.
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
    EXPECT_EQ(0u, format);

    // Through LOAD, with a key that matches nothing of a TGA's: alpha stays the file's own.
    uint32_t name = 0;
    TEXTURE::LOAD(name, file, 0xFF010203);
    ASSERT_NE(0u, name);
    int tw = 0, th = 0;
    const Bytes texture = GlTestContext::readTexture(name, tw, th);
    // The rle24 picture contains 1, 2, 3, the very colour of the key, and is still expected
    // unchanged with alpha 255: the key must not reach a TGA's pixels.
    EXPECT_EQ(c.bits == 32 ? c.pixels : withOpaqueAlpha(c.pixels), texture);
  }
  EXPECT_TRUE(log().lines().empty()) << log().text();
}

struct BrokenCase {
  const char* name;
  std::string bytes;
  // A '%' is replaced by the file's path. The text may be only part of the line, since it is
  // searched for within it.
  std::string errorLine;  // "" when the failure is silent
};

TEST_F(TextureTest, BrokenFilesGiveNoTextureAndOnlyTheirOwnLogLine) {
  std::string truncatedBmp = bmp24(3, 2, PICTURE_3X2);
  // The lost byte is only padding of the last row, yet the file must be refused: 54 + 2 x 12 makes
  // 78 bytes and 77 are left.
  truncatedBmp.resize(truncatedBmp.size() - 1);
  // 600 of the 1024 palette bytes, and no pixels after them.
  std::string shortPalette = bmpHeaders(2, 2, 8) + std::string(600, '\0');
  std::string truncatedTga = tgaRaw(3, 2, 24, PICTURE_3X2);
  truncatedTga.resize(truncatedTga.size() - 2);
  std::string truncatedRle = tgaRle(3, 2, 24, PICTURE_3X2);
  truncatedRle.resize(truncatedRle.size() - 1);
  // One run packet of 4 pixels where only 3 fit.
  std::string overrunRle = tgaHeader(10, 3, 1, 24) + std::string("\x83\x01\x02\x03", 4);
  std::string colourMapTga = tgaRaw(3, 2, 24, PICTURE_3X2);
  colourMapTga[1] = 1;
  std::string imageIdTga = tgaRaw(3, 2, 24, PICTURE_3X2);
  // Announces an id of 4 bytes that was never inserted. The reader has to skip 4 of the 18 pixel
  // bytes, and the 14 left are too few.
  imageIdTga[0] = 4;

  const std::string allocate = "[TEXTURE.LOADBMP]: Allocate failed";
  // Several sizes guard the arithmetic. The sides -3 and -2 multiply to a harmless-looking 6, so
  // each side's sign matters and not just the product, and 0x7FFFFFFF squared is far beyond 32
  // bits.
  const std::vector<BrokenCase> cases = {
      {"depth2.bmp", bmpHeaders(2, 2, 2) + std::string(16, '\0'),
       "Only BMP files with 8 or 24 Bit Per Pixel at file \"%\" the file have 2"},
      {"depth48.bmp", bmpHeaders(2, 2, 48) + std::string(32, '\0'),
       "Only BMP files with 8 or 24 Bit Per Pixel at file \"%\" the file have 48"},
      {"topdown.bmp", bmpHeaders(3, -2, 24) + std::string(24, '\0'),
       allocate + " for \"%\": its rows are stored top row first, which the editor does not read"},
      {"negativewidth.bmp", bmpHeaders(-3, 2, 24) + std::string(24, '\0'), allocate},
      {"bothnegative.bmp", bmpHeaders(-3, -2, 24) + std::string(24, '\0'), allocate},
      {"zerowidth.bmp", bmpHeaders(0, 2, 24) + std::string(24, '\0'), allocate + " for \"%\": 0 \u00d7 2 is no picture size"},
      {"huge.bmp", bmpHeaders(30000, 30000, 24) + std::string(64, '\0'),
       allocate + " for \"%\": 30000 \u00d7 30000 is larger than the editor draws (16384 \u00d7 16384)"},
      // A header that claims more than the file holds: refused before the rest is read.
      {"lying.bmp", bmpHeaders(1000, 1000, 24),
       allocate + " for \"%\": its header claims 1000 \u00d7 1000 pixels, which its 54 bytes cannot hold"},
      {"hugest.bmp", bmpHeaders(0x7FFFFFFF, 0x7FFFFFFF, 8) + std::string(1100, '\0'), allocate},
      {"truncated.bmp", truncatedBmp, allocate + " for \"%\": its header claims 3 \u00d7 2 pixels, which its 77 bytes cannot hold"},
      {"shortpalette.bmp", shortPalette, allocate},
      {"headeronly.bmp", bmpHeaders(3, 2, 24).substr(0, 30), ""},
      {"signature.bmp", "BX" + bmp24(3, 2, PICTURE_3X2).substr(2), ""},
      {"empty.tga", "", ""},
      {"truncated.tga", truncatedTga, ""},
      {"truncatedrle.tga", truncatedRle, ""},
      {"overrun.tga", overrunRle, ""},
      {"huge.tga", tgaHeader(2, 65535, 65535, 32) + std::string(100, '\0'), ""},
      {"hugerle.tga", tgaHeader(10, 65535, 65535, 32) + std::string(100, '\xFF'), ""},
      {"depth16.tga", tgaHeader(2, 2, 2, 16) + std::string(8, '\0'), ""},
      {"zerosize.tga", tgaHeader(2, 0, 2, 24) + std::string(8, '\0'), ""},
      {"colourmap.tga", colourMapTga, ""},
      {"imageid.tga", imageIdTga, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture caseLog;
    const std::string file = write(c.name, c.bytes);
    // An arbitrary value that must still be there after LOAD, since a refused file may not touch
    // the caller's name.
    uint32_t name = 4242;
    TEXTURE::LOAD(name, file, 0xFFFF00FF);
    EXPECT_EQ(4242u, name);
    const auto lines = caseLog.lines();
    if (c.errorLine.empty()) {
      EXPECT_TRUE(lines.empty()) << caseLog.text();
    } else {
      std::string expected = c.errorLine;
      const size_t at = expected.find('%');
      // Texts without a '%' are left as they are; replacing at npos would throw.
      if (at != std::string::npos) expected.replace(at, 1, file);
      // Stops the case here if there is no line, because lines[0] is read next.
      ASSERT_EQ(1u, lines.size()) << caseLog.text();
      EXPECT_EQ(0u, lines[0].find("[ERROR] ")) << lines[0];
      EXPECT_NE(std::string::npos, lines[0].find(expected)) << lines[0];
    }
  }
}

// A file of the real size of a 30000 x 30000 picture (sparse: it takes no disk): refused from its
// header, before its gigabytes are read or any memory is taken for them.
TEST_F(TextureTest, APictureLargerThanTheEditorDrawsIsRefusedFromItsHeader) {
  LogCapture caseLog;
  const std::string file = write("real_huge.bmp", bmpHeaders(30000, 30000, 24));
  // A row is 30000 x 3 = 90000 bytes, a multiple of 4 and so without padding. The total of
  // 2,700,000,054 does not fit a signed 32-bit int, hence the 64-bit product.
  const uint64_t size = 54 + uint64_t(90000) * 30000;
  // Here truncate lengthens the file: the bytes after the 54 of header read as zeros. The size now
  // agrees with the header, so only the limit on the sides can refuse it.
  ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(size)), 0);
  int32_t w = 0, h = 0;
  uint32_t format = 0;
  EXPECT_EQ(TEXTURE::LOADBMP(file, w, h, format), nullptr);
  EXPECT_EQ(caseLog.messages("TEXTURE.LOADBMP"),
            std::vector<std::string>{"Allocate failed for \"" + file +
                                     "\": 30000 \u00d7 30000 is larger than the editor draws (16384 \u00d7 16384)"});
}

TEST(TextureReaders, EveryTruncationOfAValidFileIsRefused) {
  std::string palette(1024, '\x40');
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"24.bmp", bmp24(3, 2, PICTURE_3X2)},
      {"8.bmp", bmp8(5, 2, palette, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
      {"raw24.tga", tgaRaw(3, 2, 24, PICTURE_3X2)},
      {"rle24.tga", tgaRle(3, 2, 24, {1, 2, 3, 1, 2, 3, 1, 2, 3, 9, 8, 7, 6, 5, 4, 6, 5, 4})},
      {"raw32.tga", tgaRaw(2, 1, 32, {1, 2, 3, 4, 5, 6, 7, 8})},
      {"rle32.tga", tgaRle(3, 1, 32, {1, 2, 3, 4, 1, 2, 3, 4, 9, 9, 9, 9})},
  };
  TempDir dir;
  LogCapture log;
  for (const auto& f : files) {
    const std::string file = dir.file(f.name);
    // Runs from the empty file up to one byte short of the whole.
    for (size_t length = 0; length < f.bytes.size(); ++length) {
      SCOPED_TRACE(std::string(f.name) + " cut to " + std::to_string(length));
      testsupport::writeFile(file, f.bytes.substr(0, length));
      int32_t w = 0, h = 0;
      uint32_t format = 0;
      // All three readers get each cut file, so this also covers a reader faced with the start of
      // another format.
      EXPECT_EQ(nullptr, TEXTURE::LOADBMP(file, w, h, format));
      EXPECT_EQ(nullptr, TEXTURE::LOADTGARLE(file, w, h, format));
      EXPECT_EQ(nullptr, TEXTURE::LOADTGA(file, w, h, format));
    }
    // The whole file still reads.
    testsupport::writeFile(file, f.bytes);
    int32_t w = 0, h = 0;
    uint32_t format = 0;
    // The last letter of the name tells the kinds apart: 'p' for bmp, 'a' for tga. Among the TGAs,
    // byte 2 of the header is the image type, 10 for run-length.
    const bool bmp = f.name[std::strlen(f.name) - 1] == 'p';
    auto pixels = bmp ? TEXTURE::LOADBMP(file, w, h, format)
                      : (f.bytes[2] == 10 ? TEXTURE::LOADTGARLE(file, w, h, format)
                                          : TEXTURE::LOADTGA(file, w, h, format));
    // Without this check, a reader that refused everything would pass the loop above.
    EXPECT_NE(nullptr, pixels) << f.name;
  }
}

TEST_F(TextureTest, MissingFileIsReportedByTheBmpReaderOnly) {
  // The path is only put together; no file is ever written there.
  const std::string file = dir_.file("nothing.bmp");
  uint32_t name = 9;
  TEXTURE::LOAD(name, file, 0);
  EXPECT_EQ(9u, name);
  EXPECT_EQ(std::vector<std::string>{"File \"" + file + "\" not found"}, log().messages("TEXTURE.LOADBMP"));
  // The total is checked besides the BMP reader's own message, so a second report from elsewhere
  // would fail here.
  EXPECT_EQ(1u, log().lines().size());
  EXPECT_EQ(-1, LOG::HASERROR());
}

}  // namespace
