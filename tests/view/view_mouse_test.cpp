// Fitting the game area into the view, the buffer side, and the mouse rules: window pixels into
// whole game units with carried fractions, and positions kept while the pointer is outside.
#include <gtest/gtest.h>

#include <string>

#include "render/frame_renderer.h"
#include "render/view.h"

namespace {

struct FitCase {
  const char* name;
  int32_t right, bottom, W, H;
  RENDER::VIEWRECT expected;
};

class FitTest : public ::testing::TestWithParam<FitCase> {
 protected:
  // Without a GL context the buffers are bookkeeping only; the next test starts without any.
  void TearDown() override { RENDER::RELEASE(); }
};

TEST_P(FitTest, GameAreaIsCentredWithItsAspectKept) {
  const FitCase& c = GetParam();
  const RENDER::VIEWRECT got = RENDER::FIT(0, 0, c.right, c.bottom, c.W, c.H);
  EXPECT_EQ(c.expected.x, got.x);
  EXPECT_EQ(c.expected.height, got.height);
  EXPECT_EQ(c.expected.width, got.width);
  EXPECT_EQ(c.expected.y, got.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitTest,
    ::testing::Values(
        // s = 1.5: a 600 x 600 area with 100 pixels of margin on either side.
        FitCase{"wide_window", 800, 600, 400, 400, {100, 600, 600, 0}},
        FitCase{"tall_window", 400, 800, 400, 400, {0, 400, 400, 200}},
        // Margins of 100.5 and 101.5 pixels round to the even neighbour.
        FitCase{"half_margin_down", 801, 600, 400, 400, {100, 600, 600, 0}},
        FitCase{"half_margin_up", 803, 600, 400, 400, {102, 600, 600, 0}},
        // s = 2.5: widths of 12.5 and 17.5 pixels round to the even neighbour as well.
        FitCase{"half_width_down", 100, 5, 5, 2, {44, 5, 12, 0}},
        FitCase{"half_width_up", 100, 5, 7, 2, {41, 5, 18, 0}},
        FitCase{"thin_game", 1000, 333, 3, 1, {0, 333, 999, 0}},
        // No game size yet: an empty area in the middle, no division by zero.
        FitCase{"zero_width", 800, 600, 0, 400, {400, 0, 0, 300}},
        FitCase{"negative_height", 800, 600, 400, -3, {400, 0, 0, 300}},
        FitCase{"empty_window", 0, 0, 400, 400, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(BufferSideTest, SmallestPowerOfTwoCoveringBothSides) {
  struct {
    int32_t W, H;
    int64_t side;
  } cases[] = {{400, 400, 512}, {500, 400, 512}, {512, 512, 512}, {513, 400, 1024}, {400, 600, 1024},
               {1000, 1, 1024}, {1, 1, 1},       {2, 3, 4},        {1025, 1024, 2048}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.side, RENDER::BUFFERSIDE(c.W, c.H)) << c.W << " x " << c.H;
  }
}

struct MouseCase {
  const char* name;
  RENDER::VIEWRECT view;  // x, height, width, y
  float gameWidth, gameHeight;
  float carryX, carryY;
  int32_t x, y, button;
  float mouseX, mouseY;  // expected
  float carryOutX, carryOutY;
};

// Every move starts from the same earlier state, so the previous-state fields are known.
constexpr float START_X = 11.0f;
constexpr float START_Y = 22.0f;
constexpr int32_t START_AUX = 7;
constexpr int32_t START_BUTTONS = 1;

class MouseMoveTest : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseMoveTest, PositionButtonAndPreviousState) {
  const MouseCase& c = GetParam();
  VIEWSTATE view{};
  view.viewX = c.view.x;
  view.viewHeight = c.view.height;
  view.viewWidth = c.view.width;
  view.viewY = c.view.y;
  view.gameWidth = c.gameWidth;
  view.gameHeight = c.gameHeight;
  view.mouseX = START_X;
  view.mouseY = START_Y;
  view.mouseAux = START_AUX;
  view.mouseButtons = START_BUTTONS;
  view.mouseCarryX = c.carryX;
  view.mouseCarryY = c.carryY;

  VIEW::MOUSEMOVE(view, c.x, c.y, c.button);

  EXPECT_EQ(c.mouseX, view.mouseX);
  EXPECT_EQ(c.mouseY, view.mouseY);
  EXPECT_EQ(c.button, view.mouseButtons);
  EXPECT_EQ(START_X, view.prevMouseX);
  EXPECT_EQ(START_Y, view.prevMouseY);
  EXPECT_EQ(START_AUX, view.prevMouseAux);
  EXPECT_EQ(START_BUTTONS, view.prevMouseButtons);
  // The fractions come from 32-bit arithmetic on texts such as 210 / 400.
  EXPECT_NEAR(c.carryOutX, view.mouseCarryX, 1e-4);
  EXPECT_NEAR(c.carryOutY, view.mouseCarryY, 1e-4);
}

constexpr RENDER::VIEWRECT TALL{0, 400, 400, 200};   // 400 x 800 window, 400 x 400 game
constexpr RENDER::VIEWRECT WIDE{100, 600, 600, 0};   // 800 x 600 window, 400 x 400 game
constexpr RENDER::VIEWRECT EMPTY{400, 0, 0, 300};    // no game size yet
constexpr RENDER::VIEWRECT HALF{0, 512, 512, 0};     // two pixels per game unit

INSTANTIATE_TEST_SUITE_P(
    Cases, MouseMoveTest,
    ::testing::Values(
        // fx = 0.5, fy = (200 + 400 - 250) / 400 = 0.875.
        MouseCase{"tall_window", TALL, 400, 400, 0, 0, 200, 250, 1, 200, 350, 0, 0},
        MouseCase{"wide_window", WIDE, 400, 400, 0, 0, 250, 300, 0, 100, 200, 0, 0},
        // The edges of the game area belong to it: the top right corner is (400, 400).
        MouseCase{"top_right_corner", WIDE, 400, 400, 0, 0, 700, 0, 0, 400, 400, 0, 0},
        MouseCase{"bottom_left_corner", WIDE, 400, 400, 0, 0, 100, 600, 1, 0, 0, 0, 0},
        // Carried fractions are added before the position is cut to whole units.
        MouseCase{"carry_in", TALL, 400, 400, 0.5f, 0.25f, 10, 390, 0, 10, 210, 0.5f, 0.25f},
        // Half a unit per pixel: 1.5 + 0.75 and 0.5 + 0.5 carry over into the whole units.
        MouseCase{"carry_overflows", HALF, 256, 256, 0.75f, 0.5f, 3, 511, 0, 2, 1, 0.25f, 0.0f},
        // Outside the game area the position stays; the button and previous state do not.
        MouseCase{"left_margin", WIDE, 400, 400, 0, 0, 50, 300, 0, START_X, START_Y, 0, 0},
        MouseCase{"right_margin", WIDE, 400, 400, 0, 0, 701, 300, 1, START_X, START_Y, 0, 0},
        MouseCase{"above_area", TALL, 400, 400, 0.5f, 0.5f, 200, 100, 0, START_X, START_Y, 0.5f, 0.5f},
        MouseCase{"below_area", TALL, 400, 400, 0, 0, 200, 601, 1, START_X, START_Y, 0, 0},
        MouseCase{"empty_area", EMPTY, 0, 0, 0, 0, 400, 300, 0, START_X, START_Y, 0, 0}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

// A pixel of a 1024-pixel area is an eighth of a unit of a 128-unit game. Moves to that pixel
// carry an eighth each, so every eighth move reaches the whole unit, where cutting each move alone
// would stay at 0 for ever.
TEST(MouseCarryTest, SmallMovesAddUpToWholeUnits) {
  VIEWSTATE view{};
  view.viewX = 0;
  view.viewY = 0;
  view.viewWidth = 1024;
  view.viewHeight = 1024;
  view.gameWidth = 128;
  view.gameHeight = 128;
  for (int move = 1; move <= 16; ++move) {
    VIEW::MOUSEMOVE(view, 1, 1023, 0);
    const float expected = move % 8 == 0 ? 1.0f : 0.0f;
    EXPECT_EQ(expected, view.mouseX) << "move " << move;
    EXPECT_EQ(expected, view.mouseY) << "move " << move;
    EXPECT_FLOAT_EQ(0.125f * float(move % 8), view.mouseCarryX) << "move " << move;
  }
}

}  // namespace
