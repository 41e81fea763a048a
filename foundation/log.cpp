/*
 * Appends finished lines to a log file that is opened and closed around each one, and keeps the
 * error state in file-level variables that the getters read. INFO and ERROR build their text with
 * LINE and pass it to WRITE, whose mark decides whether that state changes. OPEN comes first,
 * because WRITE appends to the name it stored.
 */
#include "foundation/log.h"

#include <cstdio>

#include "foundation/files.h"

namespace LOG {
namespace {

std::string logFileName;
int32_t errorFlag = 0;
std::string lastError;
uint64_t errorCount = 0;
std::tm (*testClock)() = nullptr;

std::tm timeOfDay() {
  if (testClock != nullptr) return testClock();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

void OPEN(const std::string& fileName) {
  logFileName = fileName;
  if (std::FILE* f = FILES::OPEN(fileName, "wb")) std::fclose(f);
}

void WRITE(std::string_view line, int32_t errorMark) {
  if (std::FILE* f = FILES::OPEN(logFileName, "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fwrite("\r\n", 1, 2, f);
    std::fclose(f);
  }
  if (errorMark != 0) {
    errorFlag = -1;
    lastError = line;
    ++errorCount;
  }
}

int32_t HASERROR() { return errorFlag; }

std::string LINE(bool error, std::string_view tag, std::string_view message) {
  std::tm t = timeOfDay();
  char clock[16];
  // The % 100 bounds each field whatever a test clock returns: hour 123 prints as 23.
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
  std::string line = error ? "[ERROR] " : "[INFO ] ";
  line += clock;
  line += " [";
  line += tag;
  line += "]: ";
  line += message;
  return line;
}

void INFO(std::string_view tag, std::string_view message) { WRITE(LINE(false, tag, message), 0); }

void ERROR(std::string_view tag, std::string_view message) { WRITE(LINE(true, tag, message), 1); }

std::string QUOTED(std::string_view text) {
  std::string q = "\"";
  q += text;
  q += '"';
  return q;
}

// Refers to the live variable, so the next ERROR changes the text a caller sees through it.
const std::string& LASTERROR() { return lastError; }

uint64_t ERRORCOUNT() { return errorCount; }

const std::string& FILENAME() { return logFileName; }

void RESETFORTESTS() {
  logFileName.clear();
  errorFlag = 0;
  lastError.clear();
  testClock = nullptr;
}

void SETCLOCKFORTESTS(std::tm (*clock)()) { testClock = clock; }

}  // namespace LOG
