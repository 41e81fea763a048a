#pragma once
// Writes the desktop icons drawn at build time as PNG files (RGBA, 8 bits a channel).
#include <cstdint>
#include <string>
#include <vector>

namespace icons {

// pixels: width x height words 0xAARRGGBB (straight alpha), rows from the top. False when the
// file cannot be written.
bool writePng(const std::string& fileName, int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace icons
