#pragma once
// The open and save choosers (dialog 1300): a modal dialog with the folder shown, its entries (the
// parent folder, subfolders, and the files that match the chosen type's pattern), a file name field,
// the type list, and confirm and cancel. A double-click on a folder enters it; a click on a file
// takes its name; a name or path typed into the field is taken relative to the folder shown.
// Confirming needs an existing folder (the file itself need not exist). The save chooser gives the
// name the extension of the chosen type when it lacks it, and asks before it names a file that
// exists. The choosers change nothing else: the caller decides what the name becomes. Enter
// confirms, Escape and the close box cancel.
#include <string>

#include "platform/dialog_layer.h"

namespace FILECHOOSER {

// Filter texts as the main window passes them: pairs of description and pattern, each ended by a
// zero byte, the whole ended by a second zero byte.
// Gives the chosen file name (the open chooser: exactly as chosen, no extension added), or "" when
// cancelled.
std::string OPENDIALOG(DIALOG::WINDOW* owner, const std::string& filter, const std::string& title);
std::string SAVEDIALOG(DIALOG::WINDOW* owner, const std::string& filter, const std::string& title);

bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code);

}  // namespace FILECHOOSER
