/*
 * Unpacks colour words into the red, green, blue, alpha byte order that stb_image_write expects,
 * then lets it encode and write the file.
 */
#include "assets/icons/png_writer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace icons {

bool writePng(const std::string& fileName, int width, int height, const std::vector<uint32_t>& pixels) {
  // The encoder trusts the given size, so a mismatched vector would be read out of bounds.
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return false;
  std::vector<unsigned char> rgba(pixels.size() * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgba[i * 4 + 0] = static_cast<unsigned char>(pixels[i] >> 16);
    rgba[i * 4 + 1] = static_cast<unsigned char>(pixels[i] >> 8);
    rgba[i * 4 + 2] = static_cast<unsigned char>(pixels[i]);
    rgba[i * 4 + 3] = static_cast<unsigned char>(pixels[i] >> 24);
  }
  return stbi_write_png(fileName.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace icons
