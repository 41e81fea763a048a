/*
 * Runs the frame's passes over one shared ViewerState; DrawOverlay has to follow RenderFrame,
 * whose last step rewrites the screen picture beneath it.
 */
#include "voxel/frame.h"

#include "voxel/blend.h"
#include "voxel/overlay.h"
#include "voxel/render_sprites.h"
#include "voxel/render_terrain.h"

namespace voxel {

void RenderFrame(ViewerState& vs) {
  RenderTerrain(vs);
  if (vs.spritesOn == 1) RenderSprites(vs);
  if (vs.dofOn == 1) ApplyDepthOfField(vs);
  DoubleImage(vs.screenImage, vs.renderImage);
}

void DrawOverlay(ViewerState& vs) {
  DrawStatus(vs);
  DrawMinimap(vs);
}

}  // namespace voxel
