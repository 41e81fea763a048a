#include <io.h>

#include <filesystem>
#include <utility>

#include "foundation/files.h"
#include "foundation/win32_text.h"

namespace FILES {

std::FILE* OPEN(const std::string& fileName, const char* mode) {
  return _wfopen(WIN32TEXT::WIDE(fileName).c_str(), WIN32TEXT::WIDE(mode).c_str());
}

bool REPLACE(const std::string& fileName, const std::function<bool(std::FILE*)>& write, std::string* why) {
  auto fail = [&](const char* reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  const std::wstring target = WIN32TEXT::WIDE(fileName);
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  // A new name in the target's folder (made empty by the call), so that the last step is a rename
  // within one volume.
  wchar_t temp[MAX_PATH];
  if (GetTempFileNameW(folder.empty() ? L"." : folder.c_str(), L"hal", 0, temp) == 0) return fail("cannot make a file in its folder");
  std::FILE* file = _wfopen(temp, L"wb");
  if (file == nullptr) {
    DeleteFileW(temp);
    return fail("cannot write a file in its folder");
  }
  bool ok = write(file);
  ok = std::fflush(file) == 0 && ok;
  ok = _commit(_fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (ok) {
    // A read-only target stays read-only, as on Linux its mode stays.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    ok = MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (ok && attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(target.c_str(), attributes);
  }
  if (!ok) {
    DeleteFileW(temp);
    return fail("the write failed");
  }
  return true;
}

int REMOVESTALE(const std::string& folderName) {
  int removed = 0;
  std::error_code ec;
  const std::filesystem::path folder = folderName.empty() ? std::filesystem::path(L".") : std::filesystem::path(WIN32TEXT::WIDE(folderName));
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    long pid = 0;
    if (!TEMPWRITER(WIN32TEXT::UTF8(it->path().filename().c_str()), pid)) continue;
    if (pid == static_cast<long>(GetCurrentProcessId())) continue;
    // Only a writer that is gone: no process answers to the number.
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid))) {
      CloseHandle(process);
      continue;
    }
    if (GetLastError() != ERROR_INVALID_PARAMETER) continue;
    if (DeleteFileW(it->path().c_str()) != 0) ++removed;
  }
  return removed;
}

bool TOTEXT(const std::function<bool(std::FILE*)>& write, std::string& out) {
  // Windows' C library has no memory streams: a temporary file that is removed when closed
  // ("D") and kept in memory where the system can ("T").
  wchar_t folder[MAX_PATH], name[MAX_PATH];
  if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"hal", 0, name) == 0) return false;
  std::FILE* file = _wfopen(name, L"w+bTD");
  if (file == nullptr) {
    DeleteFileW(name);
    return false;
  }
  bool ok = write(file) && std::fflush(file) == 0;
  if (ok) {
    std::rewind(file);
    std::string text;
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
    ok = std::ferror(file) == 0;
    if (ok) out = std::move(text);
  }
  std::fclose(file);
  return ok;
}

}  // namespace FILES
