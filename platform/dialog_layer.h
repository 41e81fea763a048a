#pragma once
// The dialog layer: dialogs made from tables, controls addressed by number, and dialog procedures
// that receive init, close, size and command messages. The layer keeps every control's state
// itself; a drawer (platform/dialog_draw.h) shows that state and turns the user's clicks and keys
// into the USER... calls below, which tests call directly to act as a user would.
//
// Notifications are delivered at once, inside the call that causes them, as the editor's handlers
// expect: setting an edit field's text runs its handler before SETTEXT returns, also when the text
// is the same. Setting a list's selection or contents from the program notifies nobody.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace DIALOG {

// ---- Tables (the resources) ---------------------------------------------------------------------

enum class KIND : int32_t {
  EDIT,      // one-line text field
  READONLY,  // read-only edit, used as a label
  LISTBOX,   // list of entries, always open
  DROPDOWN,  // drop-down list: shows the selected entry, opens to pick another
  BUTTON,    // push button
  GROUPBOX,  // frame with a caption around other controls
  STATIC,    // plain area (the level view is one)
  CHECKBOX,  // a box with its text, ticked or not; a click ticks or clears it
  TRACKBAR,  // a slider over the whole positions 0 to its maximum, with its text written on it
};

// Control styles.
constexpr uint32_t STYLE_SORTED = 0x01;     // lists: entries kept in case-blind order
constexpr uint32_t STYLE_NOTIFY = 0x02;     // lists: send selection change and double-click
constexpr uint32_t STYLE_DIGITS = 0x04;     // edits: only digits and the minus sign can be typed
constexpr uint32_t STYLE_HSCROLL = 0x08;    // edits: text longer than the field scrolls sideways
constexpr uint32_t STYLE_BLACKRECT = 0x10;  // statics: a black area
constexpr uint32_t STYLE_DRAG = 0x20;       // edits: an integer the user can also drag sideways

// Dialog styles.
constexpr uint32_t DS_CHILD = 0x01;    // drawn inside its parent, no frame of its own
constexpr uint32_t DS_CAPTION = 0x02;  // has a title bar
constexpr uint32_t DS_SYSMENU = 0x04;  // has a close box
constexpr uint32_t DS_SIZING = 0x08;   // can be resized
constexpr uint32_t DS_MINMAX = 0x10;   // has minimise and maximise boxes
constexpr uint32_t DS_LEFTEDGE = 0x20; // child: the user can drag its left edge (its parent sets the width)

struct CONTROLDEF {
  int32_t id;  // 0 or negative: a control nobody addresses (labels, group boxes)
  KIND kind;
  std::string text;
  int32_t x, y, width, height;  // dialog units
  uint32_t styles;
};

struct DIALOGDEF {
  int32_t id;
  std::string caption;
  int32_t x, y, width, height;  // dialog units
  int32_t menu;                 // menu table number, 0 for none
  std::string fontName;
  int32_t fontSize;
  uint32_t styles;
  std::vector<CONTROLDEF> controls;
};

struct MENUITEMDEF {
  enum Kind : int32_t { ITEM, SEPARATOR, POPUP };
  Kind kind;
  int32_t command;  // ITEM: the number sent with the command message
  std::string text; // a tab separates the shown shortcut ("Exit\tAlt+F4")
  std::vector<MENUITEMDEF> items;  // POPUP: its items
};

struct MENUDEF {
  int32_t id;
  std::vector<MENUITEMDEF> popups;
};

// ---- Messages and notifications ---------------------------------------------------------------

enum MESSAGE : int32_t {
  MSG_INIT = 1,     // after the dialog and its controls exist
  MSG_CLOSE = 2,    // close box, Alt+F4, or sent by the program
  MSG_SIZE = 3,     // the client area changed size
  MSG_COMMAND = 4,  // id: control or menu command number; code: one of the NOTIFY codes
  MSG_EDGE = 5,     // to the parent of a child whose left edge is dragged: id the child's table
                    // number, code the width in pixels the drag asks for; the parent places the child
};

