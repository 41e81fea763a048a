/*
 * Ends the message boxes still on screen by walking /proc for processes that are both children of
 * this one and running the same executable, and killing them.
 */
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/alert.h"

namespace ALERT {
namespace {

std::string exeOf(const std::string& pid) {
  char target[4096];
  // readlink writes no terminating zero, so the string is built from the returned count.
  const ssize_t n = ::readlink(("/proc/" + pid + "/exe").c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// The parent's id from /proc/<pid>/stat ("pid (comm) state ppid ..."; comm may hold spaces).
long parentOf(const std::string& pid) {
  std::FILE* f = std::fopen(("/proc/" + pid + "/stat").c_str(), "r");
  if (f == nullptr) return -1;
  char text[1024];
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = 0;
  // The last parenthesis ends the name even if the name holds one itself: "12 (a) b) S 7" gives
  // state S and parent 7.
  const char* close = std::strrchr(text, ')');
  if (close == nullptr) return -1;
  char state = 0;
  long parent = -1;
  return std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 ? parent : -1;
}

}  // namespace

void CLOSEALL() {
  // The boxes are forks of this program: children running its own executable.
  const long self = static_cast<long>(::getpid());
  const std::string exe = exeOf("self");
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string pid = entry->d_name;
    // Process directories have all-digit names; this passes over entries such as "self" and "..".
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (parentOf(pid) != self || exeOf(pid) != exe) continue;
    ::kill(static_cast<pid_t>(std::atol(pid.c_str())), SIGKILL);
  }
  ::closedir(proc);
}

}  // namespace ALERT
