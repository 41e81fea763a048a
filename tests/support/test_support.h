#pragma once
// Small helpers shared by the test programs: temporary folders, whole-file reads, text split into
// lines, resident memory, and a log that a test can read back line by line.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// 1 when the program is built with AddressSanitizer (gcc and clang spell it differently).
#if defined(__SANITIZE_ADDRESS__)
#define HALCYRA_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALCYRA_UNDER_ASAN 1
#endif
#endif
#ifndef HALCYRA_UNDER_ASAN
#define HALCYRA_UNDER_ASAN 0
#endif

namespace testsupport {

// A fresh folder under the system's temporary directory, removed with everything in it at the
// end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::string& fileName);
// The pieces of text between separators; a separator at the very end opens no empty piece.
std::vector<std::string> splitText(const std::string& text, const std::string& separator);
// This process's resident memory in megabytes (/proc/self/statm; 0 where it cannot be read).
double residentMegabytes();
void writeFile(const std::string& fileName, const std::string& bytes);

// A shell command line's exit code (-1 when it did not end by itself) and its standard output as it
// came; redirect standard error in the command line to have it too.
struct CommandRun {
  int code = -1;
  std::string output;
};
CommandRun runCommand(const std::string& command);
// A text as one word of a shell command line, whatever it holds.
std::string shellQuoted(const std::string& text);

// The steady clock in seconds, for waits.
double secondsNow();
void pause(double seconds);
// Asks done() every `every` seconds until it says yes (true) or the time is up (false); asked at
// least once.
bool waitUntil(double seconds, const std::function<bool()>& done, double every = 0.1);
// Waits until a file holds the text.
bool waitForFileText(const std::string& fileName, const std::string& text, double seconds);

// Points the editor's log at a file in its own temporary folder (error flag cleared) and reads
// the lines back without their CR LF.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines() const;
  // Lines with the tag and level stripped: "TAG]: message" becomes "message" when tag matches.
  std::vector<std::string> messages(const std::string& tag) const;
  bool contains(const std::string& fragment) const;
  int count(const std::string& fragment) const;
  std::string text() const;
  std::string fileName() const { return dir_.file("test.log"); }

 private:
  TempDir dir_;
};

}  // namespace testsupport
