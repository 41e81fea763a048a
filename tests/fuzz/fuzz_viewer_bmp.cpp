// The viewer's BMP reader on any bytes, into a small image and a wide one.
#include <vector>

#include "voxel/bmp_reader.h"
#include "voxel/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  for (auto [w, h] : {std::pair{4, 3}, std::pair{300, 2}}) {
    voxel::Image* image = voxel::CreateImage(w, h, voxel::MASK_COLOUR);
    voxel::DecodeBitmapInto(bytes, *image);
    voxel::DestroyImage(image);
  }
  return 0;
}
