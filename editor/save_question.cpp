#include "editor/save_question.h"

#include "editor/resources.h"

namespace SAVEQUESTION {
namespace {

using namespace RESOURCE;

constexpr int32_t RESULT_SAVE = 1, RESULT_DONTSAVE = 2, RESULT_CANCEL = 3;

std::string asked;  // the game named by the question being shown

}  // namespace

std::string TEXT(const std::string& gameName) { return "Save the changes to " + gameName + " first?"; }

bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t) {
  switch (message) {
    case DIALOG::MSG_INIT:
      DIALOG::SETTEXT(dialog, IDC_SAVEQUESTION, TEXT(asked));
      return true;
    case DIALOG::MSG_COMMAND:
      if (id == DIALOG::IDOK) DIALOG::ENDDIALOG(dialog, RESULT_SAVE);
      else if (id == IDC_DONTSAVE) DIALOG::ENDDIALOG(dialog, RESULT_DONTSAVE);
      else if (id == DIALOG::IDCANCEL) DIALOG::ENDDIALOG(dialog, RESULT_CANCEL);
      return true;
    case DIALOG::MSG_CLOSE:
      DIALOG::ENDDIALOG(dialog, RESULT_CANCEL);
      return true;
    default:
      return false;
  }
}

ANSWER ASK(DIALOG::WINDOW* owner, const std::string& gameName) {
  asked = gameName;
  switch (DIALOG::MODAL(SAVECHANGESDIALOG(), PROC, owner)) {
    case RESULT_SAVE: return ANSWER::SAVE;
    case RESULT_DONTSAVE: return ANSWER::DONTSAVE;
    default: return ANSWER::CANCEL;
  }
}

}  // namespace SAVEQUESTION
