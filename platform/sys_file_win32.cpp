#include "platform/sys_file.h"

#include <windows.h>

namespace SYSFILE {
namespace {

HANDLE native(FD file) { return reinterpret_cast<HANDLE>(file); }

constexpr int WIDE_MOST = 32768;  // the longest path the wide API takes

// UTF-8 into a buffer of the caller's: the crash-safe calls allocate nothing.
bool widen(const char* utf8, wchar_t (&wide)[WIDE_MOST]) {
  return utf8 != nullptr && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide, WIDE_MOST) > 0;
}

bool writeAll(HANDLE h, const char* data, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!WriteFile(h, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

bool identity(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) { return GetFileInformationByHandle(h, &info) != 0; }

}  // namespace

FD OPEN(const std::filesystem::path& path, bool mustBeNew, bool* existed) {
  // Shared for deleting too: a held note may be removed by name, as on Linux.
  HANDLE h = CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           mustBeNew ? CREATE_NEW : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existed != nullptr) *existed = h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS;
  return h == INVALID_HANDLE_VALUE ? NONE : reinterpret_cast<FD>(h);
}

bool LOCK(FD file, bool wait) {
  if (file == NONE) return false;
  // The whole possible length, so the lock covers whatever the file grows to. Windows' locks are
  // binding: other processes read a locked note only after taking it themselves, as they do.
  OVERLAPPED at{};
  return LockFileEx(native(file), LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY), 0, MAXDWORD,
                    MAXDWORD, &at) != 0;
}

bool NAMES(FD file, const std::filesystem::path& path) {
  if (file == NONE) return false;
  // A file removed while open is only marked for deleting and cannot be opened again by name.
  HANDLE named = CreateFileW(path.wstring().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  const bool same = identity(native(file), a) && identity(named, b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                    a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(named);
  return same;
}

std::string READ(FD file, size_t most) {
  std::string text;
  char buffer[4096];
  uint64_t at = 0;
  while (text.size() < most) {
    OVERLAPPED from{};
    from.Offset = static_cast<DWORD>(at);
    from.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    if (!ReadFile(native(file), buffer, sizeof buffer, &n, &from) || n == 0) break;
    text.append(buffer, n);
    at += n;
  }
  return text;
}

bool REPLACE(FD file, const std::string& text) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(native(file), start, nullptr, FILE_BEGIN) && SetEndOfFile(native(file)) &&
         writeAll(native(file), text.data(), text.size());
}

bool APPEND(FD file, const char* data, size_t size) {
  LARGE_INTEGER none{};
  return SetFilePointerEx(native(file), none, nullptr, FILE_END) && writeAll(native(file), data, size);
}

void CLOSE(FD file) {
  if (file != NONE) CloseHandle(native(file));
}

bool WRITEREPLACE(const char* temp, const char* file, const char* data, size_t size) {
  // Per thread, not on the stack: a crash from a stack overflow still has them.
  static thread_local wchar_t wideTemp[WIDE_MOST], wideFile[WIDE_MOST];
  if (!widen(temp, wideTemp) || !widen(file, wideFile)) return false;
  HANDLE h = CreateFileW(wideTemp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = writeAll(h, data, size);
  ok = FlushFileBuffers(h) && ok;
  ok = CloseHandle(h) && ok;
  if (ok) ok = MoveFileExW(wideTemp, wideFile, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) DeleteFileW(wideTemp);
  return ok;
}

void APPENDTO(const char* path, const char* data, size_t size) {
  static thread_local wchar_t wide[WIDE_MOST];
  if (!widen(path, wide)) return;
  HANDLE h = CreateFileW(wide, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  writeAll(h, data, size);
  CloseHandle(h);
}

bool OTHERUSERS(const std::filesystem::path&) { return false; }

bool WRITABLEFOLDER(const std::filesystem::path& folder) {
  // Windows' access rights are lists that no attribute sums up: a file made and removed at once
  // answers for them.
  wchar_t probe[MAX_PATH];
  if (GetTempFileNameW(folder.wstring().c_str(), L"hal", 0, probe) == 0) return false;
  DeleteFileW(probe);
  return true;
}

long PROCESSID() { return static_cast<long>(GetCurrentProcessId()); }

}  // namespace SYSFILE
