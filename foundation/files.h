#pragma once
// Opening and replacing files named in UTF-8, one file per system (files_posix.cpp,
// files_win32.cpp): on Windows through the wide API, so that a name with letters outside the
// code page opens.
#include <cstdio>
#include <functional>
#include <string>

namespace FILES {

// std::fopen for a UTF-8 name.
std::FILE* OPEN(const std::string& fileName, const char* mode);

// The one writer of every file the editor writes. Writes a new file beside fileName with write,
// puts it on the disk, then in place of fileName in one step, and puts the folder on the disk, so
// that a failed write or a crash never leaves half a file; an existing file's access rights stay. False (and fileName untouched) when anything fails, with the system's reason in *why.
bool REPLACE(const std::string& fileName, const std::function<bool(std::FILE*)>& write, std::string* why = nullptr);

// The temporary names REPLACE writes end in this; before it, the writer's process id and six
// letters of its own: "game.hlv.4711.a1B2c3.saving".
constexpr const char* TEMPSUFFIX = ".saving";
// Whether name (a file name without folder) is such a temporary, with its writer's process id.
inline bool TEMPWRITER(const std::string& name, long& pid) {
  const size_t suffix = std::char_traits<char>::length(TEMPSUFFIX);
  if (name.size() < suffix + 9 || name.compare(name.size() - suffix, suffix, TEMPSUFFIX) != 0) return false;
  const size_t letters = name.size() - suffix - 6;  // the six letters
  if (name[letters - 1] != '.') return false;
  const size_t dot = name.rfind('.', letters - 2);
  if (dot == std::string::npos || dot == 0 || dot + 1 == letters - 1) return false;
  pid = 0;
  for (size_t i = dot + 1; i < letters - 1; ++i) {
    if (name[i] < '0' || name[i] > '9' || pid > 99999999) return false;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid > 0;
}
// Removes the temporaries in folderName whose writers are gone (killed during a write); those of
// running writers stay. The number removed.
int REMOVESTALE(const std::string& folderName);

// What write puts into a file, as text in memory; false when write or the file fails.
bool TOTEXT(const std::function<bool(std::FILE*)>& write, std::string& out);

}  // namespace FILES
