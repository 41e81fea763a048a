#include "voxel/image/image.h"

#include <algorithm>
#include <new>

namespace voxel {

namespace {
constexpr std::align_val_t PIXEL_ALIGNMENT{64};
}

Image* CreateImage(int32_t width, int32_t height, uint32_t fill) {
  if (width <= 0 || height <= 0 || width > 65536 || height > 65536) return nullptr;
  // Rows start on a cache line when the width allows: the frame passes split pictures into bands
  // of 16 pixels (64 bytes), and two threads writing one line slow each other down.
  auto* pixels = static_cast<uint32_t*>(
      ::operator new(size_t(width) * size_t(height) * sizeof(uint32_t), PIXEL_ALIGNMENT, std::nothrow));
  if (!pixels) return nullptr;
  auto* image = new Image{width, height, width * 4, pixels};
  FillImage(*image, fill);
  return image;
}

void DestroyImage(Image*& image) {
  if (!image) return;
  ::operator delete(image->pixels, PIXEL_ALIGNMENT);
  delete image;
  image = nullptr;
}

void FillImage(Image& image, uint32_t colour) {
  std::fill(image.pixels, image.pixels + size_t(image.width) * size_t(image.height), colour);
}

}  // namespace voxel
