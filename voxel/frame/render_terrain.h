#pragma once
// The column renderer: one ray per group of colStep pixel columns with four steps of sampling,
// finer toward the eyes; animated water, sky panorama and fog toward white. Without level of
// detail a ray is marched from the fog distance toward the camera and its spans painted in that
// order (the 640 x 480 picture as it has always been); with it, front to back over the map's
// smaller copies, each row fogged by its own distance.
#include <cstdint>
#include <functional>

#include "voxel/viewer_state.h"

namespace voxel {

// The animated water colour at map position (px, py).
uint32_t WaterColour(const ViewerState& vs, double px, double py);

// Called on the drawing thread once the picture columns [first, end) of a block are drawn.
using TerrainBlockDone = std::function<void(int64_t first, int64_t end)>;

// Draws the landscape and sky into renderImage and the distances into the depth buffer, in blocks
// of TerrainBlockColumns columns (the last one narrower), each starting at a multiple of it.
void RenderTerrain(ViewerState& vs, const TerrainBlockDone& blockDone = {});
int64_t TerrainBlockColumns(const ViewerState& vs);

// How far short of the fog distance the fog begins without level of detail.
constexpr double FOG_BAND = 128;

// How far short of the fog distance the fog begins as drawn. With level of detail the land stays
// where it is on the ground, so the fog that fades it in as the walker nears it is a change from
// frame to frame, and the narrower its band the faster that change: there it thickens over the
// whole far half of the view (never narrower than FOG_BAND). Without, FOG_BAND.
inline double FogBand(const ViewerState& vs) {
  if (!(vs.lodOn == 1 && vs.detailLevels > 0)) return FOG_BAND;
  return vs.fogDistance / 2 > FOG_BAND ? vs.fogDistance / 2 : FOG_BAND;
}

// With level of detail: the weight (0 to 255) of white fog at the continuous distance d, rising
// evenly over band up to the fog distance.
inline uint32_t DetailFogAlpha(double d, double fogDistance, double band) {
  const double weight = 255 * (d - (fogDistance - band)) / band;
  if (!(weight > 0.5)) return 0;
  return weight >= 254.5 ? 255u : uint32_t(weight + 0.5);
}

// White fog of the given weight over colour, for things at distance d (only past fogDistance - FOG_BAND).
uint32_t FogColour(uint32_t colour, double d, double fogDistance);

}  // namespace voxel
