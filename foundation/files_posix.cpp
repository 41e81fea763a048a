#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/files.h"

namespace FILES {

std::FILE* OPEN(const std::string& fileName, const char* mode) { return std::fopen(fileName.c_str(), mode); }

bool REPLACE(const std::string& fileName, const std::function<bool(std::FILE*)>& write, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  auto systemReason = [] { return std::string(errno != 0 ? std::strerror(errno) : "the write failed"); };
  std::string temp = fileName + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  errno = 0;
  int fd = mkstemp(name.data());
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
  return true;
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
