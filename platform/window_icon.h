#pragma once
// The window icon: a small 32-bit picture set on the SDL window.
#include <cstdint>

struct SDL_Window;

namespace platform {

// Pixels as 0xAARRGGBB words, row by row from the top.
struct ICONIMAGE {
  int32_t width;
  int32_t height;
  const uint32_t* pixels;
};

// Sets the window's icon; false when SDL cannot make a surface of it.
bool setWindowIcon(SDL_Window* window, const ICONIMAGE& icon);

}  // namespace platform
