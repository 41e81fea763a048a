#include "editor/recent_games.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/user_folders.h"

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
  const std::string full = fs::absolute(game, ec).lexically_normal().string();
  if (ec || full.empty() || full.find('\n') != std::string::npos) return;  // one name a line
  std::vector<std::string> games = stored();
  std::erase_if(games, [&](const std::string& g) { return sameFile(g, full); });
  games.insert(games.begin(), full);
  if (games.size() > MOST) games.resize(MOST);

  const fs::path file = listFile(true);
  if (file.empty()) return;
  // Written aside and renamed, so a second editor reading it never sees half a list.
  const fs::path temp = file.string() + "." + std::to_string(getpid()) + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    for (const std::string& g : games) out << g << '\n';
    if (!out.flush()) {
      out.close();
      fs::remove(temp, ec);
      return;
    }
  }
  fs::rename(temp, file, ec);
  if (ec) fs::remove(temp, ec);
}

}  // namespace RECENTGAMES
