/*
 * Runs the modal dialog that lets the user browse folders and settle on a file name to open or
 * save. Both public calls go through run, which resets the shared chooser state, parses the filter
 * and hands PROC to the dialog layer. PROC routes the messages: enter changes the folder and calls
 * fill, fill rebuilds the list, and confirm either enters a typed folder or stores the chosen path
 * and ends the dialog. As this state is shared by all these functions, run has to set it before
 * the dialog starts and read the result after it ends.
 */
#include "editor/file_chooser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "editor/message_box.h"
#include "editor/resources.h"
#include "editor/user_games.h"
#include "foundation/app_state.h"
#include "platform/file_list.h"

namespace FILECHOOSER {
namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;

enum class ENTRYKIND { PARENT, FOLDER, FILE };

// name is the bare file system name; the slash that marks folders is added only to the list's
// text, so name can be joined to a path as it is.
struct ENTRY {
  ENTRYKIND kind;
  std::string name;
};

// The state of the one chooser that can be open.
struct CHOOSER {
  bool save = false;
  std::vector<std::pair<std::string, std::string>> filters;  // description, pattern
  // Normalized by enter and without a trailing slash, except for the root itself.
  std::string folder;
  std::vector<ENTRY> entries;  // parallel to the list's entries
  // Stays empty until confirm accepts a name.
  std::string chosen;
};
CHOOSER chooser;

// Walks the text two strings at a time: "Games\0*.hlv\0\0" gives the one pair ("Games", "*.hlv").
// An empty description ends the walk, and a missing or empty pattern becomes "*". The result is
// never empty, which the size() - 1 clamps in saveExtension and fill rely on.
std::vector<std::pair<std::string, std::string>> parseFilter(const std::string& filter) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t at = 0;
  while (at < filter.size() && filter[at] != '\0') {
    size_t end = filter.find('\0', at);
    if (end == std::string::npos) end = filter.size();
    std::string description = filter.substr(at, end - at);
    at = end + 1;
    std::string pattern;
    if (at < filter.size()) {
      end = filter.find('\0', at);
      if (end == std::string::npos) end = filter.size();
      pattern = filter.substr(at, end - at);
      at = end + 1;
    }
    pairs.emplace_back(description, pattern.empty() ? "*" : pattern);
  }
  if (pairs.empty()) pairs.emplace_back("All files", "*");
  return pairs;
}

