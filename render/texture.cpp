#include "render/texture.h"

#include <GL/gl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/log.h"
#include "vecmath/vec_types.h"

namespace TEXTURE {

namespace {

// A file opened for reading with its length known up front, so that every size a header
// claims can be checked against what the file holds before anything is allocated.
class InputFile {
 public:
  explicit InputFile(const std::string& name) {
    file_ = std::fopen(name.c_str(), "rb");
    if (file_ == nullptr) return;
    struct stat info {};
    if (fstat(fileno(file_), &info) != 0 || !S_ISREG(info.st_mode)) {
      std::fclose(file_);
      file_ = nullptr;
      return;
    }
    size_ = static_cast<uint64_t>(info.st_size);
  }
  ~InputFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  uint64_t size() const { return size_; }
  // Reads exactly count bytes; false when the file ends first.
  bool read(void* into, size_t count) {
    return count == 0 || std::fread(into, 1, count, file_) == count;
  }

 private:
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;
};

PIXELS allocate(uint64_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
  return PIXELS(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
}

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int32_t s32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                              (uint32_t(p[3]) << 24));
}

const char* const BMP_TAG = "TEXTURE.LOADBMP";
constexpr size_t BMP_FILE_HEADER = 14;
constexpr size_t BMP_INFO_HEADER = 40;
constexpr size_t BMP_CORE_HEADER = 12;  // the oldest form: 16-bit sizes, 3-byte palette entries

// Compression kinds of the information header.
constexpr uint32_t BMP_RGB = 0;
constexpr uint32_t BMP_RLE8 = 1;
constexpr uint32_t BMP_RLE4 = 2;
constexpr uint32_t BMP_BITFIELDS = 3;
constexpr uint32_t BMP_ALPHABITFIELDS = 6;

// A run-length picture can skip pixels with a few bytes, so its size cannot be checked against
// the file; this bounds it instead (4096 x 4096, far beyond any tool's badge).
constexpr uint64_t BMP_RLE_MAX_PIXELS = uint64_t(1) << 24;

uint32_t u32(const uint8_t* p) { return static_cast<uint32_t>(s32(p)); }

// One channel of a bit-field pixel scaled to 0..255; a channel without bits is 0.
struct BitField {
  uint32_t mask = 0;
  int shift = 0;
  explicit BitField(uint32_t m) : mask(m) {
    while (mask != 0 && ((mask >> shift) & 1u) == 0) ++shift;
  }
  uint8_t operator()(uint32_t pixel) const {
    if (mask == 0) return 0;
    const uint64_t top = mask >> shift;
    return static_cast<uint8_t>((uint64_t((pixel & mask) >> shift) * 255 + top / 2) / top);
  }
};

// What the headers say about the picture, whatever their size.
struct BmpLayout {
  int32_t width = 0, height = 0;
  int bits = 0;
  uint32_t compression = BMP_RGB;
  uint64_t paletteAt = 0, paletteEntries = 0;
  size_t entryBytes = 4;
  uint64_t pixelsAt = 0;
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue
};

// Reads the headers from the start of the file; false when the file ends inside them.
bool readBmpLayout(const std::vector<uint8_t>& bytes, BmpLayout& layout) {
  const uint8_t* d = bytes.data();
  if (bytes.size() < BMP_FILE_HEADER + 4) return false;
  const uint32_t infoSize = u32(d + 14);
  const bool core = infoSize == BMP_CORE_HEADER;
  // Other sizes below 40 are taken as the 40-byte header, as they always were here.
  const uint64_t infoBytes = core ? BMP_CORE_HEADER : std::max<uint64_t>(infoSize, BMP_INFO_HEADER);
  if (bytes.size() < BMP_FILE_HEADER + (core ? BMP_CORE_HEADER : BMP_INFO_HEADER)) return false;
  uint64_t paletteColours = 0;
  if (core) {
    layout.width = u16(d + 18);
    layout.height = static_cast<int16_t>(u16(d + 20));
    layout.bits = static_cast<int16_t>(u16(d + 24));
    layout.entryBytes = 3;
  } else {
    layout.width = s32(d + 18);
    layout.height = s32(d + 22);
    layout.bits = static_cast<int16_t>(u16(d + 28));
    layout.compression = u32(d + 30);
    paletteColours = u32(d + 46);
  }
  layout.paletteAt = BMP_FILE_HEADER + infoBytes;
  if (layout.compression == BMP_BITFIELDS || layout.compression == BMP_ALPHABITFIELDS) {
    // Headers of 52 bytes and more hold the masks; after a 40-byte one they come first.
    const uint64_t masksAt = BMP_FILE_HEADER + BMP_INFO_HEADER;
    if (infoSize < 52) layout.paletteAt += layout.compression == BMP_ALPHABITFIELDS ? 16 : 12;
    if (bytes.size() < masksAt + 12) return false;
    for (int i = 0; i < 3; ++i) layout.masks[i] = u32(d + masksAt + 4 * i);
  } else if (layout.bits == 16) {
    layout.masks[0] = 0x7C00, layout.masks[1] = 0x03E0, layout.masks[2] = 0x001F;
  } else if (layout.bits == 32) {
    layout.masks[0] = 0xFF0000, layout.masks[1] = 0xFF00, layout.masks[2] = 0xFF;
  }
  if (layout.bits >= 1 && layout.bits <= 8) {
    const uint64_t full = uint64_t(1) << layout.bits;
    layout.paletteEntries = paletteColours == 0 ? full : std::min<uint64_t>(paletteColours, full);
  }
  const uint64_t paletteEnd = layout.paletteAt + layout.paletteEntries * layout.entryBytes;
  const uint64_t dataOffset = u32(d + 10);
  if (dataOffset >= paletteEnd) {
    layout.pixelsAt = dataOffset;
  } else if (dataOffset >= layout.paletteAt) {
    // Pixels before the palette's end: the palette is as long as the room before them.
    layout.paletteEntries = (dataOffset - layout.paletteAt) / layout.entryBytes;
    layout.pixelsAt = dataOffset;
  } else {
    layout.pixelsAt = paletteEnd;  // an offset into the headers cannot be meant
  }
  // Where the palette is shorter than the room left before the pixels, the rest is read too,
  // as files with a full palette and a small colour count were always read.
  if (layout.paletteEntries != 0) {
    const uint64_t room = (layout.pixelsAt - layout.paletteAt) / layout.entryBytes;
    layout.paletteEntries = std::max(layout.paletteEntries,
                                     std::min<uint64_t>(room, uint64_t(1) << layout.bits));
  }
  return true;
}

bool bmpKindIsRead(const BmpLayout& l) {
  switch (l.compression) {
    case BMP_RGB:
      return l.bits == 1 || l.bits == 4 || l.bits == 8 || l.bits == 16 || l.bits == 24 || l.bits == 32;
    case BMP_RLE8:
      return l.bits == 8;
    case BMP_RLE4:
      return l.bits == 4;
    case BMP_BITFIELDS:
    case BMP_ALPHABITFIELDS:
      return l.bits == 16 || l.bits == 32;
    default:
      return false;
  }
}

// Decodes the pixel data into red, green, blue rows, bottom row first. False when the data
// runs past the end of the file.
class BmpDecoder {
 public:
  BmpDecoder(const std::vector<uint8_t>& bytes, const BmpLayout& layout, uint8_t* out)
      : bytes_(bytes), l_(layout), out_(out) {
    const uint8_t* p = bytes.data() + layout.paletteAt;
    for (uint64_t i = 0; i < layout.paletteEntries; ++i, p += layout.entryBytes) {
      palette_.push_back({p[2], p[1], p[0]});
    }
  }

