// Keys, mouse look, walking physics, pointer re-centring, mouse edits and the frame clock.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "voxel/frame/blend.h"
#include "voxel/controls.h"
#include "voxel_fixture.h"

using namespace voxel;
using voxeltest::FlatWorld;
using voxeltest::LAND;
using voxeltest::ScriptedRandom;

namespace {

// Feeds made-up input to ApplyControls one frame at a time and compares the viewer state
// afterwards with worked-out numbers. Small builders make a FrameInput, and the frame helper
// stores the elapsed time in the state before applying it, so a test chooses its own frame rate.
// Each case starts from a fresh FlatWorld with the camera in the middle of level land at height
// 100 and the eyes at 118, unless it asks for another height. Edit tests first write a depth at
// the picture's centre, since that is where EditTarget looks. The clock tests call StartFrameClock
// once and then EndFrameClock for each frame.
constexpr double PI = std::numbers::pi;

const RandomFn HALF = [] { return 0.5; };

// A mouseX of -1 puts the pointer outside the picture, which switches off mouse look and mouse
// edits, so only the keys act.
FrameInput keys(std::initializer_list<int> held) {
  FrameInput in;
  in.mouseX = -1;
  for (int code : held) in.keys[code] = true;
  return in;
}

FrameInput typed(char c) {
  FrameInput in = keys({});
  in.typed = c;
  return in;
}

// The buttons are bits: 1 tints, 2 blasts a crater, 3 holds both.
FrameInput mouseAt(int x, int y, int buttons = 0) {
  FrameInput in;
  in.mouseX = x;
  in.mouseY = y;
  in.mouseButtons = buttons;
  return in;
}

// ApplyControls reads the elapsed time from the state, so it has to be written first. The result
// is the place the pointer should be moved to.
PointerPlace frame(ViewerState& vs, const FrameInput& in, double dt, const RandomFn& random = HALF) {
  vs.frameTime = dt;
  return ApplyControls(vs, in, random);
}

TEST(Walking, FirstFrameMovesNothingAndLaterFramesMoveByTheFrameTime) {
  struct Case {
    const char* what;
    std::initializer_list<int> held;
    double dx, dy;
  };
  // At heading 0 forward is +x and right is +y. Walking covers 25 a second, hence 12.5 in the half
  // second, and Shift doubles it.
  const Case cases[] = {
      {"W", {SCAN::W}, 12.5, 0},
      {"Up arrow", {SCAN::UP}, 12.5, 0},
      {"Shift W", {SCAN::W, SCAN::LEFT_SHIFT}, 25, 0},
      {"S", {SCAN::S}, -12.5, 0},
      {"Down arrow", {SCAN::DOWN}, -12.5, 0},
      {"A", {SCAN::A}, 0, -12.5},
      {"D", {SCAN::D}, 0, 12.5},
      {"W and S", {SCAN::W, SCAN::S}, 0, 0},
  };
  for (const Case& c : cases) {
    FlatWorld world(256);
    ViewerState& vs = world.vs;
    frame(vs, keys(c.held), 0.0);
    EXPECT_EQ(vs.camX, 128);
    EXPECT_EQ(vs.camY, 128);
    frame(vs, keys(c.held), 0.5);
    EXPECT_NEAR(vs.camX, 128 + c.dx, 1e-9) << c.what;
    EXPECT_NEAR(vs.camY, 128 + c.dy, 1e-9) << c.what;
    EXPECT_EQ(vs.camZ, 118) << c.what;
  }
}

// A frame of 0.1 s walks 2.5, so the walker goes 128, 130.5, 133, 135.5, 138, and the next stride
// to 140.5 would land on the step at 140. A step of 8 therefore holds it at 138, while a step of 7
// lets it walk on past 160.
TEST(Walking, AStepUpOfEightStopsTheWalkerAndSevenDoesNot) {
  for (int step : {7, 8, 30}) {
    FlatWorld world(256);
    for (int y = 0; y < 256; ++y)
      for (int x = 140; x < 256; ++x) world.cell(x, y).height = 100 + step;
    for (int k = 0; k < 40; ++k) frame(world.vs, keys({SCAN::W}), 0.1);
    if (step < 8) {
      EXPECT_GT(world.vs.camX, 160) << "step " << step;
    } else {
      EXPECT_LT(world.vs.camX, 140) << "step " << step;
      EXPECT_GE(world.vs.camX, 137.5) << "the walker stops within one frame's walk of the step";
    }
  }
}

// The blocked x part of a stride must not cancel the y part. At 45 degrees each frame still moves
// y by 2.5 * sin(45) = 1.77, about 70.7 after 40 frames; the 1 taken off is slack.
TEST(Walking, SlidesAlongAWallTooSteepInOneDirection) {
  FlatWorld world(256);
  for (int y = 0; y < 256; ++y)
    for (int x = 135; x < 256; ++x) world.cell(x, y).height = 200;
  world.vs.heading = PI / 4;
  for (int k = 0; k < 40; ++k) frame(world.vs, keys({SCAN::W}), 0.1);
  EXPECT_LT(world.vs.camX, 135);
  EXPECT_GT(world.vs.camY, 128 + 40 * 2.5 * std::sin(PI / 4) - 1);
}

// Land at height 0 would put the eyes at 18, under the sea at 64, so the floor of 64 + 6 = 70
// decides.
TEST(Walking, EyesNeverSettleBelowWaterLevelPlusSix) {
  FlatWorld world(256, 0);
  ViewerState& vs = world.vs;
  frame(vs, keys({}), 0.02);
  EXPECT_EQ(vs.camZ, 70) << "standing: the eyes go straight to waterLevel + 6";
  for (int k = 0; k < 60; ++k) frame(vs, keys({SCAN::W}), 0.02);
  EXPECT_NEAR(vs.camZ, 70, 1e-6) << "walking: the eyes rise toward it";
  // A held 9 raises the sea by one each 60th of a second: ten frames take it from 64 to 74, and
  // the eyes follow to 80.
  for (int k = 0; k < 10; ++k) frame(vs, keys({SCAN::KEY_9}), 1.0 / 60);
  EXPECT_EQ(vs.waterLevel, 74);
  frame(vs, keys({}), 0.02);
  EXPECT_EQ(vs.camZ, 80);
  for (int k = 0; k < 4; ++k) frame(vs, keys({SCAN::KEY_8}), 1.0 / 60);
  EXPECT_EQ(vs.waterLevel, 70);
}

// Heights of the jump at 60 frames a second as pushed by 100 and pulled by 20 per frame: after
// k frames in the air, (100 k - 10 k (k - 1)) / 60 above the ground.
double jumpHeightAfterFrames(int k) { return (100.0 * k - 10.0 * k * (k - 1)) / 60; }

TEST(Walking, AJumpFollowsOneCurveAtAnyFrameRate) {
  for (int fps : {30, 60, 240}) {
    FlatWorld world(256);
    ViewerState& vs = world.vs;
    const double dt = 1.0 / fps;
    frame(vs, keys({SCAN::SPACE}), dt);
    EXPECT_EQ(vs.climbAccel, 100.0);
    EXPECT_EQ(vs.camZ, 118);
    double highest = 0;
    // Whole-number division gives 0 at 30 fps, so the condition below has to test fps >= 60 before
    // it takes k % per60th.
    const int per60th = fps / 60;
    for (int k = 1; k <= fps / 6; ++k) {
      frame(vs, keys({}), dt);
      highest = std::max(highest, vs.camZ - 118);
      // At every 60th of a second the walker is where the per-frame jump puts it.
      if (fps >= 60 && k % per60th == 0 && k / per60th <= 5) {
        EXPECT_NEAR(vs.camZ - 118, jumpHeightAfterFrames(k / per60th), 1e-9) << fps << " fps, frame " << k;
      }
      // One frame at 30 fps spans two 60ths: the first reaches jumpHeightAfterFrames(2) = 3, the
      // second jumpHeightAfterFrames(4) = 4.67.
      if (fps == 30 && k <= 2) EXPECT_NEAR(vs.camZ - 118, jumpHeightAfterFrames(2 * k), 1e-9) << "30 fps, frame " << k;
    }
    // The curve gives 5.0 at both 5 and 6 sixtieths and peaks between them at about 5.04. How near
    // a frame comes to that peak depends on the rate, hence a range.
    EXPECT_GT(highest, 4.9) << fps << " fps";
    EXPECT_LT(highest, 5.05) << fps << " fps";
    for (int k = 0; k < fps; ++k) frame(vs, keys({}), dt);
    EXPECT_EQ(vs.camZ, 118) << "lands again and stands still, " << fps << " fps";
  }
}

// One second of a held key at a frame rate: the first frame has no frame time yet, as in the viewer.
struct HeldResult {
  // Both the expected table and holdForOneSecond fill these by position, so a change of field
  // order must be made in all three places.
  double camX, camY, camZ, fogDistance;
  int32_t waterLevel, fovDegrees;
};

HeldResult holdForOneSecond(std::initializer_list<int> held, int fps) {
  FlatWorld world(512);
  ViewerState& vs = world.vs;
  frame(vs, keys(held), 0.0);
  for (int k = 0; k < fps; ++k) frame(vs, keys(held), 1.0 / fps);
  return {vs.camX, vs.camY, vs.camZ, vs.fogDistance, vs.waterLevel, vs.fovDegrees};
}

TEST(HeldKeys, OneSecondHeldDoesTheSameAt30_60And240FramesASecond) {
  struct Case {
    const char* what;
    std::initializer_list<int> held;
    HeldResult at60;  // what the per-frame steps make of 60 frames
  };
  const Case cases[] = {
      {"W", {SCAN::W}, {281, 256, 118, 768, 64, 60}},
      {"Shift D", {SCAN::D, SCAN::LEFT_SHIFT}, {256, 306, 118, 768, 64, 60}},
      {"9: the sea rises", {SCAN::KEY_9}, {256, 256, 124 + 6, 768, 124, 60}},
      {"8: the sea sinks", {SCAN::KEY_8}, {256, 256, 118, 768, 4, 60}},
      {"]: wider", {SCAN::RIGHT_BRACKET}, {256, 256, 118, 768, 64, 120}},
      {"=: farther fog", {SCAN::EQUALS}, {256, 256, 118, 768 + 480, 64, 60}},
      {"-: nearer fog", {SCAN::MINUS}, {256, 256, 118, 768 - 480, 64, 60}},
  };
  for (const Case& c : cases) {
    for (int fps : {30, 60, 240}) {
      const HeldResult r = holdForOneSecond(c.held, fps);
      // The tolerance is 2 percent of the expected change, so a value that should stay put must
      // match almost exactly. For the sea's 60 steps it is 1.2, which lets the whole-number level
      // be one step off.
      auto within = [&](double got, double want, double from, const char* field) {
        EXPECT_NEAR(got, want, 0.02 * std::fabs(want - from) + 1e-6) << c.what << ", " << fps << " fps: " << field;
      };
      within(r.camX, c.at60.camX, 256, "camX");
      within(r.camY, c.at60.camY, 256, "camY");
      within(r.camZ, c.at60.camZ, 118, "camZ");
      within(r.fogDistance, c.at60.fogDistance, 768, "fogDistance");
      within(r.waterLevel, c.at60.waterLevel, 64, "waterLevel");
      within(r.fovDegrees, c.at60.fovDegrees, 60, "fovDegrees");
    }
  }
}

TEST(HeldKeys, FieldOfViewStaysWithinItsBoundsAndTheAnglesFollow) {
  struct Case {
    int key;
    double seconds;
    int32_t fov;
  };
  const Case cases[] = {{SCAN::LEFT_BRACKET, 0.5, 30}, {SCAN::LEFT_BRACKET, 0.9, MIN_FOV_DEGREES},
                        {SCAN::LEFT_BRACKET, 5, MIN_FOV_DEGREES}, {SCAN::RIGHT_BRACKET, 1, 120},
                        {SCAN::RIGHT_BRACKET, 5, MAX_FOV_DEGREES}};
  for (const Case& c : cases) {
    FlatWorld world(64);
    ViewerState& vs = world.vs;
    // At 190 frames a second a frame is worth 60 / 190 = 0.32 of a degree, so the angle comes out
    // right only if fractions carry over from frame to frame.
    const int frames = int(std::lround(c.seconds * 190));
    for (int k = 0; k < frames; ++k) frame(vs, keys({c.key}), 1.0 / 190);
    EXPECT_NEAR(vs.fovDegrees, c.fov, 1) << c.key << " for " << c.seconds << " s";
    EXPECT_GE(vs.fovDegrees, MIN_FOV_DEGREES);
    EXPECT_LE(vs.fovDegrees, MAX_FOV_DEGREES);
    // Both values derive from the whole-degree angle: at 61 degrees the distance is 320 / 1.0647,
    // rounded to 301. The factor 2 in the next check is the starting colStep.
    EXPECT_EQ(vs.projDist, std::lround(320 / (vs.fovDegrees * PI / 180)));
    EXPECT_DOUBLE_EQ(vs.angleStep, vs.fovDegrees * PI / 180 / 320 * 2);
  }
  FlatWorld world(64);
  frame(world.vs, keys({SCAN::RIGHT_BRACKET}), 1.0 / 60);
  EXPECT_EQ(world.vs.fovDegrees, 61) << "one 60th of a second: one degree";
  EXPECT_EQ(world.vs.projDist, 301);
  frame(world.vs, keys({SCAN::RIGHT_BRACKET}), 1.0 / 240);
  EXPECT_EQ(world.vs.fovDegrees, 61) << "a quarter of a degree waits for the rest";
  for (int k = 0; k < 3; ++k) frame(world.vs, keys({SCAN::RIGHT_BRACKET}), 1.0 / 240);
  EXPECT_EQ(world.vs.fovDegrees, 62);
}

TEST(MouseLook, PitchFollowsTheMouseAndTheHorizonStaysWithinOnePictureHeight) {
  struct Case {
    int invert, dy, shift;
  };
  // A pixel of mouse movement is 1.5 rows, rounded down: 3 gives 4.5 and so 4, inverted -4.5 and
  // so -5. Moving 239 would give 358.5 and is held at 240, the picture height.
  const Case cases[] = {{1, 100, 150}, {1, 3, 4}, {-1, 3, -5}, {1, 239, 240}, {-1, 239, -240}, {1, -239, -240}, {-1, 100, -150}};
  for (const Case& c : cases) {
    FlatWorld world(64);
    world.vs.invertMouse = c.invert;
    frame(world.vs, mouseAt(160, 120 + c.dy), 0.01);
    EXPECT_EQ(world.vs.horizonShift, c.shift) << c.invert << " " << c.dy;
    // At the limit the pitch itself is held too, not just the shift made from it; otherwise the
    // mouse would have to undo the surplus before the view moved back.
    if (std::abs(c.shift) == 240) {
      EXPECT_EQ(world.vs.pitch, c.shift);
    }
  }
  FlatWorld world(64);
  for (int k = 0; k < 50; ++k) {
    frame(world.vs, mouseAt(160, 359), 0.01);
    ASSERT_LE(world.vs.horizonShift, 240);
    ASSERT_GE(world.vs.horizonShift, -240);
  }
}

TEST(MouseLook, TurningWrapsOnceAndStopsWhileThePointerIsOutside) {
  FlatWorld world(64);
  ViewerState& vs = world.vs;
  frame(vs, mouseAt(140, 120), 0.01);
  EXPECT_NEAR(vs.heading, 2 * PI - 0.05, 1e-12);
  // The frame before moved the pointer from 140 to 460, back into the middle half, and remembered
  // that place. Without this line, 200 would count as a move of 260 to the left instead of 40 to
  // the right.
  vs.prevMouseX = 160;
  frame(vs, mouseAt(200, 120), 0.01);
  EXPECT_NEAR(vs.heading, 0.05, 1e-12);

  const double before = vs.heading;
  // Both buttons and a far-off y are set as well, to show that mouseX alone decides that the
  // pointer is outside.
  FrameInput outside = mouseAt(-1, 400, 3);
  outside.keys[SCAN::W] = true;
  frame(vs, outside, 0.1);
  EXPECT_EQ(vs.heading, before);
  EXPECT_EQ(vs.horizonShift, 0);
  EXPECT_GT(vs.camX, 32) << "keys still work";
}

TEST(MouseLook, ArrowKeysTurnSlowlyWithoutWrapping) {
  FlatWorld world(64);
  // Arrow keys turn 0.05 a second, and the heading is left negative here, unlike after a mouse
  // turn.
  frame(world.vs, keys({SCAN::LEFT}), 2.0);
  EXPECT_NEAR(world.vs.heading, -0.1, 1e-12);
  frame(world.vs, keys({SCAN::RIGHT}), 1.0);
  EXPECT_NEAR(world.vs.heading, -0.05, 1e-12);
}

TEST(MouseLook, PointerIsKeptInTheMiddleHalfOfTheWindow) {
  struct Case {
    int x, y, wantX, wantY;
  };
  // In a 640 by 480 window the middle half runs from 160 to 480 and from 120 to 360, edges
  // included. A pointer beyond it jumps by half the window, 320 or 240, towards the other side:
  // 500 becomes 180.
  const Case cases[] = {{500, 300, 180, 300}, {100, 300, 420, 300}, {300, 400, 300, 160},
                        {300, 100, 300, 340}, {480, 360, 480, 360}, {160, 120, 160, 120}};
  for (const Case& c : cases) {
    FlatWorld world(64);
    const PointerPlace p = frame(world.vs, mouseAt(c.x, c.y), 0.01);
    EXPECT_EQ(p.x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.wantY) << c.x << "," << c.y;
    // The new place is also remembered as the previous one, so the jump itself is not read as
    // mouse movement in the next frame.
    EXPECT_EQ(world.vs.prevMouseX, c.wantX);
    EXPECT_EQ(world.vs.prevMouseY, c.wantY);
  }
}

TEST(TypedKeys, ResolutionStepHalvesToEvenAndNeverDropsBelowOne) {
  struct Case {
    int32_t from;
    char key;
    int32_t to;
  };
  // Halving rounds a half to the even number: 3 gives 1.5 and so 2, 5 gives 2.5 and so 2, 7 gives
  // 3.5 and so 4. 1 would become 0 and is kept at 1; doubling stops at 256.
  const Case cases[] = {{2, ',', 1}, {1, ',', 1}, {2, '.', 4}, {3, ',', 2}, {5, ',', 2}, {7, ',', 4}, {128, '.', 256}, {256, '.', 256}, {256, '>', 256}, {4, '<', 2}, {4, '>', 8}};
  for (const Case& c : cases) {
    FlatWorld world(64);
    world.vs.colStep = c.from;
    frame(world.vs, typed(c.key), 0.01);
    EXPECT_EQ(world.vs.colStep, c.to) << c.from << " " << c.key;
    EXPECT_DOUBLE_EQ(world.vs.angleStep, 60 * PI / 180 / 320 * c.to);
  }
}

TEST(TypedKeys, TogglesFlipAndOtherCharactersDoNothing) {
  FlatWorld world(64);
  ViewerState& vs = world.vs;
  frame(vs, typed('i'), 0.01);
  frame(vs, typed('o'), 0.01);
  frame(vs, typed('0'), 0.01);
  EXPECT_EQ(vs.invertMouse, -1);
  EXPECT_EQ(vs.dofOn, -1);
  EXPECT_EQ(vs.spritesOn, -1);
  frame(vs, typed('x'), 0.01);
  frame(vs, typed('I'), 0.01);
  EXPECT_EQ(vs.invertMouse, -1);
  EXPECT_EQ(vs.colStep, 2);
  frame(vs, typed('o'), 0.01);
  EXPECT_EQ(vs.dofOn, 1);
}

TEST(MouseEdits, TargetIsTheCellThatThePictureCentreShows) {
  FlatWorld world(512);
  ViewerState& vs = world.vs;
  // Standing in the middle of a cell keeps tiny errors in the sine and cosine from tipping the
  // target into a neighbour.
  vs.camX = vs.camY = 256.5;
  int64_t tx = 0, ty = 0;
  EXPECT_FALSE(EditTarget(vs, tx, ty)) << "centre on sky";
  // Row 120, column 160 of a picture 320 wide. A depth of 100 along +x leads from 256.5 to 356.5,
  // which is cell 356.
  DepthBuffer(vs)[120 * 320 + 160] = 100;
  ASSERT_TRUE(EditTarget(vs, tx, ty));
  EXPECT_EQ(tx, 356);
  EXPECT_EQ(ty, 256);
  vs.heading = PI / 2;
  ASSERT_TRUE(EditTarget(vs, tx, ty));
  EXPECT_EQ(tx, 256);
  EXPECT_EQ(ty, 356);
  vs.colStep = 512;
  EXPECT_FALSE(EditTarget(vs, tx, ty)) << "no column covers the centre";
}

// Compares with the fixture's own colour and height, so it suits only worlds made at the default
// height of 100. A cell with both changed counts once.
int changedCells(FlatWorld& world, uint32_t side) {
  int changed = 0;
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) changed += world.cell(x, y).colour != LAND || world.cell(x, y).height != 100;
  return changed;
}

