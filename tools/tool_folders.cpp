#include "tools/tool_folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/app_state.h"
#include "foundation/tree.h"
#include "foundation/user_folders.h"
#include "platform/file_list.h"

namespace TOOLFOLDERS {

namespace {

std::string userFolder(const char* name) {
  return (USERFOLDERS::TOOLSHOME() / "halcyra-editor" / name).string() + "/";
}

// One folder under two spellings (a configuration that names the user's folder itself).
bool sameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  return a == b || std::filesystem::equivalent(a, b, ec);
}

bool isFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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
  const std::vector<std::string> users = sameFolder(configured, user) ? std::vector<std::string>() : FILELIST::LIST(user + "*.so");
  auto inUsers = [&](const std::string& file) { return std::find(users.begin(), users.end(), file) != users.end(); };
  std::vector<std::string> shadowed;
  for (const std::string& file : FILELIST::LIST(configured + "*.so")) {
    if (inUsers(file)) {
      shadowed.push_back(file);
    } else {
      found.push_back(FOUND{file, configured, false, false});
    }
  }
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
  if (isFile(user + file) && !sameFolder(configured, user)) return FOUND{file, user, true, inConfigured};
  return FOUND{file, configured, false, false};
}

std::string TEXTURE(const std::string& name) {
  const std::string user = USERTEXTURES() + name;
  if (isFile(user)) return user;
  return CONFIGUREDTEXTURES() + name;
}

}  // namespace TOOLFOLDERS
