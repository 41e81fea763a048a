/*
 * Splits the pattern at its last slash and filters that single folder's entries by name and type,
 * without descending into subfolders.
 */
#include "platform/file_list.h"

#include <fnmatch.h>

#include <filesystem>
#include <system_error>

namespace FILELIST {

std::vector<std::string> LIST(const std::string& pattern) {
  std::vector<std::string> names;
  size_t slash = pattern.rfind('/');
  std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
  std::string wildcard = slash == std::string::npos ? pattern : pattern.substr(slash + 1);

  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  // An error midway ends the walk; names already found are still returned.
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code typeError;
    if (!it->is_regular_file(typeError) || typeError) continue;
    if (fnmatch(wildcard.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
    names.push_back(name);
  }
  return names;
}

}  // namespace FILELIST
