#include "editor/user_games.h"

#include <system_error>

#include "foundation/app_state.h"
#include "foundation/user_folders.h"
#include "platform/sys_file.h"

namespace USERGAMES {

namespace fs = std::filesystem;

fs::path FOLDER(const fs::path& examples) {
  const fs::path base = USERFOLDERS::EDITORFOLDER(USERFOLDERS::DATAHOME());
  if (base.empty()) return {};
  const fs::path games = base / "games";
  std::error_code ec;
  if (fs::is_directory(games, ec)) return games;
  // Filled in a folder of its own first, so that a start that stops half way leaves no games
  // folder with only some of the examples, and the next start tries again.
  const fs::path filling = base / ".games.filling";
  fs::remove_all(filling, ec);
  if (!fs::create_directories(filling, ec) && ec) return {};
  for (fs::directory_iterator it(examples, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code one;
    if (it->is_regular_file(one) && it->path().extension() == ".hlv")
      fs::copy_file(it->path(), filling / it->path().filename(), fs::copy_options::skip_existing, one);
  }
  fs::rename(filling, games, ec);
  if (ec) {
    fs::remove_all(filling, ec);
    return fs::is_directory(games, ec) ? games : fs::path();
  }
  return games;
}

bool WRITABLE(const fs::path& folder) { return !folder.empty() && SYSFILE::WRITABLEFOLDER(folder); }

fs::path STARTFOLDER(const std::string& documentPath) {
  std::error_code ec;
  // An untitled game belongs in the user's own games folder, never where the editor happened to start.
  if (documentPath.empty()) {
    const fs::path games = FOLDER(fs::path(APP::PROGRAMDIR()) / "games");
    if (!games.empty()) return games;
  }
  fs::path p = fs::absolute(fs::path(documentPath), ec).parent_path();
  while (!p.empty() && !fs::is_directory(p, ec) && p != p.parent_path()) p = p.parent_path();
  if (p.empty() || !fs::is_directory(p, ec)) p = fs::current_path(ec);
  p = p.lexically_normal();
  if (WRITABLE(p)) return p;
  const fs::path games = FOLDER(fs::path(APP::PROGRAMDIR()) / "games");
  return games.empty() ? p : games;
}

void PREPARE() {
  const fs::path own = fs::path(APP::PROGRAMDIR());
  if (!WRITABLE(own)) FOLDER(own / "games");
}

}  // namespace USERGAMES
