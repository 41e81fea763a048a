#pragma once
// What the viewer needs from its platform, whichever one the build chooses (one platform file
// implements all of it): one window that shows a picture of a fixed size scaled to whatever size the
// window has, a text console in it, the keyboard by PC set-1 scan code, the mouse, a timer and
// sleep. One window per process.
//
// Without an open window (a headless benchmark never opens one, and needs no display) every call
// still works: the console writes to standard output only, the picture goes nowhere, no key is held
// or typed, the mouse reads as outside, and the timer and sleep work as ever.
#include <cstdint>
#include <string>

#include "voxel/image/image.h"

namespace voxel::platform {

// Opens a resizable window of scale x (pictureWidth x pictureHeight) with a picture of
// pictureWidth x pictureHeight and a text console; false with a reason when there is no display.
bool OpenWindow(int32_t pictureWidth, int32_t pictureHeight, int32_t scale, const std::string& title,
                std::string* failure);
void CloseWindow();
void SetTitle(const std::string& title);

// Writes a line at the console cursor in the window (and on standard output) and shows it.
void PrintLine(const std::string& text);
// Says why the viewer cannot run, beside the console: on Windows in a message box, whose
// dismissal counts as a close request; on Linux the console in the window says it alone.
void ShowFailure(const std::string& message);
// Shows the picture-sized image, scaled to fill the window with its aspect ratio kept
// (FitPicture in voxel/platform/screen_fit.h: nearest-neighbour at whole multiples, bars on the sides left over).
void BlitToWindow(const Image& image);
// Switches between the window and fullscreen on the desktop's screen; the picture follows.
void ToggleFullscreen();

// Gives the picture a new size: BlitToWindow takes images of width x height from then on (the
// console's lines are cleared). False, and the old size kept, when memory is short.
bool SetPictureSize(int32_t width, int32_t height);
// The window's own size in pixels (what a picture drawn 1:1 would fill); 0 x 0 without a window.
void WindowPixelSize(int32_t* width, int32_t* height);

// A picture was saved at path. A web page hands it to the browser as a download (and takes it out
// of the page's own files); on the desktop it stays where it is.
void PictureSaved(const std::string& path);

// Handles the window's pending events (resizing included); call once per frame.
void PumpEvents();
// True while the key is down, and for the frame in which a short tap happened.
bool KeyHeld(int set1Code);
// The next typed character, 0 when none is waiting.
char KeyTyped();
// True once the window's close button was pressed.
bool CloseRequested();

struct MouseReading {
  int32_t x = -1, y = -1;  // picture pixels, x = -1 while the pointer is outside the window
  int32_t wheel = 0;       // wheel steps since the last reading
  int32_t buttons = 0;     // bit 0 left, bit 1 right
  // True for a moment (a quarter of a second, and at least four readings) after the window changed
  // size, went to or from fullscreen, gained or lost the keyboard or the pointer came in: the place
  // read then is not comparable with the last one, and the viewer takes it as a new start.
  bool settling = false;
};
MouseReading ReadMouse();
// Moves the pointer to picture pixel (x, y), shows or hides it and confines or frees it. While
// another window has the keyboard, the pointer is left alone unless force is set.
void SetMouse(int32_t x, int32_t y, bool visible, bool confined, bool force = false);

double Timer();  // seconds from a monotonic clock
void Sleep(int milliseconds);

// The folder of the running executable, links resolved, without a trailing separator; "" when
// it cannot be found. An installed viewer keeps its bitmaps there.
std::string ProgramFolder();

}  // namespace voxel::platform