TEST(MouseEdits, TintCoversFiveByFiveCellsInsideTheMap) {
  struct Case {
    int64_t tx, ty;
    int cells;
  };
  // The square reaches 2 cells each way and is cut at the map's edge: at (0, 0) 3 x 3 cells
  // remain, at x = -2 only column 0 with its 5 rows, at x = -3 nothing.
  const Case cases[] = {{30, 30, 25}, {0, 0, 9}, {63, 63, 4}, {-2, 30, 5}, {-3, 30, 0}};
  for (const Case& c : cases) {
    FlatWorld world(64);
    TintCells(world.vs, c.tx, c.ty, [] { return 1.0; });
    EXPECT_EQ(changedCells(world, 64), c.cells) << c.tx << "," << c.ty;
  }
  FlatWorld world(64);
  TintCells(world.vs, 30, 30, [] { return 1.0; });
  EXPECT_EQ(world.cell(32, 28).colour, BlendOver(0x20FF0000u, LAND));
  EXPECT_EQ(world.cell(33, 30).colour, LAND);
}

TEST(MouseEdits, CraterLowersARoundPitAndScorchesIt) {
  FlatWorld world(128);
  ScriptedRandom script{{0.0, 1.0, 0.5, 1.0}};
  BlastCrater(world.vs, 64, 64, std::ref(script));
  // The first cell reached is (58, 44): row 44 lies 20 above the centre, so only |dx| <= 6 is inside.
  EXPECT_EQ(world.cell(57, 44).colour, LAND);
  EXPECT_EQ(world.cell(58, 44).colour, BlendOver(0x40200008u, LAND)) << "red, green, blue, alpha drawn in that order";
  // The pit is 21 minus the distance deep: 21 at the centre, 18 at distance 3, 1 at distance 20.
  EXPECT_EQ(world.cell(64, 64).height, 79);
  EXPECT_EQ(world.cell(67, 64).height, 82);
  EXPECT_EQ(world.cell(84, 64).height, 99);
  EXPECT_EQ(world.cell(85, 64).height, 100) << "distance 21 is outside";
  EXPECT_EQ(world.cell(85, 64).colour, LAND);
  EXPECT_EQ(world.cell(80, 79).height, 100) << "the square's corners are outside the circle";

  // Land at 5 cannot drop by 21, and most of this circle lies off the map.
  FlatWorld low(64, 5);
  BlastCrater(low.vs, 0, 0, HALF);
  EXPECT_EQ(low.cell(0, 0).height, 1) << "at least 1";
  EXPECT_EQ(low.cell(0, 0).colour, BlendOver(0x20180808u, LAND));
}

