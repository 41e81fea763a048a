#pragma once
// The viewer's 32-bit images: ARGB words, row by row, pitch exactly width * 4 bytes, so pixel
// (x, y) is element y * width + x.
#include <cstdint>

namespace voxel {

constexpr uint32_t MASK_COLOUR = 0xFFFF00FFu;  // opaque magenta: never drawn by sprites or blits
constexpr uint32_t OPAQUE_BLACK = 0xFF000000u;

struct Image {
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;  // bytes per row
  uint32_t* pixels = nullptr;
};

// A new image filled with one colour; nullptr when a side is not positive or memory is short.
Image* CreateImage(int32_t width, int32_t height, uint32_t fill);
// Releases the image and clears the caller's reference; a null reference is fine.
void DestroyImage(Image*& image);
void FillImage(Image& image, uint32_t colour);

inline uint32_t& PixelAt(Image& image, int32_t x, int32_t y) { return image.pixels[y * image.width + x]; }
inline uint32_t PixelAt(const Image& image, int32_t x, int32_t y) { return image.pixels[y * image.width + x]; }

}  // namespace voxel