// The cast to unsigned char is needed because tolower is undefined for negative char values, such
// as bytes of non-ASCII names.
bool lessCaseBlind(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// With the error_code overload, a path that is missing or can't be examined counts as no folder
// instead of throwing.
bool isFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The folder the chooser starts in: the game's folder (or the nearest one above it that exists), or
// the user's games folder for an untitled game or when the user cannot write there (an installed
// editor).
std::string startFolder() { return USERGAMES::STARTFOLDER(APP::documentPath).string(); }

bool endsWithCaseBlind(const std::string& text, const std::string& tail) {
  // The length test has to come first, or the subtraction would step before the start of text.
  return text.size() >= tail.size() &&
         std::equal(tail.begin(), tail.end(), text.end() - static_cast<long>(tail.size()), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// The extension a saved name gets: that of the chosen type's pattern ("*.hlv" gives ".hlv"), none for
// a pattern that names no single extension.
std::string saveExtension(DIALOG::WINDOW* dialog) {
  const int32_t type = std::max(0, DIALOG::GETSELECTION(dialog, IDC_FILETYPE));
  const std::string& pattern =
      chooser.filters[std::min<size_t>(static_cast<size_t>(type), chooser.filters.size() - 1)].second;
  // Three characters are the least that leave something after "*.". "*.*" and "*.hlv;*.txt" are
  // turned down here because the search from index 2 finds "*" or ";".
  if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0 || pattern.find_first_of("*?[;", 2) != std::string::npos)
    return "";
  return pattern.substr(1);
}

// Patterns may be lists separated by ";" ("*.hlv;*.txt").
bool matches(const std::string& patterns, const std::string& name) {
  size_t at = 0;
  // With at equal to the size, the last round sees an empty piece, which is skipped, so an empty
  // pattern list matches nothing.
  while (at <= patterns.size()) {
    size_t end = patterns.find(';', at);
    if (end == std::string::npos) end = patterns.size();
    const std::string one = patterns.substr(at, end - at);
    if (!one.empty() && FILELIST::MATCHES(one, name)) return true;
    at = end + 1;
  }
  return false;
}

// Rebuilds the list and chooser.entries together in the same order, because onEntries uses the
// selected row as an index into the entries.
void fill(DIALOG::WINDOW* dialog) {
  DIALOG::SETTEXT(dialog, IDC_FOLDER, chooser.folder);
  DIALOG::RESETCONTENT(dialog, IDC_ENTRIES);
  chooser.entries.clear();
  const fs::path folder(chooser.folder);
  // A root such as "/" has no relative part and so gets no parent entry.
  if (folder.has_relative_path()) chooser.entries.push_back(ENTRY{ENTRYKIND::PARENT, ".."});

  int32_t type = std::max(0, DIALOG::GETSELECTION(dialog, IDC_FILETYPE));
  const std::string pattern =
      chooser.filters[std::min<size_t>(static_cast<size_t>(type), chooser.filters.size() - 1)].second;
  std::vector<std::string> folders, files;
  std::error_code ec;
  // An unreadable folder sets ec and ends the loop, leaving whatever was gathered so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // hidden
    // Kept apart from ec so that one entry whose type can't be read is passed over without ending
    // the listing.
    std::error_code typeError;
    if (it->is_directory(typeError)) folders.push_back(name);
    else if (it->is_regular_file(typeError) && matches(pattern, name)) files.push_back(name);
  }
  std::sort(folders.begin(), folders.end(), lessCaseBlind);
  std::sort(files.begin(), files.end(), lessCaseBlind);
  for (const std::string& f : folders) chooser.entries.push_back(ENTRY{ENTRYKIND::FOLDER, f});
  for (const std::string& f : files) chooser.entries.push_back(ENTRY{ENTRYKIND::FILE, f});
  for (const ENTRY& e : chooser.entries)
    DIALOG::ADDENTRY(dialog, IDC_ENTRIES, e.kind == ENTRYKIND::FILE ? e.name : e.name + "/");
}

void enter(DIALOG::WINDOW* dialog, const fs::path& folder) {
  chooser.folder = folder.lexically_normal().string();
  // The trailing slash has to go: parent_path of "/games/a/" is "/games/a", so the parent entry
  // would lead nowhere. The size test keeps "/" whole.
  if (chooser.folder.size() > 1 && chooser.folder.back() == '/') chooser.folder.pop_back();
  DIALOG::SETTEXT(dialog, IDC_FILEMESSAGE, "");
  fill(dialog);
}

// Enter or the confirm button: a folder is entered, a file name in an existing folder is taken.
void confirm(DIALOG::WINDOW* dialog) {
  const std::string typed = DIALOG::GETTEXT(dialog, IDC_FILENAME);
  if (typed.empty()) {
    DIALOG::SETTEXT(dialog, IDC_FILEMESSAGE, "Type a file name or pick one.");
    return;
  }
  fs::path path(typed);
  if (path.is_relative()) path = fs::path(chooser.folder) / path;
  // Tested before anything about files, so typing ".." or a subfolder's name navigates in the save
  // chooser too.
  if (isFolder(path)) {
    DIALOG::SETTEXT(dialog, IDC_FILENAME, "");
    enter(dialog, path);
    return;
  }
  const fs::path parent = path.parent_path();
  if (!isFolder(parent)) {
    DIALOG::SETTEXT(dialog, IDC_FILEMESSAGE, "The folder " + parent.string() + " does not exist.");
    return;
  }
  if (chooser.save) {
    // What is saved is the name shown everywhere afterwards, so the extension goes on here, and an
    // existing file is replaced only when the user says so.
    const std::string extension = saveExtension(dialog);
    // With ".hlv", "a.HLV" stays as typed while "a.txt" becomes "a.txt.hlv".
    if (!extension.empty() && !endsWithCaseBlind(path.filename().string(), extension)) path += extension;
    std::error_code ec;
    if (fs::exists(path, ec)) {
      // Needed again because the extension may have turned the name into that of a folder: "old"
      // passes the first test, yet "old.hlv" can be one.
      if (isFolder(path)) {
        DIALOG::SETTEXT(dialog, IDC_FILEMESSAGE, path.filename().string() + " is a folder.");
        return;
      }
      // Any answer but the first button leaves the dialog open with the typed name still in its
      // field.
      if (MESSAGEBOX::ASK(dialog, "Replace " + path.filename().string() + "?", {"Replace", "Cancel"}) != 0) return;
    }
  }
  chooser.chosen = path.lexically_normal().string();
  DIALOG::ENDDIALOG(dialog, DIALOG::IDOK);
}

void onEntries(DIALOG::WINDOW* dialog, int32_t code) {
  const int32_t i = DIALOG::GETSELECTION(dialog, IDC_ENTRIES);
  if (i < 0 || i >= static_cast<int32_t>(chooser.entries.size())) return;
  // A copy, since entering a folder clears chooser.entries.
  const ENTRY entry = chooser.entries[static_cast<size_t>(i)];
  // Any notification on a file row fills the name field, and a double-click also confirms it;
  // folder rows react to a double-click alone.
  if (entry.kind == ENTRYKIND::FILE) {
    DIALOG::SETTEXT(dialog, IDC_FILENAME, entry.name);
    if (code == DIALOG::NOTIFY_DBLCLK) confirm(dialog);
    return;
  }
  if (code != DIALOG::NOTIFY_DBLCLK) return;
  const fs::path folder(chooser.folder);
  enter(dialog, entry.kind == ENTRYKIND::PARENT ? folder.parent_path() : folder / entry.name);
}

std::string run(DIALOG::WINDOW* owner, const std::string& filter, const std::string& title, bool save) {
  // Drops the folder, entries and chosen path of the previous dialog, so an old result can't be
  // returned.
  chooser = CHOOSER{};
  chooser.save = save;
  chooser.filters = parseFilter(filter);
  // The table with the caller's title; it lives as long as the dialog does.
  DIALOG::DIALOGDEF def = FILEDIALOG();
  def.caption = title;
  const int32_t result = DIALOG::MODAL(def, PROC, owner);
  if (result != DIALOG::IDOK || chooser.chosen.empty()) return "";
  return chooser.chosen;
}

}  // namespace

