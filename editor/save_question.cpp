/*
 * Runs the modal question and turns the button that ended it into an ANSWER. ASK leaves the game's
 * name in asked, where proc finds it when the dialog starts, then waits in MODAL until proc ends
 * the dialog with one of the three results.
 */
#include "editor/save_question.h"

#include "editor/resources.h"

namespace SAVEQUESTION {
namespace {

using namespace RESOURCE;

constexpr int32_t RESULT_SAVE = 1, RESULT_DONTSAVE = 2, RESULT_CANCEL = 3;

std::string asked;  // the game named by the question being shown

std::string questionText(const std::string& gameName) { return "Save the changes to " + gameName + " first?"; }

bool proc(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t) {
  switch (message) {
    case DIALOG::MSG_INIT:
      DIALOG::SETTEXT(dialog, IDC_SAVEQUESTION, questionText(asked));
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

}  // namespace

ANSWER ASK(DIALOG::WINDOW* owner, const std::string& gameName) {
  asked = gameName;
  switch (DIALOG::MODAL(SAVECHANGESDIALOG(), proc, owner)) {
    case RESULT_SAVE: return ANSWER::SAVE;
    case RESULT_DONTSAVE: return ANSWER::DONTSAVE;
    // Takes RESULT_CANCEL and every other value MODAL may return, so DONTSAVE comes only from its
    // own button.
    default: return ANSWER::CANCEL;
  }
}

}  // namespace SAVEQUESTION
