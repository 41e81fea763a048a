/*
 * Splits the pattern at its last slash, reads that one folder without descending, and keeps the
 * names that pass each check.
 */
#include "platform/file_list.h"

#include <filesystem>
#include <system_error>

#include "foundation/path_text.h"

namespace FILELIST {

std::vector<std::string> LIST(const std::string& pattern) {
  std::vector<std::string> names;
  size_t slash = pattern.rfind('/');
  std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
  std::string wildcard = slash == std::string::npos ? pattern : pattern.substr(slash + 1);

  std::error_code ec;
  std::filesystem::directory_iterator it(PATHTEXT::PATH(folder), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = PATHTEXT::UTF8(it->path().filename());
    if (name.empty() || name[0] == '.') continue;
    // Kept apart from ec, so an entry whose type cannot be read is skipped without ending the
    // loop.
    std::error_code typeError;
    if (!it->is_regular_file(typeError) || typeError) continue;
    if (!MATCHES(wildcard, name)) continue;
    names.push_back(name);
  }
  return names;
}

}  // namespace FILELIST
