// The user's folders and the program's own file on Linux.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "foundation/user_folders.h"

namespace USERFOLDERS {
namespace {

std::filesystem::path home() {
  const char* h = std::getenv("HOME");
  if (h && *h) return h;
  // No HOME (a service, a stripped environment): the password database still knows.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// A relative value is ignored like an empty one, since it would depend on the working directory:
// XDG_STATE_HOME=logs still gives .local/state under home().
std::filesystem::path baseFolder(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  if (value && *value) {
    std::filesystem::path p(value);
    if (p.is_absolute()) return p;
  }
  return home() / fallbackUnderHome;
}

}  // namespace

std::filesystem::path CONFIGHOME() { return baseFolder("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path STATEHOME() { return baseFolder("XDG_STATE_HOME", ".local/state"); }
std::filesystem::path DATAHOME() { return baseFolder("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path TOOLSHOME() { return DATAHOME(); }

std::filesystem::path PICTURESHOME() {
  if (const char* value = std::getenv("XDG_PICTURES_DIR"); value && *value && std::filesystem::path(value).is_absolute())
    return value;
  // The line the desktop's user-dirs tool writes: XDG_PICTURES_DIR="$HOME/Pictures".
  std::ifstream dirs(CONFIGHOME() / "user-dirs.dirs");
  // The first line with a usable value wins; a relative one is passed over and the search goes on.
  for (std::string line; std::getline(dirs, line);) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    // The length test keeps the opening quote from also counting as the closing one: the key alone
    // is 18 characters and ends in a quote.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // Joined as text because the remainder starts with a slash, and the path operator / would let
    // an absolute right side replace home().
    if (value.rfind("$HOME", 0) == 0) return (home().string() + value.substr(5));
    if (!value.empty() && value[0] == '/') return value;
  }
  return home() / "Pictures";
}

}  // namespace USERFOLDERS

namespace PROGRAMFILE {

// Gives an empty path when the link cannot be read.
std::filesystem::path PATH() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

}  // namespace PROGRAMFILE
