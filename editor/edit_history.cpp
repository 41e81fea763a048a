#include "editor/edit_history.h"

#include <deque>
#include <utility>
#include <vector>

#include "editor/document.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "foundation/app_state.h"
#include "foundation/tree.h"
#include "platform/dialog_layer.h"

namespace HISTORY {

std::function<void()> onChange;

namespace {

using namespace RESOURCE;

// One state of the document, and the step that led to it (unused for the first state).
struct STATE {
  TREE::HEADER document;
  std::string label;
  SELECTION before, after;

  STATE() = default;
  STATE(const STATE&) = delete;
  STATE& operator=(const STATE&) = delete;
  STATE(STATE&& other) noexcept
      : document(std::exchange(other.document, TREE::HEADER{})), label(std::move(other.label)),
        before(std::move(other.before)), after(std::move(other.after)) {}
  STATE& operator=(STATE&& other) noexcept {
    if (this != &other) {
      TREE::CLEAR(document);
      document = std::exchange(other.document, TREE::HEADER{});
      label = std::move(other.label);
      before = std::move(other.before);
      after = std::move(other.after);
    }
    return *this;
  }
  ~STATE() { TREE::CLEAR(document); }
};

std::deque<STATE> states;
size_t cursor = 0;        // the state the document is in
long savedAt = -1;        // the state a file holds; -1 for none
int32_t mergeKey = 0;     // the field whose typing extends the step at the cursor; 0 for none
int quietDepth = 0;
int commandDepth = 0;
bool haveBefore = false;  // a command is running and `before` holds the selection from its start
SELECTION before;
bool pending = false;  // a change reported during the running command
std::string pendingLabel;
int32_t pendingKey = 0;
uint64_t revision = 1;

void changed() {
  if (onChange) onChange();
}

void ensureStarted() {
  if (states.empty()) {
    STATE first;
    first.document = TREE::COPY(APP::document);
    states.push_back(std::move(first));
    cursor = 0;
    savedAt = 0;
  }
}

// Selects the entry with this text in a panel list, as the program does (no notification); gives
// whether there was one.
bool selectEntry(int32_t list, const std::string& text) {
  if (text.empty()) return false;
  const int32_t at = DIALOG::FINDENTRY(PANEL::window, list, text);
  if (at < 0) return false;
  DIALOG::SETSELECTION(PANEL::window, list, at);
  return true;
}

// Puts a copy of the state's document in place and shows it as Open does, then the selection.
void restore(const STATE& state, const SELECTION& selection) {
  QUIET quiet;
  PANEL::FORGET();
  TREE::CLEAR(APP::document);
  APP::document = TREE::COPY(state.document);
  if (PANEL::window == nullptr) return;
  DIALOG::SETTEXT(PANEL::window, IDC_WIDTH, TREE::GETSTRING(APP::document, "width"));
  DIALOG::SETTEXT(PANEL::window, IDC_HIGHT, TREE::GETSTRING(APP::document, "hight"));
  PANEL::REFRESH();
  // The refresh shows the oldest level; another one is shown only when it was selected then.
  if (selection.level != DIALOG::GETTEXT(PANEL::window, IDC_LEVELS) && selectEntry(IDC_LEVELS, selection.level))
    PANEL::SELECTLEVEL(DIALOG::GETTEXT(PANEL::window, IDC_LEVELS));
  if (selectEntry(IDC_INSTANCES, selection.instance)) {
    std::string tool;
    int32_t number = 0;
    DOCUMENT::SPLITLABEL(DIALOG::GETTEXT(PANEL::window, IDC_INSTANCES), tool, number);
    PANEL::SELECTINSTANCE(tool, number);
  }
  if (selectEntry(IDC_PARAMS, selection.parameter)) PANEL::SHOWPARAM(DIALOG::GETTEXT(PANEL::window, IDC_PARAMS));
}

void commit(const std::string& label, int32_t key);

}  // namespace

QUIET::QUIET() { ++quietDepth; }
QUIET::~QUIET() { --quietDepth; }

SELECTION CURRENTSELECTION() {
  if (!DIALOG::ISWINDOW(PANEL::window)) return SELECTION{};
  return SELECTION{DIALOG::GETTEXT(PANEL::window, IDC_LEVELS), DIALOG::GETTEXT(PANEL::window, IDC_INSTANCES),
                   DIALOG::GETTEXT(PANEL::window, IDC_PARAMS)};
}

void RESET(bool saved) {
  states.clear();
  STATE first;
  first.document = TREE::COPY(APP::document);
  states.push_back(std::move(first));
  cursor = 0;
  savedAt = saved ? 0 : -1;
  mergeKey = 0;
  ++revision;
  changed();
}

void CHANGED(const std::string& label, int32_t key) {
  if (quietDepth > 0) return;
  if (commandDepth > 0) {
    // A command's handler may set fields whose own handlers change the document too: the command
    // is one step, named by the last report, which is the outermost handler's.
    pendingLabel = label;
    pendingKey = key;
    pending = true;
    return;
  }
  commit(label, key);
}

namespace {
void commit(const std::string& label, int32_t key) {
  ensureStarted();
  ++revision;
  if (key != 0 && key == mergeKey && cursor > 0) {
    STATE& top = states[cursor];
    TREE::CLEAR(top.document);
    top.document = TREE::COPY(APP::document);
    top.after = CURRENTSELECTION();
    changed();
    return;
  }
  // A new change after undos: the undone steps are gone (and with them, maybe, the saved state).
  while (states.size() > cursor + 1) states.pop_back();
  if (savedAt > static_cast<long>(cursor)) savedAt = -1;
  STATE step;
  step.document = TREE::COPY(APP::document);
  step.label = label;
  step.before = haveBefore ? before : CURRENTSELECTION();
  step.after = CURRENTSELECTION();
  states.push_back(std::move(step));
  cursor = states.size() - 1;
  while (states.size() > LIMIT + 1) {
    states.pop_front();
    --cursor;
    savedAt = savedAt > 0 ? savedAt - 1 : -1;
  }
  mergeKey = key;
  changed();
}
}  // namespace

void SEAL() { mergeKey = 0; }

void COMMANDBEGIN(int32_t id, int32_t code) {
  if (commandDepth++ > 0 || quietDepth > 0) return;
  if (mergeKey != 0 && (id != mergeKey || code == DIALOG::NOTIFY_KILLFOCUS)) mergeKey = 0;
  before = CURRENTSELECTION();
  haveBefore = true;
}

void COMMANDEND() {
  if (commandDepth == 0 || --commandDepth > 0) return;
  if (pending) {
    pending = false;
    commit(pendingLabel, pendingKey);
  }
  haveBefore = false;
}

bool CANUNDO() { return cursor > 0 && cursor < states.size(); }
bool CANREDO() { return cursor + 1 < states.size(); }
std::string UNDOLABEL() { return CANUNDO() ? states[cursor].label : ""; }
std::string REDOLABEL() { return CANREDO() ? states[cursor + 1].label : ""; }
size_t UNDOSTEPS() { return CANUNDO() ? cursor : 0; }

bool UNDO() {
  SEAL();
  if (!CANUNDO()) return false;
  const SELECTION selection = states[cursor].before;
  --cursor;
  ++revision;
  restore(states[cursor], selection);
  changed();
  return true;
}

bool REDO() {
  SEAL();
  if (!CANREDO()) return false;
  ++cursor;
  ++revision;
  restore(states[cursor], states[cursor].after);
  changed();
  return true;
}

bool MODIFIED() { return !states.empty() && savedAt != static_cast<long>(cursor); }

void MARKSAVED() {
  ensureStarted();
  SEAL();  // typing on after a save is a change of its own
  savedAt = static_cast<long>(cursor);
  changed();
}

uint64_t REVISION() { return revision; }

void CLEARFORTESTS() {
  states.clear();
  cursor = 0;
  savedAt = -1;
  mergeKey = 0;
  quietDepth = 0;
  commandDepth = 0;
  pending = false;
  haveBefore = false;
  onChange = nullptr;
}

}  // namespace HISTORY
