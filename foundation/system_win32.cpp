// The user's folders and the program's own file on Windows, through the wide API: a user name or a
// folder with letters outside the code page comes back whole, as UTF-8 in the paths' own form.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "foundation/user_folders.h"

namespace USERFOLDERS {
namespace {

std::filesystem::path known(REFKNOWNFOLDERID id) {
  PWSTR wide = nullptr;
  std::filesystem::path path;
  if (SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &wide) == S_OK && wide != nullptr) path = wide;
  CoTaskMemFree(wide);
  if (path.empty()) {
    std::error_code ec;
    path = std::filesystem::temp_directory_path(ec);
  }
  return path;
}

}  // namespace

// Settings and the recent games roam with the user; logs and recovery copies stay on this machine.
std::filesystem::path CONFIGHOME() { return known(FOLDERID_RoamingAppData); }
std::filesystem::path STATEHOME() { return known(FOLDERID_LocalAppData); }
std::filesystem::path DATAHOME() { return known(FOLDERID_Documents); }
std::filesystem::path TOOLSHOME() { return known(FOLDERID_RoamingAppData); }
std::filesystem::path PICTURESHOME() { return known(FOLDERID_Pictures); }

}  // namespace USERFOLDERS

namespace PROGRAMFILE {

std::filesystem::path PATH() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    name.resize(name.size() * 2);  // cut short: a longer buffer
  }
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(name, ec);
  return ec ? std::filesystem::path(name) : real;
}

}  // namespace PROGRAMFILE
