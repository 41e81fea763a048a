// The view's share of the SDL event loop: mouse moves over the view reach the view record in
// view pixels, other events are left alone, and the repaint timer wakes a waiting loop.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "render/view.h"
#include "tools/tool_host.h"

namespace {

class ViewLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_EVENTS)) << SDL_GetError();
    drain();
    TOOLS::viewState = VIEWSTATE{};
  }
  void TearDown() override {
    VIEW::STOPTIMER();
    drain();
    TOOLS::viewState = VIEWSTATE{};
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  // Hands every queued event to the view, as the main loop does; counts the wake-ups it took.
  static int drain() {
    int taken = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) taken += VIEW::WNDPROC(event, VIEW::AREA{0, 0, 1, 1});
    return taken;
  }
  static int queuedWakeups() {
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, VIEW::WAKEEVENT(), VIEW::WAKEEVENT());
  }
  static SDL_Event motion(int32_t x, int32_t y, uint32_t state) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.state = state;
    return event;
  }
  static SDL_Event button(uint32_t type, int32_t x, int32_t y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
  }
};

// The view sits 50 pixels from the left and 30 from the top of the window; its game area is the
// 400 x 400 of a 400 x 800 view.
constexpr VIEW::AREA AREA{50, 30, 400, 800};
// A frame of no picture: the view's share of a pass of the loop without drawing.
constexpr VIEW::AREA NOAREA{0, 0, 0, 0};

TEST_F(ViewLoopTest, MouseMoveOverTheViewArrivesInViewPixels) {
  TOOLS::viewState.viewX = 0;
  TOOLS::viewState.viewHeight = 400;
  TOOLS::viewState.viewWidth = 400;
  TOOLS::viewState.viewY = 200;
  TOOLS::viewState.gameWidth = 400;
  TOOLS::viewState.gameHeight = 400;

  // A button held that went down elsewhere (over a dialog) is no button for the tools: the document
  // would never hear of what they did with it.
  EXPECT_EQ(0, VIEW::WNDPROC(motion(250, 280, SDL_BUTTON_LMASK), AREA));
  EXPECT_EQ(0, TOOLS::viewState.mouseButtons);
  VIEW::PAINT(NOAREA, 0);  // a frame saw the pointer there

  // Window pixel (250, 280) is view pixel (200, 250); the move is passed on, not taken.
  EXPECT_EQ(0, VIEW::WNDPROC(button(SDL_MOUSEBUTTONDOWN, 250, 280), AREA));
  EXPECT_EQ(0, VIEW::WNDPROC(motion(250, 280, SDL_BUTTON_LMASK), AREA));
  EXPECT_EQ(200.0f, TOOLS::viewState.mouseX);
  EXPECT_EQ(350.0f, TOOLS::viewState.mouseY);
  EXPECT_EQ(1, TOOLS::viewState.mouseButtons);
  EXPECT_TRUE(VIEW::TAKEPRESS());

  // Only the left button counts.
  VIEW::WNDPROC(motion(250, 280, SDL_BUTTON_RMASK | SDL_BUTTON_MMASK), AREA);
  EXPECT_EQ(0, TOOLS::viewState.mouseButtons);
  EXPECT_EQ(1, TOOLS::viewState.prevMouseButtons);
  VIEW::WNDPROC(button(SDL_MOUSEBUTTONUP, 250, 280), AREA);
  EXPECT_TRUE(VIEW::TAKERELEASE());
}

