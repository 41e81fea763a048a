#include "platform/window_icon.h"

#include <SDL.h>

namespace platform {

bool setWindowIcon(SDL_Window* window, const ICONIMAGE& icon) {
  if (window == nullptr || icon.pixels == nullptr || icon.width <= 0 || icon.height <= 0) return false;
  // SDL copies the pixels, so the surface may borrow the table.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(icon.pixels), icon.width, icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return false;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
  return true;
}

}  // namespace platform
