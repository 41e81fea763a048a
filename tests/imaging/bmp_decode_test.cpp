// The shared BMP decoder on its own: the fixture table both programs' readers are tested with,
// rows either way up and the part a caller keeps, what it reports for files it cannot read, and
// what it reports where the two programs decide differently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bmp_fixture.h"
#include "imaging/bmp_decode.h"

using namespace bmpfixture;

namespace {

std::vector<uint8_t> toBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The picture's rows top row first, width x height of it from the top left corner.
std::vector<uint32_t> topLeft(const Colours& picture, int32_t width, int32_t height, int64_t w, int64_t h) {
  // The picture holds its bottom row first, so output row y comes from row height - 1 - y: in a 3
  // x 2 picture the first pixel out is picture[3]. The caller keeps w and h within the picture; a
  // zero in either gives an empty result.
  std::vector<uint32_t> out;
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) out.push_back(picture[size_t(height - 1 - y) * width + size_t(x)]);
  return out;
}

// Clears the top byte, so 0x80405060 becomes 0x405060. Decoded pixels carry alpha there, and the
// comparisons with the tables' pictures are about colour alone.
std::vector<uint32_t> rgbOf(const std::vector<uint32_t>& argb) {
  std::vector<uint32_t> out;
  for (uint32_t p : argb) out.push_back(p & 0xFFFFFFu);
  return out;
}

TEST(BmpDecode, EveryCommonKindDecodesPixelForPixelTopRowFirst) {
  for (const ReadCase& c : readCases()) {
    SCOPED_TRACE(std::string(c.name) + ", header " + std::to_string(c.bmp.headerSize));
    const std::vector<uint8_t> bytes = toBytes(build(c.bmp));
    BMP::HEADER header;
    ASSERT_EQ(BMP::PROBLEM::NONE, BMP::READHEADER(bytes, header));
    EXPECT_EQ(c.bmp.width, header.width);
    EXPECT_EQ(c.bmp.height, header.height);
    EXPECT_FALSE(header.topDown);
    EXPECT_EQ(c.bmp.bits, header.bits);
    std::vector<uint32_t> pixels;
    ASSERT_EQ(BMP::PROBLEM::NONE, BMP::DECODE(bytes, header, header.width, header.height, pixels));
    EXPECT_EQ(topLeft(c.picture, c.bmp.width, c.bmp.height, c.bmp.width, c.bmp.height), rgbOf(pixels));
    // Opaque is demanded just of files without alpha; the alpha values themselves are compared in
    // the next test.
    if (!header.hasAlpha()) {
      for (uint32_t p : pixels) ASSERT_EQ(0xFFu, p >> 24) << "a file without alpha gives opaque pixels";
    }
  }
}

TEST(BmpDecode, AlphaComesFromTheAlphaMaskOnly) {
  // 32 bits with a fourth byte: in bit fields with an alpha mask it is alpha, without one it is not.
  const std::vector<uint32_t> words = {0x00102030, 0x80405060, 0xFF708090};
  // The same three words are read under three headers. A 52-byte header ends after the red, green
  // and blue masks, so the alpha mask set for it has no place there and the pixels must come out
  // opaque, as they do with a 124-byte header whose alpha mask is zero.
  for (const auto& [headerSize, alphaMask, expectedAlpha] :
       {std::tuple{124u, 0xFF000000u, std::vector<uint32_t>{0x00, 0x80, 0xFF}},
        std::tuple{124u, 0u, std::vector<uint32_t>{0xFF, 0xFF, 0xFF}},
        std::tuple{52u, 0xFF000000u, std::vector<uint32_t>{0xFF, 0xFF, 0xFF}}}) {
    SCOPED_TRACE("header " + std::to_string(headerSize) + ", alpha mask " + std::to_string(alphaMask));
    Bmp b;
    b.headerSize = headerSize;
    b.width = 3, b.height = 1, b.bits = 32, b.compression = 3;
    b.masks = {0xFF0000, 0xFF00, 0xFF, alphaMask};
    b.pixels = rows(32, 3, 1, words);
    const std::vector<uint8_t> bytes = toBytes(build(b));
    BMP::HEADER header;
    ASSERT_EQ(BMP::PROBLEM::NONE, BMP::READHEADER(bytes, header));
    // The first word's top byte is 0x00, so an expected 0xFF there can only mean that the byte is
    // not taken as alpha. That makes the first entry tell whether the header should report alpha.
    EXPECT_EQ(expectedAlpha[0] != 0xFF, header.hasAlpha());
    std::vector<uint32_t> pixels;
    ASSERT_EQ(BMP::PROBLEM::NONE, BMP::DECODE(bytes, header, 3, 1, pixels));
    ASSERT_EQ(3u, pixels.size());
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(words[i] & 0xFFFFFFu, pixels[i] & 0xFFFFFFu) << i;
      EXPECT_EQ(expectedAlpha[i], pixels[i] >> 24) << i;
    }
  }
}

