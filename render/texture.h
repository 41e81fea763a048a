#pragma once
// Tool textures: BMP (every header size; 1, 4 and 8 bits through the palette, run-length 4 and 8
// bits, 16 and 32 bits plain or with bit fields, 24 bits; rows stored bottom row first) and TGA
// (24 and 32 bits, raw or run-length, either origin and direction, with or without an image id)
// read by our own readers and uploaded as GL textures. A GL context must be current for LOAD.
// In here: the TGA readers, the colour key, the upload, and the editor's side of BMP files (the
// file, its refusals and log lines). Not in here: BMP decoding itself, which the viewer shares
// (imaging/bmp_decode.h).
#include <cstdint>
#include <memory>
#include <string>

namespace TEXTURE {

// Decoded pixels: rows one after another without gaps, bottom row first; 3 bytes per pixel
// (red, green, blue) for GL_RGB, 4 (red, green, blue, alpha) for GL_RGBA. Null means none.
using PIXELS = std::unique_ptr<uint8_t[]>;

// Reads fileName (BMP, then run-length TGA, then uncompressed TGA), applies the colour key to
// BMP pictures (0 = no key) and uploads the picture as a new texture whose name is stored in
// name (GL_REPEAT, GL_LINEAR, no mipmaps). name is left unchanged when no reader succeeds.
void LOAD(uint32_t& name, const std::string& fileName, uint32_t colorKey);

// The readers. Each gives the pixels with width, height and format (GL_RGB or GL_RGBA), or
// null. Sizes the file cannot hold are refused before anything is allocated (a run-length BMP,
// whose codes may skip pixels, is bounded instead), and a file that ends early gives null.
PIXELS LOADBMP(const std::string& fileName, int32_t& width, int32_t& height, uint32_t& format);
// The TGA readers set width, height and format to 0 whenever they give null.
PIXELS LOADTGARLE(const std::string& fileName, int32_t& width, int32_t& height, uint32_t& format);
PIXELS LOADTGA(const std::string& fileName, int32_t& width, int32_t& height, uint32_t& format);

// Turns a GL_RGB picture into GL_RGBA: pixels whose PACKRGB equals key become 1, 1, 1, 0, all
// others get alpha 255. Any other format, or null, comes back unchanged.
PIXELS COLORKEY(uint32_t key, int32_t width, int32_t height, uint32_t& format, PIXELS pixels);

}  // namespace TEXTURE