// The tools pick in a frame with the button up and grab in the next: a hand that comes from a menu
// or dialog and moves and presses in one batch gets those two frames before its moves go on.
TEST_F(ViewLoopTest, APressWhereNoFrameSawThePointerIsAPickFrameThenAGrabThenTheMoves) {
  TOOLS::viewState.viewX = 0;
  TOOLS::viewState.viewHeight = 400;
  TOOLS::viewState.viewWidth = 400;
  TOOLS::viewState.viewY = 200;
  TOOLS::viewState.gameWidth = 400;
  TOOLS::viewState.gameHeight = 400;
  VIEW::WNDPROC(motion(100, 100, 0), AREA);
  VIEW::PAINT(NOAREA, 0);  // the last frame saw the pointer at view pixel (50, 70)

  VIEW::WNDPROC(motion(250, 280, 0), AREA);
  VIEW::WNDPROC(button(SDL_MOUSEBUTTONDOWN, 250, 280), AREA);
  VIEW::WNDPROC(motion(260, 290, SDL_BUTTON_LMASK), AREA);
  EXPECT_TRUE(VIEW::TAKEPRESS());
  const struct {
    float x, y;
    int32_t buttons;
  } frames[] = {{200.0f, 350.0f, 0}, {200.0f, 350.0f, 1}, {210.0f, 340.0f, 1}};
  for (const auto& f : frames) {
    // Whole game units, the fractions carried to the next move.
    EXPECT_NEAR(f.x, TOOLS::viewState.mouseX, 1.0f);
    EXPECT_NEAR(f.y, TOOLS::viewState.mouseY, 1.0f);
    EXPECT_EQ(f.buttons, TOOLS::viewState.mouseButtons);
    VIEW::PAINT(NOAREA, 0);
  }
  // From then on moves reach the tools at once.
  VIEW::WNDPROC(motion(270, 290, SDL_BUTTON_LMASK), AREA);
  EXPECT_NEAR(220.0f, TOOLS::viewState.mouseX, 1.0f);
  EXPECT_EQ(1, TOOLS::viewState.mouseButtons);

  // A press let go before its grab frame: no grab, the last move with the button up.
  VIEW::WNDPROC(button(SDL_MOUSEBUTTONUP, 270, 290), AREA);
  EXPECT_TRUE(VIEW::TAKERELEASE());
  VIEW::WNDPROC(button(SDL_MOUSEBUTTONDOWN, 150, 280), AREA);
  VIEW::WNDPROC(motion(155, 280, SDL_BUTTON_LMASK), AREA);
  VIEW::WNDPROC(button(SDL_MOUSEBUTTONUP, 155, 280), AREA);
  EXPECT_NEAR(105.0f, TOOLS::viewState.mouseX, 1.0f);
  EXPECT_EQ(0, TOOLS::viewState.mouseButtons);
  VIEW::PAINT(NOAREA, 0);
  EXPECT_EQ(0, TOOLS::viewState.mouseButtons);
}

TEST_F(ViewLoopTest, MovesBesideTheViewAndOtherEventsLeaveTheRecordAlone) {
  TOOLS::viewState.viewWidth = 400;
  TOOLS::viewState.viewHeight = 400;
  TOOLS::viewState.gameWidth = 400;
  TOOLS::viewState.gameHeight = 400;
  TOOLS::viewState.mouseX = 5;
  TOOLS::viewState.mouseButtons = 1;
  const VIEWSTATE before = TOOLS::viewState;

  const SDL_Event outside[] = {
      motion(49, 100, 0),    // left of the view
      motion(450, 100, 0),   // one past its right edge
      motion(100, 29, 0),    // above it
      motion(100, 830, 0),   // one past its bottom edge
  };
  for (const SDL_Event& event : outside) EXPECT_EQ(0, VIEW::WNDPROC(event, AREA));
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  EXPECT_EQ(0, VIEW::WNDPROC(key, AREA));

  EXPECT_EQ(0, memcmp(&before, &TOOLS::viewState, sizeof before));
}

SDL_Event wheel(int32_t x, int32_t y, int32_t notches) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.y = notches;
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  event.wheel.mouseX = x;
  event.wheel.mouseY = y;
  return event;
}

SDL_Event press(uint32_t type, uint8_t which, int32_t x, int32_t y) {
  SDL_Event event{};
  event.type = type;
  event.button.button = which;
  event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.button.x = x;
  event.button.y = y;
  return event;
}

// The wheel zooms about the pointer over the view only; the middle button, or the left with the
// pan key held, drags the picture, and neither the press nor its moves reach the tools.
class ViewZoomEventsTest : public ViewLoopTest {
 protected:
  void SetUp() override {
    ViewLoopTest::SetUp();
    // The game area as the fitted 400 x 400 game in the 400 x 800 view, once painted.
    TOOLS::viewState.viewX = 0;
    TOOLS::viewState.viewHeight = 400;
    TOOLS::viewState.viewWidth = 400;
    TOOLS::viewState.viewY = 200;
    TOOLS::viewState.gameWidth = 400;
    TOOLS::viewState.gameHeight = 400;
    VIEW::PAINT(AREA, 830);  // no level: nothing drawn, the view's size known
  }
  void TearDown() override {
    VIEW::SETPANKEY(false);
    VIEW::FITGAME();
    VIEW::TAKEPANNED();
    ViewLoopTest::TearDown();
  }
};

