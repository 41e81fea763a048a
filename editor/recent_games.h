#pragma once
// The games the user opened or saved last, newest first, kept across runs in the user's settings
// folder ($XDG_CONFIG_HOME/halcyra-editor/recent, one full path a line).
#include <cstddef>
#include <string>
#include <vector>

namespace RECENTGAMES {

constexpr size_t MOST = 8;

// The stored games that still exist, newest first, at most MOST.
std::vector<std::string> LIST();

// Puts a game first (made absolute; an earlier entry for the same file goes) and stores the list.
// Several editors share the list: it is read again and changed under a lock (an flock on "recent.lock"
// beside it), so each keeps the others' entries. A list that cannot be stored is logged as an ERROR
// line, each time, and the editor carries on.
void ADD(const std::string& game);

}  // namespace RECENTGAMES