enum NOTIFY : int32_t {
  NOTIFY_MENU = 0,       // a menu command, or Enter (command 1) and Escape (command 2)
  NOTIFY_CLICKED = 1,    // button
  NOTIFY_CHANGE = 2,     // edit text changed (by the user or the program)
  NOTIFY_SETFOCUS = 3,   // edit gained the focus
  NOTIFY_KILLFOCUS = 4,  // edit lost the focus
  NOTIFY_SELCHANGE = 5,  // list selection changed by the user
  NOTIFY_DBLCLK = 6,     // list entry double-clicked
};

// Commands that Enter and Escape produce in a dialog.
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;

struct RECT {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
};

// The values a draggable integer field (STYLE_DRAG) may take, and how it is drawn. Without limits a
// drag goes as far as the user drags; with them it stops at either end.
struct NUMBERRANGE {
  bool limited = false;
  int32_t least = 0, greatest = 0;
  int32_t step = 1;     // a drag moves the value in whole steps from where it began
  bool slider = false;  // limited: drawn as a bar filled up to the value
  bool hue = false;     // drawn with a swatch of the value as a hue in degrees
};

// How far one pixel of a drag moves a field: one step (plain), a tenth of one (Shift), ten (Alt).
enum class DRAGPACE : int32_t { PLAIN, FINE, COARSE };

struct WINDOW;

// A dialog procedure: answers true for the messages it handles. For MSG_COMMAND, id and code say
// which control and what happened; for the other messages both are 0.
using PROC = bool (*)(WINDOW* dialog, int32_t message, int32_t id, int32_t code);

struct CONTROL {
  CONTROLDEF def;
  std::string text;
  std::vector<std::string> entries;
  int32_t selection = -1;  // lists: the selected entry; check boxes: 1 ticked, else 0; trackbars: the position
  int32_t maximum = 0;     // trackbars: the greatest position
  RECT rect;  // pixels, relative to the dialog's client area
  bool enabled = true;   // a greyed control is drawn but takes no input
  bool marked = false;   // drawn in red: its text is refused or names something that is not there
  std::string tooltip;   // shown while the pointer rests on the control ("" for none)
  NUMBERRANGE range;     // STYLE_DRAG edits: limits and look
  std::string focusText;  // edits: the text when the control last got the focus (what Escape gives back)
  // A drag under way: the value it began at, and the distance dragged so far in value units (kept
  // within the limits, so that dragging back turns at once).
  struct DRAG {
    bool active = false;
    int32_t start = 0;
    double moved = 0.0;
  } drag;
};

struct WINDOW {
  const DIALOGDEF* def = nullptr;
  const MENUDEF* menu = nullptr;
  PROC proc = nullptr;
  WINDOW* parent = nullptr;  // child dialogs: the dialog they sit in; modal ones: their owner
  std::vector<CONTROL> controls;
  RECT rect;                 // pixels: children relative to the parent's client area
  bool alive = true;
  bool modal = false;
  bool ended = false;        // modal: ENDDIALOG was called
  int32_t result = 0;        // modal: the value given to ENDDIALOG
  int32_t focus = 0;         // number of the control with the focus, 0 for none
  uint64_t serial = 0;       // creation order
  // Menu items whose text or state the program changed (SETMENUITEM), by command number.
  struct MENUITEMSTATE {
    int32_t command = 0;
    std::string text;
    bool enabled = true;
  };
  std::vector<MENUITEMSTATE> menuItems;
  // A drag of the left edge under way (DS_LEFTEDGE): the width it began at and the distance dragged.
  struct EDGEDRAG {
    bool active = false;
    int32_t start = 0;
    double moved = 0.0;
  } edge;
};

// ---- Dialogs ------------------------------------------------------------------------------------

