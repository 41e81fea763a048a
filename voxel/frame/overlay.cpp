#include "voxel/frame/overlay.h"
#include "voxel/frame/rounding.h"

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

void DrawStatus(ViewerState& vs) {
  Image& screen = *vs.screenImage;
  const int32_t h = int32_t(vs.screenHeight);
  DrawText(screen, 10, 18, PositionText(vs), 0xFFFF0000u);
  DrawText(screen, 10, 10, RateText(vs), 0xFFFF0000u);
  DrawText(screen, 10, h - 20, "Move: WASD Mouse Space Shift", 0xFFFFFFFFu);
  DrawText(screen, 10, h - 10, "RES <>    FOV []    DOF o    FOG -+    INV MOUSE i", 0xFFFFFFFFu);
}

void DrawMinimap(ViewerState& vs) {
  Image& screen = *vs.screenImage;
  const int32_t left = int32_t(vs.screenWidth) - 128;
  BlitBlended(screen, left, 0, *vs.minimapImage, 192);
  const int64_t x = left + (int64_t(RoundHalfEven(vs.camX)) >> 5);
  const int64_t y = int64_t(RoundHalfEven(vs.camY)) >> 5;
  if (x >= 0 && x < screen.width && y >= 0 && y < screen.height) PixelAt(screen, int32_t(x), int32_t(y)) = 0xFFFFFF00u;
}

}  // namespace voxel
