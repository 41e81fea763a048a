#pragma once
// The picture of one frame, after the controls: terrain, sprites, depth of field, doubling to
// the window size, then the status texts and the minimap.
#include "voxel/viewer_state.h"

namespace voxel {

// Seconds spent in each pass of the last frame: terrain, sprites, depth of field, doubling.
struct FramePassTimes {
  double seconds[4] = {};
};

void RenderFrame(ViewerState& vs, FramePassTimes* times = nullptr);
void DrawOverlay(ViewerState& vs);

}  // namespace voxel