TEST_F(ViewZoomEventsTest, WheelOverTheViewZoomsAboutThePointer) {
  const struct {
    const char* name;
    SDL_Event event;
    bool zooms;
  } cases[] = {{"beside the view", wheel(20, 300, 1), false},
               {"below it", wheel(200, 840, 1), false},
               {"no notch", wheel(200, 300, 0), false},
               {"over it", wheel(200, 300, 1), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, VIEW::WNDPROC(c.event, AREA));
    EXPECT_EQ(!c.zooms, VIEW::FITTED());
  }
  // Fitted at 100%: one notch up is the next round zoom, two down from there the round ones below.
  EXPECT_EQ("125%", VIEW::ZOOMTEXT());
  VIEW::WNDPROC(wheel(200, 300, -2), AREA);
  EXPECT_EQ("75%", VIEW::ZOOMTEXT());
}

TEST_F(ViewZoomEventsTest, MiddleButtonOrLeftWithThePanKeyDragsThePictureNotTheTools) {
  const struct {
    const char* name;
    uint8_t button;
    bool panKey;
    bool pans;
  } cases[] = {{"middle button", SDL_BUTTON_MIDDLE, false, true},
               {"left with the pan key", SDL_BUTTON_LEFT, true, true},
               {"left alone", SDL_BUTTON_LEFT, false, false},
               {"right", SDL_BUTTON_RIGHT, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VIEW::FITGAME();
    VIEW::TAKEPRESS();
    VIEW::TAKERELEASE();
    VIEW::WNDPROC(motion(200, 300, 0), AREA);
    VIEW::PAINT(AREA, 830);
    const float mouseX = TOOLS::viewState.mouseX;
    VIEW::SETPANKEY(c.panKey);
    const uint32_t mask = SDL_BUTTON(c.button);
    VIEW::WNDPROC(press(SDL_MOUSEBUTTONDOWN, c.button, 200, 300), AREA);
    VIEW::WNDPROC(motion(260, 300, mask), AREA);
    VIEW::WNDPROC(press(SDL_MOUSEBUTTONUP, c.button, 260, 300), AREA);
    EXPECT_EQ(c.pans, VIEW::TAKEPANNED());
    EXPECT_EQ(!c.pans, VIEW::FITTED());
    // A pan is no press of the tools, and its moves do not reach them.
    EXPECT_EQ(!c.pans && c.button == SDL_BUTTON_LEFT, VIEW::TAKEPRESS());
    if (c.pans) EXPECT_EQ(mouseX, TOOLS::viewState.mouseX);
    else EXPECT_NE(mouseX, TOOLS::viewState.mouseX);
    VIEW::SETPANKEY(false);
  }
}

TEST_F(ViewLoopTest, TimerQueuesOneWakeupUntilTheLoopTakesIt) {
  EXPECT_EQ(1, VIEW::TIMER());
  EXPECT_EQ(1, VIEW::TIMER());
  EXPECT_EQ(1, queuedWakeups());
  EXPECT_EQ(1, drain());
  EXPECT_EQ(0, queuedWakeups());
  VIEW::TIMER();
  EXPECT_EQ(1, queuedWakeups());
}

TEST_F(ViewLoopTest, RunningTimerWakesAWaitingLoopAgainAndAgain) {
  ASSERT_TRUE(VIEW::STARTTIMER());
  int wakeups = 0;
  const uint32_t deadline = SDL_GetTicks() + 5000;
  while (wakeups < 5 && SDL_GetTicks() < deadline) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 500) == 1) wakeups += VIEW::WNDPROC(event, AREA);
  }
  EXPECT_EQ(5, wakeups);

  VIEW::STOPTIMER();
  drain();
  SDL_Delay(50);
  EXPECT_EQ(0, queuedWakeups());
}

}  // namespace
