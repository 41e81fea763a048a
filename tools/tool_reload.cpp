#include "tools/tool_reload.h"

#include <sys/stat.h>

#include <map>
#include <optional>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "platform/file_list.h"
#include "tools/tool_host.h"

namespace TOOLRELOAD {

namespace {

// What tells one version of a file from the next: a rebuild writes new bytes (size, times) or puts
// a new file in place (inode).
struct FILESTATE {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified = 0;  // nanoseconds
  long long changed = 0;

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
std::string folder;
double lastCheck = -1.0;
std::map<std::string, WATCHED> files;

long long nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

std::map<std::string, FILESTATE> listFolder() {
  std::map<std::string, FILESTATE> found;
  for (const std::string& name : FILELIST::LIST(folder + "*.so")) {
    struct stat info {};
    if (stat((folder + name).c_str(), &info) != 0) continue;
    found[name] = FILESTATE{info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim),
                            nanoseconds(info.st_ctim)};
  }
  return found;
}

TOOL* toolFrom(const std::string& file) {
  for (TOOL* tool = TOOLS::toolList; tool != nullptr; tool = tool->next)
    if (tool->file == file) return tool;
  return nullptr;
}

std::string nameOf(TOOL* tool) {
  const std::string key = TOOL_KEY_NAME;
  const intptr_t answer = TOOLS::SEND(tool, TOOL_MSG_GET, reinterpret_cast<intptr_t>(key.c_str()), 0, 0);
  return answer == 0 ? std::string() : std::string(reinterpret_cast<const char*>(answer));
}

// Brings the tool list in line with the file as it is now (absent when removed).
CHANGE act(const std::string& file, const SEEN& now, const TREE::HEADER* level) {
  const std::string quoted = LOG::QUOTED(file);
  std::vector<std::string> names;
  TOOL* old = toolFrom(file);
  TOOL** place = nullptr;
  if (old != nullptr) {
    names.push_back(nameOf(old));
    LOG::INFO("LOADTOOLS", "Tool " + quoted + (now ? " changed: reloading" : " removed: unloading"));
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
  folder = APP::PROGRAMPATH(TREE::GETSTRING(APP::config, "ToolFile"));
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
    if (seen == watched.acted) {
      watched.hasPending = false;
    } else if (!watched.hasPending || watched.pending != seen) {
      watched.pending = seen;  // still being written: wait until it stays so
      watched.since = now;
      watched.hasPending = true;
    } else if (now - watched.since >= QUIET_SECONDS) {
      // A file that never loaded and is gone now leaves nothing to do.
      if (seen || toolFrom(it->first) != nullptr) changes.push_back(act(it->first, seen, level));
      watched.acted = seen;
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
