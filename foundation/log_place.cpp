#include "foundation/log_place.h"

#include <cstdio>
#include <filesystem>

#include "foundation/log.h"
#include "foundation/user_folders.h"

namespace LOGPLACE {

std::string OPEN(const std::string& configured) {
  // "ab" creates the file without emptying it; LOG.OPEN empties it right after.
  if (std::FILE* f = std::fopen(configured.c_str(), "ab")) {
    std::fclose(f);
    LOG::OPEN(configured);
    return configured;
  }
  const std::filesystem::path folder = USERFOLDERS::EDITORFOLDER(USERFOLDERS::STATEHOME());
  std::string name = std::filesystem::path(configured).filename().string();
  if (name.empty() || name == "." || name == "..") name = "halcyra.log";
  const std::string fallback = folder.empty() ? std::string() : (folder / name).string();
  if (!fallback.empty()) {
    if (std::FILE* f = std::fopen(fallback.c_str(), "ab")) {
      std::fclose(f);
      std::fprintf(stderr, "halcyra-editor: cannot create the log file \"%s\"; writing the log to \"%s\" instead\n",
                   configured.c_str(), fallback.c_str());
      LOG::OPEN(fallback);
      return fallback;
    }
  }
  // Nowhere to write: the editor does not start without its log.
  std::fprintf(stderr, "halcyra-editor: cannot create the log file \"%s\" nor one in the user's state folder\n",
               configured.c_str());
  return "";
}

}  // namespace LOGPLACE