// Pixels per 4 horizontal and per 8 vertical dialog units: the font's average character width and
// its height. The drawer sets them from its font; tests keep the defaults.
void SETBASEUNITS(int32_t charWidth, int32_t charHeight);
int32_t DLUTOPIXELX(int32_t units);
int32_t DLUTOPIXELY(int32_t units);
// A width in dialog units that need not be whole, from pixels and back: pixels survive the trip.
double WIDTHTODLU(int32_t pixels);
int32_t WIDTHTOPIXELS(double units);
// New base units for every dialog alive (another font size): each control and each child or modal
// dialog takes its table's rectangle at the new units, modal dialogs keep their place scaled, and
// every top-level dialog gets MSG_SIZE to lay out what it places itself.
void RESCALE(int32_t charWidth, int32_t charHeight);

// Makes a modeless dialog (a child of parent when the table says DS_CHILD) and sends MSG_INIT.
// placement, when given, replaces the table's position and size (a top-level dialog gets the
// window's client area). Gives null when the procedure destroyed the dialog during MSG_INIT.
WINDOW* CREATE(const DIALOGDEF& def, PROC proc, WINDOW* parent, const MENUDEF* menu = nullptr,
               const RECT* placement = nullptr);

// Runs a modal dialog owned by owner: creates it, sends MSG_INIT, then calls the pump (one pass of
// the program's loop: events, a frame, drawing) until ENDDIALOG or until the dialog is destroyed,
// and destroys it. While it runs, only it takes the user's input. Gives the ENDDIALOG value, or -1
// when no pump is installed (nothing would ever end the dialog).
int32_t MODAL(const DIALOGDEF& def, PROC proc, WINDOW* owner);
void ENDDIALOG(WINDOW* dialog, int32_t result);

// One pass of the program's loop, run by MODAL; the program installs its main-loop pass, tests a
// function that acts as the user.
void SETPUMP(std::function<void()> pump);

// Destroys the dialog and every dialog inside or owned by it. Handles stay safe to pass: every
// operation on a destroyed dialog does nothing and gives the neutral result.
void DESTROY(WINDOW* dialog);
bool ISWINDOW(const WINDOW* dialog);

// Calls the procedure at once; false when the dialog is gone or did not handle the message.
bool SEND(WINDOW* dialog, int32_t message, int32_t id = 0, int32_t code = 0);

// Living dialogs in creation order (what the drawer draws), and the modal dialog that takes the
// input now (null when none is open).
std::vector<WINDOW*> ALL();
WINDOW* ACTIVEMODAL();
// Whether the user can reach this dialog now (not behind a modal dialog, not in one that ended).
bool TAKESINPUT(const WINDOW* dialog);

// Client area (origin 0, 0) and placement. MOVE places a dialog (children relative to the parent's
// client area); a new client size sends MSG_SIZE.
RECT CLIENTRECT(const WINDOW* dialog);
RECT WINDOWRECT(const WINDOW* dialog);
void MOVE(WINDOW* dialog, int32_t x, int32_t y, int32_t width, int32_t height);

// ---- Controls by number ------------------------------------------------------------------------

CONTROL* ITEM(WINDOW* dialog, int32_t id);
const CONTROL* ITEM(const WINDOW* dialog, int32_t id);
RECT CONTROLRECT(const WINDOW* dialog, int32_t id);
void MOVECONTROL(WINDOW* dialog, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);

// How a control follows its dialog's width beyond the table's: the shares of the extra pixels by
// which its left and its right edge move. {0, 0} stays, {0, 1} stretches, {1, 1} keeps to the right.
struct FOLLOW {
  double left = 0.0, right = 0.0;
};
// Places every control (those nobody addresses too) at its table's rectangle, moved and widened by
// what rule gives it for the pixels the dialog is wider than its table (none when it is not wider).
void FOLLOWWIDTH(WINDOW* dialog, const std::function<FOLLOW(const CONTROL&)>& rule);

// Text of an edit or button; for lists the selected entry's text. SETTEXT on an edit sends
// NOTIFY_CHANGE (always, also for the same text).
std::string GETTEXT(const WINDOW* dialog, int32_t id);
void SETTEXT(WINDOW* dialog, int32_t id, const std::string& text);

