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
    pressed = pressPending = true;
  } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT && pressed) {
    pressed = false;
    releasePending = true;
  }
  if (event.type == SDL_MOUSEMOTION) {
    const SDL_MouseMotionEvent& motion = event.motion;
    if (inside(motion.x, motion.y, area)) {
      // The tools drag only in a press the view took: the document stores a drag when that press
      // ends, and a button that went down elsewhere (over a dialog) would move an instance that
      // the document never hears of.
      const int32_t button = pressed && (motion.state & SDL_BUTTON_LMASK) != 0 ? 1 : 0;
      MOUSEMOVE(TOOLS::viewState, motion.x - area.x, motion.y - area.y, button);
    }
  }
  return 0;
}

bool TAKEPRESS() { return std::exchange(pressPending, false); }
bool TAKERELEASE() { return std::exchange(releasePending, false); }

void PAINT(const AREA& area, int32_t windowHeight) {
  if (area.width <= 0 || area.height <= 0) return;
  RENDER::FRAME(0, 0, area.width, area.height, area.x, windowHeight - area.y - area.height);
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