TEST(BmpDecode, EitherRowOrderGivesTheTopRowFirstAndTheCornerKept) {
  // PICTURE 3 x 2 stored bottom row first and top row first, plain and run-length (6 x 4, from
  // the table); each kept whole, as a corner and larger than the picture.
  Bmp bottomUp;
  bottomUp.width = 3, bottomUp.height = 2;
  bottomUp.pixels = rows(24, 3, 2, PICTURE);
  // A negative height marks a file stored top row first. Its rows are swapped to match: PICTURE[3]
  // to PICTURE[5], the top row, are written first, so both files show the same picture and share
  // one expected result.
  Bmp topDown = bottomUp;
  topDown.height = -2;
  topDown.pixels = rows(24, 3, 2, {PICTURE[3], PICTURE[4], PICTURE[5], PICTURE[0], PICTURE[1], PICTURE[2]});
  // Found by its name in the table, so that entry must stay named RLE8 and keep the 6 x 4 size
  // repeated in the list below.
  ReadCase rle8{};
  for (const ReadCase& c : readCases())
    if (std::string(c.name) == "RLE8") rle8 = c;
  const struct {
    const char* name;
    Bmp bmp;
    Colours picture;
    int32_t width, height;
  } files[] = {{"bottom row first", bottomUp, PICTURE, 3, 2},
               {"top row first", topDown, PICTURE, 3, 2},
               {"RLE8", rle8.bmp, rle8.picture, 6, 4}};
  for (const auto& f : files) {
    const std::vector<uint8_t> bytes = toBytes(build(f.bmp));
    BMP::HEADER header;
    ASSERT_EQ(BMP::PROBLEM::NONE, BMP::READHEADER(bytes, header)) << f.name;
    EXPECT_EQ(f.bmp.height < 0, header.topDown) << f.name;
    for (const auto& [keepW, keepH] : {std::pair{99, 99}, std::pair{2, 1}, std::pair{1, 2}, std::pair{0, 5}}) {
      SCOPED_TRACE(std::string(f.name) + ", keeping " + std::to_string(keepW) + " x " + std::to_string(keepH));
      std::vector<uint32_t> pixels;
      ASSERT_EQ(BMP::PROBLEM::NONE, BMP::DECODE(bytes, header, keepW, keepH, pixels));
      // The kept size is cut to the picture: 99 x 99 of a 3 x 2 file gives 3 x 2. Keeping 0 x 5
      // leaves no pixels, and that still counts as success.
      const int64_t w = std::min(keepW, f.width), h = std::min(keepH, f.height);
      EXPECT_EQ(topLeft(f.picture, f.width, f.height, w, h), rgbOf(pixels));
    }
  }
}

