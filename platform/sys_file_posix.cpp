/*
 * Opens, locks, reads and rewrites files through POSIX descriptors, which travel as FD, with NONE
 * for a failed open. LOCK, NAMES and CLOSE accept NONE; READ, REPLACE and APPEND pass the
 * descriptor straight on. WRITEREPLACE and APPENDTO take paths instead, and open and close a
 * descriptor of their own.
 */
#include "platform/sys_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace SYSFILE {
namespace {

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // May take fewer bytes than asked, so the loop carries on from where it stopped.
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

FD OPEN(const std::filesystem::path& path, bool mustBeNew, bool* existed) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (mustBeNew ? O_EXCL : 0), 0644);
  if (existed != nullptr) *existed = fd < 0 && errno == EEXIST;
  return fd < 0 ? NONE : fd;
}

bool LOCK(FD file, bool wait) {
  if (file == NONE) return false;
  if (!wait) return ::flock(static_cast<int>(file), LOCK_EX | LOCK_NB) == 0;
  while (::flock(static_cast<int>(file), LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool NAMES(FD file, const std::filesystem::path& path) {
  struct stat opened {}, named {};
  // Inode numbers repeat across devices, so both must match; false once the path is gone or leads
  // to another file.
  return file != NONE && ::fstat(static_cast<int>(file), &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
}

std::string READ(FD file, size_t most) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  off_t at = 0;
  // The limit is checked between blocks, not within one: with most 5000, a 10000-byte file read in
  // full blocks gives 8192 bytes.
  while (text.size() < most && (n = ::pread(static_cast<int>(file), buffer, sizeof buffer, at)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return text;
}

bool REPLACE(FD file, const std::string& text) {
  const int fd = static_cast<int>(file);
  // Cutting first keeps a shorter text from leaving the old tail behind it.
  return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == ssize_t(text.size());
}

bool APPEND(FD file, const char* data, size_t size) {
  const int fd = static_cast<int>(file);
  return ::lseek(fd, 0, SEEK_END) >= 0 && writeAll(fd, data, size);
}

void CLOSE(FD file) {
  if (file != NONE) ::close(static_cast<int>(file));
}

bool WRITEREPLACE(const char* temp, const char* file, const char* data, size_t size) {
  const int fd = ::open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = writeAll(fd, data, size);
  // Flushed before the rename, so the final name is not moved onto unwritten data. The call stands
  // left of ok to run even after a failed write.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp, file) == 0;
  if (!ok) ::unlink(temp);
  return ok;
}

void APPENDTO(const char* path, const char* data, size_t size) {
  // Without O_CREAT, a missing file stays missing.
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  writeAll(fd, data, size);
  ::close(fd);
}

bool WRITABLEFOLDER(const std::filesystem::path& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

bool OTHERUSERS(const std::filesystem::path& file) {
  struct stat info {};
  // Also false when the file cannot be examined.
  return ::stat(file.c_str(), &info) == 0 && info.st_uid != ::geteuid();
}

long PROCESSID() { return static_cast<long>(::getpid()); }

}  // namespace SYSFILE
