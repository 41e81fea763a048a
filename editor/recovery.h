#pragma once
// The recovery copy: while the game has unsaved changes, a copy of it is kept in the user's state
// folder ($XDG_STATE_HOME/halcyra-editor/recovery.hlv), written at most every PERIOD seconds and
// when the editor is ended by a signal, so that work survives a crash or a killed session. It is
// written like a save (same tree text writer, a temporary file renamed over the old copy) and so
// opens like any game. A successful save, undoing back to the saved game and a clean close remove
// it; a copy found at start is offered to the user.
#include <filesystem>
#include <functional>
#include <string>

#include "platform/dialog_layer.h"

namespace RECOVERY {

constexpr double PERIOD = 30.0;

// The copy's file name; empty when the state folder cannot be made.
std::filesystem::path FILE();

// Once per pass of the loop, with the timer's seconds: writes a copy when the game is modified,
// changed since the last copy and the last write lies PERIOD seconds back; removes this run's copy
// once the game is no longer modified.
void TICK(double seconds);
// Writes a copy of the game now. Never over the file the game is saved to. A failed write is
// logged once as an ERROR line and changes nothing else. Gives whether a copy was written.
bool WRITE();
// Removes the copy when this run wrote it or opened it; a copy left by an earlier run that the user
// has not answered for stays.
void REMOVE();

// Whether a copy is waiting (at start: one left by an earlier run).
bool FOUND();
// Asks, in a modal dialog, whether to open the copy found (Open Recovered) or throw it away
// (Discard). open gets the copy's file name and shows it as a modified game without a file. Gives
// whether it was opened.
bool OFFER(DIALOG::WINDOW* owner, const std::function<void(const std::string&)>& open);

void RESETFORTESTS();

}  // namespace RECOVERY
