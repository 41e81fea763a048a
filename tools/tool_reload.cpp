#include "tools/tool_reload.h"

#include <map>
#include <optional>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "platform/file_list.h"
#include "tools/tool_folders.h"
#include "tools/tool_host.h"

namespace TOOLRELOAD {

namespace {

// What tells one version of a file from the next: a rebuild writes new bytes (size, times) or puts
// a new file in place (inode).
struct VERSION {
  FILELIST::STAMP stamp;
  bool exists = false;

  bool operator==(const VERSION&) const = default;
};

// One tool file as it stands: which folder it comes from (the user's one wins), the library's
// version and, once the tool is loaded, the version of the texture file it draws with.
struct FILESTATE {
  std::string folder;
  VERSION library;
  bool textureSeen = false;  // false until the tool was loaded and its texture looked at
  std::string texturePath;
  VERSION texture;

  bool operator==(const FILESTATE&) const = default;
};
using SEEN = std::optional<FILESTATE>;  // empty: no such file

struct WATCHED {
  SEEN acted;         // the file as it was when last loaded (or found at the start)
  SEEN pending;       // a different state, seen first at `since`
  double since = 0.0;
  bool hasPending = false;
};

bool active = false;
double lastCheck = -1.0;
std::map<std::string, WATCHED> files;

VERSION versionOf(const std::string& path) {
  const std::optional<FILELIST::STAMP> stamp = FILELIST::STAMPOF(path);
  return stamp ? VERSION{*stamp, true} : VERSION{};
}

TOOL* toolFrom(const std::string& file) {
  for (TOOL* tool = TOOLS::toolList; tool != nullptr; tool = tool->next)
    if (tool->file == file) return tool;
  return nullptr;
}

// The texture part of a file's state: that of the loaded tool's texture file, once it is loaded.
void withTexture(const std::string& file, FILESTATE& state) {
  state.textureSeen = false;
  state.texturePath.clear();
  state.texture = VERSION{};
  if (const TOOL* tool = toolFrom(file)) {
    state.textureSeen = true;
    if (!tool->textureName.empty()) {
      state.texturePath = TOOLFOLDERS::TEXTURE(tool->textureName);
      state.texture = versionOf(state.texturePath);
    }
  }
}

// Both tool folders, each name once with the folder it loads from.
std::map<std::string, FILESTATE> listFolder() {
  std::map<std::string, FILESTATE> found;
  for (const TOOLFOLDERS::FOUND& file : TOOLFOLDERS::LIST()) {
    FILESTATE state;
    state.folder = file.folder;
    state.library = versionOf(file.folder + file.file);
    if (!state.library.exists) continue;
    withTexture(file.file, state);
    found[file.file] = state;
  }
  return found;
}

std::string nameOf(TOOL* tool) {
  const std::string key = TOOL_KEY_NAME;
  const intptr_t answer = TOOLS::SEND(tool, TOOL_MSG_GET, reinterpret_cast<intptr_t>(key.c_str()), 0, 0);
  return answer == 0 ? std::string() : std::string(reinterpret_cast<const char*>(answer));
}

// Brings the tool list in line with the file as it is now (absent when removed).
// textureOnly: the library is the same, its texture file is not.
CHANGE act(const std::string& file, const SEEN& now, bool textureOnly, const TREE::HEADER* level) {
  const std::string quoted = LOG::QUOTED(file);
  std::vector<std::string> names;
  TOOL* old = toolFrom(file);
  TOOL** place = nullptr;
  if (old != nullptr) {
    names.push_back(nameOf(old));
    if (textureOnly) {
      LOG::INFO("LOADTOOLS", "Texture " + LOG::QUOTED(now->texturePath) + " of tool " + quoted + " changed: reloading");
    } else {
      LOG::INFO("LOADTOOLS", "Tool " + quoted + (now ? " changed: reloading" : " removed: unloading"));
    }
    place = TOOLS::UNLOADTOOL(old);
  } else if (now) {
    LOG::INFO("LOADTOOLS", "Tool " + quoted + " new in the tool folder: loading");
  }
  CHANGE change{CHANGE::UNLOADED, file};
  if (now) {
    TOOL* loaded = TOOLS::LOADFILE(file, place);
    if (loaded != nullptr) {
      names.push_back(nameOf(loaded));
      change.kind = old != nullptr ? CHANGE::RELOADED : CHANGE::LOADED;
    } else {
      change.kind = CHANGE::FAILED;
    }
  }
  TOOLS::REBUILD(names, level);
  return change;
}

}  // namespace

void START() {
  files.clear();
  for (const auto& [name, state] : listFolder()) files[name].acted = state;
  lastCheck = -1.0;
  active = true;
  TOOLS::privateCopies = true;
}

void STOP() {
  active = false;
  files.clear();
  TOOLS::privateCopies = false;
}

std::vector<CHANGE> CHECK(double now, const TREE::HEADER* level) {
  std::vector<CHANGE> changes;
  if (!active || (lastCheck >= 0.0 && now - lastCheck < CHECK_SECONDS)) return changes;
  lastCheck = now;

  const std::map<std::string, FILESTATE> listed = listFolder();
  for (const auto& [name, state] : listed) files.try_emplace(name);
  for (auto it = files.begin(); it != files.end();) {
    WATCHED& watched = it->second;
    const auto found = listed.find(it->first);
    const SEEN seen = found == listed.end() ? SEEN() : SEEN(found->second);
    // The texture of a tool loaded since the file was last looked at is taken as it is.
    if (seen && watched.acted && seen->textureSeen && !watched.acted->textureSeen && seen->folder == watched.acted->folder &&
        seen->library == watched.acted->library) {
      watched.acted = seen;
    }
    if (seen == watched.acted) {
      watched.hasPending = false;
    } else if (!watched.hasPending || watched.pending != seen) {
      watched.pending = seen;  // still being written: wait until it stays so
      watched.since = now;
      watched.hasPending = true;
    } else if (now - watched.since >= QUIET_SECONDS) {
      // A file that never loaded and is gone now leaves nothing to do.
      const bool textureOnly = seen && watched.acted && seen->folder == watched.acted->folder &&
                               seen->library == watched.acted->library;
      if (seen || toolFrom(it->first) != nullptr) changes.push_back(act(it->first, seen, textureOnly, level));
      watched.acted = seen;
      if (watched.acted) withTexture(it->first, *watched.acted);  // as the version just loaded has it
      watched.hasPending = false;
    }
    if (!watched.acted && !watched.hasPending) {
      it = files.erase(it);
    } else {
      ++it;
    }
  }
  return changes;
}

}  // namespace TOOLRELOAD
