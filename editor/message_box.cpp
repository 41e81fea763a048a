/*
 * Builds a dialog table from a text and its button captions, runs it modally and turns the outcome
 * into a button index. TABLE and proc both take their ids from buttonId, so a caption's place in
 * the vector is also its answer. ASK joins the two and reports a result that is no button's index
 * as -1.
 */
#include "editor/message_box.h"

#include <algorithm>

#include "editor/resources.h"

namespace MESSAGEBOX {
namespace {

using namespace RESOURCE;

constexpr int32_t PRESSED_NONE = -1;

// The first button is IDOK, so Enter presses it; the others follow.
int32_t buttonId(size_t index) {
  return index == 0 ? DIALOG::IDOK : IDC_MESSAGEBUTTON + static_cast<int32_t>(index);
}

// ASK sets this before MODAL runs, since proc gets no button list and needs the count to turn an
// id into an index.
size_t buttonCount = 0;

bool proc(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t) {
  switch (message) {
    case DIALOG::MSG_INIT: return true;
    case DIALOG::MSG_COMMAND:
      if (id == DIALOG::IDCANCEL) {
        DIALOG::ENDDIALOG(dialog, PRESSED_NONE);
        return true;
      }
      for (size_t i = 0; i < buttonCount; ++i)
        if (id == buttonId(i)) DIALOG::ENDDIALOG(dialog, static_cast<int32_t>(i));
      return true;
    case DIALOG::MSG_CLOSE:
      DIALOG::ENDDIALOG(dialog, PRESSED_NONE);
      return true;
    default: return false;
  }
}

}  // namespace

DIALOG::DIALOGDEF TABLE(const std::string& text, const std::vector<std::string>& buttons) {
  // Dialog units: about four to an average character; buttons sized to their captions.
  std::vector<int32_t> widths;
  int32_t row = 0;
  for (const std::string& b : buttons) {
    widths.push_back(std::max<int32_t>(54, static_cast<int32_t>(b.size()) * 4 + 12));
    row += widths.back() + 6;
  }
  const int32_t width = std::clamp<int32_t>(static_cast<int32_t>(text.size()) * 4 + 16, std::max(220, row + 10), 480);
  DIALOG::DIALOGDEF def{IDD_MESSAGE, "Halcyra Particle Editor", 10, 10, width, 52, 0, "MS Sans Serif", 8,
                        DIALOG::DS_CAPTION | DIALOG::DS_SYSMENU, {}};
  def.controls.push_back({IDC_MESSAGETEXT, DIALOG::KIND::READONLY, text, 8, 8, width - 16, 12, 0});
  // row includes a gap after the last button, so 6 is added back to leave a right margin of 8: two
  // 54-unit buttons make row 120, and at width 220 they start at 98 and 158 and end at 212.
  int32_t x = width - 8 - row + 6;
  for (size_t i = 0; i < buttons.size(); ++i) {
    def.controls.push_back({buttonId(i), DIALOG::KIND::BUTTON, buttons[i], x, 32, widths[i], 14, 0});
    x += widths[i] + 6;
  }
  return def;
}

int32_t ASK(DIALOG::WINDOW* owner, const std::string& text, const std::vector<std::string>& buttons) {
  buttonCount = buttons.size();
  const int32_t pressed = DIALOG::MODAL(TABLE(text, buttons), proc, owner);
  return pressed >= 0 && static_cast<size_t>(pressed) < buttons.size() ? pressed : PRESSED_NONE;
}

}  // namespace MESSAGEBOX
