#pragma once
// The viewer's window, console, keyboard, mouse, timer and sleep on SDL2. One window per process.
#include <cstdint>
#include <string>
#include <vector>

#include "voxel/image.h"

namespace voxel::platform {

// The SDL scancodes that stand for one PC set-1 scan code (the arrows also answer to the keypad).
std::vector<int> ScancodesForSet1(int set1Code);

// Opens the w x h window with its 32-bit picture and text console; false with a reason when
// there is no display or SDL fails.
bool OpenWindow(int32_t width, int32_t height, const std::string& title, std::string* failure);
void CloseWindow();
void SetTitle(const std::string& title);

// Writes a line at the console cursor in the window (and on standard output) and shows it.
void PrintLine(const std::string& text);
// Says why the viewer cannot run, beside the console: on Windows in a message box, whose
// dismissal counts as a close request; on Linux the console in the window says it alone.
void ShowFailure(const std::string& message);
// Shows the image pixel for pixel from the window's top left.
void BlitToWindow(const Image& image);

// Handles the window's pending events; call once per frame.
void PumpEvents();
// True while the key is down, and for the frame in which a short tap happened.
bool KeyHeld(int set1Code);
// The next typed character, 0 when none is waiting.
char KeyTyped();
// True once the window's close button was pressed.
bool CloseRequested();

struct MouseReading {
  int32_t x = -1, y = -1;  // window pixels, x = -1 while the pointer is outside the window
  int32_t wheel = 0;       // wheel steps since the last reading
  int32_t buttons = 0;     // bit 0 left, bit 1 right
};
MouseReading ReadMouse();
// Moves, shows or hides and confines or frees the pointer. While another window has the
// keyboard, the pointer is left alone unless force is set.
void SetMouse(int32_t x, int32_t y, bool visible, bool confined, bool force = false);

double Timer();  // seconds from a monotonic clock
void Sleep(int milliseconds);

}  // namespace voxel::platform