TEST(MouseEdits, ButtonsEditWhereTheCentreLooksOnlyWhileThePointerIsInside) {
  FlatWorld world(512);
  ViewerState& vs = world.vs;
  vs.camX = vs.camY = 256.5;
  DepthBuffer(vs)[120 * 320 + 160] = 50;
  frame(vs, mouseAt(160, 120, 1), 0.01);
  EXPECT_NE(world.cell(306, 256).colour, LAND);
  EXPECT_EQ(world.cell(306, 256).height, 100);
  EXPECT_EQ(changedCells(world, 512), 25);
  frame(vs, mouseAt(160, 120, 2), 0.01);
  EXPECT_EQ(world.cell(306, 256).height, 79);

  // Kept from after the two edits, because the next frame holds both buttons outside the picture
  // and must change nothing.
  const uint32_t colour = world.cell(306, 256).colour;
  const int changed = changedCells(world, 512);
  frame(vs, mouseAt(-1, 120, 3), 0.01);
  EXPECT_EQ(changedCells(world, 512), changed);
  EXPECT_EQ(world.cell(306, 256).colour, colour);
  EXPECT_EQ(world.cell(306, 256).height, 79);
}

TEST(MouseEdits, AHeldButtonEditsAsOftenAtAnyFrameRate) {
  // The centre cell's depth after each crater tells how many were blasted.
  for (int fps : {30, 60, 240}) {
    // Land this high leaves room for some 18 craters of 21 each without reaching the lowest height
    // of 1, which would spoil the count.
    FlatWorld world(512, 3000);
    ViewerState& vs = world.vs;
    vs.camX = vs.camY = 256.5;
    DepthBuffer(vs)[120 * 320 + 160] = 50;
    const int frames = fps * 3 / 10;
    frame(vs, mouseAt(160, 120, 2), 0.0);
    EXPECT_EQ(world.cell(306, 256).height, 3000 - 21) << "the press blasts at once, " << fps << " fps";
    for (int k = 1; k < frames; ++k) frame(vs, mouseAt(160, 120, 2), 1.0 / fps);
    const int craters = (3000 - world.cell(306, 256).height) / 21;
    EXPECT_NEAR(craters, 18, 1) << "0.3 s held at " << fps << " fps";
    // Letting go ends the hold, so the next frame is a fresh press and blasts whatever its length;
    // at 240 fps a continued hold would blast only about every fourth frame.
    frame(vs, mouseAt(160, 120, 0), 1.0 / fps);
    frame(vs, mouseAt(160, 120, 2), 1.0 / fps);
    EXPECT_EQ((3000 - world.cell(306, 256).height) / 21, craters + 1) << "a new press blasts once more";
  }
}

