// BMP and TGA files as other programs write them: every header size, short palettes, 1 to 32 bits,
// run-length data with all its escape codes, bit fields, data offsets; TGA of both origins, both
// directions and with an image id. Each fixture is laid out byte by byte here from the formats'
// own definitions and compared pixel for pixel, bottom row first.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "gl_fixture.h"
#include "bmp_fixture.h"
#include "render/texture.h"
#include "test_support.h"

namespace {

using namespace bmpfixture;
using Bytes = std::vector<uint8_t>;
using testsupport::LogCapture;
using testsupport::TempDir;

// Writes BMP and TGA files to a temporary directory, runs them through the TEXTURE readers and
// compares what comes back with a known picture, a refusal or a log text. BMP inputs are Bmp
// descriptions that build turns into bytes, and rgbBytes turns their expected 0xRRGGBB colours
// into the red, green, blue order the readers return. TGA inputs come from tga, which takes the
// picture bottom row first and stores it as the descriptor asks, so one picture is the expectation
// for all four descriptors. Tests that expect silence check the fixture's log at the end, while
// refused BMP cases open a LogCapture of their own.
Bytes rgbBytes(const Colours& colours) {
  Bytes out;
  for (uint32_t c : colours) out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  return out;
}

class TextureFormatsTest : public GlFixture {
 protected:
  // Returns the full path, because the expected log messages quote it. The cases of a test reuse
  // one file name, so each must write its file before reading it.
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = dir_.file(name);
    testsupport::writeFile(path, content);
    return path;
  }
  TempDir dir_;
};

TEST_F(TextureFormatsTest, BmpFilesOfEveryCommonKindReadPixelForPixel) {
  for (const ReadCase& c : readCases()) {
    SCOPED_TRACE(std::string(c.name) + ", header " + std::to_string(c.bmp.headerSize));
    const std::string file = write("picture.bmp", build(c.bmp));
    int32_t w = 0, h = 0;
    uint32_t format = 0;
    TEXTURE::PIXELS pixels = TEXTURE::LOADBMP(file, w, h, format);
    ASSERT_NE(nullptr, pixels);
    EXPECT_EQ(c.bmp.width, w);
    EXPECT_EQ(c.bmp.height, h);
    EXPECT_EQ(uint32_t(GL_RGB), format);
    const Bytes expected = rgbBytes(c.picture);
    // The buffer carries no length of its own, so the expected picture decides how many bytes are
    // read from it.
    EXPECT_EQ(expected, Bytes(pixels.get(), pixels.get() + expected.size()));
  }
  // Checked once after the loop, so a line logged by any of the cases fails the test.
  EXPECT_TRUE(log().lines().empty()) << log().text();
}

