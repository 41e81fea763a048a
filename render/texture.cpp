#include "render/texture.h"

#include <GL/gl.h>
#include <sys/stat.h>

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
constexpr size_t BMP_PALETTE = 1024;

constexpr size_t TGA_HEADER = 18;
const uint8_t TGA_RAW_START[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t TGA_RLE_START[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The part of a TGA reader that both kinds share: header, size and depth. Gives the number of
// bytes per stored pixel (3 or 4), or 0 when the file is not a TGA of the kind asked for.
int readTgaHeader(InputFile& file, const uint8_t (&start)[12], int32_t& width, int32_t& height,
                  uint32_t& format) {
  uint8_t header[TGA_HEADER];
  if (!file.read(header, sizeof header)) return 0;
  if (std::memcmp(header, start, sizeof start) != 0) return 0;
  const int32_t w = u16(header + 12);
  const int32_t h = u16(header + 14);
  const int bits = header[16];
  if (w == 0 || h == 0 || (bits != 24 && bits != 32)) return 0;
  width = w;
  height = h;
  format = bits == 32 ? GL_RGBA : GL_RGB;
  return bits / 8;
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

  uint8_t header[BMP_FILE_HEADER + BMP_INFO_HEADER];
  if (!file.read(header, BMP_FILE_HEADER)) return nullptr;
  if (header[0] != 'B' || header[1] != 'M') return nullptr;
  if (!file.read(header + BMP_FILE_HEADER, BMP_INFO_HEADER)) return nullptr;

  const int16_t bitsPerPixel = static_cast<int16_t>(u16(header + 28));
  if (bitsPerPixel != 8 && bitsPerPixel != 24) {
    LOG::ERROR(BMP_TAG, "Only BMP files with 8 or 24 Bit Per Pixel at file " + LOG::QUOTED(fileName) +
                            " the file have " + std::to_string(bitsPerPixel));
    return nullptr;
  }

  const int32_t w = s32(header + 18);
  const int32_t h = s32(header + 22);
  const int bytesPerPixel = bitsPerPixel / 8;
  const uint64_t headerBytes = BMP_FILE_HEADER + BMP_INFO_HEADER + (bitsPerPixel == 8 ? BMP_PALETTE : 0);

  // Rows stored top row first (negative height), empty pictures and sizes the file cannot hold
  // are all refused before the buffer is made.
  bool sizeOk = w > 0 && h > 0 && file.size() >= headerBytes;
  uint64_t rowBytes = 0;
  if (sizeOk) {
    rowBytes = (uint64_t(w) * bytesPerPixel + 3) & ~uint64_t(3);
    sizeOk = uint64_t(h) <= (file.size() - headerBytes) / rowBytes;
  }
  PIXELS pixels = sizeOk ? allocate(uint64_t(w) * uint64_t(h) * 3) : nullptr;
  if (pixels == nullptr) {
    LOG::ERROR(BMP_TAG, "Allocate failed");
    return nullptr;
  }

  uint8_t palette[BMP_PALETTE];
  if (bitsPerPixel == 8 && !file.read(palette, sizeof palette)) return nullptr;

  std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
  uint8_t* out = pixels.get();
  for (int32_t y = 0; y < h; ++y) {
    if (!file.read(row.data(), row.size())) return nullptr;
    const uint8_t* in = row.data();
    for (int32_t x = 0; x < w; ++x, out += 3) {
      if (bitsPerPixel == 24) {
        storePixel(out, in, 3);
        in += 3;
      } else {
        const uint8_t* entry = palette + size_t(*in++) * 4;  // blue, green, red, reserved
        storePixel(out, entry, 3);
      }
    }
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
  const int bytesPerPixel = readTgaHeader(file, TGA_RLE_START, w, h, fmt);
  if (bytesPerPixel == 0) return nullptr;

  // A run packet of 1 + bytesPerPixel bytes gives at most 128 pixels: more pixels than that
  // cannot be in the file.
  const uint64_t dataBytes = file.size() > TGA_HEADER ? file.size() - TGA_HEADER : 0;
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
  const int bytesPerPixel = readTgaHeader(file, TGA_RAW_START, w, h, fmt);
  if (bytesPerPixel == 0) return nullptr;

  const uint64_t bytes = uint64_t(w) * uint64_t(h) * bytesPerPixel;
  if (file.size() < TGA_HEADER || file.size() - TGA_HEADER < bytes) return nullptr;
  PIXELS pixels = allocate(bytes);
  if (pixels == nullptr) return nullptr;
  if (!file.read(pixels.get(), static_cast<size_t>(bytes))) return nullptr;
  // Swap blue and red in place.
  for (uint8_t* p = pixels.get(); p < pixels.get() + bytes; p += bytesPerPixel) std::swap(p[0], p[2]);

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
