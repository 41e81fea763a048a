#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/user_folders.h"

namespace FILES {
namespace {

// A file the user may write in a folder they may not: no temporary can go beside it, so it is
// written in place, after a copy of its old bytes is put where the user can write (the editor's
// state folder, "before-save"), which the reason names when the write fails.
bool writeInPlace(const std::string& fileName, const std::function<bool(std::FILE*)>& write, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  std::string old;
  if (std::FILE* in = std::fopen(fileName.c_str(), "rb")) {
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0) old.append(block, n);
    const bool bad = std::ferror(in) != 0;
    std::fclose(in);
    if (bad) return fail(std::strerror(errno));
  } else {
    return fail(std::strerror(errno));
  }
  const std::filesystem::path state = USERFOLDERS::EDITORFOLDER(USERFOLDERS::STATEHOME());
  if (state.empty()) return fail("no folder to keep a copy of the old file in");
  std::error_code ec;
  const std::filesystem::path keep = state / "before-save";
  std::filesystem::create_directories(keep, ec);
  const std::filesystem::path full = std::filesystem::absolute(fileName, ec);
  const std::string copy = (keep / (std::filesystem::path(fileName).filename().string() + "." +
                                     std::to_string(std::hash<std::string>{}(full.string()) % 1000000007u)))
                               .string();
  std::string copyWhy;
  if (!REPLACE(copy, [&](std::FILE* f) { return std::fwrite(old.data(), 1, old.size(), f) == old.size(); }, &copyWhy))
    return fail("no copy of the old file could be kept: " + copyWhy);
  std::FILE* file = std::fopen(fileName.c_str(), "r+b");
  if (file == nullptr) return fail(std::strerror(errno));
  errno = 0;
  bool ok = ftruncate(fileno(file), 0) == 0 && write(file);
  ok = std::fflush(file) == 0 && ok;
  ok = fsync(fileno(file)) == 0 && ok;
  std::string problem = ok ? "" : std::string(errno != 0 ? std::strerror(errno) : "the write failed");
  ok = std::fclose(file) == 0 && ok;
  if (!ok) return fail((problem.empty() ? std::string(std::strerror(errno)) : problem) + " (the old bytes are kept in " + copy + ")");
  return true;
}

}  // namespace

std::FILE* OPEN(const std::string& fileName, const char* mode) { return std::fopen(fileName.c_str(), mode); }

bool REPLACE(const std::string& fileName, const std::function<bool(std::FILE*)>& write, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  auto systemReason = [] { return std::string(errno != 0 ? std::strerror(errno) : "the write failed"); };
  // A unique name beside the target that says whose it is, so that one left by a killed writer can
  // be told from one being written now (REMOVESTALE).
  std::string temp = fileName + "." + std::to_string(static_cast<long>(getpid())) + ".XXXXXX" + TEMPSUFFIX;
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  errno = 0;
  int fd = mkstemps(name.data(), static_cast<int>(std::strlen(TEMPSUFFIX)));
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS) && access(fileName.c_str(), W_OK) == 0)
    return writeInPlace(fileName, write, why);
  if (fd < 0) return fail(systemReason());
  struct stat existing{};
  mode_t mode = 0;
  if (stat(fileName.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    const std::string reason = systemReason();
    close(fd);
    unlink(name.data());
    return fail(reason);
  }
  std::string problem;
  errno = 0;
  bool ok = write(file);
  ok = std::fflush(file) == 0 && ok;
  if (!ok && problem.empty()) problem = systemReason();
  ok = fsync(fileno(file)) == 0 && ok;
  if (!ok && problem.empty()) problem = systemReason();
  ok = std::fclose(file) == 0 && ok;
  if (!ok && problem.empty()) problem = systemReason();
  if (ok) {
    ok = std::rename(name.data(), fileName.c_str()) == 0;
    if (!ok) problem = systemReason();
  }
  if (!ok) {
    unlink(name.data());
    return fail(problem);
  }
  // The rename is on the disk only once the folder is.
  const std::string folder = std::filesystem::path(fileName).parent_path().string();
  const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

int REMOVESTALE(const std::string& folderName) {
  int removed = 0;
  std::error_code ec;
  const std::filesystem::path folder = folderName.empty() ? std::filesystem::path(".") : std::filesystem::path(folderName);
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    long pid = 0;
    if (!TEMPWRITER(name, pid)) continue;
    // Only a writer that is gone: kill(pid, 0) fails with ESRCH when no process has that number.
    if (pid == static_cast<long>(getpid()) || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    if (unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

bool TOTEXT(const std::function<bool(std::FILE*)>& write, std::string& out) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* memory = open_memstream(&data, &size);
  if (memory == nullptr) return false;
  const bool ok = write(memory);
  std::fclose(memory);
  if (ok) out.assign(data, size);
  std::free(data);
  return ok;
}

}  // namespace FILES
