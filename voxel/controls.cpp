#include "voxel/controls.h"
#include "voxel/frame/rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "voxel/frame/blend.h"
#include "voxel/viewer_setup.h"
#include "voxel/world/detail_levels.h"

namespace voxel {

namespace {

constexpr double TWO_PI = 2 * std::numbers::pi;


int32_t cellHeight(const ViewerState& vs, double x, double y) {
  return vs.cells[int64_t(y) * vs.mapWidth + int64_t(x)].height;
}

// Whole steps of a held key's change: rate x dt added to what was left over from the frames
// before, the whole part given out, the rest kept (dropped once neither key is held).
int32_t wholeSteps(double& rest, int direction, double rate, double dt) {
  if (direction == 0) {
    rest = 0;
    return 0;
  }
  const double total = rest + direction * rate * dt;
  const double whole = std::trunc(total + (total < 0 ? -1e-9 : 1e-9));
  rest = total - whole;
  return int32_t(std::clamp(whole, -1e6, 1e6));
}

void walk(ViewerState& vs, const FrameInput& input, double nx, double ny) {
  const double dt = vs.frameTime;
  double ground = cellHeight(vs, vs.camX, vs.camY) + vs.eyeHeight;
  if (ground < vs.waterLevel + 6) ground = vs.waterLevel + 6;

  // A throw: the jump's push is a speed given at once, and gravity a steady pull, so that a jump
  // follows one curve at any frame rate: at 60 frames a second it passes through the heights of
  // a push of 100 and a pull of 20 per frame.
  if (vs.climbAccel > 0) vs.climbSpeed += vs.climbAccel + GRAVITY / (2 * STEPS_PER_SECOND);
  const double pull = vs.climbAccel != 0 ? -GRAVITY : 0.0;
  vs.camZ += dt * vs.climbSpeed + 0.5 * pull * dt * dt;
  vs.climbSpeed += pull * dt;
  if (vs.camZ > ground) {
    vs.climbAccel = -GRAVITY / STEPS_PER_SECOND;
  } else {
    // On the ground nothing pulls: the eyes settle at the same height at any frame rate.
    vs.climbAccel = input.held(SCAN::SPACE) ? 100.0 : 0.0;
    vs.climbSpeed = 0;
    // A third of the way to the ground per 60th of a second.
    vs.camZ += (ground - vs.camZ) * (1 - std::pow(1 - 0.33, STEPS_PER_SECOND * dt));
  }

  if (nx != vs.camX || ny != vs.camY) {
    nx = std::max(0.0, std::min(nx, double(vs.mapWidth) - 1));
    ny = std::max(0.0, std::min(ny, double(vs.mapHeight) - 1));
    if (cellHeight(vs, nx, vs.camY) + vs.eyeHeight < vs.camZ + 8) vs.camX = nx;
    if (cellHeight(vs, vs.camX, ny) + vs.eyeHeight < vs.camZ + 8) vs.camY = ny;
  } else if (vs.camZ < ground) {
    vs.camZ = ground;
  }
}

// How many edits a held button makes this frame: one on the frame it goes down, then
// STEPS_PER_SECOND a second while it stays down (at most a second's worth in one frame).
int editsDue(double& due, bool held, bool wasHeld, double dt) {
  if (!held) {
    due = 0;
    return 0;
  }
  due = wasHeld ? std::min(due + STEPS_PER_SECOND * dt, STEPS_PER_SECOND) : 1.0;
  const int edits = int(due + 1e-9);
  due -= edits;
  return edits;
}

}  // namespace

bool EditTarget(const ViewerState& vs, int64_t& tx, int64_t& ty) {
  const int64_t step = vs.colStep;
  const int64_t centre = vs.halfRenderWidth;
  if (step < 1 || !vs.depthImage) return false;
  const int64_t group = centre / step;
  if (step > int64_t(vs.renderWidth)) return false;  // no column is drawn
  const int32_t distance = DepthBuffer(vs)[int64_t(vs.halfRenderHeight) * vs.renderWidth + centre];
  if (distance <= 0) return false;
  const double a = vs.heading - (vs.fovDegrees >> 1) * std::numbers::pi / 180.0 + double(group) * vs.angleStep;
  tx = int64_t(std::floor(vs.camX + distance * std::cos(a)));
  ty = int64_t(std::floor(vs.camY + distance * std::sin(a)));
  return true;
}

void TintCells(ViewerState& vs, int64_t tx, int64_t ty, const RandomFn& random) {
  for (int64_t row = ty - 2; row <= ty + 2; ++row) {
    for (int64_t column = tx - 2; column <= tx + 2; ++column) {
      if (column < 0 || column >= int64_t(vs.mapWidth) - 1 || row < 0 || row >= int64_t(vs.mapHeight) - 1) continue;
      MapCell& cell = CellAt(vs, column, row);
      cell.colour = BlendOver((uint32_t(RoundToInt(random() * 32)) << 24) | 0xFF0000u, cell.colour);
    }
  }
}

void BlastCrater(ViewerState& vs, int64_t tx, int64_t ty, const RandomFn& random) {
  for (int64_t row = ty - 20; row <= ty + 20; ++row) {
    for (int64_t column = tx - 20; column <= tx + 20; ++column) {
      if (column < 0 || column > int64_t(vs.mapWidth) - 1 || row < 0 || row > int64_t(vs.mapHeight) - 1) continue;
      const int64_t d2 = (tx - column) * (tx - column) + (ty - row) * (ty - row);
      if (d2 >= 441) continue;
      MapCell& cell = CellAt(vs, column, row);
      cell.height = int32_t(std::max<int64_t>(1, RoundToInt(cell.height + std::sqrt(double(d2)) - 21)));
      const uint32_t red = uint32_t(RoundToInt(32 - random() * 16));
      const uint32_t green = uint32_t(RoundToInt(16 - random() * 16));
      const uint32_t blue = uint32_t(RoundToInt(16 - random() * 16));
      const uint32_t alpha = uint32_t(RoundToInt(random() * 64));
      cell.colour = BlendOver((alpha << 24) | (red << 16) | (green << 8) | blue, cell.colour);
    }
  }
}

PointerPlace ApplyControls(ViewerState& vs, const FrameInput& input, const RandomFn& random) {
  // 1. Typed toggles read before anything moves.
  if (input.typed == 'i') vs.invertMouse = -vs.invertMouse;
  if (input.typed == 'o') vs.dofOn = -vs.dofOn;

  // 2. Mouse.
  const int32_t buttonsBefore = vs.mouseX > -1 ? vs.mouseButtons : 0;
  vs.mouseX = input.mouseX;
  vs.mouseY = input.mouseY;
  vs.mouseWheel = input.mouseWheel;
  vs.mouseButtons = input.mouseButtons;

  // 3. Wanted position and pace.
  double nx = vs.camX, ny = vs.camY;
  vs.walkSpeed = input.held(SCAN::LEFT_SHIFT) ? 50.0 : 25.0;

  // A resize is not a look: a place read as the window changed is where the next move starts.
  if (input.pointerReset && vs.mouseX > -1) {
    vs.prevMouseX = vs.mouseX;
    vs.prevMouseY = vs.mouseY;
  }

  // 4. Mouse look and edits, only while the pointer is in the window.
  if (vs.mouseX > -1) {
    if (vs.mouseX != vs.prevMouseX) {
      vs.heading += (vs.mouseX - vs.prevMouseX) * 0.0025;
      if (vs.heading > TWO_PI) vs.heading -= TWO_PI;
      if (vs.heading < 0) vs.heading += TWO_PI;
    }
    if (vs.mouseY != vs.prevMouseY) {
      vs.pitch += (vs.mouseY - vs.prevMouseY) * vs.invertMouse * 1.5;
      vs.horizonShift = int32_t(std::max(-1e9, std::min(1e9, std::floor(vs.pitch))));
    }
    // The map's smaller copies follow each edit, so the far view shows it too.
    int64_t tx, ty;
    const double dt = vs.frameTime;
    for (int k = editsDue(vs.tintsDue, vs.mouseButtons & 1, buttonsBefore & 1, dt); k > 0 && EditTarget(vs, tx, ty); --k) {
      TintCells(vs, tx, ty, random);
      UpdateDetailLevels(vs, tx - 2, ty - 2, tx + 2, ty + 2);
    }
    for (int k = editsDue(vs.cratersDue, vs.mouseButtons & 2, buttonsBefore & 2, dt); k > 0 && EditTarget(vs, tx, ty); --k) {
      BlastCrater(vs, tx, ty, random);
      UpdateDetailLevels(vs, tx - 20, ty - 20, tx + 20, ty + 20);
    }
  } else {
    vs.tintsDue = vs.cratersDue = 0;
  }

  // 5. The horizon stays within one picture height.
  const int32_t limit = int32_t(vs.renderHeight);
  if (vs.horizonShift > limit || vs.horizonShift < -limit) {
    vs.horizonShift = std::clamp(vs.horizonShift, -limit, limit);
    vs.pitch = vs.horizonShift;
  }

  // 6. Held keys.
  const double dt = vs.frameTime;
  if (input.held(SCAN::LEFT)) vs.heading -= dt * 0.05;
  if (input.held(SCAN::RIGHT)) vs.heading += dt * 0.05;
  if (input.held(SCAN::W) || input.held(SCAN::UP)) {
    nx += std::cos(vs.heading) * vs.walkSpeed * dt;
    ny += std::sin(vs.heading) * vs.walkSpeed * dt;
  }
  if (input.held(SCAN::S) || input.held(SCAN::DOWN)) {
    nx -= std::cos(vs.heading) * vs.walkSpeed * dt;
    ny -= std::sin(vs.heading) * vs.walkSpeed * dt;
  }
  if (input.held(SCAN::A)) {
    nx -= std::cos(vs.heading + 1.57079632679) * vs.walkSpeed * dt;
    ny -= std::sin(vs.heading + 1.57079632679) * vs.walkSpeed * dt;
  }
  if (input.held(SCAN::D)) {
    nx += std::cos(vs.heading + 1.57079632679) * vs.walkSpeed * dt;
    ny += std::sin(vs.heading + 1.57079632679) * vs.walkSpeed * dt;
  }
  // The sea, the fog and the field of view change by their per-frame steps 60 times a second.
  vs.waterLevel += wholeSteps(vs.waterLevelRest, input.held(SCAN::KEY_9) - input.held(SCAN::KEY_8), STEPS_PER_SECOND, dt);

  // 7. Walking physics.
  walk(vs, input, nx, ny);

  // 8. View distance and field of view, while held; the field of view stays within its bounds.
  vs.fogDistance += (input.held(SCAN::EQUALS) - input.held(SCAN::MINUS)) * 8 * STEPS_PER_SECOND * dt;
  const int wider = input.held(SCAN::RIGHT_BRACKET) - input.held(SCAN::LEFT_BRACKET);
  const int32_t degrees = wholeSteps(vs.fovRest, wider, STEPS_PER_SECOND, dt);
  const int32_t fov = std::clamp(vs.fovDegrees + degrees, MIN_FOV_DEGREES, MAX_FOV_DEGREES);
  if (fov != vs.fovDegrees) {
    vs.fovDegrees = fov;
    RecomputeAngleStep(vs);
    RecomputeProjDist(vs);
  }

  // 9. Typed resolution and sprite toggles. The status line names these keys "<>", so their
  // shifted characters count too.
  // Column groups stop doubling at the picture's width: a wider group draws no column at all, and
  // the picture would keep the last one drawn under every later pass.
  if (input.typed == '.' || input.typed == '>') {
    if (int64_t(vs.colStep) * 2 <= int64_t(vs.renderWidth)) vs.colStep *= 2;
    RecomputeAngleStep(vs);
  } else if (input.typed == ',' || input.typed == '<') {
    vs.colStep = std::max<int32_t>(1, int32_t(RoundHalfEven(vs.colStep * 0.5)));
    RecomputeAngleStep(vs);
  }
  if (input.typed == '0') vs.spritesOn = -vs.spritesOn;
  // Level of detail by hand; from then on it no longer follows the picture size.
  if (input.typed == 'l') {
    vs.lodOn = -vs.lodOn;
    vs.lodChosen = true;
  }

  // 10. Keep the pointer in the middle half of the window so turning never meets an edge.
  vs.prevMouseX = vs.mouseX;
  vs.prevMouseY = vs.mouseY;
  const int32_t sw = int32_t(vs.screenWidth), sh = int32_t(vs.screenHeight);
  if (vs.mouseX > sw / 2 + sw / 4) {
    vs.mouseX -= sw / 2;
    vs.prevMouseX -= sw / 2;
  }
  if (vs.mouseX < sw / 2 - sw / 4) {
    vs.mouseX += sw / 2;
    vs.prevMouseX += sw / 2;
  }
  if (vs.mouseY > sh / 2 + sh / 4) {
    vs.mouseY -= sh / 2;
    vs.prevMouseY -= sh / 2;
  }
  if (vs.mouseY < sh / 2 - sh / 4) {
    vs.mouseY += sh / 2;
    vs.prevMouseY += sh / 2;
  }
  return PointerPlace{vs.mouseX, vs.mouseY};
}

void EndFrameClock(ViewerState& vs, double now, WaterClock water) {
  ++vs.fpsCount;
  if (std::floor(now) > vs.fpsSecond) {
    vs.fps = vs.fpsCount;
    vs.fpsSecond = std::floor(now);
    vs.fpsCount = 0;
  }
  vs.frameTime = now - vs.lastFrameTime;
  vs.lastFrameTime = now;
  vs.waterPhase += water == WaterClock::PER_FRAME ? vs.phaseStep : vs.phaseStep * STEPS_PER_SECOND * vs.frameTime;
}

}  // namespace voxel
