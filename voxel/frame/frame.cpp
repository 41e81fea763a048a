#include "voxel/frame/frame.h"

#include <chrono>

#include "voxel/frame/blend.h"
#include "voxel/frame/overlay.h"
#include "voxel/frame/render_sprites.h"
#include "voxel/frame/render_terrain.h"

namespace voxel {

void RenderFrame(ViewerState& vs, FramePassTimes* times) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point mark = times ? Clock::now() : Clock::time_point{};
  auto lap = [&](int pass) {
    if (!times) return;
    const Clock::time_point now = Clock::now();
    times->seconds[pass] = std::chrono::duration<double>(now - mark).count();
    mark = now;
  };
  RenderTerrain(vs);
  lap(0);
  if (vs.spritesOn == 1) RenderSprites(vs);
  lap(1);
  if (vs.dofOn == 1) ApplyDepthOfField(vs);
  lap(2);
  // Any picture size: sizes the plain doubling refuses are doubled the general way.
  if (!DoubleImage(vs.screenImage, vs.renderImage)) EnlargeImage(vs.screenImage, vs.renderImage);
  lap(3);
}

void DrawOverlay(ViewerState& vs) {
  DrawStatus(vs);
  DrawMinimap(vs);
}

}  // namespace voxel
