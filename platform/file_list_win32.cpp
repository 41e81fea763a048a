#include <windows.h>
#include <shlwapi.h>

#include "foundation/win32_text.h"
#include "platform/file_list.h"

namespace FILELIST {
namespace {

// FILETIME counts 100 ns steps.
int64_t nanoseconds(const FILETIME& t) {
  return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 100;
}

}  // namespace

bool MATCHES(const std::string& wildcard, const std::string& name) {
  // The file dialogs' own matching (case folded); a hidden name only by a wildcard that asks for it.
  if (!name.empty() && name[0] == '.' && (wildcard.empty() || wildcard[0] != '.')) return false;
  return PathMatchSpecW(WIN32TEXT::WIDE(name).c_str(), WIN32TEXT::WIDE(wildcard).c_str()) != FALSE;
}

std::optional<STAMP> STAMPOF(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // Opened for no access at all: a file another program holds open still answers.
  HANDLE h = CreateFileW(WIN32TEXT::WIDE(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok) return std::nullopt;
  // Windows keeps no change time of the metadata apart from the last write.
  return STAMP{info.dwVolumeSerialNumber,
               (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
               static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
               nanoseconds(info.ftLastWriteTime), nanoseconds(info.ftLastWriteTime)};
}

}  // namespace FILELIST
