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

// Writes a new file beside fileName with write, puts it on the disk, then in place of fileName in
// one step, so that a failed write or a crash never leaves half a file; an existing file's access
// rights stay. False (and fileName untouched) when anything fails, with the system's reason in *why.
bool REPLACE(const std::string& fileName, const std::function<bool(std::FILE*)>& write, std::string* why = nullptr);

// What write puts into a file, as text in memory; false when write or the file fails.
bool TOTEXT(const std::function<bool(std::FILE*)>& write, std::string& out);

}  // namespace FILES
