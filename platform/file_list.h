#pragma once
// Listing of the plain files in a folder whose names match a wildcard, the wildcards themselves,
// and what tells one version of a file from the next. What differs per system is in
// file_list_posix.cpp and file_list_win32.cpp.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace FILELIST {

// pattern is a folder prefix followed by a wildcard ("tools/*.so"; no folder means the working
// directory). Gives the bare names of the regular files that match, in the order the file system
// gives them; folders, other special files and names starting with "." (hidden) are left out. A
// folder that cannot be read gives an empty list. Names in UTF-8.
std::vector<std::string> LIST(const std::string& pattern);

// Whether name matches the wildcard ("*", "?", "[...]" on Linux), as the system's shell and file
// dialogs match: a leading "." only by a ".", and on Windows without regard to case.
bool MATCHES(const std::string& wildcard, const std::string& name);

// A file's identity and version: the device and file number (a file put in place of another is a
// new one), the size, the last write and the last change of its metadata, in nanoseconds.
struct STAMP {
  uint64_t device = 0;
  uint64_t file = 0;
  int64_t size = 0;
  int64_t modified = 0;
  int64_t changed = 0;
  bool operator==(const STAMP&) const = default;
};
// The file's stamp; empty when there is no such file. The name in UTF-8.
std::optional<STAMP> STAMPOF(const std::string& path);

}  // namespace FILELIST
