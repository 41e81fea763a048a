#pragma once
// The user's own folders. On Linux after the XDG base directory rules: settings under
// $XDG_CONFIG_HOME, state (logs, recovery copies) under $XDG_STATE_HOME, data (the user's games)
// under $XDG_DATA_HOME, each falling back to its default under $HOME when unset, empty or relative,
// as the rules ask. On Windows the user's known folders: settings in %APPDATA%, state in
// %LOCALAPPDATA%, data in Documents. One system file each (system_posix.cpp, system_win32.cpp).
#include <filesystem>
#include <string>

namespace USERFOLDERS {

std::filesystem::path CONFIGHOME();  // default ~/.config; Windows: %APPDATA%
std::filesystem::path STATEHOME();   // default ~/.local/state; Windows: %LOCALAPPDATA%
std::filesystem::path DATAHOME();    // default ~/.local/share; Windows: Documents
// Where the user's own tools and textures go, beside the configured ones: DATAHOME() on Linux,
// %APPDATA% on Windows (a library is no document).
std::filesystem::path TOOLSHOME();
// The user's pictures: $XDG_PICTURES_DIR (the environment, else user-dirs.dirs in the settings
// folder), default ~/Pictures; Windows: Pictures. Not made here.
std::filesystem::path PICTURESHOME();

// base/"halcyra-editor", made with its parents when it is missing. Empty when it cannot be made.
std::filesystem::path EDITORFOLDER(const std::filesystem::path& base);

}  // namespace USERFOLDERS

namespace PROGRAMFILE {

// The running program's own file, links resolved; empty when the system does not say.
std::filesystem::path PATH();

}  // namespace PROGRAMFILE
