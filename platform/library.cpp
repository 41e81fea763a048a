#include "platform/library.h"

#include <dlfcn.h>

namespace LIBRARY {

void* LOAD(const std::string& path) {
  if (path.empty()) return nullptr;
  // dlopen searches the system's folders for a bare name; a tool folder given as "" or a relative
  // name must still mean a file here.
  std::string name = path.find('/') == std::string::npos ? "./" + path : path;
  // Resolve everything now: a tool that imports something the editor does not export fails here,
  // not in the middle of a frame.
  return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* SYMBOL(void* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return dlsym(library, name);
}

void RELEASE(void* library) {
  if (library != nullptr) dlclose(library);
}

}  // namespace LIBRARY