// List entries. ADDENTRY keeps sorted lists in order and appends to the others; INSERTENTRY puts the
// entry at index (-1 or past the end: at the end) whatever the style. Both give the new entry's
// index, -1 for no list. Entries are counted from 0; a selection of -1 is none.
int32_t ADDENTRY(WINDOW* dialog, int32_t id, const std::string& text);
int32_t INSERTENTRY(WINDOW* dialog, int32_t id, int32_t index, const std::string& text);
void DELETEENTRY(WINDOW* dialog, int32_t id, int32_t index);
void RESETCONTENT(WINDOW* dialog, int32_t id);
int32_t COUNT(const WINDOW* dialog, int32_t id);
std::string GETENTRY(const WINDOW* dialog, int32_t id, int32_t index);
int32_t GETSELECTION(const WINDOW* dialog, int32_t id);
void SETSELECTION(WINDOW* dialog, int32_t id, int32_t index);  // -1 or out of range: none
// Moves the focus to the control, as the program does: the edit that had it gets NOTIFY_KILLFOCUS,
// an edit that takes it NOTIFY_SETFOCUS.
void SETFOCUS(WINDOW* dialog, int32_t id);

// Check boxes: ticked or not. SETCHECK notifies nobody.
bool ISCHECKED(const WINDOW* dialog, int32_t id);
void SETCHECK(WINDOW* dialog, int32_t id, bool checked);

// Trackbars: the position, from 0 to the maximum. Setting either notifies nobody; the position is
// kept within the range.
int32_t GETPOS(const WINDOW* dialog, int32_t id);
void SETPOS(WINDOW* dialog, int32_t id, int32_t position);
int32_t GETMAXIMUM(const WINDOW* dialog, int32_t id);
void SETMAXIMUM(WINDOW* dialog, int32_t id, int32_t maximum);

// Index of the first entry equal to text (case-blind), -1 when none.
int32_t FINDENTRY(const WINDOW* dialog, int32_t id, const std::string& text);

// Greys a control or gives it back to the user; the user's actions on a greyed control do nothing.
void ENABLE(WINDOW* dialog, int32_t id, bool enabled);
bool ISENABLED(const WINDOW* dialog, int32_t id);
// Marks a control (drawn in red) or clears the mark; the tooltip says why. The tooltip of a control
// that is not marked is its plain help text.
void MARK(WINDOW* dialog, int32_t id, bool marked, const std::string& tooltip = "");
bool ISMARKED(const WINDOW* dialog, int32_t id);
void SETTOOLTIP(WINDOW* dialog, int32_t id, const std::string& tooltip);
std::string TOOLTIP(const WINDOW* dialog, int32_t id);

// Limits and look of a draggable integer field; a field never set has none.
void SETRANGE(WINDOW* dialog, int32_t id, const NUMBERRANGE& range);
NUMBERRANGE GETRANGE(const WINDOW* dialog, int32_t id);
// A value within the range (unchanged without limits).
int32_t CLAMP(const NUMBERRANGE& range, int64_t value);

// ---- Menu items ---------------------------------------------------------------------------------

// Replaces the text of a menu item of the dialog's menu (the table's text until then) and greys it
// or not. A greyed item is drawn but cannot be chosen.
void SETMENUITEM(WINDOW* dialog, int32_t command, const std::string& text, bool enabled);
// The item's text as shown now, and whether it can be chosen (items never set: the table's, true).
std::string MENUITEMTEXT(const WINDOW* dialog, int32_t command);
bool MENUITEMENABLED(const WINDOW* dialog, int32_t command);

// ---- The user's actions -------------------------------------------------------------------------
// Each does what the user's click or key does, with its notifications, and nothing when the dialog
// is behind a modal dialog, gone, or has no such control.

