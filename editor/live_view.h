#pragma once
// Controls of the live view: pause and resume, one step while paused, restart of the level, and
// the simulation's speed; on the toolbar above the view (dialog 1400) and on keys (Space, period,
// F5). The simulation runs on SIMCLOCK (platform/sim_clock.h): paused, the view shows its picture as
// it stands and the song pauses; speed scales the particles' and the tools' time, never the song's
// tempo. The panel keeps editing meanwhile.
#include <cstdint>
#include <string>

#include "platform/dialog_layer.h"

namespace LIVEVIEW {

// The toolbar; null until the main window made it.
extern DIALOG::WINDOW* toolbar;

// Makes the toolbar as a child of the main window, with the clock running at 1x.
DIALOG::WINDOW* CREATE(DIALOG::WINDOW* mainWindow);
// The toolbar's height in pixels, the strip the view gives up.
int32_t HEIGHT();

// Pause when running, resume when paused. The song follows.
void TOGGLEPAUSE();
void PAUSE();
void RESUME();
// While paused, one frame runs (the next one drawn).
void STEP();
// The level again from its start: particles and trails cleared, the tools given the level again as
// when it is selected, its song from the beginning. A paused view stays paused.
void RESTART();
// One of SPEEDS; the toolbar's drop-down follows.
void SETSPEED(double speed);

constexpr double SPEEDS[] = {0.25, 0.5, 1.0, 2.0};
// "0.25x", "0.5x", "1x", "2x".
std::string SPEEDTEXT(double speed);

// The toolbar's zoom as the view has it now ("Fit 83%", "400%"); called once a pass, it writes only
// a change. The toolbar's Fit button and Home fit the game into the view again.
void SHOWZOOM();

// What the status line says of the view: "paused", the speed when it is not 1x, else "".
std::string STATUS();

// The dialog procedure of the toolbar.
bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code);

}  // namespace LIVEVIEW
