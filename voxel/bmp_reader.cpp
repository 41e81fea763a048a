#include "voxel/bmp_reader.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace voxel {

namespace {

uint32_t u16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8); }
uint32_t u32(const std::vector<uint8_t>& b, size_t at) { return u16(b, at) | (u16(b, at + 2) << 16); }

constexpr uint32_t COMPRESSION_NONE = 0;
constexpr uint32_t COMPRESSION_RLE8 = 1;
constexpr uint32_t COMPRESSION_RLE4 = 2;
constexpr uint32_t COMPRESSION_BITFIELDS = 3;
constexpr uint32_t COMPRESSION_ALPHABITFIELDS = 6;

// One colour channel of a bit-field pixel, scaled to 0..255.
struct Channel {
  uint32_t mask;
  int shift = 0;
  explicit Channel(uint32_t m) : mask(m) {
    while (mask != 0 && ((mask >> shift) & 1u) == 0) ++shift;
  }
  uint32_t operator()(uint32_t pixel) const {
    if (mask == 0) return 0;
    const uint64_t top = mask >> shift;
    return static_cast<uint32_t>((uint64_t((pixel & mask) >> shift) * 255 + top / 2) / top);
  }
};

bool kindIsRead(uint32_t bits, uint32_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
      return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case COMPRESSION_RLE8:
      return bits == 8;
    case COMPRESSION_RLE4:
      return bits == 4;
    case COMPRESSION_BITFIELDS:
    case COMPRESSION_ALPHABITFIELDS:
      return bits == 16 || bits == 32;
    default:
      return false;
  }
}

// The part of the picture that lands in the image, decoded before the image is touched.
class Picture {
 public:
  Picture(int64_t width, int64_t height, bool topDown, const Image& image)
      : width_(width), height_(height), topDown_(topDown),
        w_(std::min<int64_t>(width, image.width)), h_(std::min<int64_t>(height, image.height)),
        pixels_(size_t(w_ * h_)) {}

  // Pixel x of stored row y (stored rows count from the file's first); what falls outside the
  // image, or outside the picture, is dropped.
  void put(int64_t x, int64_t storedRow, uint32_t rgb) {
    if (x < 0 || storedRow < 0 || x >= width_ || storedRow >= height_) return;
    const int64_t y = topDown_ ? storedRow : height_ - 1 - storedRow;
    if (x < w_ && y < h_) pixels_[size_t(y * w_ + x)] = 0xFF000000u | rgb;
  }
  void fill(uint32_t rgb) { std::fill(pixels_.begin(), pixels_.end(), 0xFF000000u | rgb); }
  void copyInto(Image& image) const {
    for (int64_t y = 0; y < h_; ++y) std::copy_n(&pixels_[size_t(y * w_)], w_, image.pixels + y * image.width);
  }

 private:
  int64_t width_, height_;
  bool topDown_;
  int64_t w_, h_;
  std::vector<uint32_t> pixels_;
};

