/*
 * Turns the viewer's state into text and draws it, with the minimap, straight onto screenImage.
 * This has to follow RenderFrame, whose doubling step overwrites that image. Each drawing function
 * takes its pixel multiple from OverlayScale, so margins, glyphs and map grow together.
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
  // Sixteen digits hide the last bits of rounding noise: 0.1 + 0.2 prints as 0.3.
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

// Whole division gives 0 below 480 rows, so the floor of 1 keeps the overlay visible and
// DrawNotice's division by the glyph size valid.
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
  const int32_t left = int32_t(vs.screenWidth) - 128 * k;
  BlitBlendedScaled(screen, left, 0, *vs.minimapImage, 192, k);
  // One minimap pixel stands for 32 cells: at k = 2, camX 1000.4 rounds to 1000, shifts to 31 and
  // lands 62 pixels right of left.
  const int64_t x = left + (int64_t(RoundHalfEven(vs.camX)) >> 5) * k;
  const int64_t y = (int64_t(RoundHalfEven(vs.camY)) >> 5) * k;
  for (int64_t dy = 0; dy < k; ++dy)
    for (int64_t dx = 0; dx < k; ++dx)
      if (x + dx >= 0 && x + dx < screen.width && y + dy >= 0 && y + dy < screen.height)
        PixelAt(screen, int32_t(x + dx), int32_t(y + dy)) = 0xFFFFFF00u;
}

int32_t DrawNotice(ViewerState& vs, const std::string& text, uint32_t colour) {
  Image& screen = *vs.screenImage;
  const int32_t k = OverlayScale(vs), glyph = 8 * k;
  const int32_t room = int32_t(vs.screenWidth) - 128 * k - 20 * k;  // from x = 10k to 10k short of the minimap
  // A 640 x 480 window leaves 492 pixels, or 61 characters; at least one keeps the loop advancing
  // in narrow windows.
  const size_t perLine = size_t(std::max(1, room / glyph));
  const int32_t lastY = int32_t(vs.screenHeight) - 30 * k;  // above the key help
  int32_t lines = 0;
  size_t at = 0;
  for (int32_t y = 30 * k; at < text.size() && y <= lastY; y += 10 * k, ++lines) {
    size_t end = std::min(text.size(), at + perLine);
    if (end < text.size()) {
      // The search includes the character at end, so a word that exactly fills the line stays
      // whole. Without a space after at, the word is cut at perLine.
      const size_t space = text.rfind(' ', end);
      if (space != std::string::npos && space > at) end = space;
    }
    DrawText(screen, 10 * k, y, text.substr(at, end - at), colour, k);
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  return lines;
}

}  // namespace voxel
