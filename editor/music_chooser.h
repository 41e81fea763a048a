#pragma once
// The music chooser (dialog 1200): the "*.mid" files of the configured music folder, sorted; a
// double-click puts the file into the level panel's Music field (which stores and plays it) and
// closes the chooser. Enter and Escape do nothing; the close box closes it and changes nothing.
#include <cstdint>

#include "platform/dialog_layer.h"

namespace MUSICCHOOSER {

// Runs the chooser as a modal dialog owned by the level panel.
void RUN(DIALOG::WINDOW* panel);

bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code);

}  // namespace MUSICCHOOSER
