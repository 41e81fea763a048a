/*
 * Makes the editor's folder under a given base, reporting failure through an empty path instead of
 * an exception.
 */
#include "foundation/user_folders.h"

#include <system_error>

namespace USERFOLDERS {

std::filesystem::path EDITORFOLDER(const std::filesystem::path& base) {
  std::filesystem::path folder = base / "halcyra-editor";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) return {};
  return folder;
}

}  // namespace USERFOLDERS
