// One target per image reader; FUZZ_READER picks which (1 BMP, 2 run-length TGA, 3 TGA).
#include "fuzz_input.h"
#include "render/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFile file(data, size);
  int32_t width = 0;
  int32_t height = 0;
  uint32_t format = 0;
#if FUZZ_READER == 1
  TEXTURE::PIXELS pixels = TEXTURE::LOADBMP(file.path(), width, height, format);
  // The colour key walks the whole picture: every pixel the reader claims must be there.
  pixels = TEXTURE::COLORKEY(0xFFFF00FFu, width, height, format, std::move(pixels));
#elif FUZZ_READER == 2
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
