/*
 * Prepares a ViewerState for the frame loop and takes it down again. SetViewerDefaults must run
 * first, since CreateViewerImages takes its image sizes from the fields it fills, and
 * LoadViewerTextures then reads into the images made there. A later ResizeViewerPicture swaps the
 * four size-dependent images and derives the sizes through the same helper, so that both agree.
 * The state holds images, cells and sprites by raw pointer until ShutdownViewer releases them.
 */
#include "voxel/viewer_setup.h"
#include "voxel/frame/rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <numbers>

#include "voxel/image/bmp_reader.h"
#include "voxel/world/detail_levels.h"

namespace voxel {

namespace {

// The sizes that follow from the picture's: the terrain is drawn at half of it (an odd side's last
// column or row repeats the one before when doubled).
void setPictureSizes(ViewerState& vs, int32_t screenWidth, int32_t screenHeight) {
  vs.screenWidth = uint32_t(screenWidth);
  vs.screenHeight = uint32_t(screenHeight);
  // Halving rounds up, so a width of 641 gives 321 render columns and the last screen column still
  // has a source.
  vs.renderWidth = uint32_t((screenWidth + 1) >> 1);
  vs.renderHeight = uint32_t((screenHeight + 1) >> 1);
  vs.halfRenderWidth = int32_t(vs.renderWidth >> 1);
  vs.halfRenderHeight = int32_t(vs.renderHeight >> 1);
  vs.renderPixelCount = vs.renderWidth * vs.renderHeight;
  // At 640 x 480 this is 320 * 0.375 = 120.
  vs.heightScale = double(vs.renderWidth) * 0.375;
  if (!vs.lodChosen) vs.lodOn = DetailWanted(screenWidth, screenHeight) ? 1 : -1;
}

}  // namespace

bool DetailWanted(int32_t screenWidth, int32_t screenHeight) {
  // Compares pixel counts, not sides: 1000 x 300 stays below the 307200 of 640 x 480. The product
  // is 64-bit so that large sides cannot overflow it.
  return int64_t(screenWidth) * screenHeight > int64_t(SCREEN_WIDTH) * SCREEN_HEIGHT;
}

void SetViewerDefaults(ViewerState& vs, int32_t screenWidth, int32_t screenHeight) {
  // Comes first because the projection, the angle step and the mouse start below read the render
  // sizes.
  setPictureSizes(vs, screenWidth, screenHeight);

  vs.eyeHeight = 18;
  vs.fovDegrees = 60;
  vs.fogDistance = 768.0;
  vs.colStep = 2;
  vs.invertMouse = 1;
  vs.dofOn = 1;
  vs.dofThreshold = 100000;
  RecomputeProjDist(vs);
  RecomputeAngleStep(vs);
  vs.spritesOn = 1;
  vs.mapWidth = 4096;
  vs.mapHeight = 4096;
  vs.waterLevel = 64;
  vs.phaseStep = 0.025;
  vs.prevMouseX = vs.halfRenderWidth;
  vs.prevMouseY = vs.halfRenderHeight;
}

void RecomputeAngleStep(ViewerState& vs) {
  // Radians between neighbouring rays, which stand colStep columns apart: 60 degrees over 320
  // columns with colStep 2 gives about 0.00654.
  vs.angleStep = vs.fovDegrees * std::numbers::pi / 180.0 / double(vs.renderWidth) * vs.colStep;
}

void RecomputeProjDist(ViewerState& vs) {
  double fov = vs.fovDegrees * std::numbers::pi / 180.0;
  // Render width over the angle in radians: 320 / 1.0472 rounds to 306. A zero angle becomes
  // infinity, which the clamp below turns into the largest int32_t, as casting an out-of-range
  // double is undefined.
  double dist = fov != 0.0 ? RoundHalfEven(double(vs.renderWidth) / fov) : std::numeric_limits<double>::infinity();
  constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  vs.projDist = int32_t(dist < lo ? lo : (dist > hi ? hi : dist));
}

bool ResizeViewerPicture(ViewerState& vs, int32_t screenWidth, int32_t screenHeight) {
  if (screenWidth <= 0 || screenHeight <= 0) return false;
  // An equal size counts as done only if the images exist; otherwise they are made here.
  if (uint32_t(screenWidth) == vs.screenWidth && uint32_t(screenHeight) == vs.screenHeight && vs.screenImage) return true;
  const int32_t rw = (screenWidth + 1) >> 1, rh = (screenHeight + 1) >> 1;
  Image* render = CreateImage(rw, rh, OPAQUE_BLACK);
  Image* depth = CreateImage(rw, rh, 0);
  Image* spare = CreateImage(rw, rh, MASK_COLOUR);
  Image* screen = CreateImage(screenWidth, screenHeight, OPAQUE_BLACK);
  // The new images are still held only in locals, so failing here leaves the state with its old
  // pictures and sizes.
  if (!render || !depth || !spare || !screen) {
    DestroyImage(render);
    DestroyImage(depth);
    DestroyImage(spare);
    DestroyImage(screen);
    return false;
  }
  DestroyImage(vs.renderImage);
  DestroyImage(vs.depthImage);
  DestroyImage(vs.spareImage);
  DestroyImage(vs.screenImage);
  vs.renderImage = render;
  vs.depthImage = depth;
  vs.spareImage = spare;
  vs.screenImage = screen;

  // The view keeps its direction: the pitch is in render pixels, so it follows their scale. A
  // size and back again gives the pitch it had (to the nearest half pixel the mouse can set).
  const double oldScale = vs.heightScale;
  // Overwrites heightScale, so the old scale has to be read before this call.
  setPictureSizes(vs, screenWidth, screenHeight);
  if (oldScale > 0 && vs.pitch != 0) {
    const double pitch = vs.pitch * (vs.heightScale / oldScale);
    const double halves = RoundHalfEven(pitch * 2);
    // Snaps to a half pixel only when rounding error is all that separates them. From 640 to 1000
    // wide, pitch 10.5 becomes 16.40625 and is kept; going back, it lands on 10.5 again.
    vs.pitch = std::fabs(pitch * 2 - halves) < 1e-6 ? halves / 2 : pitch;
    // Floor, not truncation: a pitch of -10.5 gives -11. The bounds keep the cast within int32_t.
    vs.horizonShift = int32_t(std::max(-1e9, std::min(1e9, std::floor(vs.pitch))));
  }
  const int32_t limit = int32_t(vs.renderHeight);
  // The horizon may move at most one render height either way; pitch takes the clamped value too,
  // so the two stay in step.
  if (vs.horizonShift > limit || vs.horizonShift < -limit) {
    vs.horizonShift = std::clamp(vs.horizonShift, -limit, limit);
    vs.pitch = vs.horizonShift;
  }
  // A ray step must not be wider than the picture: 64 on 40 columns is halved to 32. It stops at
  // 1.
  if (int64_t(vs.colStep) > int64_t(vs.renderWidth)) {
    while (int64_t(vs.colStep) > int64_t(vs.renderWidth) && vs.colStep > 1) vs.colStep /= 2;
  }
  // Both wait until renderWidth and colStep are final.
  RecomputeProjDist(vs);
  RecomputeAngleStep(vs);
  return true;
}

// Expects empty image pointers, since it overwrites them without releasing. After a failure, the
// images that were made stay in the state for ShutdownViewer.
bool CreateViewerImages(ViewerState& vs) {
  const int32_t rw = int32_t(vs.renderWidth), rh = int32_t(vs.renderHeight);
  vs.renderImage = CreateImage(rw, rh, OPAQUE_BLACK);
  vs.depthImage = CreateImage(rw, rh, 0);
  vs.spareImage = CreateImage(rw, rh, MASK_COLOUR);
  vs.screenImage = CreateImage(int32_t(vs.screenWidth), int32_t(vs.screenHeight), OPAQUE_BLACK);
  vs.minimapImage = CreateImage(128, 128, OPAQUE_BLACK);
  bool ok = vs.renderImage && vs.depthImage && vs.spareImage && vs.screenImage && vs.minimapImage;
  for (int t = 0; t < TEXTURE_COUNT; ++t) {
    vs.textures[t] = CreateImage(TEXTURES[t].width, TEXTURES[t].height, MASK_COLOUR);
    ok = ok && vs.textures[t];
  }
  return ok;
}

std::vector<std::string> LoadViewerTextures(ViewerState& vs, const std::string& folder) {
  // With both folders equal, the second lookup is never tried.
  return LoadViewerTextures(vs, folder, folder);
}

std::vector<std::string> LoadViewerTextures(ViewerState& vs, const std::string& folder, const std::string& fallback) {
  // What the picture shows where a texture is missing (its image stays in the mask colour).
  static const char* const IN_ITS_PLACE[TEXTURE_COUNT] = {
      "the land is drawn magenta", "rock is drawn magenta",  "the sky is drawn magenta", "no bushes",
      "no trees of one kind",      "the water is drawn magenta", "no trees of one kind", "no trees of one kind"};
  auto in = [](const std::string& where, const char* name) { return where.empty() ? std::string(name) : where + "/" + name; };
  std::vector<std::string> problems;
  for (int t = 0; t < TEXTURE_COUNT; ++t) {
    if (!vs.textures[t]) continue;
    const std::string first = in(folder, TEXTURES[t].fileName);
    std::string why;
    if (LoadBitmap(first, *vs.textures[t], &why)) continue;
    std::string where = first;
    // Only an absent file is looked for in the fallback; a broken one is reported, not hidden by a
    // good copy elsewhere.
    const bool absent = !std::filesystem::exists(first);
    if (absent && fallback != folder) {
      const std::string second = in(fallback, TEXTURES[t].fileName);
      std::string whyThere;
      if (LoadBitmap(second, *vs.textures[t], &whyThere)) continue;
      // Missing from both: named as the first place has it. Broken in the second: that one.
      if (std::filesystem::exists(second)) {
        where = second;
        why = whyThere;
      }
    }
    problems.push_back(where + ": " + why + "; " + IN_ITS_PLACE[t]);
  }
  return problems;
}

void PlaceCamera(ViewerState& vs) {
  vs.camX = vs.mapWidth / 2;
  vs.camY = vs.mapHeight / 2;
  // Needs the map cells to be loaded: ground at 80 with eyeHeight 18 puts the camera at 98.
  vs.camZ = CellAt(vs, int64_t(vs.camX), int64_t(vs.camY)).height + vs.eyeHeight;
}

void StartFrameClock(ViewerState& vs, double now) {
  vs.waterPhase = now + vs.phaseStep;
  vs.horizonShift = 0;
  // Whole seconds: a start at 12.7 counts frames for second 12.
  vs.fpsSecond = std::floor(now);
  vs.fpsCount = 0;
  vs.lastFrameTime = now;
}

void ShutdownViewer(ViewerState& vs) {
  FreeDetailLevels(vs);
  // The cells and sprites are released with std::free, so they must come from malloc or its
  // relatives, not from new.
  std::free(vs.cells);
  vs.cells = nullptr;
  DestroyImage(vs.screenImage);
  DestroyImage(vs.renderImage);
  DestroyImage(vs.depthImage);
  DestroyImage(vs.minimapImage);
  DestroyImage(vs.spareImage);
  for (Image*& texture : vs.textures) DestroyImage(texture);
  std::free(vs.sprites);
  vs.sprites = nullptr;
  vs.spriteCount = 0;
  vs.spriteCapacity = 0;
}

}  // namespace voxel
