#pragma once
// File > Record...: the recording dialog (level, start and length, frames per second, size, format,
// seed, file), then a progress dialog with the frame, the time left and Cancel while the recorder
// runs between the editor's frames. The live view pauses meanwhile (it shows the frames being
// recorded) and resumes after with its level from the start; Cancel removes what was written. A
// finished recording names its file in the status line.
#include <filesystem>
#include <string>

#include "platform/dialog_layer.h"

namespace RECORDDIALOG {

// Runs both dialogs, modal, owned by the main window.
void RUN(DIALOG::WINDOW* owner);

// F12: the live view's picture as it is shown now, read from the window's back buffer over the game
// area (x, y from the window's bottom left, in pixels), saved as a PNG beside the game named with the
// date and time ("nebula-20261216-101500.png"; a game without a file: in the user's pictures
// folder, "picture-20261216-101500.png"). Gives the file, or "" when it could not be written (the log
// says why).
std::string SAVEPICTURE(int x, int y, int width, int height);
// The picture's file in the folder: stem-stamp.png, or, when a file of that name is there already
// (two pictures in one second), stem-stamp-2.png, -3 ... the first that is free.
std::filesystem::path PICTUREFILE(const std::filesystem::path& folder, const std::string& stem, const std::string& stamp);

// "Recorded FILE" after a recording, "Saved FILE" after F12, "" before; shown in the status line.
const std::string& NOTICE();

// The dialogs' procedures, for tests that drive them as a user would.
bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code);
bool PROGRESSPROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code);

}  // namespace RECORDDIALOG
