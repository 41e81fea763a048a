#pragma once
// The music chooser (dialog 1200): "(no song)" and the "*.mid" files of the configured music folder,
// sorted, with the current level's song marked and selected. A click selects a song; a double-click
// or the Open button puts it into the level panel's Music field (which stores and plays it; "(no
// song)" leaves the level without one) and closes the chooser. Enter and Escape do nothing; the close
// box closes it and changes nothing.
#include <cstdint>
#include <string>

#include "platform/dialog_layer.h"

namespace MUSICCHOOSER {

// The first entry, for a level without a song.
extern const std::string NOSONG;
// What the current song's entry shows after its name.
extern const std::string CURRENTMARK;

// Runs the chooser as a modal dialog owned by the level panel.
void RUN(DIALOG::WINDOW* panel);

bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code);

}  // namespace MUSICCHOOSER
