#pragma once
// The timeline under the view: one row per animated parameter of the shown level (tool, instance,
// parameter), a ruler in the bars and beats of the level's song (seconds without one), the keys on
// their rows and the playhead at the level's time. What the strip does lives here, free of any
// drawing, so that it can be driven as a user's pointer would: where a key, the ruler or the
// playhead lies, a key dragged in time (to the nearest beat; with Shift to a quarter of a beat;
// with Alt anywhere) or in value (with Ctrl, up and down), a key's value typed, a key deleted, the
// playhead dragged (let go, the level seeks there with the time slider's own LIVEVIEW::SEEK). Every
// change of keys is one step of the edit history. timeline_draw.cpp only draws it with ImGui.
//
// The strip shows while View > Timeline is on (at the start it is) and the shown level has keys.
#include <cstdint>
#include <string>
#include <vector>

#include "animation/keys.h"

namespace TIMELINE {

struct ROW {
  std::string tool;
  int32_t instance = 0;
  std::string parameter;
  std::vector<ANIMATION::KEY> keys;  // sorted by time
};

// View > Timeline: on or off; SHOWN also needs keys in the shown level.
bool WANTED();
void SETWANTED(bool on);
bool SHOWN();

// The animated parameters of the shown level, in the file's order.
std::vector<ROW> ROWS();

// The strip's rectangle in window pixels (the main window lays it out), and its parts: the ruler
// along its top, the labels' column on its left, a row per animated parameter.
struct AREA {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
void SETAREA(const AREA& area);
AREA GETAREA();
int32_t RULERHEIGHT();
int32_t ROWHEIGHT();
int32_t LABELWIDTH();
// The height the strip wants for its rows, at most half of available; 0 while not shown.
int32_t HEIGHT(int32_t available);

// The seconds the strip spans from 0 (the last key and the level's time fit, at least 8 s).
double SPAN();
// A key's time at an x of the strip and back.
double TIMEAT(int32_t x);
int32_t XOF(double seconds);

// Modifier bits that steer a drag.
constexpr uint16_t SUBDIVIDE = 1;  // Shift: to a quarter of a beat
constexpr uint16_t FREE = 2;       // Alt: anywhere (in whole tenths of a millisecond)
constexpr uint16_t VALUE = 4;      // Ctrl: the key's value, up and down
constexpr int32_t SUBDIVISIONS = 4;
// A time as a drag with these modifiers places a key.
double SNAPPED(double seconds, uint16_t modifiers);

struct HIT {
  enum KIND { NONE, RULER, PLAYHEAD, KEY, ROW } kind = NONE;
  int32_t row = -1;
  int32_t key = -1;  // KEY: its index in the row's keys
};
// What lies at a point of the window (keys win over the playhead, the playhead over the ruler).
HIT HITTEST(int32_t x, int32_t y);

// The pointer's left button: pressed, moved while held, let go. A press on a key selects it; on the
// ruler or the playhead it takes the playhead.
void PRESS(int32_t x, int32_t y, uint16_t modifiers);
void MOVE(int32_t x, int32_t y, uint16_t modifiers);
void RELEASE(int32_t x, int32_t y, uint16_t modifiers);
// Whether a key or the playhead is being dragged.
bool DRAGGING();

// The selected key (row and index), false when none.
bool SELECTED(int32_t& row, int32_t& key);
void SELECT(int32_t row, int32_t key);
// The selected key goes (Delete, the context menu's "Delete Key"): one step. False without one.
bool DELETESELECTED();
// The selected key takes a typed value (kept in the tool's range when it gives one): one step.
bool SETSELECTEDVALUE(int32_t value);
// How the value goes from the selected key to the next (the context menu's Step, Linear, Smooth):
// one step. False without a selected key or when it goes so already.
bool SETSELECTEDEASE(ANIMATION::EASE ease);
// The selected key's ease (STEP without one).
ANIMATION::EASE SELECTEDEASE();

// Where a key is drawn while dragged (its time and value as they would land), else where it is.
bool DRAWNKEY(int32_t row, int32_t key, double& seconds, int32_t& value);
// The playhead's time: where it is dragged, else the level's time on the timeline.
double PLAYHEAD();

// Whether the strip was clicked last (a click elsewhere ends it): the Delete key is then its own.
bool KEYBOARD();
void SETKEYBOARD(bool ours);

// Forgets selection and drag (a new game, the level changed).
void RESET();

}  // namespace TIMELINE
