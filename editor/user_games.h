#pragma once
// The user's own games folder, $XDG_DATA_HOME/halcyra-editor/games (default
// ~/.local/share/halcyra-editor/games). An installed editor's folder is not writable by its users,
// so the open and save choosers start there instead; it is made on first use with copies of the
// example games that come with the editor.
#include <filesystem>
#include <string>

namespace USERGAMES {

// The folder, made when missing and then filled with copies of the "*.hlv" files of examples.
// A folder that exists is left as the user keeps it. Empty when it cannot be made.
std::filesystem::path FOLDER(const std::filesystem::path& examples);

// True when the user may create files in the folder.
bool WRITABLE(const std::filesystem::path& folder);

// The folder the open and save choosers start in for a document path: its own folder (or the
// nearest one above that exists) when that is writable, else the user's games folder (made with
// the examples from the program folder's "games"), else that same folder anyway. An untitled game
// (no path) starts in the user's games folder.
std::filesystem::path STARTFOLDER(const std::string& documentPath);

// Run at start-up: makes the user's games folder when the editor's own folder cannot take games.
void PREPARE();

}  // namespace USERGAMES
