#pragma once
// The question asked before unsaved changes would be lost (New, Open, Exit, closing): a modal
// dialog with Save, Don't Save and Cancel.
#include <string>

#include "platform/dialog_layer.h"

namespace SAVEQUESTION {

enum class ANSWER { SAVE, DONTSAVE, CANCEL };

// Asks whether to save the changes to the named game. Enter is Save; Escape and the close box are
// Cancel, and so is a question that cannot be shown (no loop to run it).
ANSWER ASK(DIALOG::WINDOW* owner, const std::string& gameName);

}  // namespace SAVEQUESTION
