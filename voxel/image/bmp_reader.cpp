// The viewer's side of BMP files: reading the file, the viewer's own refusals, and the picture
// into an image, opaque, as much as fits. The decoding itself is shared (imaging/bmp_decode.h).
#include "voxel/image/bmp_reader.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "imaging/bmp_decode.h"

namespace voxel {

bool DecodeBitmapInto(const std::vector<uint8_t>& bytes, Image& image) {
  BMP::HEADER header;
  if (BMP::READHEADER(bytes, header) != BMP::PROBLEM::NONE) return false;
  // Header sizes between the core's and 40, headers longer than the file, and sides over 65536
  // are not taken as the editor takes them.
  if ((!header.core && header.headerSize < 40) || 14 + uint64_t(header.headerSize) > bytes.size()) return false;
  if (header.width > 65536 || header.height > 65536) return false;

  std::vector<uint32_t> picture;
  if (BMP::DECODE(bytes, header, image.width, image.height, picture) != BMP::PROBLEM::NONE) return false;
  const int64_t w = std::min<int64_t>(header.width, image.width);
  const int64_t h = std::min<int64_t>(header.height, image.height);
  for (int64_t y = 0; y < h; ++y) {
    const uint32_t* row = picture.data() + y * w;
    std::transform(row, row + w, image.pixels + y * image.width, [](uint32_t argb) { return 0xFF000000u | argb; });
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
