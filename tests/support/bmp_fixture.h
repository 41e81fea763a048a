#pragma once
// BMP files laid out field by field as the format defines them (not as any writer of ours would),
// a table of pictures in every common kind, and a table of files the two programs read each its
// own way, for the tests of the shared BMP decoder and of both programs' readers.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace bmpfixture {

using Colours = std::vector<uint32_t>;  // 0xRRGGBB, bottom row first

inline void put16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
inline void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A BMP file laid out field by field. Headers: 12 (core), 40, 52 (+ colour masks), 56 (+ alpha
// mask), 108 (+ colour space), 124 (+ rendering intent and profile).
struct Bmp {
  uint32_t headerSize = 40;
  int32_t width = 0, height = 0;
  uint16_t bits = 24;
  uint32_t compression = 0;       // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  Colours palette;                // written blue, green, red (and a reserved 0 after a long header)
  uint32_t coloursUsed = 0;       // the header's field; 0 = the full palette for the depth
  Colours masks = {0, 0, 0, 0};   // red, green, blue, alpha
  uint32_t gap = 0;               // bytes between the palette and the pixels
  std::string pixels;             // the pixel data as stored
  int64_t offsetShift = 0;        // added to the data offset written (to damage it)
  uint32_t headerSizeWritten = 0; // written in place of headerSize (to damage it); 0 = headerSize
};

inline std::string build(const Bmp& b) {
  std::string info;
  put32(info, b.headerSizeWritten != 0 ? b.headerSizeWritten : b.headerSize);
  if (b.headerSize == 12) {
    put16(info, uint32_t(b.width));
    put16(info, uint32_t(b.height));
    put16(info, 1);
    put16(info, b.bits);
  } else {
    put32(info, uint32_t(b.width));
    put32(info, uint32_t(b.height));
    put16(info, 1);
    put16(info, b.bits);
    put32(info, b.compression);
    put32(info, uint32_t(b.pixels.size()));
    put32(info, 2835);  // 72 dots an inch, as pixels a metre
    put32(info, 2835);
    put32(info, b.coloursUsed);
    put32(info, 0);  // important colours
    if (b.headerSize >= 52)
      for (int i = 0; i < 3; ++i) put32(info, b.masks[i]);
    if (b.headerSize >= 56) put32(info, b.masks[3]);
    if (b.headerSize >= 108) {
      put32(info, 0x73524742);  // "sRGB"
      info.append(36 + 12, '\0');  // end points and gamma, unused with sRGB
    }
    if (b.headerSize >= 124) {
      put32(info, 4);  // intent: pictures
      put32(info, 0);  // profile offset
      put32(info, 0);  // profile size
      put32(info, 0);
    }
  }
  EXPECT_EQ(b.headerSize, info.size());
  std::string masks;
  if (b.headerSize == 40 && b.compression == 3)
    for (int i = 0; i < 3; ++i) put32(masks, b.masks[i]);
  std::string palette;
  for (uint32_t c : b.palette) {
    palette += char(c & 0xFF);
    palette += char((c >> 8) & 0xFF);
    palette += char((c >> 16) & 0xFF);
    if (b.headerSize != 12) palette += '\0';
  }
  const std::string before = info + masks + palette + std::string(b.gap, '\xCC');
  std::string file = "BM";
  put32(file, uint32_t(14 + before.size() + b.pixels.size()));
  put32(file, 0);  // two reserved words
  put32(file, uint32_t(int64_t(14 + before.size()) + b.offsetShift));
  return file + before + b.pixels;
}

// Rows of pixel values bottom row first, each padded to four bytes: palette indices packed from
// the high bits at 1, 4 and 8 bits; little-endian words at 16 and 32; blue, green, red at 24.
inline std::string rows(int bits, int32_t width, int32_t height, const std::vector<uint32_t>& values) {
  std::string out;
  for (int32_t y = 0; y < height; ++y) {
    std::string row;
    uint32_t acc = 0;
    int filled = 0;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t v = values[size_t(y) * width + x];
      if (bits < 8) {
        acc = (acc << bits) | v;
        filled += bits;
        if (filled == 8) row += char(acc), acc = 0, filled = 0;
      } else if (bits == 8) {
        row += char(v);
      } else if (bits == 16) {
        put16(row, v);
      } else if (bits == 24) {
        row += char(v & 0xFF);
        row += char((v >> 8) & 0xFF);
        row += char((v >> 16) & 0xFF);
      } else {
        put32(row, v);
      }
    }
    if (filled != 0) row += char(acc << (8 - filled));
    while (row.size() % 4 != 0) row += '\xEE';
    out += row;
  }
  return out;
}