TEST_F(TextureFormatsTest, BmpFilesNotReadGiveTheirOneErrorLine) {
  // The '%' holds the place of the file's path, which is known only once the case has been
  // written.
  const std::string depth = "Only BMP files with 8 or 24 Bit Per Pixel at file \"%\" the file have ";
  const std::string allocate = "Allocate failed";
  // Taking a std::string lets a braced list such as {0, 5, 1, 2} become exactly those four bytes,
  // zeros included.
  const auto rle8 = [](std::string codes) { return rle8Codes(std::move(codes)); };
  const Bmp v5 = v5Picture();
  // The run-length cases break off inside an escape: {0, 5, 1, 2} announces five stored pixels but
  // brings two, and {2, 1, 0, 2, 1} ends in a move (0, 2) that has its x step but no y step.
  const struct {
    const char* name;
    Bmp bmp;
    // Compared as the start of the message, so the bare "Allocate failed" leaves the reason after
    // it open.
    std::string line;
  } cases[] = {
      {"2 bits", with(v5, [](Bmp& b) { b.bits = 2; }), depth + "2"},
      {"64 bits", with(v5, [](Bmp& b) { b.bits = 64; }), depth + "64"},
      {"run-length at 24 bits", with(v5, [](Bmp& b) { b.compression = 1; }), depth + "24"},
      {"RLE4 at 8 bits", with(rle8({0, 1}), [](Bmp& b) { b.compression = 2; }), depth + "8"},
      {"bit fields at 24 bits", with(v5, [](Bmp& b) { b.compression = 3; }), depth + "24"},
      {"JPEG inside", with(v5, [](Bmp& b) { b.compression = 4, b.bits = 0; }), depth + "0"},
      {"top row first", with(v5, [](Bmp& b) { b.height = -2; }), allocate},
      {"data offset past the end", with(v5, [](Bmp& b) { b.offsetShift = 100; }), allocate},
      {"pixels cut short", with(v5, [](Bmp& b) { b.pixels.resize(b.pixels.size() - 1); }), allocate},
      {"offset into the headers, full palette past the end",
       with(rle8({0, 1}), [](Bmp& b) { b.headerSize = 108, b.coloursUsed = 0, b.compression = 0, b.offsetShift = -100; }),
       allocate},
      {"stored pixels past the end", rle8({0, 5, 1, 2}), allocate},
      {"move cut short", rle8({2, 1, 0, 2, 1}), allocate},
      {"no end code inside the picture", rle8({4, 1, 0, 0, 4, 2}), allocate},
      {"run-length picture too large", with(rle8({0, 1}), [](Bmp& b) { b.width = 30000, b.height = 30000; }),
       allocate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A capture for each case keeps the count of one line below from including earlier cases.
    LogCapture caseLog;
    const std::string file = write("refused.bmp", build(c.bmp));
    // An arbitrary value that must survive: a failed LOAD leaves the caller's name as it was.
    uint32_t name = 77;
    TEXTURE::LOAD(name, file, 0xFFFF00FF);
    EXPECT_EQ(77u, name);
    std::string expected = c.line;
    if (expected.find('%') != std::string::npos) expected.replace(expected.find('%'), 1, file);
    // An ASSERT, since the next checks index the first line.
    ASSERT_EQ(1u, caseLog.lines().size()) << caseLog.text();
    EXPECT_NE(std::string::npos, caseLog.lines()[0].find("[ERROR] ")) << caseLog.text();
    EXPECT_NE(std::string::npos, caseLog.lines()[0].find("[TEXTURE.LOADBMP]: " + expected)) << caseLog.text();
  }
}

TEST_F(TextureFormatsTest, BmpFilesTheViewerReadsOtherwiseReadAsTheEditorAlwaysHas) {
  for (const DifferingCase& c : differingCases()) {
    SCOPED_TRACE(c.name);
    LogCapture caseLog;
    const std::string file = write("differing.bmp", build(c.bmp));
    int32_t w = 0, h = 0;
    uint32_t format = 0;
    TEXTURE::PIXELS pixels = TEXTURE::LOADBMP(file, w, h, format);
    // An empty editor picture marks a file that must be refused; otherwise it holds the colours
    // expected, bottom row first.
    if (c.editor.empty()) {
      EXPECT_EQ(nullptr, pixels);
      const std::vector<std::string> messages = caseLog.messages("TEXTURE.LOADBMP");
      ASSERT_EQ(messages.size(), 1u) << caseLog.text();
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The reason after the colon is not compared.
      EXPECT_EQ(messages[0].rfind("Allocate failed for \"" + file + "\": ", 0), 0u) << messages[0];
      continue;
    }
    ASSERT_NE(nullptr, pixels) << caseLog.text();
    // The case gives no width and height to compare, so their product is checked before that many
    // pixels are read from the buffer.
    ASSERT_EQ(c.editor.size(), size_t(w) * size_t(h));
    const Bytes expected = rgbBytes(c.editor);
    EXPECT_EQ(expected, Bytes(pixels.get(), pixels.get() + expected.size()));
  }
}

TEST(TextureFormats, EveryTruncationOfARunLengthBmpIsRefused) {
  Bmp rle8;
  rle8.width = 6, rle8.height = 2, rle8.bits = 8, rle8.compression = 1;
  rle8.palette = FOUR;
  rle8.coloursUsed = 4;
  // A run of three 1s, three stored pixels (2, 3, 1) with a pad byte to an even count, end of
  // line, a move by 2 and 0, a run of two 2s, end of picture. The final 0, 1 is the end code, so
  // even a cut of one byte destroys it.
  rle8.pixels = bytes({3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 2, 0, 2, 2, 0, 1});
  Bmp rle4 = rle8;
  rle4.bits = 4, rle4.compression = 2;
  // The same shape with two pixels to a byte: the run of 3 over 0x12 gives 1, 2, 1, and the three
  // stored pixels 3, 0, 1 fill 0x30 0x10, which is already even and needs no pad.
  rle4.pixels = bytes({3, 0x12, 0, 3, 0x30, 0x10, 0, 0, 0, 2, 1, 0, 2, 0x33, 0, 1});
  TempDir dir;
  LogCapture log;
  for (const Bmp& b : {rle8, rle4}) {
    const std::string whole = build(b);
    for (size_t length = 0; length < whole.size(); ++length) {
      SCOPED_TRACE("RLE" + std::to_string(b.bits) + " cut to " + std::to_string(length));
      testsupport::writeFile(dir.file("cut.bmp"), whole.substr(0, length));
      int32_t w = 0, h = 0;
      uint32_t format = 0;
      EXPECT_EQ(nullptr, TEXTURE::LOADBMP(dir.file("cut.bmp"), w, h, format));
    }
    // The uncut file must read, which shows that the refusals above come from the cut and not from
    // a faulty fixture.
    testsupport::writeFile(dir.file("cut.bmp"), whole);
    int32_t w = 0, h = 0;
    uint32_t format = 0;
    EXPECT_NE(nullptr, TEXTURE::LOADBMP(dir.file("cut.bmp"), w, h, format)) << "RLE" << b.bits;
  }
}

// A TGA laid out as the format defines it: pixels given bottom row first, left to right, are stored
// in the order the descriptor's origin bits say.
std::string tga(bool rle, int bits, int32_t width, int32_t height, uint8_t descriptor, const std::string& id,
                const std::vector<Bytes>& picture) {
  std::string out;
  out += char(id.size());
  out += '\0';                  // no colour map
  out += char(rle ? 10 : 2);
  out.append(5, '\0');          // colour map: first entry, length, entry size (unused)
  out.append(4, '\0');          // origin x, y
  put16(out, uint32_t(width));
  put16(out, uint32_t(height));
  out += char(bits);
  // The low four bits of the descriptor give the alpha depth, 8 for 32-bit pixels; callers pass
  // only the origin bits.
  out += char(descriptor | (bits == 32 ? 8 : 0));
  out += id;
  std::vector<Bytes> stored;
  for (int32_t row = 0; row < height; ++row) {
    // With 0x20 and a height of 3, the first stored row is y = 2, the top one. Bit 0x10 mirrors
    // the columns in the same way.
    const int32_t y = (descriptor & 0x20) ? height - 1 - row : row;
    for (int32_t col = 0; col < width; ++col) {
      const int32_t x = (descriptor & 0x10) ? width - 1 - col : col;
      stored.push_back(picture[size_t(y) * width + x]);
    }
  }
  // Stored order is blue, green, red. At 32 bits each pixel must bring a fourth byte.
  auto pixel = [&](const Bytes& p) {
    std::string s = {char(p[2]), char(p[1]), char(p[0])};
    if (bits == 32) s += char(p[3]);
    return s;
  };
  for (size_t i = 0; i < stored.size();) {
    if (!rle) {
      out += pixel(stored[i++]);
      continue;
    }
    size_t run = 1;
    while (i + run < stored.size() && run < 128 && stored[i + run] == stored[i]) ++run;
    if (run > 1) {
      // The high bit marks a run and the low seven bits hold its length less one, so a run of 4
      // gives 131 (0x83) and 128 is the longest possible.
      out += char(127 + run) + pixel(stored[i]);
    } else {
      out += char(0) + pixel(stored[i]);
    }
    i += run;
  }
  return out;
}

TEST_F(TextureFormatsTest, TgaFilesOfEveryOriginAndDirectionReadBottomRowFirst) {
  // 3 x 3, bottom row first; the middle row's run crosses into the top row when stored top first.
  const std::vector<Bytes> picture = {{1, 2, 3, 10},   {4, 5, 6, 20},   {7, 8, 9, 30},
                                      {50, 50, 50, 9}, {50, 50, 50, 9}, {50, 50, 50, 9},
                                      {50, 50, 50, 9}, {90, 91, 92, 40}, {93, 94, 95, 50}};
  // Descriptors 0x00 and 0x30 bring the four equal pixels together as one packet across a row end;
  // 0x20 and 0x10 leave a run of 3 and a lone pixel.
  for (bool rle : {false, true}) {
    for (int bits : {24, 32}) {
      for (uint8_t descriptor : {0x00, 0x20, 0x10, 0x30}) {
        for (const std::string id : {"", "made by hand"}) {
          SCOPED_TRACE((rle ? "rle " : "raw ") + std::to_string(bits) + " bits, descriptor " +
                       std::to_string(descriptor) + ", id \"" + id + "\"");
          const std::string file = write("picture.tga", tga(rle, bits, 3, 3, descriptor, id, picture));
          int32_t w = 0, h = 0;
          uint32_t format = 0;
          TEXTURE::PIXELS pixels =
              rle ? TEXTURE::LOADTGARLE(file, w, h, format) : TEXTURE::LOADTGA(file, w, h, format);
          ASSERT_NE(nullptr, pixels);
          EXPECT_EQ(3, w);
          EXPECT_EQ(3, h);
          Bytes expected;
          for (const Bytes& p : picture) expected.insert(expected.end(), p.begin(), p.begin() + bits / 8);
          EXPECT_EQ(expected, Bytes(pixels.get(), pixels.get() + expected.size()));

          // Through the upload: the texture holds the same picture.
          uint32_t name = 0;
          // No pixel of the picture is 255, 0, 255, so this key has nothing to match.
          TEXTURE::LOAD(name, file, 0xFFFF00FF);
          ASSERT_NE(0u, name);
          int tw = 0, th = 0;
          const Bytes texture = testsupport::GlTestContext::readTexture(name, tw, th);
          Bytes rgba;
          for (const Bytes& p : picture) rgba.insert(rgba.end(), {p[0], p[1], p[2], uint8_t(bits == 32 ? p[3] : 255)});
          EXPECT_EQ(rgba, texture);
        }
      }
    }
  }
  EXPECT_TRUE(log().lines().empty()) << log().text();
}

TEST_F(TextureFormatsTest, TgaRunPastThePictureOrIdPastTheFileIsRefusedQuietly) {
  const std::vector<Bytes> picture = {{1, 2, 3}, {4, 5, 6}};
  std::string overrun = tga(true, 24, 2, 1, 0x20, "id", picture);
  // Byte 20 is the first packet's head: 18 bytes of header and 2 of id come before it.
  overrun[20] = char(0x82);  // the first packet becomes a run of 3 over 2 pixels
  std::string longId = tga(false, 24, 2, 1, 0, "", picture).substr(0, 18);
  // Claims an id of 200 bytes in a file that ends right after its header.
  longId[0] = char(200);
  for (const std::string& bytes : {overrun, longId}) {
    const std::string file = write("refused.tga", bytes);
    uint32_t name = 5;
    TEXTURE::LOAD(name, file, 0);
    EXPECT_EQ(5u, name);
  }
  EXPECT_TRUE(log().lines().empty()) << log().text();
}

}  // namespace
