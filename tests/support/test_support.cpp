/*
 * Does the file, command, clock and log work that tests share. Waiting for a condition goes
 * through one polling loop, waitUntil, on the steady clock. LogCapture owns a temporary folder,
 * points the log at a file there, and its queries read that file afresh at each call instead of
 * keeping a copy.
 */
#include "test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "foundation/log.h"

namespace testsupport {

TempDir::TempDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() /
                     ("halcyra-test-" + std::to_string(rd()) + std::to_string(attempt));
    // False means the name is already taken, so another is tried; other errors throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only folders made by a test must not stop the clean-up.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as empty, which lets the waits poll for one that does not
// exist yet.
std::string readFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const std::string& fileName, const std::string& bytes) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// With the separator ",", "a,,b," gives "a", "" and "b", and an empty text gives no pieces. The
// separator must not be empty, since its length carries at past each match.
std::vector<std::string> splitText(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(separator, at);
    if (end == std::string::npos) end = text.size();
    pieces.push_back(text.substr(at, end - at));
    at = end + separator.size();
  }
  return pieces;
}

CommandRun runCommand(const std::string& command) {
  CommandRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  // Reading to the end first keeps the command from blocking on a full pipe while pclose waits for
  // it.
  const int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so they are closed, an escaped quote is added and
  // they open again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

bool waitUntil(double seconds, const std::function<bool()>& done, double every) {
  const double until = secondsNow() + seconds;
  for (;;) {
    // Asked before the clock is read: with 0.25 seconds and a pause of 0.1, the tries fall at
    // about 0, 0.1, 0.2 and 0.3.
    if (done()) return true;
    if (secondsNow() >= until) return false;
    pause(every);
  }
}

bool waitForFileText(const std::string& fileName, const std::string& text, double seconds) {
  return waitUntil(seconds, [&] { return readFile(fileName).find(text) != std::string::npos; });
}

double residentMegabytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  // statm counts pages: 2560 resident pages of 4096 bytes give 10 megabytes.
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

LogCapture::LogCapture() {
  LOG::RESETFORTESTS();
  LOG::OPEN(fileName());
}

// dir_ is destroyed after this body, so the log is reset while its folder still exists.
LogCapture::~LogCapture() { LOG::RESETFORTESTS(); }

std::string LogCapture::text() const { return readFile(fileName()); }

std::vector<std::string> LogCapture::lines() const { return splitText(text(), "\r\n"); }

std::vector<std::string> LogCapture::messages(const std::string& tag) const {
  std::vector<std::string> result;
  const std::string marker = " [" + tag + "]: ";
  for (const auto& line : lines()) {
    size_t at = line.find(marker);
    if (at != std::string::npos) result.push_back(line.substr(at + marker.size()));
  }
  return result;
}

bool LogCapture::contains(const std::string& fragment) const {
  return text().find(fragment) != std::string::npos;
}

int LogCapture::count(const std::string& fragment) const {
  int n = 0;
  std::string all = text();
  // Moving on by one character counts overlapping matches too: "aa" is in "aaa" twice.
  for (size_t at = all.find(fragment); at != std::string::npos; at = all.find(fragment, at + 1)) ++n;
  return n;
}

}  // namespace testsupport
