// The viewer's side of BMP files: reading the file, the viewer's own refusals, and the picture
// into an image, opaque, as much as fits. The decoding itself is shared (imaging/bmp_decode.h).
#include "voxel/image/bmp_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "imaging/bmp_decode.h"

namespace voxel {

namespace {

bool refuse(std::string* problem, const std::string& what) {
  if (problem) *problem = what;
  return false;
}

const char* describe(BMP::PROBLEM problem) {
  switch (problem) {
    case BMP::PROBLEM::NONE: return "read";
    case BMP::PROBLEM::NOT_BMP: return "not a BMP file";
    case BMP::PROBLEM::HEADER_CUT_SHORT: return "cut short in its header";
    case BMP::PROBLEM::UNKNOWN_KIND: return "a kind of BMP file not read here";
    case BMP::PROBLEM::EMPTY: return "an empty picture";
    case BMP::PROBLEM::TOP_DOWN_RLE: return "run-length rows stored top row first";
    case BMP::PROBLEM::PAST_END: return "cut short: its palette or pixels reach past the end";
    case BMP::PROBLEM::DATA_CUT_SHORT: return "cut short in its pixels";
    case BMP::PROBLEM::NO_MEMORY: return "not enough memory for its pixels";
  }
  return "not readable";
}

}  // namespace

bool DecodeBitmapInto(const std::vector<uint8_t>& bytes, Image& image, std::string* problem) {
  BMP::HEADER header;
  if (const BMP::PROBLEM p = BMP::READHEADER(bytes, header); p != BMP::PROBLEM::NONE) return refuse(problem, describe(p));
  // Header sizes between the core's and 40, headers longer than the file, and sides over 65536
  // are not taken as the editor takes them.
  if (!header.core && header.headerSize < 40) return refuse(problem, "a header size not read here");
  if (14 + uint64_t(header.headerSize) > bytes.size()) return refuse(problem, describe(BMP::PROBLEM::HEADER_CUT_SHORT));
  if (header.width > 65536 || header.height > 65536) return refuse(problem, "larger than 65536 pixels a side");

  std::vector<uint32_t> picture;
  if (const BMP::PROBLEM p = BMP::DECODE(bytes, header, image.width, image.height, picture); p != BMP::PROBLEM::NONE)
    return refuse(problem, describe(p));
  const int64_t w = std::min<int64_t>(header.width, image.width);
  const int64_t h = std::min<int64_t>(header.height, image.height);
  for (int64_t y = 0; y < h; ++y) {
    const uint32_t* row = picture.data() + y * w;
    std::transform(row, row + w, image.pixels + y * image.width, [](uint32_t argb) { return 0xFF000000u | argb; });
  }
  return true;
}

bool LoadBitmap(const std::string& fileName, Image& image, std::string* problem) {
  errno = 0;
  // The name is UTF-8: as a path from UTF-8 text, so that Windows opens it through the wide API (a
  // program folder with letters outside the code page); on Linux the same bytes.
  std::ifstream in(std::filesystem::path(std::u8string(fileName.begin(), fileName.end())), std::ios::binary);
  if (!in) return refuse(problem, std::string("cannot open: ") + std::strerror(errno ? errno : ENOENT));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return refuse(problem, std::string("cannot read: ") + std::strerror(errno ? errno : EIO));
  return DecodeBitmapInto(bytes, image, problem);
}

}  // namespace voxel
