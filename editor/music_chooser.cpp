/*
 * Fills a modal list with the song files found on disk and hands the picked name to the owning
 * panel. The list shows decorated text, while a parallel vector keeps the bare names, so a
 * selection index is all that links the two. Filling happens once per opening, on the init
 * message; a pick later reads the vector by that index and writes to the parent's field before
 * closing.
 */
#include "editor/music_chooser.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "editor/resources.h"
#include "foundation/app_state.h"
#include "platform/file_list.h"

namespace MUSICCHOOSER {

const std::string NOSONG = "(no song)";
const std::string CURRENTMARK = "  (current)";

namespace {

// The songs behind the entries, in the entries' order ("" for the "(no song)" entry).
std::vector<std::string> songs;

// Names that differ only in case compare as equal, so the stable sort leaves them in the order the
// listing gave. The casts matter because tolower is undefined for negative char values, which
// bytes above 127 can be.
bool lessCaseBlind(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// The selected song into the panel's Music field, and the chooser closes; nothing without a selection.
void take(DIALOG::WINDOW* dialog) {
  const int32_t i = DIALOG::GETSELECTION(dialog, RESOURCE::IDC_SONGS);
  if (i < 0 || i >= static_cast<int32_t>(songs.size())) return;
  DIALOG::SETTEXT(dialog->parent, RESOURCE::IDC_MUSIC, songs[static_cast<size_t>(i)]);
  DIALOG::ENDDIALOG(dialog, 0);
}

}  // namespace

void RUN(DIALOG::WINDOW* panel) { DIALOG::MODAL(RESOURCE::MUSICDIALOG(), PROC, panel); }

bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code) {
  switch (message) {
    case DIALOG::MSG_INIT: {
      const std::string pattern = APP::PROGRAMPATH(TREE::GETSTRING(APP::config, "MusicFile")) + "/*.mid";
      std::vector<std::string> files = FILELIST::LIST(pattern);
      std::stable_sort(files.begin(), files.end(), lessCaseBlind);
      // Starts the vector afresh, since it outlives the dialog. The slot for no song comes first,
      // so files begin at index 1: with a.mid and B.mid, selection 2 gives B.mid.
      songs.assign(1, "");
      songs.insert(songs.end(), files.begin(), files.end());
      const std::string current = DIALOG::GETTEXT(dialog->parent, RESOURCE::IDC_MUSIC);
      for (size_t i = 0; i < songs.size(); ++i) {
        // The match is exact, case included. A level's song that is not in the folder matches no
        // entry, so nothing is marked or selected here.
        const bool isCurrent = songs[i] == current;
        // The mark goes only into the shown text; the stored name must stay bare because it
        // becomes the field's text.
        const std::string shown = (i == 0 ? NOSONG : songs[i]) + (isCurrent ? CURRENTMARK : "");
        const int32_t at = DIALOG::ADDENTRY(dialog, RESOURCE::IDC_SONGS, shown);
        if (isCurrent) DIALOG::SETSELECTION(dialog, RESOURCE::IDC_SONGS, at);
      }
      return true;
    }
    case DIALOG::MSG_COMMAND:
      if (id == RESOURCE::IDC_SONGS && code == DIALOG::NOTIFY_DBLCLK) take(dialog);
      if (id == RESOURCE::IDC_SONGOPEN && code == DIALOG::NOTIFY_CLICKED) take(dialog);
      // Cancel and Escape close it and leave the music as it was.
      if (id == DIALOG::IDCANCEL) DIALOG::ENDDIALOG(dialog, 0);
      return true;
    case DIALOG::MSG_CLOSE:
      DIALOG::ENDDIALOG(dialog, 0);
      return true;
    default:
      return false;
  }
}

}  // namespace MUSICCHOOSER
