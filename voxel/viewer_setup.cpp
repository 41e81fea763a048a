#include "voxel/viewer_setup.h"
#include "voxel/frame/rounding.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "voxel/image/bmp_reader.h"

namespace voxel {

void SetViewerDefaults(ViewerState& vs, int32_t screenWidth, int32_t screenHeight) {
  vs.screenWidth = uint32_t(screenWidth);
  vs.screenHeight = uint32_t(screenHeight);
  vs.renderWidth = uint32_t(screenWidth >> 1);
  vs.renderHeight = uint32_t(screenHeight >> 1);
  vs.halfRenderWidth = int32_t(vs.renderWidth >> 1);
  vs.halfRenderHeight = int32_t(vs.renderHeight >> 1);
  vs.renderPixelCount = vs.renderWidth * vs.renderHeight;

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
  vs.angleStep = vs.fovDegrees * std::numbers::pi / 180.0 / double(vs.renderWidth) * vs.colStep;
}

void RecomputeProjDist(ViewerState& vs) {
  double fov = vs.fovDegrees * std::numbers::pi / 180.0;
  double dist = fov != 0.0 ? RoundHalfEven(double(vs.renderWidth) / fov) : std::numeric_limits<double>::infinity();
  constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  vs.projDist = int32_t(dist < lo ? lo : (dist > hi ? hi : dist));
}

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

void LoadViewerTextures(ViewerState& vs, const std::string& folder) { LoadViewerTextures(vs, folder, folder); }

void LoadViewerTextures(ViewerState& vs, const std::string& folder, const std::string& fallback) {
  auto in = [](const std::string& where, const char* name) { return where.empty() ? name : where + "/" + name; };
  for (int t = 0; t < TEXTURE_COUNT; ++t) {
    if (!vs.textures[t]) continue;
    if (!LoadBitmap(in(folder, TEXTURES[t].fileName), *vs.textures[t]) && fallback != folder)
      LoadBitmap(in(fallback, TEXTURES[t].fileName), *vs.textures[t]);
  }
}

void PlaceCamera(ViewerState& vs) {
  vs.camX = vs.mapWidth / 2;
  vs.camY = vs.mapHeight / 2;
  vs.camZ = CellAt(vs, int64_t(vs.camX), int64_t(vs.camY)).height + vs.eyeHeight;
}

void StartFrameClock(ViewerState& vs, double now) {
  vs.waterPhase = now + vs.phaseStep;
  vs.horizonShift = 0;
  vs.fpsSecond = std::floor(now);
  vs.fpsCount = 0;
  vs.lastFrameTime = now;
}

void ShutdownViewer(ViewerState& vs) {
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