TEST(FrameClock, CountsFramesPerWholeSecondAndAdvancesTime) {
  FlatWorld world(64);
  ViewerState& vs = world.vs;
  StartFrameClock(vs, 10.4);
  EXPECT_DOUBLE_EQ(vs.waterPhase, 10.425);
  for (double now : {10.5, 10.7, 10.9}) {
    EndFrameClock(vs, now);
    EXPECT_EQ(vs.fps, 0);
  }
  EXPECT_NEAR(vs.frameTime, 0.2, 1e-12);
  // The first frame past a whole second publishes the count, itself included: 10.5, 10.7, 10.9 and
  // 11.05 make 4. Then 11.5 and 12.0 make 2.
  EndFrameClock(vs, 11.05);
  EXPECT_EQ(vs.fps, 4);
  EXPECT_NEAR(vs.frameTime, 0.15, 1e-12);
  EXPECT_DOUBLE_EQ(vs.lastFrameTime, 11.05);
  EXPECT_NEAR(vs.waterPhase, 10.425 + 4 * 0.025, 1e-12);
  EndFrameClock(vs, 11.5);
  EndFrameClock(vs, 12.0);
  EXPECT_EQ(vs.fps, 2);
}

TEST(FrameClock, TheViewersWaterMovesAlikeAtAnyFrameRate) {
  // One second of frames: the phase moves by 60 steps at 30, 60 and 240 frames a second (the
  // benchmark's by one step a frame, whatever the time).
  for (int fps : {30, 60, 240}) {
    FlatWorld world(64);
    ViewerState& vs = world.vs;
    StartFrameClock(vs, 100.0);
    for (int k = 1; k <= fps; ++k) EndFrameClock(vs, 100.0 + double(k) / fps, WaterClock::PER_SECOND);
    EXPECT_NEAR(vs.waterPhase - (100.0 + 0.025), 60 * 0.025, 1e-9) << fps << " fps";
    const double before = vs.waterPhase;
    // This frame lasts 99 seconds, yet the per-frame clock moves the water by a single step.
    EndFrameClock(vs, 200.0, WaterClock::PER_FRAME);
    EXPECT_DOUBLE_EQ(vs.waterPhase, before + 0.025);
  }
}

}  // namespace