// A click into the control: SETFOCUS.
void USERFOCUS(WINDOW* dialog, int32_t id);
// Types text into an edit one character at a time at the end (focus first): one NOTIFY_CHANGE per
// character. Digits-only fields drop what they do not take.
void USERTYPE(WINDOW* dialog, int32_t id, const std::string& text);
// Backspace at the end of the edit (focus first): one character less, one NOTIFY_CHANGE.
void USERBACKSPACE(WINDOW* dialog, int32_t id, int32_t count = 1);
// The edit's whole text replaced in one step, as a paste or the drawer's text field does: one
// NOTIFY_CHANGE when the text differs.
void USEREDIT(WINDOW* dialog, int32_t id, const std::string& text);
// The user is done with the edit that has the focus (Enter in it, or it let go of the keyboard):
// the focus leaves it, with NOTIFY_KILLFOCUS. Nothing when the edit does not have the focus.
void USERLEAVE(WINDOW* dialog, int32_t id);
// Escape in the edit that has the focus: its text back as it was when it got the focus (one
// NOTIFY_CHANGE when that differs), then the focus leaves it as USERLEAVE does.
void USERREVERT(WINDOW* dialog, int32_t id);
// A click on a button: focus, then NOTIFY_CLICKED. On a check box the click ticks or clears it
// first.
void USERCLICK(WINDOW* dialog, int32_t id);
// The thumb of a trackbar dragged to a position (kept within the range): NOTIFY_CHANGE; and when
// it is let go there, NOTIFY_SELCHANGE after that.
void USERSLIDE(WINDOW* dialog, int32_t id, int32_t position, bool letGo = true);
// A click on a list entry: focus, selection, then NOTIFY_SELCHANGE when the list notifies (drop-down
// lists always do).
void USERSELECT(WINDOW* dialog, int32_t id, int32_t index);
// A double-click on a list entry: the click's selection, then NOTIFY_DBLCLK when the list notifies.
void USERDOUBLECLICK(WINDOW* dialog, int32_t id, int32_t index);
// Dragging a draggable integer field (STYLE_DRAG) sideways, as the drawer reports it: the press
// gives the field the focus and takes its number as the start; each move sets the text to the start
// plus the whole steps dragged so far, within the limits, with one NOTIFY_CHANGE when the value
// changes; the release lets go of the focus (NOTIFY_KILLFOCUS), so a whole drag is one edit of the
// field. Nothing for other fields.
void USERDRAGBEGIN(WINDOW* dialog, int32_t id);
void USERDRAGBY(WINDOW* dialog, int32_t id, double pixels, DRAGPACE pace = DRAGPACE::PLAIN);
void USERDRAGEND(WINDOW* dialog, int32_t id);
// A whole drag: press, one move by pixels (negative: to the left), release.
void USERDRAG(WINDOW* dialog, int32_t id, double pixels, DRAGPACE pace = DRAGPACE::PLAIN);
// Whether the field can be dragged now (an enabled edit with STYLE_DRAG).
bool DRAGGABLE(const WINDOW* dialog, int32_t id);

// Dragging the left edge of a child dialog that has one (DS_LEFTEDGE) sideways: the press takes the
// dialog's width as the start; each move sends its parent MSG_EDGE with that width less the
// distance dragged so far (to the left, negative: wider), and the parent places it. Nothing for
// other dialogs or behind a modal dialog.
void USEREDGEBEGIN(WINDOW* dialog);
void USEREDGEBY(WINDOW* dialog, double pixels);
void USEREDGEEND(WINDOW* dialog);
// A whole drag of the edge: press, one move by pixels, release.
void USEREDGE(WINDOW* dialog, double pixels);

// A menu command of the dialog's menu; nothing for an item that is greyed.
void USERMENU(WINDOW* dialog, int32_t command);
// Enter and Escape: command IDOK or IDCANCEL to the dialog.
void USERENTER(WINDOW* dialog);
void USERESCAPE(WINDOW* dialog);
// The close box or Alt+F4: MSG_CLOSE.
void USERCLOSE(WINDOW* dialog);

// Whether an edit with these styles takes the typed character.
bool ACCEPTSCHAR(uint32_t styles, char c);

// Test support: destroys every dialog, forgets the pump and restores the base units.
void RESETFORTESTS();

}  // namespace DIALOG
