#pragma once
// Trees and bushes as camera-facing squares, scaled with distance, depth-tested per pixel and
// fogged like the terrain; and the depth-of-field pass that softens what lies far from the
// distance seen at the picture's centre.
#include <cstdint>

#include "voxel/frame/vector_units.h"
#include "voxel/viewer_state.h"

namespace voxel {

// Half-width of the angular window in which sprites are drawn (54 degrees).
constexpr double SPRITE_ANGLE_WINDOW = 0.9424777960769379;

// One frame's sprites, placed when made (on all threads) and then drawn band by band: each band
// of BAND picture columns draws every placed sprite in list order, so each pixel sees the same
// sequence of depth tests whichever thread draws its band, and whenever it does, once the land
// under the band is drawn. Drawing bands happens on any thread, but on one at a time per band.
class SpriteBands {
 public:
  static constexpr int64_t BAND = 16;

  explicit SpriteBands(ViewerState& vs);
  SpriteBands(const SpriteBands&) = delete;
  SpriteBands& operator=(const SpriteBands&) = delete;

  int64_t count() const { return bands_; }  // bands across the picture
  bool empty() const;                        // no sprite to draw
  void draw(int64_t band) const;             // every placed sprite over the band's columns

 private:
  struct Plan;
  ViewerState& vs_;
  Plan& plan_;  // the making thread's, reused from frame to frame
  int64_t width_ = 0, bands_ = 0;
  VectorUnits units_ = VectorUnits::PORTABLE;
};

// Places the sprites and draws every band.
void RenderSprites(ViewerState& vs);

// Builds the softened picture in the spare image and swaps it with renderImage.
void ApplyDepthOfField(ViewerState& vs);

}  // namespace voxel
