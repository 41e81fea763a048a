/*
 * Keeps dialogs as plain records and runs a message-driven dialog system on them: the program
 * reads and changes controls by id, the USER... functions act as a person at the screen would, and
 * a dialog's procedure hears of it through SEND. That procedure may destroy dialogs or refill
 * lists while it runs, so code that goes on after a notification looks its control up again.
 * TAKESINPUT decides which dialogs the user can touch while a modal one is open. MODAL holds its
 * caller in a loop over the pump, so SETPUMP has to come first. Records, modal stack, pump and
 * base units are shared without a lock, which ties the layer to one thread.
 */
#include "platform/dialog_layer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

namespace DIALOG {
namespace {

// Every dialog ever made. A destroyed dialog keeps its (emptied) record until RESETFORTESTS, so a
// handle kept by a caller never points at freed memory or at a newer dialog.
std::vector<std::unique_ptr<WINDOW>> windows;
// Innermost modal dialog last; MODAL adds and removes the entries, ACTIVEMODAL reads them from the
// back.
std::vector<WINDOW*> modalStack;
std::function<void()> pumpPass;
// Not set back by RESETFORTESTS, so a serial is not handed out again after a reset.
uint64_t nextSerial = 1;

constexpr int32_t DEFAULT_CHAR_WIDTH = 7;
constexpr int32_t DEFAULT_CHAR_HEIGHT = 13;
// Pixels per 4 horizontal and per 8 vertical dialog units. SETBASEUNITS keeps both above zero,
// because WIDTHTODLU and RESCALE divide by them.
int32_t baseX = DEFAULT_CHAR_WIDTH;
int32_t baseY = DEFAULT_CHAR_HEIGHT;

// Read-only fields count here, so they get focus and change notifications too; the functions that
// type or delete text test for KIND::EDIT themselves.
bool isEdit(const CONTROL& c) { return c.def.kind == KIND::EDIT || c.def.kind == KIND::READONLY; }
bool isList(const CONTROL& c) { return c.def.kind == KIND::LISTBOX || c.def.kind == KIND::DROPDOWN; }
bool notifiesSelection(const CONTROL& c) {
  return c.def.kind == KIND::DROPDOWN || (c.def.styles & STYLE_NOTIFY) != 0;
}

bool lessCaseBlind(const std::string& a, const std::string& b) {
  // The casts matter: tolower is undefined for a negative char, which a byte above 127 can be.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// Built on the sort order, so two texts are equal here exactly when a sorted list would rank
// neither before the other.
bool equalCaseBlind(const std::string& a, const std::string& b) {
  return !lessCaseBlind(a, b) && !lessCaseBlind(b, a);
}

// Scales the edges, not the size, so neighbours that touch in units also touch in pixels. At 7
// pixels per 4 units, x 1 width 1 becomes 2 to 4, and x 2 width 1 becomes 4 to 5: the widths
// differ by a pixel, but no gap opens.
RECT scaled(int32_t x, int32_t y, int32_t width, int32_t height) {
  RECT r;
  r.left = DLUTOPIXELX(x);
  r.top = DLUTOPIXELY(y);
  r.right = DLUTOPIXELX(x + width);
  r.bottom = DLUTOPIXELY(y + height);
  return r;
}

// Builds the record without telling the procedure; CREATE and MODAL send MSG_INIT once the place
// is settled. The addresses of def and menu are kept, so both must outlive the record, while each
// control's definition is copied.
WINDOW* make(const DIALOGDEF& def, PROC proc, WINDOW* parent, const MENUDEF* menu, bool modal) {
  auto w = std::make_unique<WINDOW>();
  w->def = &def;
  w->menu = menu;
  w->proc = proc;
  w->parent = parent;
  w->modal = modal;
  w->serial = nextSerial++;
  w->rect = scaled(def.x, def.y, def.width, def.height);
  for (const CONTROLDEF& cd : def.controls) {
    CONTROL c;
    c.def = cd;
    c.text = cd.text;
    c.rect = scaled(cd.x, cd.y, cd.width, cd.height);
    // One field serves several kinds: the chosen entry of a list, the tick of a check box (0 or 1)
    // and the position of a trackbar.
    if (cd.kind == KIND::CHECKBOX || cd.kind == KIND::TRACKBAR) c.selection = 0;  // clear, at the start
    w->controls.push_back(std::move(c));
  }
  windows.push_back(std::move(w));
  return windows.back().get();
}

// A dialog counts as its own descendant, which DESTROY and TAKESINPUT rely on.
bool descendsFrom(const WINDOW* w, const WINDOW* ancestor) {
  for (const WINDOW* p = w; p != nullptr; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

// Runs the dialog's procedure before it returns. A CONTROL pointer taken earlier may dangle
// afterwards, since DESTROY empties the control list.
void notify(WINDOW* dialog, int32_t id, int32_t code) { SEND(dialog, MSG_COMMAND, id, code); }

// The control the user acts on: only in a dialog that takes input.
CONTROL* userItem(WINDOW* dialog, int32_t id) {
  if (!TAKESINPUT(dialog)) return nullptr;
  CONTROL* c = ITEM(dialog, id);
  return c != nullptr && c->enabled ? c : nullptr;
}

}  // namespace

// Changes the units alone; rectangles already worked out stay as they are until RESCALE. A size of
// zero or less falls back to the default.
void SETBASEUNITS(int32_t charWidth, int32_t charHeight) {
  baseX = charWidth > 0 ? charWidth : DEFAULT_CHAR_WIDTH;
  baseY = charHeight > 0 ? charHeight : DEFAULT_CHAR_HEIGHT;
}

// Adding half the divisor rounds to the nearest pixel: 50 units at 7 give (350 + 2) / 4 = 88 for
// an exact 87.5.
int32_t DLUTOPIXELX(int32_t units) { return (units * baseX + 2) / 4; }
int32_t DLUTOPIXELY(int32_t units) { return (units * baseY + 4) / 8; }

double WIDTHTODLU(int32_t pixels) { return pixels * 4.0 / baseX; }
int32_t WIDTHTOPIXELS(double units) { return static_cast<int32_t>(std::lround(units * baseX / 4.0)); }

void RESCALE(int32_t charWidth, int32_t charHeight) {
  // Taken before the units change, as the modal positions below are scaled by new over old.
  const int32_t oldX = baseX, oldY = baseY;
  SETBASEUNITS(charWidth, charHeight);
  std::vector<WINDOW*> tops;
  for (WINDOW* w : ALL()) {
    for (CONTROL& c : w->controls) c.rect = scaled(c.def.x, c.def.y, c.def.width, c.def.height);
    const RECT table = scaled(w->def->x, w->def->y, w->def->width, w->def->height);
    // A top-level dialog keeps its pixel rectangle and is asked to lay itself out again instead.
    if (w->parent == nullptr && !w->modal) {
      tops.push_back(w);
    } else if (w->modal) {
      // The place is scaled from where the dialog stands, the size comes from its definition: a
      // left edge of 70 moves to 140 when the base goes from 7 to 14.
      const int32_t x = w->rect.left * baseX / oldX, y = w->rect.top * baseY / oldY;
      w->rect = RECT{x, y, x + table.width(), y + table.height()};
    } else {
      // A child returns to its defined place; any other place its parent gave it has to be set
      // again when the parent gets MSG_SIZE.
      w->rect = table;
    }
  }
  // Sent after every dialog has been rescaled, so no handler meets a mix of old and new sizes.
  // SEND skips a dialog that an earlier handler destroyed.
  for (WINDOW* w : tops) SEND(w, MSG_SIZE);
}

// The placement is set before MSG_INIT, so the handler can already lay out for the final size.
// Null comes back when that handler destroyed the dialog.
WINDOW* CREATE(const DIALOGDEF& def, PROC proc, WINDOW* parent, const MENUDEF* menu, const RECT* placement) {
  WINDOW* w = make(def, proc, parent, menu, false);
  if (placement != nullptr) w->rect = *placement;
  SEND(w, MSG_INIT);
  return ISWINDOW(w) ? w : nullptr;
}

// Answers -1 when no pump is set, the value given to ENDDIALOG when the dialog was ended, and 0
// when it was destroyed or the pump vanished first.
int32_t MODAL(const DIALOGDEF& def, PROC proc, WINDOW* owner) {
  if (!pumpPass) return -1;
  WINDOW* w = make(def, proc, owner, nullptr, true);
  // Centred over the top-level dialog that holds the owner (a small child such as the panel would
  // push it off the window), kept inside it where it fits; the rectangle is the owner's coordinates.
  if (ISWINDOW(owner)) {
    // The owner's client origin in the top-level client area, as the drawer places it.
    int32_t ownerX = 0, ownerY = 0;
    const WINDOW* top = owner;
    // Adds up the offsets from the owner to the top-level dialog, whose own place is left out.
    // With an owner at x 600 in a window 1000 wide, a dialog 300 wide gets (1000 - 300) / 2 - 600
    // = -250, which lands at 350 in the window.
    for (const WINDOW* p = owner; p != nullptr; p = p->parent) {
      top = p;
      if (p->parent == nullptr && !p->modal) break;
      ownerX += p->rect.left;
      ownerY += p->rect.top;
    }
    const RECT t = top->parent == nullptr && !top->modal ? top->rect : owner->rect;
    const int32_t width = w->rect.width(), height = w->rect.height();
    // The floor of 0 is applied before the owner's offset is taken off, so a dialog larger than
    // the window starts at its top left corner and keeps its title in reach.
    const int32_t x = std::max(0, (t.width() - width) / 2) - ownerX;
    const int32_t y = std::max(0, (t.height() - height) / 2) - ownerY;
    w->rect = RECT{x, y, x + width, y + height};
  }
  // On the stack before MSG_INIT, so a modal dialog opened by the handler lies above this one.
  modalStack.push_back(w);
  SEND(w, MSG_INIT);
  // Tested before the first pass: a handler that calls ENDDIALOG during MSG_INIT closes the dialog
  // without a single pass.
  while (ISWINDOW(w) && !w->ended) {
    std::function<void()> pass = pumpPass;  // the pass may replace the pump
    if (!pass) break;
    pass();
  }
  modalStack.erase(std::remove(modalStack.begin(), modalStack.end(), w), modalStack.end());
  // Readable even if the dialog was destroyed inside the loop, because DESTROY leaves the record
  // in place; a result set before that still counts.
  int32_t result = w->ended ? w->result : 0;
  DESTROY(w);
  return result;
}

// Only marks the dialog. It stays alive until the running pass returns to MODAL, so the handler
// that called this can still read its controls, though TAKESINPUT already refuses the user.
void ENDDIALOG(WINDOW* dialog, int32_t result) {
  if (!ISWINDOW(dialog)) return;
  dialog->ended = true;
  dialog->result = result;
}

void SETPUMP(std::function<void()> pump) { pumpPass = std::move(pump); }

// Takes the children, and the modal dialogs owned by them, along with the dialog. No message is
// sent, so a procedure does not hear of its end. Parent links of dead records stay, which lets the
// walk find descendants in whatever order they lie.
void DESTROY(WINDOW* dialog) {
  if (!ISWINDOW(dialog)) return;
  for (auto& w : windows) {
    if (w->alive && descendsFrom(w.get(), dialog)) {
      w->alive = false;
      w->controls.clear();
      w->focus = 0;
    }
  }
}

// Compares addresses without following the given pointer, so a stale handle may be passed.
bool ISWINDOW(const WINDOW* dialog) {
  if (dialog == nullptr) return false;
  for (const auto& w : windows)
    if (w.get() == dialog) return w->alive;
  return false;
}

// False also stands for a dead dialog or a missing procedure, not just for a message the procedure
// declined.
bool SEND(WINDOW* dialog, int32_t message, int32_t id, int32_t code) {
  if (!ISWINDOW(dialog) || dialog->proc == nullptr) return false;
  return dialog->proc(dialog, message, id, code);
}

// A copy in order of creation: handlers called while a caller walks it may create dialogs, which
// would upset a walk over the shared list itself.
std::vector<WINDOW*> ALL() {
  std::vector<WINDOW*> all;
  for (auto& w : windows)
    if (w->alive) all.push_back(w.get());
  return all;
}

// Skips dialogs already ended, so the one beneath takes input again even before the inner MODAL
// call has returned.
WINDOW* ACTIVEMODAL() {
  for (auto it = modalStack.rbegin(); it != modalStack.rend(); ++it)
    if (ISWINDOW(*it) && !(*it)->ended) return *it;
  return nullptr;
}

bool TAKESINPUT(const WINDOW* dialog) {
  if (!ISWINDOW(dialog)) return false;
  // A modal dialog that was ended is on its way out: nothing in it can be touched any more.
  for (const WINDOW* p = dialog; p != nullptr; p = p->parent)
    if (p->modal && p->ended) return false;
  const WINDOW* top = ACTIVEMODAL();
  // With a modal dialog open, input reaches that dialog and whatever hangs below it through parent
  // links.
  return top == nullptr || descendsFrom(dialog, top);
}

RECT CLIENTRECT(const WINDOW* dialog) {
  if (!ISWINDOW(dialog)) return RECT{};
  return RECT{0, 0, dialog->rect.width(), dialog->rect.height()};
}

RECT WINDOWRECT(const WINDOW* dialog) { return ISWINDOW(dialog) ? dialog->rect : RECT{}; }

// Negative sizes become 0. MSG_SIZE follows a change of size, not of place, so a size handler that
// calls this with the size it already has does not set itself off again.
void MOVE(WINDOW* dialog, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!ISWINDOW(dialog)) return;
  width = std::max(0, width);
  height = std::max(0, height);
  bool resized = width != dialog->rect.width() || height != dialog->rect.height();
  dialog->rect = RECT{x, y, x + width, y + height};
  if (resized) SEND(dialog, MSG_SIZE);
}

// Ids of 0 or less find nothing, which is what lets a focus of 0 mean no control. Among duplicate
// ids the first in the definition wins. The pointer holds until the dialog is destroyed.
CONTROL* ITEM(WINDOW* dialog, int32_t id) {
  if (!ISWINDOW(dialog) || id <= 0) return nullptr;
  for (CONTROL& c : dialog->controls)
    if (c.def.id == id) return &c;
  return nullptr;
}

const CONTROL* ITEM(const WINDOW* dialog, int32_t id) { return ITEM(const_cast<WINDOW*>(dialog), id); }

RECT CONTROLRECT(const WINDOW* dialog, int32_t id) {
  const CONTROL* c = ITEM(dialog, id);
  return c != nullptr ? c->rect : RECT{};
}

void MOVECONTROL(WINDOW* dialog, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (CONTROL* c = ITEM(dialog, id)) c->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
}

// Starts from the defined rectangles each time, so repeated calls do not add up. For a dialog
// defined 350 pixels wide and now 450, a rule of left 0.5 and right 1 moves the left edge by 50
// and the right by 100. A dialog narrower than defined keeps its defined layout.
void FOLLOWWIDTH(WINDOW* dialog, const std::function<FOLLOW(const CONTROL&)>& rule) {
  if (!ISWINDOW(dialog)) return;
  const int32_t extra = std::max(0, dialog->rect.width() - DLUTOPIXELX(dialog->def->width));
  for (CONTROL& c : dialog->controls) {
    RECT r = scaled(c.def.x, c.def.y, c.def.width, c.def.height);
    const FOLLOW follow = rule ? rule(c) : FOLLOW{};
    r.left += static_cast<int32_t>(std::lround(extra * follow.left));
    // Keeps the width from going negative when the left edge follows further than the right.
    r.right = std::max(r.left, r.right + static_cast<int32_t>(std::lround(extra * follow.right)));
    c.rect = r;
  }
}

std::string GETTEXT(const WINDOW* dialog, int32_t id) {
  const CONTROL* c = ITEM(dialog, id);
  if (c == nullptr) return "";
  // A list has no text of its own; it answers its chosen entry, or an empty string when none is
  // chosen.
  if (isList(*c)) return GETENTRY(dialog, id, c->selection);
  return c->text;
}

void SETTEXT(WINDOW* dialog, int32_t id, const std::string& text) {
  CONTROL* c = ITEM(dialog, id);
  if (c == nullptr || isList(*c)) return;
  c->text = text;
  // Sent for a set by the program too, and even when the text is the same, so a change handler
  // that sets its own field calls itself again.
  if (isEdit(*c)) notify(dialog, id, NOTIFY_CHANGE);
}

int32_t ADDENTRY(WINDOW* dialog, int32_t id, const std::string& text) {
  CONTROL* c = ITEM(dialog, id);
  if (c == nullptr || !isList(*c)) return -1;
  auto at = c->entries.end();
  // An entry equal but for case goes behind those present: "alpha" added to "Alpha", "beta" gets
  // index 1. The search counts on the entries being in order already.
  if (c->def.styles & STYLE_SORTED) at = std::upper_bound(c->entries.begin(), c->entries.end(), text, lessCaseBlind);
  int32_t index = static_cast<int32_t>(at - c->entries.begin());
  c->entries.insert(at, text);
  // Keeps the same entry chosen: with entry 2 selected, an insertion at 1 makes it 3. No
  // selection, -1, stays as it is.
  if (c->selection >= index) ++c->selection;
  return index;
}

int32_t INSERTENTRY(WINDOW* dialog, int32_t id, int32_t index, const std::string& text) {
  CONTROL* c = ITEM(dialog, id);
  if (c == nullptr || !isList(*c)) return -1;
  int32_t count = static_cast<int32_t>(c->entries.size());
  // An index out of range, such as -1, means the end; the index really used is returned.
  if (index < 0 || index > count) index = count;
  c->entries.insert(c->entries.begin() + index, text);
  if (c->selection >= index) ++c->selection;
  return index;
}

void DELETEENTRY(WINDOW* dialog, int32_t id, int32_t index) {
  CONTROL* c = ITEM(dialog, id);
  if (c == nullptr || index < 0 || index >= static_cast<int32_t>(c->entries.size())) return;
  c->entries.erase(c->entries.begin() + index);
  // Deleting the chosen entry leaves nothing chosen rather than its neighbour, and the dialog is
  // not notified.
  if (c->selection == index) c->selection = -1;
  else if (c->selection > index) --c->selection;
}

void RESETCONTENT(WINDOW* dialog, int32_t id) {
  CONTROL* c = ITEM(dialog, id);
  if (c == nullptr) return;
  c->entries.clear();
  c->selection = -1;
}

int32_t COUNT(const WINDOW* dialog, int32_t id) {
  const CONTROL* c = ITEM(dialog, id);
  return c != nullptr ? static_cast<int32_t>(c->entries.size()) : 0;
}

std::string GETENTRY(const WINDOW* dialog, int32_t id, int32_t index) {
  const CONTROL* c = ITEM(dialog, id);
  if (c == nullptr || index < 0 || index >= static_cast<int32_t>(c->entries.size())) return "";
  return c->entries[static_cast<size_t>(index)];
}

int32_t GETSELECTION(const WINDOW* dialog, int32_t id) {
  const CONTROL* c = ITEM(dialog, id);
  return c != nullptr ? c->selection : -1;
}

void SETSELECTION(WINDOW* dialog, int32_t id, int32_t index) {
  CONTROL* c = ITEM(dialog, id);
  if (c == nullptr) return;
  // An index outside the list clears the selection. Unlike USERSELECT this sends nothing, so a
  // handler can call it without being called back.
  c->selection = index >= 0 && index < static_cast<int32_t>(c->entries.size()) ? index : -1;
}

bool ISCHECKED(const WINDOW* dialog, int32_t id) {
  const CONTROL* c = ITEM(dialog, id);
  return c != nullptr && c->def.kind == KIND::CHECKBOX && c->selection == 1;
}

void SETCHECK(WINDOW* dialog, int32_t id, bool checked) {
  CONTROL* c = ITEM(dialog, id);
  if (c != nullptr && c->def.kind == KIND::CHECKBOX) c->selection = checked ? 1 : 0;
}

int32_t GETPOS(const WINDOW* dialog, int32_t id) {
  const CONTROL* c = ITEM(dialog, id);
  return c != nullptr && c->def.kind == KIND::TRACKBAR ? std::max(0, c->selection) : 0;
}

void SETPOS(WINDOW* dialog, int32_t id, int32_t position) {
  CONTROL* c = ITEM(dialog, id);
  // std::clamp needs its upper bound at or above the lower one, which is why SETMAXIMUM refuses a
  // negative maximum.
  if (c != nullptr && c->def.kind == KIND::TRACKBAR) c->selection = std::clamp(position, 0, c->maximum);
}

int32_t GETMAXIMUM(const WINDOW* dialog, int32_t id) {
  const CONTROL* c = ITEM(dialog, id);
  return c != nullptr && c->def.kind == KIND::TRACKBAR ? c->maximum : 0;
}

void SETMAXIMUM(WINDOW* dialog, int32_t id, int32_t maximum) {
  CONTROL* c = ITEM(dialog, id);
  if (c == nullptr || c->def.kind != KIND::TRACKBAR) return;
  c->maximum = std::max(0, maximum);
  // Pulls the position in with the limit, without a notification: 80 becomes 50 when the maximum
  // drops to 50.
  c->selection = std::clamp(c->selection, 0, c->maximum);
}

int32_t FINDENTRY(const WINDOW* dialog, int32_t id, const std::string& text) {
  const CONTROL* c = ITEM(dialog, id);
  if (c == nullptr) return -1;
  for (size_t i = 0; i < c->entries.size(); ++i)
    if (equalCaseBlind(c->entries[i], text)) return static_cast<int32_t>(i);
  return -1;
}

// Stops the user, not the program: userItem no longer finds a disabled control, while SETTEXT and
// its like go on working. The focus is left where it is.
void ENABLE(WINDOW* dialog, int32_t id, bool enabled) {
  if (CONTROL* c = ITEM(dialog, id)) c->enabled = enabled;
}

bool ISENABLED(const WINDOW* dialog, int32_t id) {
  const CONTROL* c = ITEM(dialog, id);
  return c != nullptr && c->enabled;
}

void MARK(WINDOW* dialog, int32_t id, bool marked, const std::string& tooltip) {
  if (CONTROL* c = ITEM(dialog, id)) {
    c->marked = marked;
    c->tooltip = tooltip;
  }
}

bool ISMARKED(const WINDOW* dialog, int32_t id) {
  const CONTROL* c = ITEM(dialog, id);
  return c != nullptr && c->marked;
}

void SETTOOLTIP(WINDOW* dialog, int32_t id, const std::string& tooltip) {
  if (CONTROL* c = ITEM(dialog, id)) c->tooltip = tooltip;
}

std::string TOOLTIP(const WINDOW* dialog, int32_t id) {
  const CONTROL* c = ITEM(dialog, id);
  return c != nullptr ? c->tooltip : "";
}

void SETRANGE(WINDOW* dialog, int32_t id, const NUMBERRANGE& range) {
  if (CONTROL* c = ITEM(dialog, id)) {
    c->range = range;
    // Puts the range in order for its users: USERDRAGBY divides by the step, and std::clamp needs
    // least not above greatest. Reversed limits are dropped, not swapped, and a slider goes with
    // them because it needs two ends.
    if (c->range.step < 1) c->range.step = 1;
    if (c->range.limited && c->range.least > c->range.greatest) c->range.limited = false;
    if (!c->range.limited) c->range.slider = false;
  }
}

NUMBERRANGE GETRANGE(const WINDOW* dialog, int32_t id) {
  const CONTROL* c = ITEM(dialog, id);
  return c != nullptr ? c->range : NUMBERRANGE{};
}

// Takes 64 bits so that a sum past the 32-bit range arrives whole and is cut here: 3000000000
// without limits gives 2147483647.
int32_t CLAMP(const NUMBERRANGE& range, int64_t value) {
  if (range.limited) value = std::clamp<int64_t>(value, range.least, range.greatest);
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool DRAGGABLE(const WINDOW* dialog, int32_t id) {
  const CONTROL* c = ITEM(dialog, id);
  return c != nullptr && c->enabled && c->def.kind == KIND::EDIT && (c->def.styles & STYLE_DRAG) != 0;
}

void USERDRAGBEGIN(WINDOW* dialog, int32_t id) {
  if (userItem(dialog, id) == nullptr || !DRAGGABLE(dialog, id)) return;
  USERFOCUS(dialog, id);
  CONTROL* c = ITEM(dialog, id);
  // Moving the focus runs handlers, which may destroy the dialog or send the focus elsewhere; then
  // no drag starts.
  if (c == nullptr || dialog->focus != id) return;
  // The number the field shows is where the drag starts; a field that shows none starts at 0.
  const char* text = c->text.c_str();
  char* end = nullptr;
  const double shown = std::strtod(text, &end);
  // Reads a leading number, so "12abc" starts at 12 and "12.6" at 13. The clamp to 4e18 keeps
  // llround inside 64 bits.
  const int64_t start = end != text && std::isfinite(shown) ? std::llround(std::clamp(shown, -4e18, 4e18)) : 0;
  c->drag = CONTROL::DRAG{true, CLAMP(c->range, start), 0.0};
}

// Works from the start value and the whole way moved, so rounding does not build up from call to
// call. From 10 with step 5, three pixels at normal pace make 15, three steps, and the field shows
// 25.
void USERDRAGBY(WINDOW* dialog, int32_t id, double pixels, DRAGPACE pace) {
  CONTROL* c = userItem(dialog, id);
  if (c == nullptr || !c->drag.active || !std::isfinite(pixels)) return;
  const double perPixel = pace == DRAGPACE::FINE ? 0.1 : pace == DRAGPACE::COARSE ? 10.0 : 1.0;
  const NUMBERRANGE& r = c->range;
  c->drag.moved += pixels * perPixel * r.step;
  // Distance past a limit is forgotten, so turning back acts at once: from 90 with a greatest of
  // 100, 50 pixels forward and 3 back show 97 at step 1.
  if (r.limited) c->drag.moved = std::clamp(c->drag.moved, double(r.least) - c->drag.start, double(r.greatest) - c->drag.start);
  // Whole steps only; the tiny allowance keeps ten tenths of a step from falling short of one.
  const double steps = std::trunc(c->drag.moved / r.step + std::copysign(1e-9, c->drag.moved));
  const std::string text = std::to_string(CLAMP(r, c->drag.start + static_cast<int64_t>(steps) * r.step));
  if (c->text == text) return;
  c->text = text;
  notify(dialog, id, NOTIFY_CHANGE);
}

void USERDRAGEND(WINDOW* dialog, int32_t id) {
  // Looked up without the input test, so a drag also ends on a control that was disabled halfway.
  // It is cleared before USERLEAVE, whose handler thus finds it over.
  CONTROL* c = ITEM(dialog, id);
  if (c == nullptr || !c->drag.active) return;
  c->drag = CONTROL::DRAG{};
  USERLEAVE(dialog, id);
}

void USERDRAG(WINDOW* dialog, int32_t id, double pixels, DRAGPACE pace) {
  USERDRAGBEGIN(dialog, id);
  USERDRAGBY(dialog, id, pixels, pace);
  USERDRAGEND(dialog, id);
}

namespace {
// The edge belongs to child dialogs whose definition asks for it; modal and top-level dialogs have
// none.
bool hasEdge(const WINDOW* dialog) {
  return TAKESINPUT(dialog) && dialog->parent != nullptr && !dialog->modal && (dialog->def->styles & DS_LEFTEDGE) != 0;
}
}  // namespace

void USEREDGEBEGIN(WINDOW* dialog) {
  if (!hasEdge(dialog)) return;
  dialog->edge = WINDOW::EDGEDRAG{true, dialog->rect.width(), 0.0};
}

// Moving left widens: from 200, a way of -30 asks for 230, and +250 asks for 0. The dialog's own
// rectangle is not touched here; the parent gets the wanted width with MSG_EDGE and decides.
void USEREDGEBY(WINDOW* dialog, double pixels) {
  if (!hasEdge(dialog) || !dialog->edge.active || !std::isfinite(pixels)) return;
  dialog->edge.moved += pixels;
  // The edge follows the pointer: the width is always the start's less the whole way dragged, so a
  // drag that went past where the parent stops the edge comes back with the pointer.
  const double wanted = std::clamp(dialog->edge.start - dialog->edge.moved, 0.0, double(INT32_MAX));
  SEND(dialog->parent, MSG_EDGE, dialog->def->id, static_cast<int32_t>(std::lround(wanted)));
}

void USEREDGEEND(WINDOW* dialog) {
  if (ISWINDOW(dialog)) dialog->edge = WINDOW::EDGEDRAG{};
}

void USEREDGE(WINDOW* dialog, double pixels) {
  USEREDGEBEGIN(dialog);
  USEREDGEBY(dialog, pixels);
  USEREDGEEND(dialog);
}

// The cast makes bytes above 127 pass as text instead of looking like negative control codes. In a
// digits field a minus is accepted at any position.
bool ACCEPTSCHAR(uint32_t styles, char c) {
  if (static_cast<unsigned char>(c) < 32) return false;
  if (styles & STYLE_DIGITS) return (c >= '0' && c <= '9') || c == '-';
  return true;
}

void USERFOCUS(WINDOW* dialog, int32_t id) {
  if (userItem(dialog, id) != nullptr) SETFOCUS(dialog, id);
}

// The new focus is in place before the old field hears NOTIFY_KILLFOCUS, so its handler sees where
// the focus went. Setting the focus where it already is sends nothing.
void SETFOCUS(WINDOW* dialog, int32_t id) {
  CONTROL* c = ITEM(dialog, id);
  if (c == nullptr || dialog->focus == id) return;
  int32_t old = dialog->focus;
  dialog->focus = id;
  const CONTROL* previous = ITEM(dialog, old);
  if (previous != nullptr && isEdit(*previous)) notify(dialog, old, NOTIFY_KILLFOCUS);
  // The old field's handler may have changed things; the new one is looked up again.
  CONTROL* now = ITEM(dialog, id);
  if (now != nullptr && isEdit(*now) && dialog->focus == id) {
    // Remembered for USERREVERT, which puts this text back.
    now->focusText = now->text;
    notify(dialog, id, NOTIFY_SETFOCUS);
  }
}

// Sends one change per accepted character, as real typing would, and looks the field up anew for
// each because the handler may have destroyed the dialog.
void USERTYPE(WINDOW* dialog, int32_t id, const std::string& text) {
  if (userItem(dialog, id) == nullptr) return;
  USERFOCUS(dialog, id);
  for (char ch : text) {
    CONTROL* c = ITEM(dialog, id);
    if (c == nullptr || c->def.kind != KIND::EDIT) return;
    if (!ACCEPTSCHAR(c->def.styles, ch)) continue;
    c->text += ch;
    notify(dialog, id, NOTIFY_CHANGE);
  }
}

void USERBACKSPACE(WINDOW* dialog, int32_t id, int32_t count) {
  if (userItem(dialog, id) == nullptr) return;
  USERFOCUS(dialog, id);
  for (int32_t i = 0; i < count; ++i) {
    CONTROL* c = ITEM(dialog, id);
    if (c == nullptr || c->def.kind != KIND::EDIT || c->text.empty()) return;
    c->text.pop_back();
    notify(dialog, id, NOTIFY_CHANGE);
  }
}

// Replaces the whole text with a single change notification, or none when the filtered text equals
// what is there.
void USEREDIT(WINDOW* dialog, int32_t id, const std::string& text) {
  CONTROL* c = userItem(dialog, id);
  if (c == nullptr || c->def.kind != KIND::EDIT) return;
  std::string kept;
  for (char ch : text)
    if (ACCEPTSCHAR(c->def.styles, ch)) kept += ch;
  USERFOCUS(dialog, id);
  c = ITEM(dialog, id);
  if (c == nullptr || c->text == kept) return;
  c->text = kept;
  notify(dialog, id, NOTIFY_CHANGE);
}

void USERLEAVE(WINDOW* dialog, int32_t id) {
  CONTROL* c = userItem(dialog, id);
  if (c == nullptr || !isEdit(*c) || dialog->focus != id) return;
  // Cleared first, so the handler sees no focus and a second USERLEAVE from inside it does
  // nothing.
  dialog->focus = 0;
  notify(dialog, id, NOTIFY_KILLFOCUS);
}

void USERREVERT(WINDOW* dialog, int32_t id) {
  CONTROL* c = userItem(dialog, id);
  if (c == nullptr || !isEdit(*c) || dialog->focus != id) return;
  // The old text returns before the field is left, so a handler that takes the value over on
  // NOTIFY_KILLFOCUS reads the restored one.
  if (c->text != c->focusText) {
    c->text = c->focusText;
    notify(dialog, id, NOTIFY_CHANGE);
  }
  USERLEAVE(dialog, id);
}

void USERCLICK(WINDOW* dialog, int32_t id) {
  CONTROL* c = userItem(dialog, id);
  if (c == nullptr || (c->def.kind != KIND::BUTTON && c->def.kind != KIND::CHECKBOX)) return;
  // Comes before the click takes effect, so an edit field being left can settle its value first. A
  // check box is then toggled before NOTIFY_CLICKED, and its handler reads the new state with
  // ISCHECKED.
  USERFOCUS(dialog, id);
  c = ITEM(dialog, id);
  if (c == nullptr) return;
  if (c->def.kind == KIND::CHECKBOX) c->selection = c->selection == 1 ? 0 : 1;
  notify(dialog, id, NOTIFY_CLICKED);
}

// NOTIFY_CHANGE goes out for each call, and NOTIFY_SELCHANGE follows when the slider is let go, so
// a handler can leave costly work for the end.
void USERSLIDE(WINDOW* dialog, int32_t id, int32_t position, bool letGo) {
  CONTROL* c = userItem(dialog, id);
  if (c == nullptr || c->def.kind != KIND::TRACKBAR) return;
  USERFOCUS(dialog, id);
  SETPOS(dialog, id, position);
  notify(dialog, id, NOTIFY_CHANGE);
  if (letGo && ITEM(dialog, id) != nullptr) notify(dialog, id, NOTIFY_SELCHANGE);
}

void USERSELECT(WINDOW* dialog, int32_t id, int32_t index) {
  CONTROL* c = userItem(dialog, id);
  if (c == nullptr || !isList(*c) || index < 0 || index >= static_cast<int32_t>(c->entries.size())) return;
  USERFOCUS(dialog, id);
  c = ITEM(dialog, id);
  // Checked again because a handler run by the focus change may have shortened the list.
  if (c == nullptr || index >= static_cast<int32_t>(c->entries.size())) return;
  c->selection = index;
  if (notifiesSelection(*c)) notify(dialog, id, NOTIFY_SELCHANGE);
}

void USERDOUBLECLICK(WINDOW* dialog, int32_t id, int32_t index) {
  CONTROL* c = userItem(dialog, id);
  if (c == nullptr || c->def.kind != KIND::LISTBOX) return;
  USERSELECT(dialog, id, index);
  c = ITEM(dialog, id);
  // The double click follows the selection's own notification, and is dropped if that handler
  // chose another entry.
  if (c != nullptr && c->selection == index && (c->def.styles & STYLE_NOTIFY)) notify(dialog, id, NOTIFY_DBLCLK);
}

void USERMENU(WINDOW* dialog, int32_t command) {
  if (TAKESINPUT(dialog) && MENUITEMENABLED(dialog, command)) SEND(dialog, MSG_COMMAND, command, NOTIFY_MENU);
}

namespace {
// Searches depth first, going into each popup before the item behind it.
const MENUITEMDEF* findMenuItem(const std::vector<MENUITEMDEF>& items, int32_t command) {
  for (const MENUITEMDEF& item : items) {
    if (item.kind == MENUITEMDEF::ITEM && item.command == command) return &item;
    if (item.kind == MENUITEMDEF::POPUP)
      if (const MENUITEMDEF* found = findMenuItem(item.items, command)) return found;
  }
  return nullptr;
}
}  // namespace

// Records a state that overrides the menu's definition, which itself stays unchanged. Text and
// enabled flag are replaced together, so a caller changing one must pass the other along.
void SETMENUITEM(WINDOW* dialog, int32_t command, const std::string& text, bool enabled) {
  if (!ISWINDOW(dialog)) return;
  for (WINDOW::MENUITEMSTATE& item : dialog->menuItems) {
    if (item.command != command) continue;
    item.text = text;
    item.enabled = enabled;
    return;
  }
  dialog->menuItems.push_back(WINDOW::MENUITEMSTATE{command, text, enabled});
}

std::string MENUITEMTEXT(const WINDOW* dialog, int32_t command) {
  if (!ISWINDOW(dialog)) return "";
  for (const WINDOW::MENUITEMSTATE& item : dialog->menuItems)
    if (item.command == command) return item.text;
  if (dialog->menu == nullptr) return "";
  const MENUITEMDEF* def = findMenuItem(dialog->menu->popups, command);
  return def != nullptr ? def->text : "";
}

bool MENUITEMENABLED(const WINDOW* dialog, int32_t command) {
  if (!ISWINDOW(dialog)) return false;
  for (const WINDOW::MENUITEMSTATE& item : dialog->menuItems)
    if (item.command == command) return item.enabled;
  // A command without a recorded state counts as enabled, whether or not the menu holds it. That
  // is how USERENTER and USERESCAPE get through in a dialog without a menu.
  return true;
}

void USERENTER(WINDOW* dialog) { USERMENU(dialog, IDOK); }
void USERESCAPE(WINDOW* dialog) { USERMENU(dialog, IDCANCEL); }

// Merely asks: the dialog stays open unless its procedure destroys or ends it.
void USERCLOSE(WINDOW* dialog) {
  if (TAKESINPUT(dialog)) SEND(dialog, MSG_CLOSE);
}

// Frees the records themselves, so here every handle still held becomes invalid, even for
// ISWINDOW's answer if a new dialog takes the same address.
void RESETFORTESTS() {
  windows.clear();
  modalStack.clear();
  pumpPass = nullptr;
  baseX = DEFAULT_CHAR_WIDTH;
  baseY = DEFAULT_CHAR_HEIGHT;
}

}  // namespace DIALOG
