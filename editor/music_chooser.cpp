#include "editor/music_chooser.h"

#include <string>

#include "editor/resources.h"
#include "foundation/app_state.h"
#include "platform/file_list.h"

namespace MUSICCHOOSER {

void RUN(DIALOG::WINDOW* panel) { DIALOG::MODAL(RESOURCE::MUSICDIALOG(), PROC, panel); }

bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code) {
  switch (message) {
    case DIALOG::MSG_INIT: {
      const std::string pattern = APP::PROGRAMPATH(TREE::GETSTRING(APP::config, "MusicFile")) + "/*.mid";
      for (const std::string& name : FILELIST::LIST(pattern)) DIALOG::ADDENTRY(dialog, RESOURCE::IDC_SONGS, name);
      return true;
    }
    case DIALOG::MSG_COMMAND:
      if (id == RESOURCE::IDC_SONGS && code == DIALOG::NOTIFY_DBLCLK) {
        const std::string song = DIALOG::GETTEXT(dialog, RESOURCE::IDC_SONGS);
        DIALOG::SETTEXT(dialog->parent, RESOURCE::IDC_MUSIC, song);
        DIALOG::ENDDIALOG(dialog, 0);
      }
      return true;
    case DIALOG::MSG_CLOSE:
      DIALOG::ENDDIALOG(dialog, 0);
      return true;
    default:
      return false;
  }
}

}  // namespace MUSICCHOOSER
