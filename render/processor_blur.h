#pragma once
// The glow's blur worked out on the processor: the scene laid over the tools' glow, blurred with the
// 9-tap Gaussian vertically and then horizontally, as the blur programs draw it. A software
// rasterizer runs those programs as generic per-pixel code, nine to eighteen texture reads a pixel;
// plain vector code over the two pictures does the same work in a fraction of the time, so the
// renderer reads the pictures back, blurs them here and hands the glow back as a texture.
#include <cstdint>

namespace RENDER {

// Pictures of W x H RGBA pixels, 4 bytes each, rows packed, the bottom row first (as GL reads
// them). The pictures are the corner of textures of side x side texels whose other texels are clear
// (transparent black): taps past the game area's top or right read those, taps past the texture's
// edge count half the edge texel, as the blur programs do. out receives the glow (W x H x 4 bytes).
// The work is split over up to `threads` threads (at least one: the caller's). With a fade table
// (256 entries), faded receives the scene with every byte looked up in it (W x H x 4 bytes): the
// next frame's trail, made while the scene is at hand.
void BLURONPROCESSOR(const uint8_t* scene, const uint8_t* glow, int32_t W, int32_t H, int32_t side, uint8_t* out,
                     int32_t threads, const uint8_t* fade = nullptr, uint8_t* faded = nullptr);

}  // namespace RENDER