TEST(BmpDecode, FilesNotReadAreReportedWithWhatIsWrong) {
  using P = BMP::PROBLEM;
  const Bmp v5 = v5Picture();
  // The codes are pairs of count and palette index, with a zero count as an escape: 0 0 ends a
  // row, 0 1 ends the picture, 0 2 moves by two further bytes, and 0 with n of 3 or more stores n
  // indices. So 0 5 1 2 promises five stored pixels but brings two, and 2 1 0 2 1 lacks the second
  // byte of its move.
  const auto rle8 = [](std::string codes) { return rle8Codes(std::move(codes)); };
  const std::string v5File = build(v5);
  Bmp fields565;
  fields565.width = 1, fields565.height = 1, fields565.bits = 16, fields565.compression = 3;
  fields565.masks = {0xF800, 0x07E0, 0x001F, 0};
  fields565.pixels = rows(16, 1, 1, {0});
  // Most rows spoil one thing in a picture that otherwise reads, so the reported problem points at
  // that change. Where the header is already refused, the last column is not looked at.
  const struct {
    const char* name;
    std::string file;
    P header;  // from READHEADER
    P pixels;  // from DECODE, where the header was read
  } cases[] = {
      {"empty", "", P::NOT_BMP, P::NONE},
      {"another signature", "BX" + v5File.substr(2), P::NOT_BMP, P::NONE},
      {"cut inside the file header", v5File.substr(0, 17), P::HEADER_CUT_SHORT, P::NONE},
      {"cut inside the information header", v5File.substr(0, 53), P::HEADER_CUT_SHORT, P::NONE},
      {"cut inside the colour masks", build(fields565).substr(0, 65), P::HEADER_CUT_SHORT, P::NONE},
      {"2 bits", build(with(v5, [](Bmp& b) { b.bits = 2; })), P::UNKNOWN_KIND, P::NONE},
      {"run-length at 24 bits", build(with(v5, [](Bmp& b) { b.compression = 1; })), P::UNKNOWN_KIND, P::NONE},
      {"JPEG inside", build(with(v5, [](Bmp& b) { b.compression = 4; })), P::UNKNOWN_KIND, P::NONE},
      {"no width", build(with(v5, [](Bmp& b) { b.width = 0; })), P::NONE, P::EMPTY},
      {"negative width", build(with(v5, [](Bmp& b) { b.width = -3; })), P::NONE, P::EMPTY},
      {"run-length top row first", build(with(rle8({4, 1, 0, 0, 4, 2, 0, 1}), [](Bmp& b) { b.height = -2; })),
       P::NONE, P::TOP_DOWN_RLE},
      {"data offset past the end", build(with(v5, [](Bmp& b) { b.offsetShift = 100; })), P::NONE, P::PAST_END},
      {"pixels cut short", build(with(v5, [](Bmp& b) { b.pixels.resize(b.pixels.size() - 1); })), P::NONE,
       P::PAST_END},
      {"palette past the end, offset into the headers",
       build(with(rle8({0, 1}), [](Bmp& b) { b.coloursUsed = 0, b.compression = 0, b.offsetShift = -40; })),
       P::NONE, P::PAST_END},
      {"stored pixels past the end", build(rle8({0, 5, 1, 2})), P::NONE, P::DATA_CUT_SHORT},
      {"move cut short", build(rle8({2, 1, 0, 2, 1})), P::NONE, P::DATA_CUT_SHORT},
      {"no end code inside the picture", build(rle8({4, 1, 0, 0, 4, 2})), P::NONE, P::DATA_CUT_SHORT},
      {"more pixels than memory can count", build(with(rle8({0, 1}), [](Bmp& b) { b.width = b.height = 0x7FFFFFFF; })),
       P::NONE, P::NO_MEMORY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = toBytes(c.file);
    BMP::HEADER header;
    ASSERT_EQ(c.header, BMP::READHEADER(bytes, header));
    if (c.header != P::NONE) continue;
    // Filled beforehand to show that a failed decode empties the caller's vector instead of
    // leaving old pixels in it.
    std::vector<uint32_t> pixels = {1, 2, 3};
    // Asking for the largest size keeps the whole picture, so damage outside a small corner counts
    // too. It also lets the 0x7FFFFFFF x 0x7FFFFFFF case reach its full size, nearly 2^64 bytes at
    // four bytes a pixel.
    EXPECT_EQ(c.pixels, BMP::DECODE(bytes, header, INT64_MAX, INT64_MAX, pixels));
    EXPECT_TRUE(pixels.empty());
  }
}

TEST(BmpDecode, ReportsWhatEachProgramDecidesOn) {
  // The files the programs read differently: the decoder itself reads them one way and reports
  // what the programs' own rules look at.
  for (const DifferingCase& c : differingCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = toBytes(build(c.bmp));
    BMP::HEADER header;
    ASSERT_EQ(BMP::PROBLEM::NONE, BMP::READHEADER(bytes, header));
    // A nonzero headerSizeWritten is the size the file claims in place of headerSize, and the
    // decoder must report the claim.
    EXPECT_EQ(c.bmp.headerSizeWritten != 0 ? c.bmp.headerSizeWritten : c.bmp.headerSize, header.headerSize);
    EXPECT_EQ(c.bmp.height < 0, header.topDown);
    // The two palette numbers are checked apart: paletteEntries follows the declared count, or the
    // palette's own size when the file declares zero, while paletteRoom is the number of entries
    // really stored. They differ when a file declares more or fewer colours than it holds.
    EXPECT_EQ(c.bmp.coloursUsed != 0 ? c.bmp.coloursUsed : c.bmp.palette.size(), header.paletteEntries);
    EXPECT_EQ(c.bmp.palette.size(), header.paletteRoom);
    std::vector<uint32_t> pixels;
    // Decoding only has to succeed here; the colours are not compared.
    ASSERT_EQ(BMP::PROBLEM::NONE, BMP::DECODE(bytes, header, 4, 2, pixels));
  }
}

}  // namespace
