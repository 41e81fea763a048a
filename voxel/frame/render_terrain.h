#pragma once
// The column renderer: one ray per group of colStep pixel columns, marched from the fog
// distance toward the camera with four detail levels; spans in painter's order, animated water,
// sky panorama and fog toward white.
#include <cstdint>

#include "voxel/viewer_state.h"

namespace voxel {

// The animated water colour at map position (px, py).
uint32_t WaterColour(const ViewerState& vs, double px, double py);

// Draws the landscape and sky into renderImage and the distances into the depth buffer.
void RenderTerrain(ViewerState& vs);

// How far short of the fog distance the fog begins.
constexpr double FOG_BAND = 128;

// White fog of the given weight over colour, for things at distance d (only past fogDistance - FOG_BAND).
uint32_t FogColour(uint32_t colour, double d, double fogDistance);

}  // namespace voxel
