/*
 * Writes the status texts and the minimap straight into screenImage, after the picture has been
 * enlarged, so they are not softened or doubled with it. OverlayScale gives both drawing functions
 * the same factor, which multiplies offsets as well as sizes to keep the layout in proportion.
 */
#include "voxel/frame/overlay.h"
#include "voxel/frame/rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "voxel/frame/blend.h"
#include "voxel/image/font8x8.h"

namespace voxel {

std::string FormatNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.16g", value);
  std::string out = text;
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

std::string PositionText(const ViewerState& vs) {
  return "( " + FormatNumber(std::floor(vs.camX)) + ", " + FormatNumber(std::floor(vs.camY)) + ", " +
         FormatNumber(vs.camZ) + " ) Angle: " + FormatNumber(vs.heading);
}

std::string RateText(const ViewerState& vs) {
  return "FPS " + std::to_string(vs.fps) + "  Sprites " + std::to_string(vs.spriteCount) +
         "    Timestep: " + FormatNumber(vs.frameTime);
}

// Below 480 rows the division gives 0; the floor of 1 keeps the overlay visible.
int32_t OverlayScale(const ViewerState& vs) { return std::max<int32_t>(1, int32_t(vs.screenHeight / 480)); }

void DrawStatus(ViewerState& vs) {
  Image& screen = *vs.screenImage;
  const int32_t h = int32_t(vs.screenHeight), k = OverlayScale(vs);
  DrawText(screen, 10 * k, 18 * k, PositionText(vs), 0xFFFF0000u, k);
  DrawText(screen, 10 * k, 10 * k, RateText(vs), 0xFFFF0000u, k);
  DrawText(screen, 10 * k, h - 20 * k, "Move: WASD Mouse Space Shift", 0xFFFFFFFFu, k);
  DrawText(screen, 10 * k, h - 10 * k, "RES <>    FOV []    DOF o    FOG -+    INV MOUSE i", 0xFFFFFFFFu, k);
}

void DrawMinimap(ViewerState& vs) {
  Image& screen = *vs.screenImage;
  const int32_t k = OverlayScale(vs);
  // Assumes a minimap 128 pixels wide.
  const int32_t left = int32_t(vs.screenWidth) - 128 * k;
  BlitBlendedScaled(screen, left, 0, *vs.minimapImage, 192, k);
  // One minimap pixel spans 32 world units: camX = 1000 gives 1000 >> 5 = 31, or 62 screen pixels
  // from the left edge at k = 2. The dot comes after the blit, which would otherwise blend over
  // it.
  const int64_t x = left + (int64_t(RoundHalfEven(vs.camX)) >> 5) * k;
  const int64_t y = (int64_t(RoundHalfEven(vs.camY)) >> 5) * k;
  for (int64_t dy = 0; dy < k; ++dy)
    for (int64_t dx = 0; dx < k; ++dx)
      if (x + dx >= 0 && x + dx < screen.width && y + dy >= 0 && y + dy < screen.height)
        PixelAt(screen, int32_t(x + dx), int32_t(y + dy)) = 0xFFFFFF00u;
}

}  // namespace voxel
