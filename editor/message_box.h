#pragma once
// A modal message with a row of buttons (dialog 1600): why a file was not opened, whether to
// overwrite a game changed on disk, whether to replace an existing file. Enter presses the first
// button; Escape and the close box press none.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog_layer.h"

namespace MESSAGEBOX {

// The index of the button pressed, left to right; -1 for Escape, the close box, or a message that
// cannot be shown (no loop to run it).
int32_t ASK(DIALOG::WINDOW* owner, const std::string& text, const std::vector<std::string>& buttons);

// The dialog's table for a text and its buttons: wide enough for the text on one line.
DIALOG::DIALOGDEF TABLE(const std::string& text, const std::vector<std::string>& buttons);

}  // namespace MESSAGEBOX
