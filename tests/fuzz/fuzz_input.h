#pragma once
// Hands a fuzzer's bytes to readers that take a file name: the bytes go into an anonymous memory
// file whose /proc path is the name, so nothing touches the disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzFile {
 public:
  FuzzFile(const uint8_t* data, size_t size) {
    fd_ = memfd_create("fuzz-input", 0);
    if (fd_ >= 0 && size > 0) {
      size_t done = 0;
      while (done < size) {
        ssize_t n = write(fd_, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
    }
  }
  ~FuzzFile() {
    if (fd_ >= 0) close(fd_);
  }
  FuzzFile(const FuzzFile&) = delete;
  FuzzFile& operator=(const FuzzFile&) = delete;
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_ = -1;
};
