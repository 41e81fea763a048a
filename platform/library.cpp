#include "platform/library.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <system_error>

namespace LIBRARY {

const char* const SUFFIX = ".so";

void* LOAD(const std::string& path) {
  if (path.empty()) return nullptr;
  // dlopen searches the system's folders for a bare name; a tool folder given as "" or a relative
  // name must still mean a file here.
  std::string name = path.find('/') == std::string::npos ? "./" + path : path;
  dlerror();  // only this load's failure is told
  // Resolve everything now: a tool that imports something the editor does not export fails here,
  // not in the middle of a frame.
  return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

namespace {

namespace fs = std::filesystem;

// The process's folder for private copies, made on first use and removed at exit.
class PrivateFolder {
 public:
  const fs::path& path() {
    if (path_.empty()) {
      std::error_code ec;
      std::string pattern = (fs::temp_directory_path(ec) / "halcyra-tools-XXXXXX").string();
      if (!ec && mkdtemp(pattern.data()) != nullptr) path_ = pattern;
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

void* LOADPRIVATE(const std::string& path) {
  if (path.empty() || privateFolder.path().empty()) return nullptr;
  std::error_code ec;
  const fs::path source = path.find('/') == std::string::npos ? fs::path(".") / path : fs::path(path);
  if (!fs::is_regular_file(source, ec)) return nullptr;
  // Each copy in a folder of its own keeps the file name (a tool may look at it) and is a new path
  // that the dynamic loader has never seen.
  const fs::path folder = privateFolder.path() / std::to_string(++copies);
  fs::create_directory(folder, ec);
  const fs::path copy = folder / source.filename();
  void* library = nullptr;
  dlerror();
  if (!ec && fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec) && !ec)
    library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  fs::remove_all(folder, ec);  // the loaded mapping keeps its pages
  return library;
}

void* SYMBOL(void* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return dlsym(library, name);
}

std::string LASTERROR() {
  const char* why = dlerror();
  return why != nullptr ? why : "";
}

void RELEASE(void* library) {
  if (library != nullptr) dlclose(library);
}

}  // namespace LIBRARY
