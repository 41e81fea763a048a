// BMP headers and pixel data to 0xAARRGGBB rows. In here: the header kinds, masks, palettes,
// run-length codes and row order. Not in here: files, logging and either program's refusals.
#include "imaging/bmp_decode.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace BMP {

namespace {

constexpr uint64_t FILE_HEADER = 14;
constexpr uint64_t INFO_HEADER = 40;
constexpr uint64_t CORE_HEADER = 12;
constexpr uint64_t MASKS_AT = FILE_HEADER + INFO_HEADER;  // after the 40-byte header, or inside longer ones

uint32_t u16(std::span<const uint8_t> b, uint64_t at) { return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8); }
uint32_t u32(std::span<const uint8_t> b, uint64_t at) { return u16(b, at) | (u16(b, at + 2) << 16); }

bool kindIsRead(uint32_t bits, uint32_t compression) {
  switch (compression) {
    case UNCOMPRESSED:
      return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case RLE8:
      return bits == 8;
    case RLE4:
      return bits == 4;
    case BITFIELDS:
    case ALPHABITFIELDS:
      return bits == 16 || bits == 32;
    default:
      return false;
  }
}

// One channel of a bit-field pixel scaled to 0..255; a channel without bits is 0.
struct Channel {
  uint32_t mask = 0;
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

constexpr uint32_t OPAQUE = 0xFF000000u;

// The part of the picture that is kept, top row first, filled as the stored rows come.
class Canvas {
 public:
  Canvas(const HEADER& h, int64_t keepWidth, int64_t keepHeight, std::vector<uint32_t>& pixels)
      : width_(h.width), height_(h.height), topDown_(h.topDown),
        w_(std::clamp<int64_t>(keepWidth, 0, h.width)), h_(std::clamp<int64_t>(keepHeight, 0, h.height)),
        pixels_(pixels) {
    pixels_.assign(size_t(w_ * h_), OPAQUE);
  }
  int64_t keptWidth() const { return w_; }
  int64_t keptHeight() const { return h_; }

  // Pixel x of stored row storedRow (counted from the file's first); what falls outside the
  // picture, which the format leaves undefined, or outside the part kept is dropped.
  void put(int64_t x, int64_t storedRow, uint32_t argb) {
    if (x < 0 || storedRow < 0 || x >= width_ || storedRow >= height_) return;
    const int64_t y = topDown_ ? storedRow : height_ - 1 - storedRow;
    if (x < w_ && y < h_) pixels_[size_t(y * w_ + x)] = argb;
  }
  void fill(uint32_t argb) { std::fill(pixels_.begin(), pixels_.end(), argb); }
  int64_t storedRow(int64_t y) const { return topDown_ ? y : height_ - 1 - y; }

 private:
  int64_t width_, height_;
  bool topDown_;
  int64_t w_, h_;
  std::vector<uint32_t>& pixels_;
};

std::vector<uint32_t> readPalette(std::span<const uint8_t> b, const HEADER& h) {
  std::vector<uint32_t> palette;
  for (uint64_t k = 0; k < h.paletteEntries; ++k) {
    const uint64_t at = h.paletteAt + k * h.entryBytes;
    palette.push_back(OPAQUE | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 1]) << 8) | b[at]);
  }
  return palette;
}

// Pairs of bytes: a count and a colour (a run), or 0 and an escape: 0 end of line, 1 end of
// picture, 2 a move right and up, 3..255 that many pixels stored as they are, padded to two bytes.
// At 4 bits a byte holds two indices, high nibble first, alternating in a run. Pixels the codes
// skip keep the first palette colour. False when the data runs past the end of the file, or ends
// before the picture does (some writers end with the last line's end and no end-of-picture code).
bool decodeRunLength(std::span<const uint8_t> b, const HEADER& h, const std::vector<uint32_t>& palette,
                     Canvas& canvas) {
  auto colour = [&](uint32_t index) { return index < palette.size() ? palette[index] : OPAQUE; };
  const bool four = h.compression == RLE4;
  canvas.fill(colour(0));
  uint64_t at = h.pixelsAt;
  int64_t x = 0, y = 0;
  while (true) {
    if (b.size() < 2 || at > b.size() - 2) return at == b.size() && y >= h.height;
    const uint8_t count = b[at], value = b[at + 1];
    at += 2;
    if (count != 0) {
      if (y >= h.height) continue;  // nothing of it shows
      for (int i = 0; i < count; ++i) canvas.put(x++, y, colour(four ? ((i & 1) ? value & 15 : value >> 4) : value));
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
      const uint64_t stored = four ? (value + 1u) / 2 : value;
      const uint64_t padded = (stored + 1) & ~uint64_t(1);
      if (b.size() - at < padded) return false;
      for (int i = 0; i < value; ++i) {
        const uint8_t index = b[at + (four ? i / 2 : i)];
        canvas.put(x++, y, colour(four ? ((i & 1) ? index & 15 : index >> 4) : index));
      }
      at += padded;
    }
  }
}

