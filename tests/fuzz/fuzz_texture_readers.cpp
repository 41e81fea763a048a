// One target per TGA reader; FUZZ_READER picks which (2 run-length TGA, 3 TGA). BMP files have
// their own target (fuzz_bmp.cpp).
#include "fuzz_input.h"
#include "render/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFile file(data, size);
  int32_t width = 0;
  int32_t height = 0;
  uint32_t format = 0;
#if FUZZ_READER == 2
  TEXTURE::PIXELS pixels = TEXTURE::LOADTGARLE(file.path(), width, height, format);
#else
  TEXTURE::PIXELS pixels = TEXTURE::LOADTGA(file.path(), width, height, format);
#endif
  if (pixels) {
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * (format == 0x1908 ? 4u : 3u);
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum = static_cast<uint8_t>(sum + pixels[i]);
  }
  return 0;
}
