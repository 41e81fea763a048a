#pragma once
// Draws the dialog layer's dialogs with Dear ImGui in the SDL window and turns the user's clicks and
// keys into the layer's USER... actions. The actions are queued and run after the frame has been
// drawn, because an action may open a modal dialog whose loop draws frames of its own, and ImGui
// frames do not nest.
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog_layer.h"

struct SDL_Window;
union SDL_Event;

namespace DIALOGDRAW {

// Sets ImGui up on the window and its GL context (current), loads the font and sets the layer's
// base units from it. False when the back ends cannot start.
bool INIT(SDL_Window* window, void* glContext);
void SHUTDOWN();
bool READY();

// The interface drawn at scale times its own size (1 at 96 dpi): the font rasterised anew at that
// size, the spacing of ImGui's style and the dialogs' base units (so every dialog's layout) scaled
// with it. Between frames only.
void SETSCALE(double scale);
double SCALE();

// Hands an SDL event to ImGui. Answers whether ImGui takes the mouse (a dialog or menu is under
// the pointer) for mouse events, or the keyboard (a text field is being typed into) for keys.
bool PROCESSEVENT(const SDL_Event& event);

// Whether a text field has the keyboard (as of the last frame).
bool TYPING();

// Escape: closes the open menu or drop-down at the next frame and answers true; false when none is
// open (the key is then the dialog's).
bool CLOSEPOPUPS();

// One frame of user interface: BEGINFRAME, then the pieces, then ENDFRAME (draws into the window's
// framebuffer over whatever the frame renderer left there).
void BEGINFRAME();
// The menu bar of a dialog that has a menu, along the top of the window; its height in pixels.
int MENUBAR(DIALOG::WINDOW* dialog);
// Height of the menu bar and of a one-line status bar with the current font.
int BARHEIGHT();
// Every living dialog: top-level dialogs with their client area at (originX, originY), child
// dialogs inside their parents, modal dialogs as framed windows over their owners. Dialogs behind
// a modal dialog are drawn but take no input.
void DIALOGS(int originX, int originY);
// A bar of text along the bottom of the window (the status line); pieces are separated by rules. A
// line too long for the window shows whole in a tooltip while the pointer rests on the bar.
void STATUSBAR(const std::vector<std::string>& pieces, int y, int width, int height);
// A second bar like it, drawn as well in the same frame (the statistics line).
void INFOBAR(const std::vector<std::string>& pieces, int y, int width, int height);
void ENDFRAME();

// The actions the user's input produced during the frame, in order; the queue is emptied.
std::vector<std::function<void()>> TAKEACTIONS();
// Queues an action behind those of the frame (the main loop queues its keys this way).
void QUEUE(std::function<void()> action);

}  // namespace DIALOGDRAW