inline Colours throughPalette(const Colours& palette, const std::vector<uint32_t>& indices) {
  Colours out;
  for (uint32_t i : indices) out.push_back(palette[i]);
  return out;
}

inline std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out += char(b);
  return out;
}

// 3 x 2, all different, bottom row first.
inline const Colours PICTURE = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203};
inline const Colours FOUR = {0x112233, 0xFF0000, 0x00FF00, 0x0000FF};

inline Colours greyPalette(int n) {
  Colours out;
  for (int i = 0; i < n; ++i) out.push_back(uint32_t(i) * 0x010101u);
  return out;
}

struct ReadCase {
  const char* name;
  Bmp bmp;
  Colours picture;
};

inline std::vector<ReadCase> readCases() {
  std::vector<ReadCase> cases;
  for (uint32_t header : {12u, 40u, 52u, 56u, 108u, 124u}) {
    Bmp b;
    b.headerSize = header;
    b.width = 3, b.height = 2, b.bits = 24;
    b.pixels = rows(24, 3, 2, PICTURE);
    cases.push_back({"24 bits", b, PICTURE});
  }
  {  // A common image program: 124-byte header, pixels at 138.
    Bmp b;
    b.headerSize = 124;
    b.width = 3, b.height = 2, b.bits = 24;
    b.masks = {0xFF0000, 0xFF00, 0xFF, 0};
    b.pixels = rows(24, 3, 2, PICTURE);
    EXPECT_EQ(138u, build(b).size() - b.pixels.size());
    cases.push_back({"24 bits, pixels at 138", b, PICTURE});
  }
  {  // The data offset, not the end of the headers, says where the pixels are.
    Bmp b;
    b.width = 3, b.height = 2, b.bits = 24;
    b.gap = 10;
    b.pixels = rows(24, 3, 2, PICTURE);
    cases.push_back({"24 bits after a gap", b, PICTURE});
  }
  const std::vector<uint32_t> idx5x2 = {2, 1, 0, 1, 2, 0, 0, 2, 2, 1};
  const Colours three = {0x0A141E, 0xC8C9CA, 0x336699};
  for (uint32_t header : {40u, 108u, 124u}) {
    Bmp b;
    b.headerSize = header;
    b.width = 5, b.height = 2, b.bits = 8;
    b.palette = three;
    b.coloursUsed = 3;
    b.pixels = rows(8, 5, 2, idx5x2);
    cases.push_back({"8 bits, three colours", b, throughPalette(three, idx5x2)});
  }
  {  // No colour count, but the pixels start right after three colours.
    Bmp b;
    b.headerSize = 108;
    b.width = 5, b.height = 2, b.bits = 8;
    b.palette = three;
    b.pixels = rows(8, 5, 2, idx5x2);
    cases.push_back({"8 bits, three colours, no count", b, throughPalette(three, idx5x2)});
  }
  {
    Bmp b;
    b.headerSize = 12;
    b.width = 5, b.height = 2, b.bits = 8;
    b.palette = greyPalette(256);
    b.palette[2] = 0x336699;
    b.pixels = rows(8, 5, 2, idx5x2);
    cases.push_back({"8 bits, core header", b, throughPalette(b.palette, idx5x2)});
  }
  {  // 10 pixels a row: two bytes, two of padding.
    const std::vector<uint32_t> idx = {1, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0};
    Bmp b;
    b.width = 10, b.height = 2, b.bits = 1;
    b.palette = {0x000000, 0xFFFFFF};
    b.pixels = rows(1, 10, 2, idx);
    cases.push_back({"1 bit", b, throughPalette(b.palette, idx)});
  }
  {
    const std::vector<uint32_t> idx = {4, 3, 2, 1, 0, 0, 1, 2, 3, 4};
    const Colours five = {0x000001, 0x000100, 0x010000, 0x808080, 0xFEDCBA};
    Bmp b;
    b.headerSize = 56;
    b.width = 5, b.height = 2, b.bits = 4;
    b.palette = five;
    b.coloursUsed = 5;
    b.pixels = rows(4, 5, 2, idx);
    cases.push_back({"4 bits, five colours", b, throughPalette(five, idx)});
  }
  {  // 5-5-5 when no masks are given.
    Bmp b;
    b.width = 3, b.height = 1, b.bits = 16;
    b.pixels = rows(16, 3, 1, {0x7C00, 0x03FF, (16 << 10) | (8 << 5) | 1});
    cases.push_back({"16 bits 5-5-5", b, {0xFF0000, 0x00FFFF, 0x844208}});
  }
  {  // 5-6-5 masks after a 40-byte header.
    Bmp b;
    b.width = 3, b.height = 1, b.bits = 16, b.compression = 3;
    b.masks = {0xF800, 0x07E0, 0x001F, 0};
    b.pixels = rows(16, 3, 1, {0xF800, 0x07E0 | 0x001F, (16 << 11) | (32 << 5) | 1});
    cases.push_back({"16 bits 5-6-5 bit fields", b, {0xFF0000, 0x00FFFF, 0x848208}});
  }
  {  // Blue, green, red and an unused byte.
    Bmp b;
    b.width = 3, b.height = 2, b.bits = 32;
    std::vector<uint32_t> words;
    for (uint32_t c : PICTURE) words.push_back(0x77000000u | c);
    b.pixels = rows(32, 3, 2, words);
    cases.push_back({"32 bits", b, PICTURE});
  }
  {  // Masks in a 124-byte header, red in the low byte.
    Bmp b;
    b.headerSize = 124;
    b.width = 3, b.height = 2, b.bits = 32, b.compression = 3;
    b.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    std::vector<uint32_t> words;
    for (uint32_t c : PICTURE) words.push_back(0x80000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | (c >> 16));
    b.pixels = rows(32, 3, 2, words);
    cases.push_back({"32 bits, bit fields", b, PICTURE});
  }
  {  // Every escape: runs, end of line, a move, stored pixels with and without padding, end of picture.
    Bmp b;
    b.width = 6, b.height = 4, b.bits = 8, b.compression = 1;
    b.palette = FOUR;
    b.coloursUsed = 4;
    b.pixels = bytes({3, 1, 0, 3, 2, 3, 1, 0,  // row 0: a run of three, three stored (padded)
                      0, 0,                    // end of line
                      2, 2, 0, 2, 2, 1,        // row 1: a run of two, then right 2 and up 1
                      2, 3, 0, 0,              // row 2 from x 4: a run of two; end of line
                      0, 4, 1, 2, 3, 1,        // row 3: four stored
                      0, 1});                  // end of picture
    cases.push_back({"RLE8", b, throughPalette(FOUR, {1, 1, 1, 2, 3, 1, 2, 2, 0, 0, 0, 0,  //
                                                      0, 0, 0, 0, 3, 3, 1, 2, 3, 1, 0, 0})});
  }
  {
    Bmp b;
    b.headerSize = 124;
    b.width = 7, b.height = 3, b.bits = 4, b.compression = 2;
    b.palette = FOUR;
    b.coloursUsed = 4;
    b.pixels = bytes({2, 0x12, 0, 5, 0x12, 0x13, 0x00, 0,  // row 0: 1 2, then 1 2 1 3 0 stored (padded)
                      0, 0,                    // end of line
                      0, 3, 0x12, 0x30,        // row 1: three stored
                      0, 2, 1, 1,              // right 1 and up 1: row 2 from x 4
                      3, 0x21,                 // 2 1 2
                      0, 1});
    cases.push_back({"RLE4", b, throughPalette(FOUR, {1, 2, 1, 2, 1, 3, 0, 1, 2, 3, 0, 0, 0, 0,  //
                                                      0, 0, 0, 0, 2, 1, 2})});
  }
  {  // Ends with the last line's end and no end-of-picture code.
    Bmp b;
    b.width = 2, b.height = 1, b.bits = 8, b.compression = 1;
    b.palette = FOUR;
    b.coloursUsed = 4;
    b.pixels = bytes({2, 3, 0, 0});
    cases.push_back({"RLE8 without end code", b, {0x0000FF, 0x0000FF}});
  }
  return cases;
}

