#pragma once
// A message in a window of its own, drawn by the system's message box (SDL's), not by the editor's
// dialogs: for when those cannot be drawn (the start failed before the window, or the editor's
// thread is held up inside a tool). Callable from any thread; blocks the caller until answered.
#include <string>
#include <vector>

namespace ALERT {

// The index of the button pressed, left to right; -1 when the box was closed otherwise or could
// not be shown (no display).
int ASK(const std::string& title, const std::string& text, const std::vector<std::string>& buttons);

}  // namespace ALERT

namespace ALERT {

// Takes away every box still shown, when the process is about to end (on Linux SDL draws each box
// in a child process of its own, which would outlive the program and keep its open files).
void CLOSEALL();

}  // namespace ALERT