std::string OPENDIALOG(DIALOG::WINDOW* owner, const std::string& filter, const std::string& title) {
  return run(owner, filter, title, false);
}

std::string SAVEDIALOG(DIALOG::WINDOW* owner, const std::string& filter, const std::string& title) {
  return run(owner, filter, title, true);
}

// Returns true for the messages handled here and false for the rest.
bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code) {
  switch (message) {
    case DIALOG::MSG_INIT:
      DIALOG::SETTEXT(dialog, DIALOG::IDOK, chooser.save ? "Save" : "Open");
      // The types have to be listed and selected before enter, because fill picks its pattern by
      // the selected type.
      for (const auto& f : chooser.filters) DIALOG::ADDENTRY(dialog, IDC_FILETYPE, f.first);
      DIALOG::SETSELECTION(dialog, IDC_FILETYPE, 0);
      enter(dialog, startFolder());
      DIALOG::SETFOCUS(dialog, IDC_FILENAME);
      return true;
    case DIALOG::MSG_COMMAND:
      switch (id) {
        case DIALOG::IDOK: confirm(dialog); break;
        case DIALOG::IDCANCEL: DIALOG::ENDDIALOG(dialog, DIALOG::IDCANCEL); break;
        case IDC_ENTRIES: onEntries(dialog, code); break;
        case IDC_FILETYPE:
          // Lists the same folder again under the new pattern; the typed name is left alone.
          if (code == DIALOG::NOTIFY_SELCHANGE) fill(dialog);
          break;
        default: break;
      }
      return true;
    case DIALOG::MSG_CLOSE:
      DIALOG::ENDDIALOG(dialog, DIALOG::IDCANCEL);
      return true;
    default:
      return false;
  }
}

}  // namespace FILECHOOSER
