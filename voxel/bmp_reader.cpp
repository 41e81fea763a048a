#include "voxel/bmp_reader.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace voxel {

namespace {

uint32_t u16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8); }
uint32_t u32(const std::vector<uint8_t>& b, size_t at) { return u16(b, at) | (u16(b, at + 2) << 16); }

}  // namespace

bool DecodeBitmapInto(const std::vector<uint8_t>& bytes, Image& image) {
  if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const uint64_t dataOffset = u32(bytes, 10);
  const uint32_t headerSize = u32(bytes, 14);
  const bool coreHeader = headerSize == 12;
  if (!coreHeader && headerSize < 40) return false;
  if (14 + uint64_t(headerSize) > bytes.size()) return false;

  int64_t width, height;
  uint32_t bitsPerPixel, compression = 0, coloursUsed = 0;
  if (coreHeader) {
    width = u16(bytes, 18);
    height = int16_t(u16(bytes, 20));
    bitsPerPixel = u16(bytes, 24);
  } else {
    width = int32_t(u32(bytes, 18));
    height = int32_t(u32(bytes, 22));
    bitsPerPixel = u16(bytes, 28);
    compression = u32(bytes, 30);
    coloursUsed = u32(bytes, 46);
  }
  const bool topDown = height < 0;
  height = topDown ? -height : height;
  if (width <= 0 || height <= 0 || width > 65536 || height > 65536) return false;
  if (compression != 0) return false;
  if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;

  std::vector<uint32_t> palette;
  if (bitsPerPixel == 8) {
    const size_t entrySize = coreHeader ? 3 : 4;
    size_t count = coloursUsed == 0 ? 256 : std::min<uint32_t>(coloursUsed, 256);
    const size_t paletteAt = 14 + headerSize;
    if (paletteAt + count * entrySize > bytes.size()) return false;
    for (size_t k = 0; k < count; ++k) {
      size_t at = paletteAt + k * entrySize;
      palette.push_back(0xFF000000u | (uint32_t(bytes[at + 2]) << 16) | (uint32_t(bytes[at + 1]) << 8) | bytes[at]);
    }
  }

  const uint64_t stride = ((uint64_t(width) * bitsPerPixel + 31) / 32) * 4;
  if (dataOffset + stride * uint64_t(height) > bytes.size()) return false;

  const int64_t copyWidth = std::min<int64_t>(width, image.width);
  const int64_t copyHeight = std::min<int64_t>(height, image.height);
  for (int64_t y = 0; y < copyHeight; ++y) {
    const int64_t fileRow = topDown ? y : height - 1 - y;
    const uint8_t* row = bytes.data() + dataOffset + uint64_t(fileRow) * stride;
    uint32_t* out = image.pixels + y * image.width;
    for (int64_t x = 0; x < copyWidth; ++x) {
      if (bitsPerPixel == 8) {
        uint8_t index = row[x];
        out[x] = index < palette.size() ? palette[index] : OPAQUE_BLACK;
      } else {
        const uint8_t* p = row + x * (bitsPerPixel / 8);
        out[x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      }
    }
  }
  return true;
}

bool LoadBitmap(const std::string& fileName, Image& image) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  return DecodeBitmapInto(bytes, image);
}

}  // namespace voxel
