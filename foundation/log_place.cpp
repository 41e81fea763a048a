#include "foundation/log_place.h"

#include <cstdio>
#include <filesystem>

#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/user_folders.h"

namespace LOGPLACE {

namespace {

// The last run's log (a crashed run's last words) is kept beside the new one as name + ".1".
void keepLast(const std::string& name) {
  std::error_code ec;
  if (std::filesystem::file_size(name, ec) == 0 || ec) return;
  std::filesystem::copy_file(name, name + ".1", std::filesystem::copy_options::overwrite_existing, ec);
}

}  // namespace

std::string OPEN(const std::string& configured) {
  // "ab" creates the file without emptying it; LOG.OPEN empties it right after.
  if (std::FILE* f = FILES::OPEN(configured, "ab")) {
    std::fclose(f);
    keepLast(configured);
    LOG::OPEN(configured);
    return configured;
  }
  const std::filesystem::path folder = USERFOLDERS::EDITORFOLDER(USERFOLDERS::STATEHOME());
  std::string name = std::filesystem::path(configured).filename().string();
  if (name.empty() || name == "." || name == "..") name = "halcyra.log";
  const std::string fallback = folder.empty() ? std::string() : (folder / name).string();
  if (!fallback.empty()) {
    if (std::FILE* f = FILES::OPEN(fallback, "ab")) {
      std::fclose(f);
      std::fprintf(stderr, "halcyra-editor: cannot create the log file \"%s\"; writing the log to \"%s\" instead\n",
                   configured.c_str(), fallback.c_str());
      keepLast(fallback);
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