// Small files to damage in the tables of refused files: a 124-byte header over PICTURE at 24 bits,
// and a 4 x 2 run-length picture at 8 bits over FOUR with the codes given.
inline Bmp v5Picture() {
  Bmp b;
  b.headerSize = 124;
  b.width = 3, b.height = 2;
  b.pixels = rows(24, 3, 2, PICTURE);
  return b;
}
inline Bmp rle8Codes(std::string codes) {
  Bmp b;
  b.width = 4, b.height = 2, b.bits = 8, b.compression = 1;
  b.palette = FOUR;
  b.coloursUsed = 4;
  b.pixels = std::move(codes);
  return b;
}
// b with one change made: a damaged copy for a table.
template <class Change>
Bmp with(Bmp b, Change change) {
  change(b);
  return b;
}

// Files the editor and the viewer read differently, each as it always has: the decoder reports what
// it found and each program decides. An empty picture means that program refuses the file.
struct DifferingCase {
  const char* name;
  Bmp bmp;
  Colours editor;
  Colours viewer;
};

inline std::vector<DifferingCase> differingCases() {
  std::vector<DifferingCase> cases;
  {  // The editor reads a short palette on through the room before the pixels.
    Bmp b;
    b.width = 4, b.height = 1, b.bits = 8;
    b.palette = FOUR;
    b.coloursUsed = 2;
    b.pixels = rows(8, 4, 1, {3, 1, 0, 2});
    cases.push_back({"colour count below the palette written", b, {FOUR[3], FOUR[1], FOUR[0], FOUR[2]},
                     {0x000000, FOUR[1], FOUR[0], 0x000000}});
  }
  {  // Sizes between the core header's and 40 are a 40-byte header to the editor.
    Bmp b;
    b.width = 3, b.height = 2, b.bits = 24;
    b.headerSizeWritten = 20;
    b.pixels = rows(24, 3, 2, PICTURE);
    cases.push_back({"header size 20", b, PICTURE, {}});
  }
  {  // The editor takes no rows stored top row first.
    Bmp b;
    b.headerSize = 124;
    b.width = 3, b.height = -2, b.bits = 24;
    b.pixels = rows(24, 3, 2, {PICTURE[3], PICTURE[4], PICTURE[5], PICTURE[0], PICTURE[1], PICTURE[2]});
    cases.push_back({"rows stored top row first", b, {}, PICTURE});
  }
  {  // The viewer takes no side over 65536.
    Bmp b;
    b.width = 70000, b.height = 1, b.bits = 1;
    b.palette = {0x000000, 0xFFFFFF};
    b.pixels = rows(1, 70000, 1, std::vector<uint32_t>(70000, 1));
    cases.push_back({"70000 pixels wide", b, Colours(70000, 0xFFFFFF), {}});
  }
  return cases;
}

}  // namespace bmpfixture
