// The BMP decoder both programs share, on any bytes: directly, kept whole and cut to a corner, and
// through each program's reader (the editor's texture reader and colour key, the viewer's loader
// into a small image and a wide one). The corner must be the top-left of the whole picture, or a
// program that keeps only part of a picture would show another.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "imaging/bmp_decode.h"
#include "render/texture.h"
#include "voxel/image/bmp_reader.h"
#include "voxel/image/image.h"

namespace {

// The editor bounds run-length pictures before decoding them whole; so does this.
constexpr int64_t WHOLE_MAX_PIXELS = int64_t(1) << 22;

void decodeDirectly(std::span<const uint8_t> bytes) {
  BMP::HEADER header;
  if (BMP::READHEADER(bytes, header) != BMP::PROBLEM::NONE) return;
  std::vector<uint32_t> corner;
  const BMP::PROBLEM cornerProblem = BMP::DECODE(bytes, header, 5, 3, corner);
  if (header.width <= 0 || header.height <= 0 || int64_t(header.width) * header.height > WHOLE_MAX_PIXELS) return;
  std::vector<uint32_t> whole;
  const BMP::PROBLEM wholeProblem = BMP::DECODE(bytes, header, header.width, header.height, whole);
  if (wholeProblem != cornerProblem) std::abort();
  if (wholeProblem != BMP::PROBLEM::NONE) return;
  const int64_t w = std::min<int64_t>(header.width, 5), h = std::min<int64_t>(header.height, 3);
  if (whole.size() != size_t(header.width) * size_t(header.height) || corner.size() != size_t(w * h)) std::abort();
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x)
      if (corner[size_t(y * w + x)] != whole[size_t(y * header.width + x)]) std::abort();
}

void readAsTheEditor(const uint8_t* data, size_t size) {
  FuzzFile file(data, size);
  int32_t width = 0, height = 0;
  uint32_t format = 0;
  TEXTURE::PIXELS pixels = TEXTURE::LOADBMP(file.path(), width, height, format);
  // The colour key walks the whole picture: every pixel the reader claims must be there.
  pixels = TEXTURE::COLORKEY(0xFFFF00FFu, width, height, format, std::move(pixels));
  if (pixels) {
    const size_t bytes = size_t(width) * size_t(height) * (format == 0x1908 ? 4u : 3u);
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum = static_cast<uint8_t>(sum + pixels[i]);
  }
}

void readAsTheViewer(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  for (auto [w, h] : {std::pair{4, 3}, std::pair{300, 2}}) {
    voxel::Image* image = voxel::CreateImage(w, h, voxel::MASK_COLOUR);
    voxel::DecodeBitmapInto(bytes, *image);
    voxel::DestroyImage(image);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  decodeDirectly(std::span<const uint8_t>(data, size));
  readAsTheEditor(data, size);
  readAsTheViewer(data, size);
  return 0;
}
