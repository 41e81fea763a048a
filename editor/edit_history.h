#pragma once
// The edit history: every change of the game document is one step that can be undone and redone,
// and the document is modified while it differs from the step that was last opened or saved.
//
// Each step keeps a whole copy of the document (games are a few kilobytes), the name of the change
// ("Add Level") and the panel's selection before and after it. Undo and redo put a copy back the
// way Open does (size fields, panel refilled, the tools get the level again, its music restarts)
// and then select the level, instance and parameter of that moment where they still exist.
//
// The panel and the view report each change with CHANGED, after the change is complete. Typing in
// one field is one step: CHANGED with the field's number as merge key extends the last step until
// the field loses the focus, another control is used, or SEAL is called.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace HISTORY {

// Steps kept; the oldest are dropped beyond this.
constexpr size_t LIMIT = 256;

struct SELECTION {
  std::string level;      // the level list's selected entry
  std::string instance;   // the instance list's selected label
  std::string parameter;  // the parameter list's selected entry
};

// The document as it is now becomes the only state of a new history (after New, Open and at
// start). saved: whether it is what a file holds; a recovered document is not.
void RESET(bool saved = true);

// The one call for a change of the document: records the document as it is now as a new step
// named label, dropping the steps that were undone. A mergeKey other than 0 lets the next CHANGED
// with the same key replace this step instead of adding one (typing in one field). Ignored while a
// QUIET scope is open.
void CHANGED(const std::string& label, int32_t mergeKey = 0);
// Ends the step that is being typed, so the next change is a step of its own.
void SEAL();

// The panel's commands are bracketed by these (use COMMANDSCOPE): the outermost one notes the
// selection as it was before the command and seals a typed step when another control is used or
// the typed field loses the focus (code: the dialog layer's notification code).
void COMMANDBEGIN(int32_t id, int32_t code);
void COMMANDEND();
struct COMMANDSCOPE {
  COMMANDSCOPE(int32_t id, int32_t code) { COMMANDBEGIN(id, code); }
  ~COMMANDSCOPE() { COMMANDEND(); }
  COMMANDSCOPE(const COMMANDSCOPE&) = delete;
  COMMANDSCOPE& operator=(const COMMANDSCOPE&) = delete;
};

// While one is open, changes are not recorded: the panel's own writing of its fields during Open,
// New, undo and redo is part of showing the document, not an edit.
struct QUIET {
  QUIET();
  ~QUIET();
  QUIET(const QUIET&) = delete;
  QUIET& operator=(const QUIET&) = delete;
};

bool CANUNDO();
bool CANREDO();
// Names of the steps undo and redo would take back or do again ("" when there is none).
std::string UNDOLABEL();
std::string REDOLABEL();
// Puts the document of the step before / after back and shows it. False when there is none.
bool UNDO();
bool REDO();
// Steps that can be undone now.
size_t UNDOSTEPS();

// Whether the document differs from what was last opened or saved.
bool MODIFIED();
// The document as it is now is what the file holds (after a successful save).
void MARKSAVED();
// Changes whenever the document's content may have changed (any step, undo, redo, reset).
uint64_t REVISION();

// The panel's selection now.
SELECTION CURRENTSELECTION();

// Called after every change of the history's state (steps, undo, redo, reset, saved); the main
// window updates its Edit menu and caption here.
extern std::function<void()> onChange;

// Test support: forgets every step.
void CLEARFORTESTS();

}  // namespace HISTORY
