#pragma once
// Live reload of the tool folders (the configured one and the user's, tools/tool_folders.h): a tool
// library that is rebuilt, dropped in or removed, or whose texture file is rewritten, while the
// editor runs is reloaded, loaded or unloaded once its file has been left alone for a moment, and
// the instances of the tools concerned are rebuilt from the current level. Log lines carry the
// LOADTOOLS tag; a library that fails to load is logged with LOADTOOLS's own line and left out.
#include <string>
#include <vector>

#include "foundation/tree.h"

namespace TOOLRELOAD {

// How often the folder is looked at, and how long a file must stay unchanged (no write, no
// rename, no removal) before it is acted on, so that a library is never loaded half written.
constexpr double CHECK_SECONDS = 0.25;
constexpr double QUIET_SECONDS = 0.5;

struct CHANGE {
  enum KIND { LOADED, RELOADED, UNLOADED, FAILED };
  KIND kind;
  std::string file;  // file name in the tool folder
};

// Takes the files of both tool folders as they are now for the loaded ones, and has
// tools loaded from private copies from here on. Call before LOADTOOLS.
void START();

// Forgets the folder; CHECK does nothing until the next START.
void STOP();

// Looks at the folder when CHECK_SECONDS have passed since the last look (now: timer seconds) and
// carries out every change whose file has been quiet for QUIET_SECONDS: unloads removed tools,
// reloads changed ones in their place in the tool list, loads new ones at its head. The tools
// concerned (old and new names) get message 3 and the instances stored for them in level (none
// when null); all other tools and the particles are left alone. Gives what was done.
std::vector<CHANGE> CHECK(double now, const TREE::HEADER* level);

}  // namespace TOOLRELOAD
