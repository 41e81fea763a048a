/*
 * Draws the sprites as squares over the render picture, then softens what lies far from the
 * distance in focus. RenderSprites takes the list unsorted, because drawSprite tests and writes
 * one shared depth buffer per pixel, where 0 means nothing has been drawn. ApplyDepthOfField reads
 * the same depths, so it belongs after the sprites, and it swaps renderImage with spareImage when
 * done.
 */
#include "voxel/render_sprites.h"
#include "voxel/rounding.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "voxel/render_terrain.h"

namespace voxel {

namespace {

constexpr double PI = std::numbers::pi;


void drawSprite(ViewerState& vs, const Sprite& sprite) {
  const Image* image = sprite.spriteImage;
  if (!image || !image->pixels) return;
  const int64_t w = image->width, h = image->height;
  const double fog = vs.fogDistance;
  const int64_t renderWidth = vs.renderWidth, renderHeight = vs.renderHeight;

  double cam = vs.heading;
  const double dx = sprite.spriteX - vs.camX, dy = sprite.spriteY - vs.camY;
  if (!(-fog < dx && dx < fog && -fog < dy && dy < fog)) return;
  const double q = dx * dx + dy * dy;
  // The lower bound keeps the later division by d away from zero. With fog 768 the upper one keeps
  // d below about 767.35.
  if (!(1 < q && q < fog * fog - 1000)) return;
  const double d = std::sqrt(q);

  double theta = std::atan2(dy, dx);
  if (dy < 0) theta += 2 * PI;
  // Moves both angles off the seam at 0 and 2 pi so that they can be subtracted. Heading 6.2 and
  // theta 0.1 become 9.34 and 3.24, then the heading wraps to 3.06, which leaves the true gap of
  // 0.18.
  if (cam - theta >= PI) {
    cam += PI;
    theta += PI;
  }
  if (theta - cam >= PI) {
    cam += PI;
    theta += PI;
  }
  if (theta > 2 * PI) theta -= 2 * PI;
  if (cam > 2 * PI) cam -= 2 * PI;
  if (!(cam - SPRITE_ANGLE_WINDOW < theta && theta < cam + SPRITE_ANGLE_WINDOW)) return;

  const double scale = vs.halfRenderHeight / (std::cos(theta - cam) * d);
  const double centreX = vs.halfRenderWidth - (cam - theta) * vs.projDist;
  const double centreY = vs.halfRenderHeight + (vs.camZ - sprite.spriteZ) * scale + vs.horizonShift;
  const double bottom = vs.halfRenderHeight + (vs.camZ - sprite.spriteZ + double(h >> 1)) * scale + vs.horizonShift;
  // Far outside any picture: nothing to draw, and the integers below stay in range.
  if (!(std::fabs(centreX) < 1e9 && std::fabs(centreY) < 1e9 && std::fabs(bottom) < 1e9)) return;
  int64_t x0 = RoundToInt(centreX);
  int64_t y0 = RoundToInt(centreY);
  // This is half the image height in picture pixels, and it serves as both sides of the square. It
  // must be positive before t divides by it.
  const int64_t size = RoundToInt(bottom) - y0;
  if (size <= 0) return;
  const double t = double(w - 1) / double(size);

  y0 -= size >> 1;
  x0 -= size >> 1;
  int64_t x1 = x0 + size - 1;
  int64_t y1 = y0 + size - 1;
  // A square wholly outside the picture draws nothing (clipping it would leave a stray edge line).
  if (x1 < 0 || y1 < 0 || x0 > renderWidth - 1 || y0 > renderHeight - 1) return;

  double uStart = 0, vStart = 0;
  // Columns cut off at the left still count in the texture: x0 = -10 with t = 0.5 starts at u = 5.
  if (x0 < 0) {
    uStart = double(-x0) * t;
    if (std::trunc(uStart) > double(w - 1)) uStart = double(w - 1);
    x0 = 0;
  }
  if (x1 > renderWidth - 1) x1 = renderWidth - 1;
  if (y0 < 0) {
    vStart = double(-y0) * t;
    if (std::trunc(vStart) > double(h - 1)) vStart = double(h - 1);
    y0 = 0;
  }
  if (y1 > renderHeight - 1) y1 = renderHeight - 1;

  uint32_t* pixels = vs.renderImage->pixels;
  int32_t* depth = DepthBuffer(vs);
  const bool fogged = d > fog - 128;
  const int32_t depthValue = int32_t(RoundToInt(d));
  double u = uStart;
  for (int64_t c = x0; c <= x1; ++c) {
    const int64_t tu = int64_t(u);
    double v = vStart;
    for (int64_t r = y0; r <= y1; ++r) {
      uint32_t texel = image->pixels[int64_t(v) * w + tu];
      const int64_t at = r * renderWidth + c;
      // Masked texels leave the depth alone too, so things behind them can still be drawn later.
      if (texel != MASK_COLOUR && (depth[at] == 0 || depth[at] > d)) {
        if (fogged) texel = FogColour(texel, d, fog);
        pixels[at] = texel;
        depth[at] = depthValue;
      }
      v += t;
      // The step comes from the image width, so an image wider than tall runs out of rows before
      // the square ends.
      if (int64_t(v) > h - 1) break;
    }
    u += t;
    if (int64_t(u) > w - 1) break;
  }
}

}  // namespace

void RenderSprites(ViewerState& vs) {
  for (uint32_t k = 0; k < vs.spriteCount; ++k) drawSprite(vs, vs.sprites[k]);
}

void ApplyDepthOfField(ViewerState& vs) {
  const int64_t width = vs.renderWidth, count = vs.renderPixelCount, step = vs.colStep;
  if (!vs.spareImage) vs.spareImage = CreateImage(int32_t(vs.renderWidth), int32_t(vs.renderHeight), MASK_COLOUR);
  if (!vs.spareImage || step < 1) return;
  const uint32_t* old = vs.renderImage->pixels;
  uint32_t* out = vs.spareImage->pixels;
  const int32_t* depth = DepthBuffer(vs);

  // The pixel at the picture's centre sets the focus; if it is empty, the fog distance does.
  int64_t focus = depth[int64_t(vs.halfRenderHeight) * width + vs.halfRenderWidth];
  if (focus == 0) focus = RoundToInt(vs.fogDistance);

  int64_t i = 0;
  for (; i <= count - step; i += step) {
    const double e = double(depth[i] - focus);
    // The threshold is a squared distance: 100000 softens from a difference of 317 upwards. The
    // group's first pixel decides for all its columns.
    if (e * e > vs.dofThreshold && depth[i] != 0) {
      uint32_t r = 0, g = 0, b = 0;
      for (int64_t j : {i + step, i - step, i - width, i + width}) {
        if (j >= 0 && j <= count - 2) {
          r += (old[j] >> 16) & 255;
          g += (old[j] >> 8) & 255;
          b += old[j] & 255;
        }
      }
      const uint32_t softened = 0xFF000000u | ((r >> 2) << 16) | ((g >> 2) << 8) | (b >> 2);
      for (int64_t k = 0; k < step; ++k) out[i + k] = softened;
    } else {
      for (int64_t k = 0; k < step; ++k) out[i + k] = old[i + k];
    }
  }
  // Pixels past the last whole group are not part of the new picture.
  for (; i < count; ++i) out[i] = MASK_COLOUR;
  // Neighbours were read from the untouched old picture. Pointers taken from renderImage before
  // this now refer to the spare.
  std::swap(vs.renderImage, vs.spareImage);
}

}  // namespace voxel
