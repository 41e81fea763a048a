#pragma once
// The picture of one frame, after the controls: terrain, sprites, depth of field, doubling to
// the window size, then the status texts and the minimap.
#include "voxel/viewer_state.h"

namespace voxel {

void RenderFrame(ViewerState& vs);
void DrawOverlay(ViewerState& vs);

}  // namespace voxel
