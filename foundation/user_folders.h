#pragma once
// The user's own folders after the XDG base directory rules: settings under $XDG_CONFIG_HOME, state
// (logs, recovery copies) under $XDG_STATE_HOME, data (the user's games) under $XDG_DATA_HOME. Each
// falls back to its default under $HOME when unset, empty or relative, as the rules ask.
#include <filesystem>
#include <string>

namespace USERFOLDERS {

std::filesystem::path CONFIGHOME();  // default ~/.config
std::filesystem::path STATEHOME();   // default ~/.local/state
std::filesystem::path DATAHOME();    // default ~/.local/share

// base/"halcyra-editor", made with its parents when it is missing. Empty when it cannot be made.
std::filesystem::path EDITORFOLDER(const std::filesystem::path& base);

}  // namespace USERFOLDERS
