#include "render/texture.h"

#include <GL/gl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/files.h"
#include "foundation/log.h"
#include "imaging/bmp_decode.h"
#include "vecmath/vec_types.h"

namespace TEXTURE {

namespace {

// A file opened for reading with its length known up front, so that every size a header
// claims can be checked against what the file holds before anything is allocated.
class InputFile {
 public:
  explicit InputFile(const std::string& name) {
    file_ = FILES::OPEN(name, "rb");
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

const char* const BMP_TAG = "TEXTURE.LOADBMP";

// A run-length picture can skip pixels with a few bytes, so its size cannot be checked against
// the file; this bounds it instead (4096 x 4096, far beyond any tool's badge).
constexpr uint64_t BMP_RLE_MAX_PIXELS = uint64_t(1) << 24;

// How the editor has always read damaged layouts: a palette shorter than the room before the
// pixels is read on through that room (files with a full palette and a small colour count), and
// a data offset into the headers, which cannot be meant, puts the pixels right after the palette.
void editorLayout(BMP::HEADER& header) {
  header.paletteEntries = std::max(header.paletteEntries, header.paletteRoom);
  if (header.dataOffset < header.paletteAt) {
    header.pixelsAt = header.paletteAt + header.paletteEntries * header.entryBytes;
  }
}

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

// The editor's largest texture side: what the view draws at most.
constexpr int64_t TEXTURE_MAX_SIDE = 16384;

// A BMP picture refused: "Allocate failed", with the file and why.
void refused(const std::string& fileName, const std::string& why) {
  LOG::ERROR(BMP_TAG, "Allocate failed for " + LOG::QUOTED(fileName) + ": " + why);
}

}  // namespace

PIXELS LOADBMP(const std::string& fileName, int32_t& width, int32_t& height, uint32_t& format) {
  InputFile file(fileName);
  if (!file.isOpen()) {
    LOG::ERROR(BMP_TAG, "File " + LOG::QUOTED(fileName) + " not found");
    return nullptr;
  }

  // The start of the headers first: a size the editor cannot draw, or one the file cannot hold, is
  // refused before the file is read (a picture of 30000 x 30000 is gigabytes).
  uint8_t start[34] = {};
  const size_t startSize = static_cast<size_t>(std::min<uint64_t>(file.size(), sizeof start));
  if (startSize < 2 || !file.read(start, startSize)) return nullptr;
  if (start[0] != 'B' || start[1] != 'M') return nullptr;
  if (startSize == sizeof start) {
    auto le = [&](int at, int n) {
      uint32_t v = 0;
      for (int i = n - 1; i >= 0; --i) v = v << 8 | start[at + i];
      return v;
    };
    const bool core = le(14, 4) == 12;  // the oldest header: 16-bit sizes
    const int64_t w = core ? int16_t(le(18, 2)) : int32_t(le(18, 4));
    const int64_t h = std::abs(core ? int64_t(int16_t(le(20, 2))) : int64_t(int32_t(le(22, 4))));
    const uint32_t bits = le(core ? 24 : 28, 2);
    const uint32_t compression = core ? 0 : le(30, 4);
    const std::string size = std::to_string(w) + " \u00d7 " + std::to_string(h);
    if (w > 0 && uint64_t(w) * uint64_t(h) > uint64_t(TEXTURE_MAX_SIDE * TEXTURE_MAX_SIDE)) {
      refused(fileName, size + " is larger than the editor draws (" + std::to_string(TEXTURE_MAX_SIDE) + " \u00d7 " +
                            std::to_string(TEXTURE_MAX_SIDE) + ")");
      return nullptr;
    }
    // Plain rows (no run-length codes) take their whole size in the file.
    const bool plain = compression == 0 || compression == 3 || compression == 6;
    if (plain && w > 0 && bits > 0 && bits <= 32 &&
        14 + uint64_t(le(14, 4)) + (uint64_t(w) * bits + 31) / 32 * 4 * uint64_t(h) > file.size()) {
      refused(fileName, "its header claims " + size + " pixels, which its " + std::to_string(file.size()) +
                            " bytes cannot hold");
      return nullptr;
    }
  }
  if (file.size() > SIZE_MAX) return nullptr;
  std::vector<uint8_t> bytes(static_cast<size_t>(file.size()));
  std::copy(start, start + startSize, bytes.begin());
  if (!file.read(bytes.data() + startSize, bytes.size() - startSize)) return nullptr;

  BMP::HEADER header;
  const BMP::PROBLEM problem = BMP::READHEADER(bytes, header);
  if (problem == BMP::PROBLEM::UNKNOWN_KIND) {
    LOG::ERROR(BMP_TAG, "Only BMP files with 8 or 24 Bit Per Pixel at file " + LOG::QUOTED(fileName) +
                            " the file have " + std::to_string(static_cast<int16_t>(header.bits)));
    return nullptr;
  }
  if (problem != BMP::PROBLEM::NONE) return nullptr;  // ends inside its headers: the TGA readers may try
  editorLayout(header);

  // Rows stored top row first, headers (with their masks) longer than the file, empty pictures,
  // sizes the file cannot hold, run-length pictures past the bound and data that ends before its
  // end code are all refused alike.
  const int32_t w = header.width;
  const int64_t h = header.height;
  const bool sizeOk = !header.topDown && header.paletteAt <= bytes.size() &&
                      (!header.runLength() || (w > 0 && uint64_t(w) * uint64_t(h) <= BMP_RLE_MAX_PIXELS));
  std::vector<uint32_t> argb;
  PIXELS pixels;
  const std::string size = std::to_string(w) + " \u00d7 " + std::to_string(h < 0 ? -h : h);
  if (!sizeOk || w <= 0 || h == 0) {
    refused(fileName, w <= 0 || h == 0 ? size + " is no picture size"
                      : header.topDown ? "its rows are stored top row first, which the editor does not read"
                      : header.paletteAt > bytes.size()
                          ? "its headers run past the end of the file (" + std::to_string(bytes.size()) + " bytes)"
                          : "a run-length picture of " + size + " is larger than the editor reads");
    return nullptr;
  }
  if (BMP::DECODE(bytes, header, w, h, argb) != BMP::PROBLEM::NONE) {
    refused(fileName, "its " + std::to_string(bytes.size()) + " bytes do not hold the " + size + " picture its header claims");
    return nullptr;
  }
  pixels = allocate(uint64_t(w) * uint64_t(h) * 3);
  if (pixels == nullptr) {
    refused(fileName, "no memory for " + size + " pixels");
    return nullptr;
  }
  // The decoder gives the top row first; textures start with the bottom row.
  uint8_t* out = pixels.get();
  for (int64_t y = h - 1; y >= 0; --y) {
    const uint32_t* row = argb.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x, out += 3) {
      out[0] = uint8_t(row[x] >> 16), out[1] = uint8_t(row[x] >> 8), out[2] = uint8_t(row[x]);
    }
  }

  width = w;
  height = int32_t(h);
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
