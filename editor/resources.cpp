/*
 * Builds the editor's windows and menu as constant data: each table function fills a
 * function-local static on its first call and hands out a reference to that one object, so it
 * stays valid until the program ends and later calls cost nothing. The ids from the header tie a
 * row here to the code that handles it, so a control can be moved or reworded without touching
 * that code as long as its id stays. Rows with an empty text and an id are placeholders whose
 * content is set at run time. Positions and sizes are in dialog units, counted from the dialog's
 * own corner.
 */
#include "editor/resources.h"

namespace RESOURCE {
namespace {

using DIALOG::CONTROLDEF;
using DIALOG::DIALOGDEF;
using DIALOG::KIND;
using DIALOG::MENUDEF;
using DIALOG::MENUITEMDEF;

// Many rows of one dialog share this value, so a lookup by it could not tell them apart. A label
// that has to be reached at run time needs an id of its own, as IDC_HIGHTLABEL has beside the
// plain "Width" label.
constexpr int32_t NONE = -1;  // controls nobody addresses

#include "editor_icon.inc"  // ICON_WIDTH, ICON_HEIGHT, ICON_PIXELS: written by assets/editor

// Row i of the parameter inspector: a name and a value field, 12 units apart from y 228 on.
CONTROLDEF INSPECTNAME(int32_t i) {
  // Row 9 starts at 228 + 12 * 9 = 336 and ends at 348, exactly where Add Tool begins, so an
  // eleventh row needs the controls below it moved. The ids leave more room: names start at 1130
  // and values at 1150, so they would meet only at row 20.
  return CONTROLDEF{IDC_INSPECTNAME + i, KIND::READONLY, "", 12, 228 + 12 * i, 40, 12, 0};
}
// Name and value are both READONLY controls; the two styles are what set a value field apart. It
// starts at 52, where the name ends (12 + 40), and must use the same y formula as the name and the
// key, or the row falls apart.
CONTROLDEF INSPECTVALUE(int32_t i) {
  return CONTROLDEF{IDC_INSPECTVALUE + i, KIND::READONLY, "", 52, 228 + 12 * i, 32, 12,
                    DIALOG::STYLE_DIGITS | DIALOG::STYLE_DRAG};
}
// The key button closes the row: 84 + 8 = 92, the same right edge as the 80 unit wide buttons
// below that start at 12. Widening it means narrowing the value field.
CONTROLDEF INSPECTKEY(int32_t i) { return CONTROLDEF{IDC_INSPECTKEY + i, KIND::BUTTON, "K", 84, 228 + 12 * i, 8, 12, 0}; }

}  // namespace

// The main window's table holds just the view; the toolbar and the level panel have tables of
// their own, marked DS_CHILD. IDM_MAIN in the menu place names the menu that MAINMENU describes,
// so the two must keep the same id; the other dialogs have 0 there.
const DIALOGDEF& MAINDIALOG() {
  static const DIALOGDEF def{
      IDD_MAIN, "Halcyra Particle Editor", 10, 10, 336, 228, IDM_MAIN, "MS Sans Serif", 8,
      DIALOG::DS_CAPTION | DIALOG::DS_SYSMENU | DIALOG::DS_SIZING | DIALOG::DS_MINMAX,
      {
          {IDC_VIEW, KIND::STATIC, "", 0, 0, 264, 228, DIALOG::STYLE_BLACKRECT | DIALOG::STYLE_NOTIFY},
      }};
  return def;
}

// A POPUP carries its entries in the nested list and has id 0, as separators do, since only an
// ITEM stands for a command. The text after the tab is the shortcut as shown to the user, so it
// has to be kept in step with the keys the editor really handles. The eight Recent items have the
// ids 10011 to 10018 and start without text; a longer list needs more rows here as well as free
// ids.
const MENUDEF& MAINMENU() {
  static const MENUDEF menu{IDM_MAIN,
                            {
                                {MENUITEMDEF::POPUP,
                                 0,
                                 "File",
                                 {
                                     {MENUITEMDEF::ITEM, CMD_NEW, "New\tCtrl+N", {}},
                                     {MENUITEMDEF::ITEM, CMD_OPEN, "Open\tCtrl+O", {}},
                                     {MENUITEMDEF::POPUP,
                                      0,
                                      "Recent",
                                      {
                                          {MENUITEMDEF::ITEM, CMD_RECENT + 0, "", {}},
                                          {MENUITEMDEF::ITEM, CMD_RECENT + 1, "", {}},
                                          {MENUITEMDEF::ITEM, CMD_RECENT + 2, "", {}},
                                          {MENUITEMDEF::ITEM, CMD_RECENT + 3, "", {}},
                                          {MENUITEMDEF::ITEM, CMD_RECENT + 4, "", {}},
                                          {MENUITEMDEF::ITEM, CMD_RECENT + 5, "", {}},
                                          {MENUITEMDEF::ITEM, CMD_RECENT + 6, "", {}},
                                          {MENUITEMDEF::ITEM, CMD_RECENT + 7, "", {}},
                                      }},
                                     {MENUITEMDEF::SEPARATOR, 0, "", {}},
                                     {MENUITEMDEF::ITEM, CMD_SAVE, "Save\tCtrl+S", {}},
                                     {MENUITEMDEF::ITEM, CMD_SAVEAS, "Save as\tCtrl+Shift+S", {}},
                                     {MENUITEMDEF::SEPARATOR, 0, "", {}},
                                     {MENUITEMDEF::ITEM, CMD_RECORD, "Record...", {}},
                                     {MENUITEMDEF::SEPARATOR, 0, "", {}},
                                     {MENUITEMDEF::ITEM, CMD_EXIT, "Exit\tCtrl+Q", {}},
                                 }},
                                {MENUITEMDEF::POPUP,
                                 0,
                                 "Edit",
                                 {
                                     {MENUITEMDEF::ITEM, CMD_UNDO, "Undo\tCtrl+Z", {}},
                                     {MENUITEMDEF::ITEM, CMD_REDO, "Redo\tCtrl+Y", {}},
                                 }},
                                {MENUITEMDEF::POPUP,
                                 0,
                                 "View",
                                 {
                                     {MENUITEMDEF::POPUP,
                                      0,
                                      "Zoom",
                                      {
                                          {MENUITEMDEF::ITEM, CMD_ZOOMIN, "Zoom In\tCtrl+=", {}},
                                          {MENUITEMDEF::ITEM, CMD_ZOOMOUT, "Zoom Out\tCtrl+-", {}},
                                          {MENUITEMDEF::ITEM, CMD_ZOOMRESET, "Actual Size\tCtrl+0", {}},
                                      }},
                                     {MENUITEMDEF::ITEM, CMD_STATISTICS, "Statistics\tF3", {}},
                                     {MENUITEMDEF::ITEM, CMD_TIMELINE, "Timeline", {}},
                                 }},
                            }};
  return menu;
}

// Three group boxes stack without gaps: Game from y 4 to 56, Level from 56 to 152, Tool's from 152
// to 402, inside a height of 405. Making one taller means shifting everything below it, the
// inspector's 228 included. A dropdown's height covers its opened list, as in Windows dialog
// templates: IDC_LEVELS spans 68 + 212 = 280 although Add Level already starts at 84.
const DIALOGDEF& PANELDIALOG() {
  using DIALOG::STYLE_DIGITS;
  using DIALOG::STYLE_HSCROLL;
  using DIALOG::STYLE_NOTIFY;
  using DIALOG::STYLE_SORTED;
  // The inspector's rows are written out one by one, so INSPECTROWS and the calls for rows 0 to 9
  // must change together; a row counted but not listed here would have no controls. IDC_PARAMS is
  // the one sorted list, so an entry's place in it need not be the place at which it was added.
  static const DIALOGDEF def{IDD_PANEL, "", 0, 0, 105, 405, 0, "MS Sans Serif", 8,
                             DIALOG::DS_CHILD | DIALOG::DS_LEFTEDGE,
                             {
                                 {NONE, KIND::GROUPBOX, "Game", 4, 4, 96, 52, 0},
                                 {NONE, KIND::READONLY, "First L", 12, 16, 24, 12, 0},
                                 {IDC_FIRSTLEVEL, KIND::DROPDOWN, "", 36, 16, 56, 120, 0},
                                 {NONE, KIND::READONLY, "Width", 12, 28, 24, 12, 0},
                                 {IDC_WIDTH, KIND::EDIT, "", 36, 28, 56, 12, DIALOG::STYLE_DRAG},
                                 {IDC_HIGHTLABEL, KIND::READONLY, "Hight", 12, 40, 24, 12, 0},
                                 {IDC_HIGHT, KIND::EDIT, "", 36, 40, 56, 12, DIALOG::STYLE_DRAG},
                                 {NONE, KIND::GROUPBOX, "Level", 4, 56, 96, 96, 0},
                                 {IDC_LEVELS, KIND::DROPDOWN, "", 12, 68, 80, 212, 0},
                                 {IDC_ADDLEVEL, KIND::BUTTON, "Add Level", 12, 84, 80, 12, 0},
                                 {IDC_DELETELEVEL, KIND::BUTTON, "Delete Level", 12, 96, 80, 12, 0},
                                 {NONE, KIND::READONLY, "Name", 12, 112, 24, 12, 0},
                                 {IDC_NAME, KIND::EDIT, "", 36, 112, 56, 12, 0},
                                 {NONE, KIND::READONLY, "Next", 12, 124, 24, 12, 0},
                                 {IDC_NEXT, KIND::DROPDOWN, "", 36, 124, 56, 120, 0},
                                 {NONE, KIND::READONLY, "Music", 12, 136, 24, 12, 0},
                                 {IDC_MUSIC, KIND::EDIT, "", 36, 136, 44, 12, STYLE_HSCROLL},
                                 {IDC_CHOOSEMUSIC, KIND::BUTTON, "...", 80, 136, 12, 12, 0},
                                 {NONE, KIND::GROUPBOX, "Tool's", 4, 152, 95, 250, 0},
                                 {IDC_TOOLS, KIND::LISTBOX, "", 12, 164, 81, 48, STYLE_NOTIFY},
                                 {IDC_INSTANCES, KIND::DROPDOWN, "", 12, 214, 80, 140, 0},
                                 // The inspector rows, filled by the panel (see INSPECTROWS).
                                 INSPECTNAME(0), INSPECTVALUE(0), INSPECTKEY(0), INSPECTNAME(1), INSPECTVALUE(1), INSPECTKEY(1),
                                 INSPECTNAME(2), INSPECTVALUE(2), INSPECTKEY(2), INSPECTNAME(3), INSPECTVALUE(3), INSPECTKEY(3),
                                 INSPECTNAME(4), INSPECTVALUE(4), INSPECTKEY(4), INSPECTNAME(5), INSPECTVALUE(5), INSPECTKEY(5),
                                 INSPECTNAME(6), INSPECTVALUE(6), INSPECTKEY(6), INSPECTNAME(7), INSPECTVALUE(7), INSPECTKEY(7),
                                 INSPECTNAME(8), INSPECTVALUE(8), INSPECTKEY(8), INSPECTNAME(9), INSPECTVALUE(9), INSPECTKEY(9),
                                 {IDC_ADDTOOL, KIND::BUTTON, "Add Tool", 12, 348, 80, 12, 0},
                                 {IDC_DELETETOOL, KIND::BUTTON, "Delete Tool", 12, 360, 80, 12, 0},
                                 {IDC_PARAMS, KIND::DROPDOWN, "", 12, 375, 80, 108, STYLE_SORTED},
                                 {IDC_VALUE, KIND::EDIT, "", 12, 387, 80, 12, STYLE_DIGITS | DIALOG::STYLE_DRAG},
                             }};
  return def;
}

// The rows stand from left to right with all controls 12 high at y 1, which fits the height of 14.
// Time, zoom text and Fit only have starting places here, since their final x or width depends on
// the toolbar's current width.
const DIALOGDEF& TOOLBARDIALOG() {
  // As wide as the view is at first; the main window sets its width with the view's.
  static const DIALOGDEF def{IDD_TOOLBAR, "", 0, 0, 264, 14, 0, "MS Sans Serif", 8, DIALOG::DS_CHILD,
                             {
                                 {IDC_PAUSE, KIND::BUTTON, "Pause", 2, 1, 38, 12, 0},
                                 {IDC_STEP, KIND::BUTTON, "Step", 42, 1, 30, 12, 0},
                                 {IDC_RESTART, KIND::BUTTON, "Restart", 74, 1, 38, 12, 0},
                                 {NONE, KIND::READONLY, "Speed", 118, 1, 24, 12, 0},
                                 {IDC_SPEED, KIND::DROPDOWN, "", 142, 1, 34, 60, 0},
                                 {IDC_EDITRESTARTS, KIND::CHECKBOX, "Restart on edit", 180, 1, 74, 12, 0},
                                 {NONE, KIND::READONLY, "Seed", 258, 1, 20, 12, 0},
                                 {IDC_SEED, KIND::EDIT, "", 278, 1, 32, 12, DIALOG::STYLE_DIGITS},
                                 {IDC_NEWSEED, KIND::BUTTON, "Roll", 312, 1, 22, 12, 0},
                                 // Stretched to the toolbar's right edge as it is laid out.
                                 {IDC_TIME, KIND::TRACKBAR, "", 338, 1, 60, 12, 0},
                                 // Kept at the right end as the toolbar's width changes.
                                 {IDC_ZOOMTEXT, KIND::READONLY, "Fit 100%", 402, 1, 40, 12, 0},
                                 {IDC_FIT, KIND::BUTTON, "Fit", 444, 1, 26, 12, 0},
                             }};
  return def;
}

// The list ends at y 210 and the buttons take 213 to 226 of the 228 units. Open has its own id and
// not IDOK, unlike the file chooser's, so code that waits for IDOK does not see it. DS_SIZING lets
// this window be resized, so these places hold for the first size only.
const DIALOGDEF& MUSICDIALOG() {
  static const DIALOGDEF def{
      IDD_MUSIC, "MusicFile", 10, 10, 328, 228, 0, "MS Sans Serif", 8,
      DIALOG::DS_CAPTION | DIALOG::DS_SYSMENU | DIALOG::DS_SIZING,
      {
          {IDC_SONGS, KIND::LISTBOX, "", 0, 0, 328, 210, DIALOG::STYLE_NOTIFY},
          {IDC_SONGOPEN, KIND::BUTTON, "Open", 270, 213, 54, 13, 0},
          {DIALOG::IDCANCEL, KIND::BUTTON, "Cancel", 212, 213, 54, 13, 0},
      }};
  return def;
}

// One table serves every use of the chooser, so the caption is empty here. The last row, at y 178,
// is kept free for a message, which lets one appear without moving anything. The edges line up at
// 256: 48 + 208 for the name field and 214 + 42 for Cancel.
const DIALOGDEF& FILEDIALOG() {
  static const DIALOGDEF def{IDD_FILE, "", 10, 10, 262, 196, 0, "MS Sans Serif", 8,
                             DIALOG::DS_CAPTION | DIALOG::DS_SYSMENU,
                             {
                                 {NONE, KIND::READONLY, "Folder", 6, 6, 34, 12, 0},
                                 {IDC_FOLDER, KIND::READONLY, "", 42, 6, 214, 12, 0},
                                 {IDC_ENTRIES, KIND::LISTBOX, "", 6, 20, 250, 124, DIALOG::STYLE_NOTIFY},
                                 {NONE, KIND::READONLY, "File name", 6, 148, 40, 12, 0},
                                 {IDC_FILENAME, KIND::EDIT, "", 48, 148, 208, 12, DIALOG::STYLE_HSCROLL},
                                 {NONE, KIND::READONLY, "Type", 6, 162, 40, 12, 0},
                                 {IDC_FILETYPE, KIND::DROPDOWN, "", 48, 162, 116, 40, 0},
                                 {DIALOG::IDOK, KIND::BUTTON, "Open", 170, 162, 42, 12, 0},
                                 {DIALOG::IDCANCEL, KIND::BUTTON, "Cancel", 214, 162, 42, 12, 0},
                                 {IDC_FILEMESSAGE, KIND::READONLY, "", 6, 178, 250, 12, 0},
                             }};
  return def;
}

// IDOK and IDCANCEL carry Save and Cancel, and the third answer needs an id of its own so that it
// cannot be mistaken for either. The buttons are 54 wide with gaps of 6, and the last ends at 158
// + 54 = 212, the right edge of the question.
const DIALOGDEF& SAVECHANGESDIALOG() {
  static const DIALOGDEF def{IDD_SAVECHANGES, "Halcyra Particle Editor", 10, 10, 220, 52, 0, "MS Sans Serif", 8,
                             DIALOG::DS_CAPTION | DIALOG::DS_SYSMENU,
                             {
                                 {IDC_SAVEQUESTION, KIND::READONLY, "", 8, 8, 204, 12, 0},
                                 {DIALOG::IDOK, KIND::BUTTON, "Save", 38, 32, 54, 14, 0},
                                 {IDC_DONTSAVE, KIND::BUTTON, "Don't Save", 98, 32, 54, 14, 0},
                                 {DIALOG::IDCANCEL, KIND::BUTTON, "Cancel", 158, 32, 54, 14, 0},
                             }};
  return def;
}

// There is no IDOK or IDCANCEL button and no DS_SYSMENU here: both buttons have ids of their own,
// so neither opening nor discarding a copy hangs on a standard answer. The first line is fixed
// text, while the game and crash lines are filled for each copy offered.
const DIALOGDEF& RECOVERYDIALOG() {
  static const DIALOGDEF def{IDD_RECOVERY, "Halcyra Particle Editor", 10, 10, 220, 76, 0, "MS Sans Serif", 8,
                             DIALOG::DS_CAPTION,
                             {
                                 {IDC_RECOVERYTEXT, KIND::READONLY, "Unsaved work from an earlier run was recovered:",
                                  8, 8, 204, 12, 0},
                                 {IDC_RECOVERYGAME, KIND::READONLY, "", 8, 20, 204, 12, 0},
                                 {IDC_RECOVERYCRASH, KIND::READONLY, "", 8, 32, 204, 12, 0},
                                 {IDC_OPENRECOVERED, KIND::BUTTON, "Open Recovered", 84, 56, 70, 14, 0},
                                 {IDC_DISCARD, KIND::BUTTON, "Discard", 158, 56, 54, 14, 0},
                             }};
  return def;
}

// Start 0, length 10 and seed 1 are preset in the table; the lists, the size fields and the file
// name come empty and need filling before the user sees them. Width, height and seed carry
// STYLE_DIGITS but start and length do not, so whoever reads those two must be ready for text that
// is no whole number.
const DIALOGDEF& RECORDSETTINGSDIALOG() {
  using DIALOG::STYLE_DIGITS;
  static const DIALOGDEF def{
      IDD_RECORD, "Record", 10, 10, 240, 164, 0, "MS Sans Serif", 8, DIALOG::DS_CAPTION | DIALOG::DS_SYSMENU,
      {
          {NONE, KIND::READONLY, "Level", 8, 8, 60, 12, 0},
          {IDC_RECLEVEL, KIND::DROPDOWN, "", 70, 8, 162, 80, 0},
          {NONE, KIND::READONLY, "Start (s)", 8, 24, 60, 12, 0},
          {IDC_RECSTART, KIND::EDIT, "0", 70, 24, 40, 12, 0},
          {NONE, KIND::READONLY, "Length (s)", 122, 24, 48, 12, 0},
          {IDC_RECSECONDS, KIND::EDIT, "10", 172, 24, 40, 12, 0},
          {NONE, KIND::READONLY, "Frame rate", 8, 40, 60, 12, 0},
          {IDC_RECFPS, KIND::DROPDOWN, "", 70, 40, 40, 60, 0},
          {NONE, KIND::READONLY, "Size", 8, 56, 60, 12, 0},
          {IDC_RECSIZE, KIND::DROPDOWN, "", 70, 56, 100, 60, 0},
          {IDC_RECWIDTH, KIND::EDIT, "", 70, 72, 40, 12, STYLE_DIGITS},
          {NONE, KIND::READONLY, "x", 114, 72, 8, 12, 0},
          {IDC_RECHEIGHT, KIND::EDIT, "", 124, 72, 40, 12, STYLE_DIGITS},
          {NONE, KIND::READONLY, "Format", 8, 88, 60, 12, 0},
          {IDC_RECFORMAT, KIND::DROPDOWN, "", 70, 88, 162, 80, 0},
          {NONE, KIND::READONLY, "Seed", 8, 104, 60, 12, 0},
          {IDC_RECSEED, KIND::EDIT, "1", 70, 104, 60, 12, STYLE_DIGITS},
          {NONE, KIND::READONLY, "File", 8, 120, 60, 12, 0},
          {IDC_RECFILE, KIND::EDIT, "", 70, 120, 120, 12, DIALOG::STYLE_HSCROLL},
          {IDC_RECCHOOSE, KIND::BUTTON, "Choose...", 194, 120, 38, 12, 0},
          {DIALOG::IDOK, KIND::BUTTON, "Record", 124, 142, 50, 14, 0},
          {DIALOG::IDCANCEL, KIND::BUTTON, "Cancel", 182, 142, 50, 14, 0},
      }};
  return def;
}

// Both lines start empty and are rewritten as the recording goes on. IDCANCEL is the only button,
// so the table offers no way to confirm or hide the dialog.
const DIALOGDEF& RECORDPROGRESSDIALOG() {
  static const DIALOGDEF def{IDD_RECORDING, "Recording", 10, 10, 200, 58, 0, "MS Sans Serif", 8, DIALOG::DS_CAPTION,
                             {
                                 {IDC_RECFRAME, KIND::READONLY, "", 8, 8, 184, 12, 0},
                                 {IDC_RECLEFT, KIND::READONLY, "", 8, 20, 184, 12, 0},
                                 {DIALOG::IDCANCEL, KIND::BUTTON, "Cancel", 142, 38, 50, 14, 0},
                             }};
  return def;
}

// Width, height and pixels come from the same generated include and describe one picture, so they
// must be replaced together; a size that disagrees with the pixel data would garble the icon or
// read past its end.
platform::ICONIMAGE ICON1() { return platform::ICONIMAGE{ICON_WIDTH, ICON_HEIGHT, ICON_PIXELS}; }

}  // namespace RESOURCE