// Run-length data: a count and a colour (a run), or 0 and an escape: 0 end of line, 1 end of
// picture, 2 a move right and up, 3..255 that many pixels stored as they are, padded to two bytes.
// At 4 bits a byte holds two indices, high nibble first, alternating in a run. Pixels the codes
// skip keep the first palette colour. False when the data runs past the end of the file, or ends
// before the picture does.
bool decodeRunLength(const std::vector<uint8_t>& b, size_t at, bool four, int64_t height,
                     const std::vector<uint32_t>& palette, Picture& picture) {
  auto colour = [&](uint32_t index) { return index < palette.size() ? palette[index] : 0u; };
  picture.fill(colour(0));
  int64_t x = 0, y = 0;
  while (true) {
    if (b.size() < 2 || at > b.size() - 2) return at == b.size() && y >= height;
    const uint8_t count = b[at], value = b[at + 1];
    at += 2;
    if (count != 0) {
      if (y >= height) continue;
      for (int i = 0; i < count; ++i) picture.put(x++, y, colour(four ? ((i & 1) ? value & 15 : value >> 4) : value));
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (at > b.size() - 2) return false;
      x += b[at];
      y += b[at + 1];
      at += 2;
    } else {
      const size_t stored = four ? (value + 1u) / 2 : value;
      const size_t padded = (stored + 1) & ~size_t(1);
      if (b.size() - at < padded) return false;
      for (int i = 0; i < value; ++i) {
        const uint8_t index = b[at + (four ? i / 2 : i)];
        picture.put(x++, y, colour(four ? ((i & 1) ? index & 15 : index >> 4) : index));
      }
      at += padded;
    }
  }
}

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
  if (!kindIsRead(bitsPerPixel, compression)) return false;
  const bool runLength = compression == COMPRESSION_RLE8 || compression == COMPRESSION_RLE4;
  if (runLength && topDown) return false;  // the format has no run-length pictures stored top first

  // Colour masks: in headers of 52 bytes and more, else right after the 40-byte header.
  size_t paletteAt = 14 + headerSize;
  uint32_t masks[3] = {0, 0, 0};
  if (compression == COMPRESSION_BITFIELDS || compression == COMPRESSION_ALPHABITFIELDS) {
    if (headerSize < 52) paletteAt += compression == COMPRESSION_ALPHABITFIELDS ? 16 : 12;
    if (14 + 40 + 12 > bytes.size()) return false;
    for (int i = 0; i < 3; ++i) masks[i] = u32(bytes, 14 + 40 + 4 * i);
  } else if (bitsPerPixel == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bitsPerPixel == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }

  std::vector<uint32_t> palette;
  if (bitsPerPixel <= 8) {
    const size_t entrySize = coreHeader ? 3 : 4;
    const size_t full = size_t(1) << bitsPerPixel;
    size_t count = coloursUsed == 0 ? full : std::min<size_t>(coloursUsed, full);
    // Pixels before the palette's end: the palette is as long as the room before them.
    if (dataOffset >= paletteAt) count = std::min<uint64_t>(count, (dataOffset - paletteAt) / entrySize);
    if (paletteAt + count * entrySize > bytes.size()) return false;
    for (size_t k = 0; k < count; ++k) {
      size_t at = paletteAt + k * entrySize;
      palette.push_back((uint32_t(bytes[at + 2]) << 16) | (uint32_t(bytes[at + 1]) << 8) | bytes[at]);
    }
  }
  if (dataOffset > bytes.size()) return false;

  Picture picture(width, height, topDown, image);
  if (runLength) {
    if (!decodeRunLength(bytes, dataOffset, compression == COMPRESSION_RLE4, height, palette, picture)) return false;
    picture.copyInto(image);
    return true;
  }

  const uint64_t stride = ((uint64_t(width) * bitsPerPixel + 31) / 32) * 4;
  if (dataOffset + stride * uint64_t(height) > bytes.size()) return false;
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  const int64_t copyWidth = std::min<int64_t>(width, image.width);
  const int64_t copyHeight = std::min<int64_t>(height, image.height);
  for (int64_t y = 0; y < copyHeight; ++y) {
    const int64_t fileRow = topDown ? y : height - 1 - y;
    const uint8_t* row = bytes.data() + dataOffset + uint64_t(fileRow) * stride;
    for (int64_t x = 0; x < copyWidth; ++x) {
      uint32_t rgb;
      if (bitsPerPixel <= 8) {
        const uint64_t bit = uint64_t(x) * bitsPerPixel;
        const uint32_t index = (row[bit / 8] >> (8 - bitsPerPixel - bit % 8)) & ((1u << bitsPerPixel) - 1);
        rgb = index < palette.size() ? palette[index] : 0;
      } else if (bitsPerPixel == 24) {
        const uint8_t* p = row + x * 3;
        rgb = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      } else {
        const uint32_t p = bitsPerPixel == 16 ? uint32_t(row[2 * x]) | (uint32_t(row[2 * x + 1]) << 8)
                                              : uint32_t(row[4 * x]) | (uint32_t(row[4 * x + 1]) << 8) |
                                                    (uint32_t(row[4 * x + 2]) << 16) | (uint32_t(row[4 * x + 3]) << 24);
        rgb = (red(p) << 16) | (green(p) << 8) | blue(p);
      }
      picture.put(x, fileRow, rgb);
    }
  }
  picture.copyInto(image);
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
