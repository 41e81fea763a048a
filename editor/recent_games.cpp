/*
 * Keeps a text list of game paths, newest first and one a line, under the user's configuration
 * folder. Reading takes no lock and hides entries whose file is gone, without rewriting the list.
 * Adding reads, changes and replaces the list under one lock, so two editors adding at once both
 * keep their entry.
 */
#include "editor/recent_games.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/path_text.h"
#include "foundation/user_folders.h"
#include "platform/sys_file.h"

namespace RECENTGAMES {
namespace {

namespace fs = std::filesystem;

fs::path listFile(bool create) {
  const fs::path base = USERFOLDERS::CONFIGHOME();
  if (!create) return base / "halcyra-editor" / "recent";
  const fs::path folder = USERFOLDERS::EDITORFOLDER(base);
  return folder.empty() ? fs::path() : folder / "recent";
}

std::vector<std::string> stored() {
  std::vector<std::string> games;
  std::ifstream in(listFile(false));
  std::string line;
  while (games.size() < MOST && std::getline(in, line))
    if (!line.empty()) games.push_back(line);
  return games;
}

// Equal text is tested first because equivalent fails, and so gives false, when a file no longer
// exists.
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return a == b || fs::equivalent(a, b, ec);
}

}  // namespace

std::vector<std::string> LIST() {
  std::vector<std::string> games = stored();
  std::erase_if(games, [](const std::string& g) {
    std::error_code ec;
    return !fs::is_regular_file(g, ec);
  });
  return games;
}

void ADD(const std::string& game) {
  std::error_code ec;
  // Stored absolute, since a later run may start in another working directory.
  const std::string full = fs::absolute(game, ec).lexically_normal().string();
  if (ec || full.empty() || full.find('\n') != std::string::npos) return;  // one name a line

  const fs::path file = listFile(true);
  auto failed = [&] {
    LOG::ERROR("RECENTGAMES.ADD", "Write " + LOG::QUOTED(file.empty() ? listFile(false).string() : file.string()) +
                                      " failed");
  };
  if (file.empty()) return failed();
  // Held until the new list is in place: another editor's change waits, then reads ours.
  const fs::path lockFile = file.parent_path() / "recent.lock";
  // The lock has its own file because the rename puts a new file in the list's place, and a lock
  // on the old one would no longer guard it.
  const SYSFILE::FD lock = SYSFILE::OPEN(lockFile);
  if (lock == SYSFILE::NONE) return failed();
  SYSFILE::LOCK(lock, true);

  std::vector<std::string> games = stored();
  std::erase_if(games, [&](const std::string& g) { return sameFile(g, full); });
  games.insert(games.begin(), full);
  // With MOST entries stored and a new game, the list is one too long here and the oldest drops
  // off.
  if (games.size() > MOST) games.resize(MOST);

  // Written aside and renamed, so a reader without the lock never sees half a list.
  std::string text;
  for (const std::string& g : games) text += g + '\n';
  const bool ok = FILES::REPLACE(PATHTEXT::UTF8(file), [&](std::FILE* out) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
  });
  SYSFILE::CLOSE(lock);
  if (!ok) failed();
}

}  // namespace RECENTGAMES
