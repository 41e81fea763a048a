/*
 * Decides which folder each tool library and texture is loaded from, letting the user's folder win
 * over the configured one. LIST merges both folders by file name for a full load, while FIND
 * settles a single name by the same rule, so both give the same folder and shadows flag. Nothing
 * is cached: every call builds the folder paths and looks at the disk again.
 */
#include "tools/tool_folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/app_state.h"
#include "foundation/path_text.h"
#include "foundation/tree.h"
#include "foundation/user_folders.h"
#include "platform/file_list.h"
#include "platform/library.h"

namespace TOOLFOLDERS {

namespace {

std::string userFolder(const char* name) {
  return PATHTEXT::UTF8(USERFOLDERS::TOOLSHOME() / "halcyra-editor" / name) + "/";
}

// One folder under two spellings (a configuration that names the user's folder itself).
bool sameFolder(const std::string& a, const std::string& b) {
  // The error_code overload answers false instead of throwing, so a folder that does not exist
  // counts as a different one.
  std::error_code ec;
  return a == b || std::filesystem::equivalent(PATHTEXT::PATH(a), PATHTEXT::PATH(b), ec);
}

// A directory of that name, or a path that cannot be examined, counts as no file.
bool isFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(PATHTEXT::PATH(path), ec);
}

}  // namespace

std::string CONFIGURED() { return APP::PROGRAMPATH(TREE::GETSTRING(APP::config, "ToolFile")); }
std::string CONFIGUREDTEXTURES() { return APP::PROGRAMPATH(TREE::GETSTRING(APP::config, "TextureFile")); }
std::string USER() { return userFolder("tools"); }
std::string USERTEXTURES() { return userFolder("textures"); }

std::vector<FOUND> LIST() {
  const std::string configured = CONFIGURED();
  const std::string user = USER();
  std::vector<FOUND> found;
  // One folder named twice (the configuration points at the user's folder): loaded once.
  const std::vector<std::string> users = sameFolder(configured, user) ? std::vector<std::string>() : FILELIST::LIST(user + "*" + LIBRARY::SUFFIX);
  auto inUsers = [&](const std::string& file) { return std::find(users.begin(), users.end(), file) != users.end(); };
  std::vector<std::string> shadowed;
  for (const std::string& file : FILELIST::LIST(configured + "*" + LIBRARY::SUFFIX)) {
    if (inUsers(file)) {
      shadowed.push_back(file);
    } else {
      found.push_back(FOUND{file, configured, false, false});
    }
  }
  // With a.so and b.so configured and b.so and c.so the user's, the result is configured a.so,
  // user b.so with shadows set, user c.so.
  for (const std::string& file : users) {
    const bool shadows = std::find(shadowed.begin(), shadowed.end(), file) != shadowed.end();
    found.push_back(FOUND{file, user, true, shadows});
  }
  return found;
}

FOUND FIND(const std::string& file) {
  const std::string configured = CONFIGURED();
  const std::string user = USER();
  const bool inConfigured = isFile(configured + file);
  // When both paths are one folder, the file is reported as configured, as in LIST.
  if (isFile(user + file) && !sameFolder(configured, user)) return FOUND{file, user, true, inConfigured};
  return FOUND{file, configured, false, false};
}

std::string TEXTURE(const std::string& name) {
  const std::string user = USERTEXTURES() + name;
  if (isFile(user)) return user;
  // Returned without checking that the file exists.
  return CONFIGUREDTEXTURES() + name;
}

}  // namespace TOOLFOLDERS