  bool decode() {
    if (l_.compression == BMP_RLE8 || l_.compression == BMP_RLE4) return decodeRle();
    const uint64_t stride = (uint64_t(l_.width) * l_.bits + 31) / 32 * 4;
    const BitField red(l_.masks[0]), green(l_.masks[1]), blue(l_.masks[2]);
    for (int32_t y = 0; y < l_.height; ++y) {
      const uint8_t* row = bytes_.data() + l_.pixelsAt + stride * uint64_t(y);
      for (int32_t x = 0; x < l_.width; ++x) {
        switch (l_.bits) {
          case 24:
            put(x, y, {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
            break;
          case 16: {
            const uint32_t p = u16(row + 2 * x);
            put(x, y, {red(p), green(p), blue(p)});
            break;
          }
          case 32: {
            const uint32_t p = u32(row + 4 * x);
            put(x, y, {red(p), green(p), blue(p)});
            break;
          }
          default: {  // 1, 4 or 8 bits: palette indices, the leftmost pixel in the high bits
            const uint64_t bit = uint64_t(x) * l_.bits;
            const int index = (row[bit / 8] >> (8 - l_.bits - bit % 8)) & ((1 << l_.bits) - 1);
            put(x, y, colour(index));
          }
        }
      }
    }
    return true;
  }

 private:
  struct Rgb {
    uint8_t r, g, b;
  };

  Rgb colour(int index) const { return size_t(index) < palette_.size() ? palette_[index] : Rgb{0, 0, 0}; }

  // Pixels outside the picture are dropped, as the format leaves them undefined.
  void put(int64_t x, int64_t y, Rgb c) {
    if (x < 0 || y < 0 || x >= l_.width || y >= l_.height) return;
    uint8_t* p = out_ + (uint64_t(y) * uint64_t(l_.width) + uint64_t(x)) * 3;
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  }

  // Pairs of bytes: a count and a colour (a run), or 0 and an escape: 0 end of line, 1 end of
  // picture, 2 a move right and up, 3..255 that many pixels stored as they are (padded to two
  // bytes). At 4 bits a byte holds two indices, high nibble first, that alternate in a run.
  // Pixels the codes skip keep the first palette colour.
  bool decodeRle() {
    for (int32_t y = 0; y < l_.height; ++y)
      for (int32_t x = 0; x < l_.width; ++x) put(x, y, colour(0));
    const bool four = l_.compression == BMP_RLE4;
    uint64_t at = l_.pixelsAt;
    int64_t x = 0, y = 0;
    while (true) {
      if (bytes_.size() < 2 || at > bytes_.size() - 2) {
        // Some writers end with the last line's end and no end-of-picture code.
        return at == bytes_.size() && y >= l_.height;
      }
      const uint8_t count = bytes_[at], value = bytes_[at + 1];
      at += 2;
      if (count != 0) {
        if (y >= l_.height) continue;  // nothing of it shows
        for (int i = 0; i < count; ++i) {
          put(x++, y, colour(four ? ((i & 1) ? value & 15 : value >> 4) : value));
        }
        continue;
      }
      if (value == 0) {
        x = 0;
        ++y;
      } else if (value == 1) {
        return true;
      } else if (value == 2) {
        if (at > bytes_.size() - 2) return false;
        x += bytes_[at];
        y += bytes_[at + 1];
        at += 2;
      } else {
        const uint64_t stored = four ? (value + 1u) / 2 : value;
        const uint64_t padded = (stored + 1) & ~uint64_t(1);
        if (bytes_.size() - at < padded) return false;
        for (int i = 0; i < value; ++i) {
          const uint8_t b = bytes_[at + (four ? i / 2 : i)];
          put(x++, y, colour(four ? ((i & 1) ? b & 15 : b >> 4) : b));
        }
        at += padded;
      }
    }
  }

  const std::vector<uint8_t>& bytes_;
  const BmpLayout& l_;
  uint8_t* out_;
  std::vector<Rgb> palette_;
};

constexpr size_t TGA_HEADER = 18;
const uint8_t TGA_RAW_START[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t TGA_RLE_START[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Descriptor bits: pixels of a row stored right to left; rows stored top row first.
constexpr uint8_t TGA_RIGHT_TO_LEFT = 0x10;
constexpr uint8_t TGA_TOP_FIRST = 0x20;

// The part of a TGA reader that both kinds share: header, image id (skipped), size and depth.
// Gives the number of bytes per stored pixel (3 or 4), or 0 when the file is not a TGA of the
// kind asked for. dataAt is where the pixel data starts.
int readTgaHeader(InputFile& file, const uint8_t (&start)[12], int32_t& width, int32_t& height,
                  uint32_t& format, uint8_t& descriptor, uint64_t& dataAt) {
  uint8_t header[TGA_HEADER];
  if (!file.read(header, sizeof header)) return 0;
  // The first byte is the length of the image id; the rest must match: no colour map.
  if (std::memcmp(header + 1, start + 1, sizeof start - 1) != 0) return 0;
  const int32_t w = u16(header + 12);
  const int32_t h = u16(header + 14);
  const int bits = header[16];
  if (w == 0 || h == 0 || (bits != 24 && bits != 32)) return 0;
  uint8_t id[255];
  if (!file.read(id, header[0])) return 0;
  width = w;
  height = h;
  format = bits == 32 ? GL_RGBA : GL_RGB;
  descriptor = header[17];
  dataAt = TGA_HEADER + header[0];
  return bits / 8;
}

// Pixels decoded in stored order become rows bottom row first, each left to right.
void orientTga(uint8_t* pixels, int32_t width, int32_t height, int bytesPerPixel, uint8_t descriptor) {
  const size_t rowBytes = size_t(width) * bytesPerPixel;
  if (descriptor & TGA_TOP_FIRST) {
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
      std::swap_ranges(pixels + top * rowBytes, pixels + (top + 1) * rowBytes, pixels + bottom * rowBytes);
    }
  }
  if (descriptor & TGA_RIGHT_TO_LEFT) {
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = pixels + y * rowBytes;
      for (int32_t l = 0, r = width - 1; l < r; ++l, --r) {
        std::swap_ranges(row + l * bytesPerPixel, row + (l + 1) * bytesPerPixel, row + r * bytesPerPixel);
      }
    }
  }
}

void clearSize(int32_t& width, int32_t& height, uint32_t& format) {
  width = 0;
  height = 0;
  format = 0;
}

// Stored blue, green, red (alpha) becomes red, green, blue (alpha).
inline void storePixel(uint8_t* to, const uint8_t* from, int bytesPerPixel) {
  to[0] = from[2];
  to[1] = from[1];
  to[2] = from[0];
  if (bytesPerPixel == 4) to[3] = from[3];
}

}  // namespace

PIXELS LOADBMP(const std::string& fileName, int32_t& width, int32_t& height, uint32_t& format) {
  InputFile file(fileName);
  if (!file.isOpen()) {
    LOG::ERROR(BMP_TAG, "File " + LOG::QUOTED(fileName) + " not found");
    return nullptr;
  }

  uint8_t signature[2];
  if (!file.read(signature, sizeof signature)) return nullptr;
  if (signature[0] != 'B' || signature[1] != 'M') return nullptr;
  if (file.size() > SIZE_MAX) return nullptr;
  std::vector<uint8_t> bytes(static_cast<size_t>(file.size()));
  bytes[0] = 'B';
  bytes[1] = 'M';
  if (!file.read(bytes.data() + 2, bytes.size() - 2)) return nullptr;

  BmpLayout layout;
  if (!readBmpLayout(bytes, layout)) return nullptr;
  if (!bmpKindIsRead(layout)) {
    LOG::ERROR(BMP_TAG, "Only BMP files with 8 or 24 Bit Per Pixel at file " + LOG::QUOTED(fileName) +
                            " the file have " + std::to_string(layout.bits));
    return nullptr;
  }

  // Rows stored top row first (negative height), empty pictures and sizes the file cannot hold
  // are all refused before the buffer is made.
  const int32_t w = layout.width;
  const int32_t h = layout.height;
  const bool rle = layout.compression == BMP_RLE8 || layout.compression == BMP_RLE4;
  const uint64_t paletteEnd = layout.paletteAt + layout.paletteEntries * layout.entryBytes;
  bool sizeOk = w > 0 && h > 0 && file.size() >= paletteEnd && file.size() >= layout.pixelsAt;
  if (sizeOk && rle) {
    sizeOk = uint64_t(w) * uint64_t(h) <= BMP_RLE_MAX_PIXELS;
  } else if (sizeOk) {
    const uint64_t rowBytes = (uint64_t(w) * layout.bits + 31) / 32 * 4;
    sizeOk = uint64_t(h) <= (file.size() - layout.pixelsAt) / rowBytes;
  }
  PIXELS pixels = sizeOk ? allocate(uint64_t(w) * uint64_t(h) * 3) : nullptr;
  // Run-length data that ends before its end code counts as a file cut short.
  if (pixels != nullptr && !BmpDecoder(bytes, layout, pixels.get()).decode()) pixels = nullptr;
  if (pixels == nullptr) {
    LOG::ERROR(BMP_TAG, "Allocate failed");
    return nullptr;
  }

  width = w;
  height = h;
  format = GL_RGB;
  return pixels;
}

PIXELS LOADTGARLE(const std::string& fileName, int32_t& width, int32_t& height, uint32_t& format) {
  clearSize(width, height, format);
  InputFile file(fileName);
  if (!file.isOpen()) return nullptr;
  int32_t w = 0, h = 0;
  uint32_t fmt = 0;
  uint8_t descriptor = 0;
  uint64_t dataAt = 0;
  const int bytesPerPixel = readTgaHeader(file, TGA_RLE_START, w, h, fmt, descriptor, dataAt);
  if (bytesPerPixel == 0) return nullptr;

  // A run packet of 1 + bytesPerPixel bytes gives at most 128 pixels: more pixels than that
  // cannot be in the file.
  const uint64_t dataBytes = file.size() > dataAt ? file.size() - dataAt : 0;
  const uint64_t pixelCount = uint64_t(w) * uint64_t(h);
  if (pixelCount > dataBytes / (1 + bytesPerPixel) * 128) return nullptr;

  std::vector<uint8_t> data(static_cast<size_t>(dataBytes));
  if (!file.read(data.data(), data.size())) return nullptr;
  PIXELS pixels = allocate(pixelCount * bytesPerPixel);
  if (pixels == nullptr) return nullptr;

  size_t at = 0;
  uint64_t written = 0;
  uint8_t* out = pixels.get();
  while (written < pixelCount) {
    if (at >= data.size()) return nullptr;  // the file ends early
    const uint8_t packet = data[at++];
    const bool run = packet >= 128;
    const uint64_t count = run ? packet - 127u : packet + 1u;
    if (written + count > pixelCount) return nullptr;  // would write past the last pixel
    const uint64_t stored = run ? 1 : count;
    if (data.size() - at < stored * bytesPerPixel) return nullptr;
    for (uint64_t i = 0; i < count; ++i, out += bytesPerPixel) {
      storePixel(out, data.data() + at + (run ? 0 : i * bytesPerPixel), bytesPerPixel);
    }
    at += static_cast<size_t>(stored * bytesPerPixel);
    written += count;
  }
  orientTga(pixels.get(), w, h, bytesPerPixel, descriptor);

  width = w;
  height = h;
  format = fmt;
  return pixels;
}

PIXELS LOADTGA(const std::string& fileName, int32_t& width, int32_t& height, uint32_t& format) {
  clearSize(width, height, format);
  InputFile file(fileName);
  if (!file.isOpen()) return nullptr;
  int32_t w = 0, h = 0;
  uint32_t fmt = 0;
  uint8_t descriptor = 0;
  uint64_t dataAt = 0;
  const int bytesPerPixel = readTgaHeader(file, TGA_RAW_START, w, h, fmt, descriptor, dataAt);
  if (bytesPerPixel == 0) return nullptr;

  const uint64_t bytes = uint64_t(w) * uint64_t(h) * bytesPerPixel;
  if (file.size() < dataAt || file.size() - dataAt < bytes) return nullptr;
  PIXELS pixels = allocate(bytes);
  if (pixels == nullptr) return nullptr;
  if (!file.read(pixels.get(), static_cast<size_t>(bytes))) return nullptr;
  // Swap blue and red in place.
  for (uint8_t* p = pixels.get(); p < pixels.get() + bytes; p += bytesPerPixel) std::swap(p[0], p[2]);
  orientTga(pixels.get(), w, h, bytesPerPixel, descriptor);

  width = w;
  height = h;
  format = fmt;
  return pixels;
}

PIXELS COLORKEY(uint32_t key, int32_t width, int32_t height, uint32_t& format, PIXELS pixels) {
  if (pixels == nullptr || format != GL_RGB || width <= 0 || height <= 0) return pixels;
  const uint64_t count = uint64_t(width) * uint64_t(height);
  PIXELS keyed = allocate(count * 4);
  if (keyed == nullptr) return pixels;
  const uint8_t* in = pixels.get();
  uint8_t* out = keyed.get();
  for (uint64_t i = 0; i < count; ++i, in += 3, out += 4) {
    if (PACKRGB(in[0], in[1], in[2]) == key) {
      out[0] = 1;
      out[1] = 1;
      out[2] = 1;
      out[3] = 0;
    } else {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 255;
    }
  }
  format = GL_RGBA;
  return keyed;
}

void LOAD(uint32_t& name, const std::string& fileName, uint32_t colorKey) {
  int32_t width = 0, height = 0;
  uint32_t format = 0;
  PIXELS pixels = LOADBMP(fileName, width, height, format);
  if (pixels != nullptr && colorKey != 0) {
    pixels = COLORKEY(colorKey, width, height, format, std::move(pixels));
  }
  if (pixels == nullptr) pixels = LOADTGARLE(fileName, width, height, format);
  if (pixels == nullptr) pixels = LOADTGA(fileName, width, height, format);
  if (pixels == nullptr) return;

  GLuint texture = 0;
  glGenTextures(1, &texture);
  name = texture;
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Rows are tightly packed; restore the caller's alignment afterwards.
  GLint oldAlignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &oldAlignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
               GL_UNSIGNED_BYTE, pixels.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, oldAlignment);
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace TEXTURE
