#pragma once
// One frame of input handling: typed toggles, mouse look and edits, held keys, the walking
// physics and the re-centring of the pointer. Works on a snapshot of the input, so it runs
// without a window.
#include <array>
#include <cstdint>

#include "voxel/viewer_state.h"

namespace voxel {

// PC keyboard set-1 scan codes of the keys the viewer reads.
namespace SCAN {
constexpr int ESCAPE = 0x01, KEY_8 = 0x09, KEY_9 = 0x0A, MINUS = 0x0C, EQUALS = 0x0D, W = 0x11;
constexpr int LEFT_BRACKET = 0x1A, RIGHT_BRACKET = 0x1B, A = 0x1E, S = 0x1F, D = 0x20, LEFT_SHIFT = 0x2A;
constexpr int SPACE = 0x39, UP = 0x48, LEFT = 0x4B, RIGHT = 0x4D, DOWN = 0x50, F11 = 0x57, F12 = 0x58;
}  // namespace SCAN

// The held keys, the mouse buttons' edits and the jump act per second: as often, and as far, as
// their per-frame steps would at this many frames a second.
constexpr double STEPS_PER_SECOND = 60.0;
// The pull on a jumper, units per second per second (20 units a second per 60th of a second).
constexpr double GRAVITY = 20.0 * STEPS_PER_SECOND;
// The field of view the keys can set, in whole degrees.
constexpr int32_t MIN_FOV_DEGREES = 10, MAX_FOV_DEGREES = 150;

struct FrameInput {
  char typed = 0;  // the next typed character, 0 for none
  int32_t mouseX = -1, mouseY = -1;  // window pixels; x is -1 while the pointer is outside
  int32_t mouseWheel = 0;
  int32_t mouseButtons = 0;  // bit 0 left, bit 1 right
  std::array<bool, 128> keys{};  // held, by set-1 scan code
  // The pointer's place is a new start, not a move: the window changed size or went to or from
  // fullscreen, or the keyboard or the pointer came back. The view does not turn or tilt for it.
  bool pointerReset = false;
  bool held(int code) const { return code >= 0 && code < int(keys.size()) && keys[code]; }
};

struct PointerPlace {
  int32_t x, y;
};

// Steps 1 to 10 of a frame: everything before rendering. Returns where the pointer is to be
// put (hidden and confined to the window).
PointerPlace ApplyControls(ViewerState& vs, const FrameInput& input, const RandomFn& random);

// The cell that the centre of the last rendered picture shows: along the centre column's ray at
// the distance in the depth buffer. False when the centre shows sky or no column covers it.
bool EditTarget(const ViewerState& vs, int64_t& tx, int64_t& ty);

// Left button: a faint red tint on the 5 x 5 cells around (tx, ty).
void TintCells(ViewerState& vs, int64_t tx, int64_t ty, const RandomFn& random);
// Right button: a crater of radius and depth 21 around (tx, ty) with a dark brown scorch.
void BlastCrater(ViewerState& vs, int64_t tx, int64_t ty, const RandomFn& random);

// How the water's phase moves from frame to frame: by phaseStep every frame (the benchmark's walk,
// whose pictures must not depend on the clock), or by phaseStep per 60th of a second of the frame's
// time (the viewer, whose water then moves alike at any frame rate).
enum class WaterClock { PER_FRAME, PER_SECOND };

// Frame clock at the end of a frame (now: timer value): FPS count, frameTime, water phase.
void EndFrameClock(ViewerState& vs, double now, WaterClock water = WaterClock::PER_FRAME);

}  // namespace voxel
