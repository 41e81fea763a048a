#include "voxel/frame/frame.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "voxel/frame/blend.h"
#include "voxel/frame/overlay.h"
#include "voxel/frame/render_sprites.h"
#include "voxel/frame/render_terrain.h"
#include "voxel/frame/workers.h"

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
  // Where blocks of land and bands of sprites are the same columns and cover the whole picture,
  // each band's sprites are drawn by the thread that has just drawn its land, while the picture's
  // lines are still in its cache, and no thread waits for all the land before drawing sprites.
  const bool together = vs.spritesOn == 1 && TerrainBlockColumns(vs) == SpriteBands::BAND &&
                        vs.renderWidth % SpriteBands::BAND == 0;
  if (together) {
    // For the pass times, the threads' time on sprites is shared out over the threads.
    const SpriteBands sprites(vs);
    lap(1);
    std::atomic<int64_t> spriteNanoseconds{0};
    const Clock::time_point landStart = times ? Clock::now() : Clock::time_point{};
    RenderTerrain(vs, [&](int64_t first, int64_t) {
      const Clock::time_point start = times ? Clock::now() : Clock::time_point{};
      sprites.draw(first / SpriteBands::BAND);
      if (times) spriteNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    });
    if (times) {
      const double both = std::chrono::duration<double>(Clock::now() - landStart).count();
      const double onSprites = std::min(both, double(spriteNanoseconds.load()) * 1e-9 / double(ThreadCount()));
      times->seconds[0] = both - onSprites;
      times->seconds[1] += onSprites;
      mark = Clock::now();
    }
  } else {
    RenderTerrain(vs);
    lap(0);
    if (vs.spritesOn == 1) RenderSprites(vs);
    lap(1);
  }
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
