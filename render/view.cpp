#include "render/view.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iterator>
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

// Zoom and pan: fitted, or the zoom of its own. The view's size as last painted, for the changes
// made between frames.
bool fitted = true;
RENDER::ZOOM zoom{1.0, 0.0, 0.0};
int32_t paintedWidth = 0;
int32_t paintedHeight = 0;
bool panKey = false;
uint8_t panButton = 0;  // the button that drags the picture now, 0 for none
SDL_Point panFrom{0, 0};
bool panned = false;

// The wheel's stops: the common fractions and multiples, so the shown zoom reads as a round number.
constexpr double LADDER[] = {0.1, 0.15, 0.2, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75, 1.0,
                             1.25, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0};
static_assert(LADDER[0] == MINZOOM && LADDER[std::size(LADDER) - 1] == MAXZOOM);

// The zoom the view shows now, derived from the record while fitted. False before a frame has
// placed a game.
bool currentZoom(RENDER::ZOOM& now) {
  const VIEWSTATE& view = TOOLS::viewState;
  if (paintedWidth <= 0 || paintedHeight <= 0 || view.viewWidth <= 0 || view.viewHeight <= 0 ||
      !(view.gameWidth > 0.0f) || !(view.gameHeight > 0.0f))
    return false;
  if (!fitted) {
    now = zoom;
    return true;
  }
  const double sx = view.viewWidth / static_cast<double>(view.gameWidth);
  const double sy = view.viewHeight / static_cast<double>(view.gameHeight);
  now = RENDER::ZOOM{sx, (paintedWidth / 2.0 - view.viewX) / sx, (paintedHeight / 2.0 - view.viewY) / sy};
  return true;
}

// The point at the view's centre stays over the game, so some of it always shows.
void keepInGame(RENDER::ZOOM& z) {
  const VIEWSTATE& view = TOOLS::viewState;
  z.centreX = std::clamp(z.centreX, 0.0, static_cast<double>(view.gameWidth));
  z.centreY = std::clamp(z.centreY, 0.0, static_cast<double>(view.gameHeight));
}

void movePointer(SDL_Point at, int32_t button) {
  pointerAt = at;
  // MOUSEMOVE measures the game area's place from the view's top by viewY, which is its distance
  // from the bottom: the same for a game centred in the view, not for one zoomed or dragged aside.
  // The row is moved by the difference, so the game point under the pointer is the one shown there.
  const VIEWSTATE& view = TOOLS::viewState;
  const int32_t row = fitted ? at.y : at.y + 2 * view.viewY + view.viewHeight - paintedHeight;
  MOUSEMOVE(TOOLS::viewState, at.x, row, button);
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
  if (event.type == SDL_MOUSEWHEEL) {
    const int32_t steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
    if (steps != 0 && inside(event.wheel.mouseX, event.wheel.mouseY, area))
      ZOOMSTEP(steps, event.wheel.mouseX - area.x, event.wheel.mouseY - area.y);
    return 0;
  }
  // The picture dragged: by the middle button, or the left with the pan key held.
  if (event.type == SDL_MOUSEBUTTONDOWN && panButton == 0 && inside(event.button.x, event.button.y, area) &&
      (event.button.button == SDL_BUTTON_MIDDLE || (event.button.button == SDL_BUTTON_LEFT && panKey && !pressed))) {
    panButton = event.button.button;
    panFrom = SDL_Point{event.button.x, event.button.y};
    return 0;
  }
  if (panButton != 0) {
    if (event.type == SDL_MOUSEMOTION) {
      PANBY(event.motion.x - panFrom.x, event.motion.y - panFrom.y);
      panFrom = SDL_Point{event.motion.x, event.motion.y};
      return 0;
    }
    if (event.type == SDL_MOUSEBUTTONUP && event.button.button == panButton) {
      panButton = 0;
      return 0;
    }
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
    paintedWidth = area.width;
    paintedHeight = area.height;
    RENDER::FRAME(0, 0, area.width, area.height, area.x, windowHeight - area.y - area.height, fitted ? nullptr : &zoom);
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

void REDRAW(const AREA& area, int32_t windowHeight, bool fit) {
  if (area.width <= 0 || area.height <= 0) return;
  RENDER::REDRAW(0, 0, area.width, area.height, area.x, windowHeight - area.y - area.height,
                 fit || fitted ? nullptr : &zoom);
}

void FITGAME() { fitted = true; }

bool FITTED() { return fitted; }

double ZOOM() {
  RENDER::ZOOM now{};
  return currentZoom(now) ? now.scale : 1.0;
}

void ZOOMAT(double scale, int32_t x, int32_t y) {
  RENDER::ZOOM now{};
  if (!currentZoom(now) || !(scale > 0.0)) return;
  scale = std::clamp(scale, MINZOOM, MAXZOOM);
  // The game point under the pointer, then the centre that keeps it there at the new zoom.
  const double dx = x - paintedWidth / 2.0, dy = paintedHeight / 2.0 - y;
  const double gx = now.centreX + dx / now.scale, gy = now.centreY + dy / now.scale;
  zoom = RENDER::ZOOM{scale, gx - dx / scale, gy - dy / scale};
  keepInGame(zoom);
  fitted = false;
}

void ZOOMSTEP(int32_t steps, int32_t x, int32_t y) {
  double scale = ZOOM();
  for (; steps > 0; --steps) {
    const double* next = std::find_if(std::begin(LADDER), std::end(LADDER), [&](double z) { return z > scale * 1.001; });
    scale = next != std::end(LADDER) ? *next : MAXZOOM;
  }
  for (; steps < 0; ++steps) {
    double below = MINZOOM;
    for (double z : LADDER)
      if (z < scale * 0.999) below = z;
    scale = below;
  }
  ZOOMAT(scale, x, y);
}

void PANBY(int32_t dx, int32_t dy) {
  RENDER::ZOOM now{};
  if (!currentZoom(now)) return;
  now.centreX -= dx / now.scale;
  now.centreY += dy / now.scale;
  keepInGame(now);
  zoom = now;
  fitted = false;
  if (dx != 0 || dy != 0) panned = true;
}

std::string ZOOMTEXT() {
  char text[24];
  std::snprintf(text, sizeof text, "%s%.0f%%", fitted ? "Fit " : "", ZOOM() * 100.0);
  return text;
}

void SETPANKEY(bool held) { panKey = held; }

bool TAKEPANNED() { return std::exchange(panned, false); }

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
