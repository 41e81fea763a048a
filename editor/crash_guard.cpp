#include "editor/crash_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "tools/tool_host.h"

namespace CRASHGUARD {
namespace {

// Two slots, so that a crash while the next is being prepared still finds a whole one.
struct SLOT {
  std::string copy, temp, bytes;
  int noteFd = -1;
  bool write = false;
};
SLOT slots[2];
std::atomic<int> active{-1};
std::atomic<long> utcOffset{0};  // seconds east of UTC, taken when preparing
std::string logFile;
bool installed = false;

constexpr int SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
alignas(16) char altStack[64 * 1024];

const char* signalName(int number) {
  switch (number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

// A line built in a fixed buffer: no allocation inside the handler.
struct TEXT {
  char data[1024];
  size_t size = 0;
  void add(const char* text) {
    while (text != nullptr && *text != 0 && size < sizeof data) data[size++] = *text++;
  }
  void number(long value, int width = 1) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0 && n < 22);
    while (n < width) digits[n++] = '0';
    if (negative) digits[n++] = '-';
    while (n > 0 && size < sizeof data) data[size++] = digits[--n];
  }
};

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Written aside and renamed: a crash of the crash handler leaves the copy of the last write.
void writeCopy(const SLOT& slot) {
  const int fd = ::open(slot.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  bool ok = writeAll(fd, slot.bytes.data(), slot.bytes.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(slot.temp.c_str(), slot.copy.c_str()) == 0;
  if (!ok) ::unlink(slot.temp.c_str());
}

void onCrash(int number) {
  const int savedErrno = errno;
  const char* const tool = TOOLS::running.file;
  const long message = static_cast<long>(TOOLS::running.message);

  const int index = active.load();
  if (index >= 0) {
    const SLOT& slot = slots[index];
    if (slot.write) writeCopy(slot);
    if (slot.noteFd >= 0) {
      TEXT note;
      note.add(NOTEKEY);
      if (tool != nullptr) {
        note.add(" ");
        note.add(tool);
        note.add("\t");
        note.number(message);
      }
      note.add("\n");
      ::lseek(slot.noteFd, 0, SEEK_END);
      writeAll(slot.noteFd, note.data, note.size);
    }
  }

  if (!logFile.empty()) {
    // The log's own format: "[ERROR] hh:mm:ss [TAG]: message" and CR LF, in local time.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    long day = (static_cast<long>(now.tv_sec) + utcOffset.load()) % 86400;
    if (day < 0) day += 86400;
    TEXT line;
    line.add("[ERROR] ");
    line.number(day / 3600, 2);
    line.add(":");
    line.number(day / 60 % 60, 2);
    line.add(":");
    line.number(day % 60, 2);
    line.add(" [CRASH]: Crashed (");
    line.add(signalName(number));
    line.add(")");
    if (tool != nullptr) {
      line.add(" in tool \"");
      line.add(tool);
      line.add("\" while it was sent message ");
      line.number(message);
    }
    line.add("\r\n");
    const int fd = ::open(logFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
      writeAll(fd, line.data, line.size);
      ::close(fd);
    }
  }
  errno = savedErrno;
  // The handler was reset to the default action on entry: the signal, pending until we return,
  // ends the process as it would have without us (a fault would also simply happen again).
  ::raise(number);
}

void takeUtcOffset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) utcOffset.store(local.tm_gmtoff);
}

}  // namespace

void INSTALL(const std::string& file) {
  logFile = file;
  takeUtcOffset();
  stack_t stack{};
  stack.ss_sp = altStack;
  stack.ss_size = sizeof altStack;
  ::sigaltstack(&stack, nullptr);  // a stack overflow must still find room for the handler
  struct sigaction action {};
  action.sa_handler = onCrash;
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int number : SIGNALS) sigaction(number, &action, nullptr);
  installed = true;
}

void UNINSTALL() {
  if (!installed) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int number : SIGNALS) sigaction(number, &action, nullptr);
  installed = false;
}

void PREPARE(const std::string& copy, const std::string& temp, int noteFd, const std::string* bytes) {
  takeUtcOffset();  // summer time may have begun since the last change
  const int next = active.load() == 0 ? 1 : 0;
  SLOT& slot = slots[next];
  slot.copy = copy;
  slot.temp = temp;
  slot.noteFd = noteFd;
  slot.write = bytes != nullptr;
  if (bytes != nullptr) slot.bytes = *bytes;
  else slot.bytes.clear();
  active.store(next);
}

void FORGET() { active.store(-1); }

}  // namespace CRASHGUARD
