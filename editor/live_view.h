#pragma once
// Controls of the live view: pause and resume, one step while paused, restart of the level, the
// simulation's speed, whether a parameter change restarts the level, the level's seed with a die
// that picks a new one, and the level's time as a slider that seeks; on the toolbar above the view
// (dialog 1400) and on keys (Space, period, F5). The simulation runs on SIMCLOCK
// (platform/sim_clock.h): paused, the view shows its picture as it stands and the song pauses;
// speed scales the particles' and the tools' time, never the song's tempo. The panel keeps editing
// meanwhile.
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
// Whether a parameter change restarts the level (on at the start). Off, a change applies to the
// running level as it stands.
bool EDITRESTARTS();
void SETEDITRESTARTS(bool on);
// A parameter value was changed in the document and its tool: with EDITRESTARTS the level runs
// again from its start (RERUN).
void EDITED();

// The level again from its start, as the panel shows it: particles and trails cleared, the seed,
// the tools given the level again, the song from its beginning; the panel's selection stays. A
// running view runs on from the start; a paused one is run again to the moment it showed and stays
// paused there (SEEK), so a change shows at the moment being looked at.
void RERUN();

// The seed every start of the level uses (SIMRANDOM); setting it runs the level again (RERUN).
// NEWSEED picks one at random, as the toolbar's die does.
void SETSEED(uint32_t seed);
void NEWSEED();

// Seconds since the level's start on the simulation clock.
double LEVELSECONDS();

// Runs the level from its start to the given second (whole frames of SIMCLOCK::STEPSECONDS) as fast
// as it goes, without showing the frames: only the last second of them leaves its trails in the scene
// picture, and the last frame is drawn whole, so the picture is the one the level would have had.
// Then the view is paused there. The song waits, from its beginning. Nothing without a current level.
void SEEK(double seconds);
// Frames at the end of a seek whose trails are drawn.
constexpr int SEEKDRAWNFRAMES = 60;
// The time slider's positions per second.
constexpr int TIMETICKS = 10;

// Once a frame: the toolbar shows the level's time (the slider follows it unless it is being
// dragged).
void TICK();

// What the status line says of the view: "paused", the speed when it is not 1x, else "".
std::string STATUS();

// The dialog procedure of the toolbar.
bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code);

}  // namespace LIVEVIEW
