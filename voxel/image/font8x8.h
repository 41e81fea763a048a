#pragma once
// The viewer's own 8 x 8 pixel font (printable ASCII) and text drawing into images.
#include <array>
#include <cstdint>
#include <string_view>

#include "voxel/image/image.h"

namespace voxel {

constexpr int GLYPH_SIZE = 8;

// Eight rows of one glyph, bit 7 of each row is the leftmost pixel. Characters outside
// printable ASCII show as '?'.
const std::array<uint8_t, 8>& GlyphRows(unsigned char ch);

// Draws text with its top-left pixel at (x, y), glyph pixels in colour, background untouched,
// clipped to the image. Each character advances 8 pixels; at a scale above 1 every glyph pixel is a
// scale x scale block and a character advances 8 x scale pixels.
void DrawText(Image& image, int32_t x, int32_t y, std::string_view text, uint32_t colour, int32_t scale = 1);

}  // namespace voxel
