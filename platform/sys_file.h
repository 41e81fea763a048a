#pragma once
// What the recovery copies, the recent games list and the crash guard need of the system's files:
// files held open and locked by this process, contents replaced so that a crash or a power cut
// leaves the last whole version, and the process's number. One system file each
// (sys_file_posix.cpp, sys_file_win32.cpp). The calls marked "crash-safe" allocate nothing and
// take no lock, so that a crash handler may use them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace SYSFILE {

using FD = intptr_t;
constexpr FD NONE = -1;

// Opens path for reading and writing, made when missing. With mustBeNew it fails when the file is
// there already, and *existed says so. A file held open may still be removed by name.
FD OPEN(const std::filesystem::path& path, bool mustBeNew = false, bool* existed = nullptr);
// Takes the exclusive lock of an open file, waiting for it or trying once; held until CLOSE. Locks
// are between processes: every process that uses the same file takes it the same way.
bool LOCK(FD file, bool wait);
// Whether the open file is still the one that path names (not removed or made anew since).
bool NAMES(FD file, const std::filesystem::path& path);
// The whole content from the start, at most `most` bytes.
std::string READ(FD file, size_t most);
// Replaces the whole content with text.
bool REPLACE(FD file, const std::string& text);
// Appends at the end (crash-safe).
bool APPEND(FD file, const char* data, size_t size);
void CLOSE(FD file);

// Writes data into the file temp, to the disk, then puts it in place of file in one step; temp is
// removed when anything fails. Paths in UTF-8 (crash-safe).
bool WRITEREPLACE(const char* temp, const char* file, const char* data, size_t size);
// Appends to the existing file at path, UTF-8 (crash-safe); a missing file stays missing.
void APPENDTO(const char* path, const char* data, size_t size);

// Whether this process may make files in the folder.
bool WRITABLEFOLDER(const std::filesystem::path& folder);

// Whether the file exists and belongs to a user other than the one this process runs as: replacing
// it would make it this user's. Windows: false (a file's owner there does not change with a save).
bool OTHERUSERS(const std::filesystem::path& file);

// This process's number, as the system shows it.
long PROCESSID();

}  // namespace SYSFILE
