#pragma once
// Trees and bushes as camera-facing squares, scaled with distance, depth-tested per pixel and
// fogged like the terrain; and the depth-of-field pass that softens what lies far from the
// distance seen at the picture's centre.
#include "voxel/viewer_state.h"

namespace voxel {

// Half-width of the angular window in which sprites are drawn (54 degrees).
constexpr double SPRITE_ANGLE_WINDOW = 0.9424777960769379;

void RenderSprites(ViewerState& vs);

// Builds the softened picture in the spare image and swaps it with renderImage.
void ApplyDepthOfField(ViewerState& vs);

}  // namespace voxel
