/*
 * Builds the whole picture, headers and pixel rows, in one zeroed buffer and writes it in a single
 * call, so row padding and header fields not set here stay zero.
 */
#include <cstdio>

#include "assets/dunmark/canvas.h"

namespace bitmaps {

bool writeBmp(const std::string& fileName, const Canvas& canvas) {
  // Rounds a row up to a multiple of four bytes, as BMP requires: 3 pixels take 9 bytes and become
  // 12.
  const uint32_t stride = (uint32_t(canvas.width) * 3 + 3) & ~3u;
  const uint32_t dataSize = stride * uint32_t(canvas.height);
  std::vector<uint8_t> out(54 + dataSize, 0);
  auto put16 = [&](size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, uint32_t(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(canvas.width));
  put32(22, uint32_t(canvas.height));  // bottom-up rows
  put16(26, 1);
  put16(28, 24);
  put32(34, dataSize);
  put32(38, 2835);
  put32(42, 2835);
  for (int y = 0; y < canvas.height; ++y) {
    // Canvas row 0 is the top, so it goes into the last file row.
    uint8_t* row = out.data() + 54 + size_t(canvas.height - 1 - y) * stride;
    for (int x = 0; x < canvas.width; ++x) {
      uint32_t c = canvas.at(x, y);
      row[x * 3] = uint8_t(c);
      row[x * 3 + 1] = uint8_t(c >> 8);
      row[x * 3 + 2] = uint8_t(c >> 16);
    }
  }
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // Closing comes first so that it also happens after a short write.
  return std::fclose(file) == 0 && ok;
}

}  // namespace bitmaps
