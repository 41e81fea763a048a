#include "platform/library.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "foundation/win32_text.h"

namespace LIBRARY {

const char* const SUFFIX = ".dll";

namespace {

namespace fs = std::filesystem;

// File names are UTF-8; the wide API takes them whatever the code page.
HMODULE loadFile(const fs::path& file) {
  // An error box for a DLL that does not load must not stop the editor: the caller logs it.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The tool's own folder is searched for the DLLs it brings, the system's folders for Windows'
  // own; the working directory and PATH are not.
  HMODULE module = LoadLibraryExW(file.wstring().c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  SetErrorMode(previous);
  return module;
}

fs::path pathOf(const std::string& utf8) {
  // A name without a folder means a file here, never one found along the system's search path.
  fs::path p = fs::path(std::u8string(utf8.begin(), utf8.end()));
  if (!p.has_parent_path()) p = fs::path(".") / p;
  std::error_code ec;
  fs::path full = fs::absolute(p, ec);  // LoadLibraryEx's search flags want a full path
  return ec ? p : full;
}

// The process's folder for private copies, made on first use and removed at exit (a copy still
// loaded then stays: Windows keeps a loaded DLL's file).
class PrivateFolder {
 public:
  const fs::path& path() {
    if (path_.empty()) {
      std::error_code ec;
      const fs::path base = fs::temp_directory_path(ec);
      for (unsigned n = 0; !ec && n < 1000 && path_.empty(); ++n) {
        const fs::path p = base / ("halcyra-tools-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n));
        if (fs::create_directory(p, ec) && !ec) path_ = p;
        ec.clear();
      }
    }
    return path_;
  }
  ~PrivateFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }

 private:
  fs::path path_;
};

PrivateFolder privateFolder;
std::atomic<unsigned> copies{0};

}  // namespace

void* LOAD(const std::string& path) {
  SetLastError(0);
  if (path.empty()) return nullptr;
  return reinterpret_cast<void*>(loadFile(pathOf(path)));
}

void* LOADPRIVATE(const std::string& path) {
  SetLastError(0);
  if (path.empty() || privateFolder.path().empty()) return nullptr;
  std::error_code ec;
  const fs::path source = pathOf(path);
  if (!fs::is_regular_file(source, ec)) return nullptr;
  // Each copy in a folder of its own keeps the file name (a tool may look at it) and is a new path
  // that the loader has never seen. Windows keeps a loaded DLL's file, so the copy stays until
  // the folder goes at exit.
  const fs::path folder = privateFolder.path() / std::to_string(++copies);
  fs::create_directory(folder, ec);
  const fs::path copy = folder / source.filename();
  if (ec || !fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec) || ec) return nullptr;
  return reinterpret_cast<void*>(loadFile(copy));
}

void* SYMBOL(void* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string LASTERROR() {
  const DWORD code = GetLastError();
  if (code == 0) return "";
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string why = n > 0 ? WIN32TEXT::UTF8(text, static_cast<int>(n)) : "";
  LocalFree(text);
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' ')) why.pop_back();
  return why + " (error " + std::to_string(code) + ")";
}

void RELEASE(void* library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace LIBRARY
