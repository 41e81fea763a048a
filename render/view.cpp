#include "render/view.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cmath>
#include <utility>

#include "render/frame_renderer.h"
#include "tools/tool_host.h"

namespace VIEW {

namespace {

constexpr uint32_t TIMER_PERIOD_MS = 10;

// Set while a wake-up event sits in SDL's queue, so a blocked loop never finds a pile of them.
std::atomic<bool> wakePending{false};
SDL_TimerID timerId = 0;
bool pressed = false;  // the left button went down inside the view and is still down
bool pressPending = false;
bool releasePending = false;

// The tools pick what is under the pointer in a frame with the button up, and grab it in the next
// with the button down. A press where no frame has seen the pointer (the hand came from a menu or
// a modal dialog, its move and press in one batch) waits for those two frames: one with the
// pointer at the press and the button up, one with the button down there; moves meanwhile wait
// too, and the last of them follows.
enum class GRAB { NONE, PICKING, GRABBING };
GRAB grab = GRAB::NONE;
SDL_Point grabAt{0, 0};
bool moveWaiting = false;
SDL_Point waitingAt{0, 0};
int32_t waitingButton = 0;
SDL_Point pointerAt{-1, -1};  // where the view last put the pointer, in view pixels
SDL_Point framedAt{-1, -1};   // where the last frame saw it

void movePointer(SDL_Point at, int32_t button) {
  pointerAt = at;
  MOUSEMOVE(TOOLS::viewState, at.x, at.y, button);
}

uint32_t timerCallback(uint32_t interval, void*) {
  TIMER();
  return interval;
}

bool inside(int32_t x, int32_t y, const AREA& area) {
  return x >= area.x && y >= area.y && x - area.x < area.width && y - area.y < area.height;
}

}  // namespace

uint32_t WAKEEVENT() {
  static const uint32_t type = SDL_RegisterEvents(1);
  return type;
}

int32_t WNDPROC(const SDL_Event& event, const AREA& area) {
  if (event.type == WAKEEVENT()) {
    wakePending = false;
    return 1;
  }
  if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT &&
      inside(event.button.x, event.button.y, area)) {
    const SDL_Point at{event.button.x - area.x, event.button.y - area.y};
    if (at.x != framedAt.x || at.y != framedAt.y) {
      movePointer(at, 0);
      grab = GRAB::PICKING;
      grabAt = at;
      moveWaiting = false;
    }
    pressed = pressPending = true;
  } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT && pressed) {
    pressed = false;
    releasePending = true;
    if (grab != GRAB::NONE) {
      grab = GRAB::NONE;
      if (moveWaiting) movePointer(waitingAt, 0);
      moveWaiting = false;
    }
  }
  if (event.type == SDL_MOUSEMOTION) {
    const SDL_MouseMotionEvent& motion = event.motion;
    if (inside(motion.x, motion.y, area)) {
      // The tools drag only in a press the view took: the document stores a drag when that press
      // ends, and a button that went down elsewhere (over a dialog) would move an instance that
      // the document never hears of.
      const int32_t button = pressed && (motion.state & SDL_BUTTON_LMASK) != 0 ? 1 : 0;
      const SDL_Point at{motion.x - area.x, motion.y - area.y};
      if (grab != GRAB::NONE) {
        moveWaiting = true;
        waitingAt = at;
        waitingButton = button;
      } else {
        movePointer(at, button);
      }
    }
  }
  return 0;
}

bool TAKEPRESS() { return std::exchange(pressPending, false); }
bool TAKERELEASE() { return std::exchange(releasePending, false); }

void PAINT(const AREA& area, int32_t windowHeight) {
  if (area.width > 0 && area.height > 0) {
    RENDER::FRAME(0, 0, area.width, area.height, area.x, windowHeight - area.y - area.height);
  }
  framedAt = pointerAt;
  if (grab == GRAB::PICKING) {
    movePointer(grabAt, 1);
    grab = GRAB::GRABBING;
  } else if (grab == GRAB::GRABBING) {
    if (moveWaiting) movePointer(waitingAt, waitingButton);
    moveWaiting = false;
    grab = GRAB::NONE;
  }
}

int32_t TIMER() {
  if (!wakePending.exchange(true)) {
    SDL_Event event{};
    event.type = WAKEEVENT();
    if (SDL_PushEvent(&event) != 1) wakePending = false;
  }
  return 1;
}

bool STARTTIMER() {
  if (timerId != 0) return true;
  if (SDL_InitSubSystem(SDL_INIT_TIMER) != 0) return false;
  timerId = SDL_AddTimer(TIMER_PERIOD_MS, timerCallback, nullptr);
  if (timerId == 0) {
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    return false;
  }
  return true;
}

void STOPTIMER() {
  if (timerId == 0) return;
  SDL_RemoveTimer(timerId);
  timerId = 0;
  SDL_QuitSubSystem(SDL_INIT_TIMER);
}

void MOUSEMOVE(VIEWSTATE& view, int32_t x, int32_t y, int32_t button) {
  view.prevMouseX = view.mouseX;
  view.prevMouseY = view.mouseY;
  view.prevMouseAux = view.mouseAux;
  view.prevMouseButtons = view.mouseButtons;
  view.mouseButtons = button;

  // An empty game area (no game size yet) holds no position.
  if (view.viewWidth <= 0 || view.viewHeight <= 0) {
    view.mouseX = view.prevMouseX;
    view.mouseY = view.prevMouseY;
    return;
  }
  const float fx = static_cast<float>(x - view.viewX) / static_cast<float>(view.viewWidth);
  const float fy = static_cast<float>(view.viewY + view.viewHeight - y) / static_cast<float>(view.viewHeight);
  // Written so that a NaN fails the test too.
  if (!(fx >= 0.0f && fx <= 1.0f && fy >= 0.0f && fy <= 1.0f)) {
    view.mouseX = view.prevMouseX;
    view.mouseY = view.prevMouseY;
    return;
  }
  const float vx = fx * view.gameWidth + view.mouseCarryX;
  const float vy = fy * view.gameHeight + view.mouseCarryY;
  view.mouseCarryX = vx - std::floor(vx);
  view.mouseCarryY = vy - std::floor(vy);
  view.mouseX = std::floor(vx);
  view.mouseY = std::floor(vy);
}

}  // namespace VIEW
