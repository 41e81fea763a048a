#pragma once
// The level view's share of the editor's SDL event loop. The view is a rectangle of the one SDL
// window (the main window lays it out); framebuffer 0 is that window.
//
// The main loop, once per pass:
//   while (SDL_PollEvent(&event)) { ...dialogs...; VIEW::WNDPROC(event, viewArea); }
//   VIEW::PAINT(viewArea, windowHeight);   // one frame of the level view
//   ...draw the dialogs...; swap buffers once.
// Painting never marks the view as done, so the loop renders continuously (with vsync where the
// driver offers it). While no level is current the view draws nothing at all, so what the loop
// cleared the window to shows there. VIEW::TIMER invalidates the view: a loop that waits for events instead of
// polling starts the 10 ms timer with VIEW::STARTTIMER and wakes at least that often.
#include <SDL2/SDL_events.h>

#include <cstdint>
#include <string>

#include "tools/include/halcyra_tool.h"

namespace VIEW {

// The view's rectangle in the window: pixels from the window's left and top edges, and its size.
// Mouse events and the drawable share these pixels (the window is made without high-DPI scaling).
struct AREA {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// Handles one event of the loop. The wheel over the view zooms about the pointer; the middle
// button, or the left with the pan key held (SETPANKEY), drags the picture, and those presses and
// moves never reach the tools. A mouse move over the view calls MOUSEMOVE with view-relative
// pixels and the left button, and is still passed on (answer 0); the view's own wake-up event is
// taken (answer 1); everything else is left to the caller (answer 0). A press where no frame has
// seen the pointer reaches the tools over the next two PAINTs: first as a move there with the
// button up (so that they pick what is under it), then with the button down.
int32_t WNDPROC(const SDL_Event& event, const AREA& area);

// A drag in the view: TAKEPRESS answers once whether the left button went down inside the view,
// TAKERELEASE once whether it came up again after that (wherever the pointer is then).
bool TAKEPRESS();
bool TAKERELEASE();

// Renders one frame of the level view over the view's rectangle (RENDER::FRAME). windowHeight is
// the framebuffer's height in pixels, which places the rectangle in GL's bottom-up coordinates.
void PAINT(const AREA& area, int32_t windowHeight);

// The picture of the last PAINT drawn again, nothing run: fitted (whatever the zoom), or as the
// zoom shows it. A picture of the game saved from the window is taken fitted, so that the zoom never
// changes it, and the view is then drawn again as the user sees it.
void REDRAW(const AREA& area, int32_t windowHeight, bool fitted);

// Invalidates the view: pushes one wake-up event into SDL's queue unless one is still pending.
// Safe from any thread. Answers 1.
int32_t TIMER();

// The repaint timer: calls TIMER every 10 ms from SDL's timer thread until STOPTIMER.
bool STARTTIMER();
void STOPTIMER();

// The SDL event type of the wake-up event (registered on first use).
uint32_t WAKEEVENT();

// Mouse move at view pixel (x, y), origin at the top left, with the left button 0 or 1: keeps the
// previous mouse state, stores the button and, while the pointer is inside the game area, the
// position in whole game units with the fractions carried to the next move.
void MOUSEMOVE(VIEWSTATE& view, int32_t x, int32_t y, int32_t button);

// ---- Zoom and pan -------------------------------------------------------------------------------
// The view shows the game fitted (the start, and after FITGAME) or at a zoom of its own: window
// pixels per game unit, from MINZOOM to MAXZOOM, about a point of the game that stays where it is
// when the view changes size. Either way the view record holds the game area in view pixels and the
// mouse in game units, so the tools pick and drag as they always have. The changes below take
// effect at the next PAINT; they need a frame painted before (the game area and view known).
constexpr double MINZOOM = 0.1;
constexpr double MAXZOOM = 8.0;

// The game fitted into the view again.
void FITGAME();
bool FITTED();
// Window pixels per game unit as last painted (while fitted, the fit's).
double ZOOM();
// The zoom set to zoom (limited to MINZOOM .. MAXZOOM), the game point under view pixel (x, y) kept
// under it.
void ZOOMAT(double zoom, int32_t x, int32_t y);
// The wheel: steps notches up (in) or down (out) the ladder of zooms, about view pixel (x, y).
void ZOOMSTEP(int32_t steps, int32_t x, int32_t y);
// The picture dragged by dx, dy view pixels (right, down). Part of the game always stays in view.
void PANBY(int32_t dx, int32_t dy);
// What the toolbar shows: "Fit 83%" while fitted, else the zoom, "400%".
std::string ZOOMTEXT();
// Whether the pan key (Space) is held: the left button then drags the picture.
void SETPANKEY(bool held);
// Answers once whether the picture was dragged since the last call.
bool TAKEPANNED();

}  // namespace VIEW
