#pragma once
// The level panel: the column of controls at the right of the main window (dialog 1100). It edits
// the game document as the user types and keeps the live side in step: showing a level rebuilds
// its tool instances in the tools and starts its music.
//
// Every control's handler runs for every notification the control sends, whatever its code, the
// panel's own writes to its fields included; the updating flag keeps the panel's own writing of the
// value field from being taken for the user's. The current level is RENDER::currentLevel, which the
// frame renderer draws.
//
// Texts read from the fields and lists are cut to 255 characters (names of any length that the
// document can hold behave alike).
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/tree.h"
#include "platform/dialog_layer.h"

namespace PANEL {

// The panel dialog; null until the main window made it.
extern DIALOG::WINDOW* window;

// The current instance: tool name, instance number and its parameter subtree in the current level
// (null when none).
struct CURRENTINSTANCE {
  std::string tool;
  int32_t number = 0;
  TREE::HEADER* subtree = nullptr;
};
extern CURRENTINSTANCE currentInstance;

// Set while the panel itself writes the value field.
extern bool updating;

// Longest text taken from a field or list entry.
constexpr size_t TEXTLIMIT = 255;

// The dialog procedure of dialog 1100.
bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code);

// Makes the panel as a child of the main window.
DIALOG::WINDOW* CREATE(DIALOG::WINDOW* mainWindow);

// Lists the document's levels and shows the oldest one (after New and Open).
void REFRESH();
// Shows a level: its fields, music, tool instances and lists.
void SELECTLEVEL(const std::string& name);
// Lists the current level's instances; the last one listed becomes current.
void LISTINSTANCES();
void SELECTINSTANCE(const std::string& tool, int32_t number);
// Lists the current tool's parameters and shows the last one's value.
void LISTPARAMS();
// Shows a parameter's value of the live instance in the value field (and in its inspector row).
void SHOWPARAM(const std::string& name);

// The parameter inspector: the rows below the instance list show every parameter of the current
// instance (LISTPARAMS fills them) with its live value, each editable in place; a value entered in
// a row is sent and stored as the value field does, and the row and the value field show each
// other's text. SYNCVALUES, once a frame, shows values the tools changed themselves (an instance
// dragged in the view) in the rows and the value field that are not being typed into.
void SYNCVALUES();

// Lets go of the current level and instance before the document's content is replaced, so nothing
// points into the old tree.
void FORGET();

// Selects an instance of the current level as the instance list would (the inspector shows it and
// the view marks it). False when the level has no such instance.
bool PICK(const std::string& tool, int32_t number);
// Selects the instance the view shows under the pointer (the one painted with handles in the last
// frame); false when there is none. The view calls it when a press begins.
bool PICKHOVERED();

// What the panel says in the status line now: a value the tool kept in its range, a name or size it
// refused, the links a deleted level took along. "" for nothing.
std::string NOTICE();

// Where a new instance goes when the view has the pointer: sets x and y (game units) and leaves them
// as they are otherwise (the game's middle). Empty in tests; the main loop sets it.
extern std::function<void(double& x, double& y)> pointer;

}  // namespace PANEL
