#pragma once
// The viewer's BMP reader: every header size (12-byte core to 124 bytes), the pixels at the file's
// data offset; 1, 4 and 8 bits through the palette (short palettes too), run-length 4 and 8 bits,
// 24 bits, 16 and 32 bits plain or with bit fields; bottom-up or top-down. Every pixel read is
// opaque (alpha 255). The decoding is shared with the editor (imaging/bmp_decode.h); what the
// viewer refuses and how a picture goes into an image are here.
#include <cstdint>
#include <string>
#include <vector>

#include "voxel/image/image.h"

namespace voxel {

// Replaces the pixels of image with the picture's, as much of it as fits, the picture's top
// row at row 0. A file that is not a BMP of those kinds, or that is shorter than its header
// says, leaves the image as it was and gives false, with what is wrong in problem (if given).
bool DecodeBitmapInto(const std::vector<uint8_t>& bytes, Image& image, std::string* problem = nullptr);

// The same from a file; a missing or unreadable file leaves the image as it was. The problem
// reads as "cannot open: No such file or directory" or "not a BMP file".
bool LoadBitmap(const std::string& fileName, Image& image, std::string* problem = nullptr);

}  // namespace voxel
