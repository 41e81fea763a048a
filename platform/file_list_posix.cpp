/*
 * Matches names through fnmatch and builds stamps from stat, which follows symbolic links: a link
 * gets its target's stamp.
 */
#include <fnmatch.h>
#include <sys/stat.h>

#include "platform/file_list.h"

namespace FILELIST {
namespace {

// Widened before multiplying, so a 32-bit time_t cannot overflow; 2 s and 5 ns give 2000000005.
int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

}  // namespace

bool MATCHES(const std::string& wildcard, const std::string& name) {
  return fnmatch(wildcard.c_str(), name.c_str(), FNM_PERIOD) == 0;
}

std::optional<STAMP> STAMPOF(const std::string& path) {
  struct stat info {};
  // Any stat failure gives empty, a denied folder as much as a missing file.
  if (path.empty() || stat(path.c_str(), &info) != 0) return std::nullopt;
  return STAMP{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
               static_cast<int64_t>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

}  // namespace FILELIST
