#include "editor/crash_guard.h"

#include <atomic>

#include "platform/crash_hook.h"
#include "platform/sys_file.h"
#include "tools/tool_host.h"

namespace CRASHGUARD {
namespace {

// Two slots, so that a crash while the next is being prepared still finds a whole one.
struct SLOT {
  std::string copy, temp, bytes;
  SYSFILE::FD note = SYSFILE::NONE;
  bool write = false;
};
SLOT slots[2];
std::atomic<int> active{-1};
std::atomic<long> utcOffset{0};  // seconds east of UTC, taken when preparing
std::string logFile;
bool installed = false;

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

void keepWork(const char* key, const char* tool, long message) {
  const int index = active.load();
  if (index < 0) return;
  const SLOT& slot = slots[index];
  // Written aside and renamed: a crash of the crash handler leaves the copy of the last write.
  if (slot.write) SYSFILE::WRITEREPLACE(slot.temp.c_str(), slot.copy.c_str(), slot.bytes.data(), slot.bytes.size());
  if (slot.note != SYSFILE::NONE) {
    TEXT note;
    note.add(key);
    if (tool != nullptr) {
      note.add(" ");
      note.add(tool);
      note.add("\t");
      note.number(message);
    }
    note.add("\n");
    SYSFILE::APPEND(slot.note, note.data, note.size);
  }
}

void onCrash(const char* what) {
  const char* const tool = TOOLS::running.file;
  const long message = static_cast<long>(TOOLS::running.message);
  keepWork(NOTEKEY, tool, message);

  if (!logFile.empty()) {
    // The log's own format: "[ERROR] hh:mm:ss [TAG]: message" and CR LF, in local time.
    long day = static_cast<long>((CRASHHOOK::NOW() + utcOffset.load()) % 86400);
    if (day < 0) day += 86400;
    TEXT line;
    line.add("[ERROR] ");
    line.number(day / 3600, 2);
    line.add(":");
    line.number(day / 60 % 60, 2);
    line.add(":");
    line.number(day % 60, 2);
    line.add(" [CRASH]: Crashed (");
    line.add(what);
    line.add(")");
    if (tool != nullptr) {
      line.add(" in tool \"");
      line.add(tool);
      line.add("\" while it was sent message ");
      line.number(message);
    }
    // Found by the allocator: the damage may have been done by another call, or another tool.
    if (CRASHHOOK::INALLOCATOR()) {
      line.add("; memory may have been damaged earlier");
      if (tool == nullptr && TOOLS::lastCall.file[0] != 0) {
        line.add(" (the last call into a tool: \"");
        line.add(TOOLS::lastCall.file);
        line.add("\", message ");
        line.number(static_cast<long>(TOOLS::lastCall.message));
        line.add(")");
      }
    }
    line.add("\r\n");
    SYSFILE::APPENDTO(logFile.c_str(), line.data, line.size);
  }
}

void takeUtcOffset() { utcOffset.store(CRASHHOOK::UTCOFFSET()); }

}  // namespace

void INSTALL(const std::string& file) {
  logFile = file;
  takeUtcOffset();
  CRASHHOOK::INSTALL(onCrash);
  installed = true;
}

void UNINSTALL() {
  if (!installed) return;
  CRASHHOOK::UNINSTALL();
  installed = false;
}

void PREPARE(const std::string& copy, const std::string& temp, SYSFILE::FD note, const std::string* bytes) {
  takeUtcOffset();  // summer time may have begun since the last change
  const int next = active.load() == 0 ? 1 : 0;
  SLOT& slot = slots[next];
  slot.copy = copy;
  slot.temp = temp;
  slot.note = note;
  slot.write = bytes != nullptr;
  if (bytes != nullptr) slot.bytes = *bytes;
  else slot.bytes.clear();
  active.store(next);
}

void FORGET() { active.store(-1); }

void KEEP(const char* key, const char* tool, long message) { keepWork(key, tool, message); }

}  // namespace CRASHGUARD
