#pragma once
// The main window (dialog 1000): the File menu, the level view (control 1001) on the left and the
// level panel docked on the right. Its procedure starts every subsystem when it opens, carries out
// the File commands, lays the view and the panel out when resized, and shuts everything down when
// it closes.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/dialog_layer.h"
#include "render/view.h"

struct SDL_Window;

namespace MAINWINDOW {

// Opens the editor's SDL window and runs the main window in it until it is closed (by the close
// box, Alt+F4, Exit, SIGINT or SIGTERM, or by a failed start-up).
void RUN();

// Called at the end of every pass of RUN's loop (modal dialogs' passes included) while the main
// window is open; empty in the program. Lets a test act and look between passes.
extern std::function<void()> passHook;

// The level view's rectangle in the SDL window while RUN runs (mouse events use its pixels).
VIEW::AREA VIEWAREA();

// View > Zoom: the interface steps larger (positive) or smaller among the steps from 75 % to 250 %,
// or back to 100 % (0), on top of the display's own scale; kept for the next run. INTERFACEZOOM is
// the step now.
void STEPINTERFACEZOOM(int32_t steps);
double INTERFACEZOOM();

// The panel's width in dialog units (not always whole), as the user dragged its left edge; 0 for
// its table's own width, which is also the least it takes. Kept as units so that it follows the
// interface's scale as the panel's controls do. Where the window is too narrow for it beside a view
// of VIEWLEAST pixels, the panel is narrower (never below its least) until the window is wide again.
double PANELWIDTH();
void SETPANELWIDTH(double units);
constexpr int32_t VIEWLEAST = 200;

// Gives the pages the allocator holds free back to the system, at most twice a minute (now: seconds
// of the program clock); the main loop calls it every pass.
void RETURNFREEDMEMORY(double now);

// The size of a new game (File > New and the game the editor starts with).
constexpr int32_t NEWGAMEWIDTH = 800;
constexpr int32_t NEWGAMEHEIGHT = 600;

// The open and save choosers' filter: one description and its pattern.
extern const std::string FILTER;

// The main dialog and the panel; null while not open.
extern DIALOG::WINDOW* mainWindow;
extern DIALOG::WINDOW* panelWindow;
// The SDL window that gets the icon; RUN sets it, tests may.
extern SDL_Window* sdlWindow;

// The dialog procedure of dialog 1000.
bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code);

// Opens a game file as File > Open does once its chooser has given the name: a whole game becomes
// the game shown, with this file. Anything else (a file that cannot be read, is empty or is not tree
// text to its last byte) is not opened: a message says why, an ERROR line is logged, and the game
// shown stays as it was; false then.
bool OPENGAME(const std::string& name);

// Makes dialog 1000 over a client area of this size and runs its start-up; a GL context must be
// current. Gives null when the start-up closed the window again (an ERROR during GL set-up,
// shaders or tools).
DIALOG::WINDOW* OPEN(int32_t clientWidth, int32_t clientHeight);

// Closes without asking (SIGINT, SIGTERM): unsaved work goes to the recovery copy first.
void CLOSEATONCE();
// Offers a recovery copy left by an earlier run (the loop does it once the window shows).
void OFFERRECOVERY();
// The window's caption: "Halcyra Particle Editor - " and the game's file name ("Untitled" for a
// game without a file), and " *" while it has unsaved changes.
const std::string& CAPTION();
// The game's name as the caption shows it: its file's name, or "Untitled" (and the like) without one.
std::string GAMENAME();

// The command a key with these modifiers gives (Ctrl+N, Ctrl+O, Ctrl+S, Ctrl+Shift+S, Ctrl+Q,
// Ctrl+Z, Ctrl+Y, Ctrl+Shift+Z), or 0. inTextField: a text field has the keyboard, and undo and
// redo are then the field's own.
int32_t SHORTCUT(int32_t key, uint16_t modifiers, bool inTextField);

}  // namespace MAINWINDOW