// Rows as stored, padded to four bytes; only the rows and columns kept are read.
void decodeRows(std::span<const uint8_t> b, const HEADER& h, const std::vector<uint32_t>& palette, Canvas& canvas) {
  const uint64_t stride = (uint64_t(h.width) * h.bits + 31) / 32 * 4;
  const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
  for (int64_t y = 0; y < canvas.keptHeight(); ++y) {
    const int64_t storedRow = canvas.storedRow(y);
    const uint8_t* row = b.data() + h.pixelsAt + uint64_t(storedRow) * stride;
    for (int64_t x = 0; x < canvas.keptWidth(); ++x) {
      uint32_t argb;
      if (h.bits <= 8) {  // palette indices, the leftmost pixel in the high bits
        const uint64_t bit = uint64_t(x) * h.bits;
        const uint32_t index = (row[bit / 8] >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1);
        argb = index < palette.size() ? palette[index] : OPAQUE;
      } else if (h.bits == 24) {
        const uint8_t* p = row + x * 3;
        argb = OPAQUE | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      } else {
        const uint8_t* p = row + x * (h.bits / 8);
        const uint32_t v = h.bits == 16 ? uint32_t(p[0]) | (uint32_t(p[1]) << 8)
                                        : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                              (uint32_t(p[3]) << 24);
        argb = ((h.masks[3] != 0 ? alpha(v) : 255u) << 24) | (red(v) << 16) | (green(v) << 8) | blue(v);
      }
      canvas.put(x, storedRow, argb);
    }
  }
}

}  // namespace

PROBLEM READHEADER(std::span<const uint8_t> bytes, HEADER& header) {
  HEADER h;
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return PROBLEM::NOT_BMP;
  if (bytes.size() < FILE_HEADER + 4) return PROBLEM::HEADER_CUT_SHORT;
  h.dataOffset = u32(bytes, 10);
  h.headerSize = u32(bytes, 14);
  h.core = h.headerSize == CORE_HEADER;
  if (bytes.size() < FILE_HEADER + (h.core ? CORE_HEADER : INFO_HEADER)) return PROBLEM::HEADER_CUT_SHORT;
  int32_t height;
  if (h.core) {
    h.width = int32_t(u16(bytes, 18));
    height = int16_t(u16(bytes, 20));
    h.bits = uint16_t(u16(bytes, 24));
    h.entryBytes = 3;
  } else {
    h.width = int32_t(u32(bytes, 18));
    height = int32_t(u32(bytes, 22));
    h.bits = uint16_t(u16(bytes, 28));
    h.compression = u32(bytes, 30);
    h.coloursUsed = u32(bytes, 46);
  }
  h.topDown = height < 0;
  h.height = h.topDown ? -int64_t(height) : height;
  h.paletteAt = FILE_HEADER + (h.core ? CORE_HEADER : std::max<uint64_t>(h.headerSize, INFO_HEADER));

  if (h.compression == BITFIELDS || h.compression == ALPHABITFIELDS) {
    // Headers of 52 bytes and more hold the masks (56 and more the alpha mask too); after a 40-byte
    // one they come first, before the palette.
    const bool alphaMask = h.compression == ALPHABITFIELDS || h.headerSize >= 56;
    if (h.headerSize < 52) h.paletteAt += h.compression == ALPHABITFIELDS ? 16 : 12;
    if (bytes.size() < MASKS_AT + 12) return PROBLEM::HEADER_CUT_SHORT;
    for (int i = 0; i < 3; ++i) h.masks[i] = u32(bytes, MASKS_AT + 4 * i);
    // A file cut inside the alpha mask reads as one without alpha.
    if (alphaMask && bytes.size() >= MASKS_AT + 16) h.masks[3] = u32(bytes, MASKS_AT + 12);
  } else if (h.bits == 16) {
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
  } else if (h.bits == 32) {
    h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
  }
  if (!kindIsRead(h.bits, h.compression)) {
    header = h;
    return PROBLEM::UNKNOWN_KIND;
  }

  if (h.bits <= 8) {
    const uint64_t full = uint64_t(1) << h.bits;
    h.paletteEntries = h.coloursUsed == 0 ? full : std::min<uint64_t>(h.coloursUsed, full);
    // Pixels before the palette's end: the palette is as long as the room before them.
    if (h.dataOffset >= h.paletteAt) {
      h.paletteRoom = std::min<uint64_t>((h.dataOffset - h.paletteAt) / h.entryBytes, full);
      h.paletteEntries = std::min(h.paletteEntries, h.paletteRoom);
    }
  }
  h.pixelsAt = h.dataOffset;
  header = h;
  return PROBLEM::NONE;
}

PROBLEM DECODE(std::span<const uint8_t> bytes, const HEADER& header, int64_t keepWidth, int64_t keepHeight,
               std::vector<uint32_t>& pixels) {
  pixels.clear();
  const HEADER& h = header;
  if (!kindIsRead(h.bits, h.compression)) return PROBLEM::UNKNOWN_KIND;
  if (h.width <= 0 || h.height <= 0) return PROBLEM::EMPTY;
  if (h.runLength() && h.topDown) return PROBLEM::TOP_DOWN_RLE;
  const bool paletted = h.bits <= 8;
  if ((paletted && h.paletteAt + h.paletteEntries * h.entryBytes > bytes.size()) || h.pixelsAt > bytes.size())
    return PROBLEM::PAST_END;
  if (!h.runLength()) {
    const uint64_t stride = (uint64_t(h.width) * h.bits + 31) / 32 * 4;
    if (uint64_t(h.height) > (bytes.size() - h.pixelsAt) / stride) return PROBLEM::PAST_END;
  }
  const std::vector<uint32_t> palette = readPalette(bytes, h);
  try {
    Canvas canvas(h, keepWidth, keepHeight, pixels);
    if (!h.runLength()) {
      decodeRows(bytes, h, palette, canvas);
    } else if (!decodeRunLength(bytes, h, palette, canvas)) {
      pixels.clear();
      return PROBLEM::DATA_CUT_SHORT;
    }
  } catch (const std::bad_alloc&) {
    pixels.clear();
    return PROBLEM::NO_MEMORY;
  } catch (const std::length_error&) {  // more pixels than a vector can count
    pixels.clear();
    return PROBLEM::NO_MEMORY;
  }
  return PROBLEM::NONE;
}

}  // namespace BMP
