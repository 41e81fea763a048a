/*
 * Shows a blocking SDL warning box and turns SDL's answer into an index into the caller's button
 * list.
 */
#include "platform/alert.h"

#include <SDL.h>

namespace ALERT {

int ASK(const std::string& title, const std::string& text, const std::vector<std::string>& buttons) {
  std::vector<SDL_MessageBoxButtonData> data;
  for (size_t i = 0; i < buttons.size(); ++i) {
    SDL_MessageBoxButtonData button{};
    // The index serves as the id, so the id SDL reports needs no lookup.
    button.buttonid = static_cast<int>(i);
    // Only a pointer is kept; the caller's strings outlive the blocking call.
    button.text = buttons[i].c_str();
    if (i == 0) button.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    data.push_back(button);
  }
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_WARNING;
  box.window = nullptr;  // of no window: the editor's may not answer
  box.title = title.c_str();
  box.message = text.c_str();
  box.numbuttons = static_cast<int>(data.size());
  box.buttons = data.data();
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return -1;
  return pressed >= 0 && pressed < static_cast<int>(buttons.size()) ? pressed : -1;
}

}  // namespace ALERT
