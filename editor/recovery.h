#pragma once
// Recovery copies: while the game has unsaved changes, each running editor keeps a copy of it in the
// user's state folder ($XDG_STATE_HOME/halcyra-editor/recovery-<pid>-<n>.hlv), so that work
// survives a crash, a killed session or a signal. The copy follows a change within DELAY seconds
// (plus one pass of the loop), and a crash writes it at once from bytes prepared after the last
// change (editor/crash_guard.h). It is the tree text a save writes, so it opens like any game.
//
// Beside each copy a note (recovery-<pid>-<n>.lock) holds the game's path and, after a crash, the
// tool that was running. The editor holds an flock on the note while it runs: a copy whose note can
// be locked belongs to no running editor, and only such copies are offered at start, newest first.
// An editor never writes or removes another's copy. Its own copy goes when the work is saved,
// when the user lets it go (Discard, Don't Save), and on a clean close; a close by a signal leaves it.
#include <filesystem>
#include <functional>
#include <string>

#include "platform/dialog_layer.h"

namespace RECOVERY {

// Seconds a copy waits after the last write before the next one (a copy is a few kilobytes).
constexpr double DELAY = 1.0;

// This editor's copy (the note is made, and locked, on first need); empty when the state folder
// cannot be made.
std::filesystem::path FILE();

// After every change of the history (the main window's HISTORY::onChange): prepares the copy's
// bytes for the next write and for a crash.
void CHANGED();
// Once per pass of the loop, with the timer's seconds: writes the copy when the game is modified
// and changed since the last attempt, at most once per DELAY; removes the copy once the game is no
// longer modified. A copy opened with Open Recovered goes once this editor's copy is written.
void TICK(double seconds);
// Writes the copy now. Never over the file the game is saved to. Every failed write is logged as an
// ERROR line and changes nothing else. Gives whether a copy was written.
bool WRITE();
// The work is saved or given up: this editor's copy goes, and so does a recovered copy it opened.
void REMOVE();
// When the window closes: keep writes the copy and leaves it for the next start (a signal closed
// the editor with unsaved work); otherwise the copy and its note go. Either way the lock is let go.
void CLOSE(bool keep);

// Offers each copy of no running editor, newest first, in a modal dialog with the game's name, the
// time of its last change and the tool that was running when its editor crashed: Open Recovered
// opens it (open gets the copy's file name and the game's file name, "" when unknown, shows it as a
// modified game without a file and gives whether it did; a copy it could not open stays) and ends
// the offers; Discard removes it; a dialog closed otherwise leaves it for the next start. Gives
// whether one was opened.
bool OFFER(DIALOG::WINDOW* owner, const std::function<bool(const std::string&, const std::string&)>& open);

void RESETFORTESTS();

}  // namespace RECOVERY
