#include "voxel/image/image.h"

#include <algorithm>
#include <cstdlib>

namespace voxel {

Image* CreateImage(int32_t width, int32_t height, uint32_t fill) {
  if (width <= 0 || height <= 0 || width > 65536 || height > 65536) return nullptr;
  auto* pixels = static_cast<uint32_t*>(std::malloc(size_t(width) * size_t(height) * sizeof(uint32_t)));
  if (!pixels) return nullptr;
  auto* image = new Image{width, height, width * 4, pixels};
  FillImage(*image, fill);
  return image;
}

void DestroyImage(Image*& image) {
  if (!image) return;
  std::free(image->pixels);
  delete image;
  image = nullptr;
}

void FillImage(Image& image, uint32_t colour) {
  std::fill(image.pixels, image.pixels + size_t(image.width) * size_t(image.height), colour);
}

}  // namespace voxel
