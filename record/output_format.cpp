#include "record/output_format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace RECORD {
namespace {

std::string lower(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char can hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Where the number directive (%d or %0Nd) of a file name starts and how long it is. False when the
// name has none, or more than one (which would leave the number ambiguous). Any other % stands as it
// is written: the name goes to snprintf only as the directive alone.
bool numberDirective(const std::string& name, size_t& at, size_t& length) {
  bool found = false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') continue;
    size_t j = i + 1;
    while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
    const bool plain = j < name.size() && name[j] == 'd' && (j == i + 1 || name[i + 1] == '0');
    if (!plain) continue;
    if (found) return false;
    found = true;
    at = i;
    length = j + 1 - i;
    i = j;
  }
  return found;
}

// Whether the name holds two or more number directives.
bool ambiguous(const std::string& name) {
  size_t at = 0, length = 0;
  if (numberDirective(name, at, length)) return false;
  int directives = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') continue;
    size_t j = i + 1;
    while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
    if (j < name.size() && name[j] == 'd' && (j == i + 1 || name[i + 1] == '0')) ++directives;
  }
  return directives > 1;
}

}  // namespace

FORMAT FORMATOF(const std::string& path) {
  const std::filesystem::path file(path);
  const std::string name = file.filename().string();
  const std::string extension = lower(file.extension().string());
  size_t at = 0, length = 0;
  // A number is a sequence's, so only a .png name holds one; two leave the number unclear.
  const bool numbered = numberDirective(name, at, length);
  if (ambiguous(name)) return FORMAT::NONE;
  if (extension == ".png") return numbered ? FORMAT::PNGSEQUENCE : FORMAT::PNG;
  if (numbered) return FORMAT::NONE;
  if (extension == ".mp4") return FORMAT::MP4;
  if (extension == ".webm") return FORMAT::WEBM;
  if (extension == ".gif") return FORMAT::GIF;
  return FORMAT::NONE;
}

int NUMBERWIDTH(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  size_t at = 0, length = 0;
  if (!numberDirective(name, at, length)) return -1;
  return length <= 2 ? 0 : std::atoi(name.substr(at + 1, length - 2).c_str());
}

long long SEQUENCEINDEX(const std::string& pattern, const std::string& fileName) {
  const std::string name = std::filesystem::path(pattern).filename().string();
  size_t at = 0, length = 0;
  if (!numberDirective(name, at, length)) return -1;
  const std::string before = name.substr(0, at), after = name.substr(at + length);
  if (fileName.size() <= before.size() + after.size() || fileName.compare(0, before.size(), before) != 0 ||
      fileName.compare(fileName.size() - after.size(), after.size(), after) != 0)
    return -1;
  const std::string digits = fileName.substr(before.size(), fileName.size() - before.size() - after.size());
  if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  const long long index = std::stoll(digits);
  if (index > 2147483647LL) return -1;
  // Only the name the pattern gives that number ("007" is not frame 7 of "%d").
  const std::string named = std::filesystem::path(SEQUENCENAME(name, static_cast<int>(index))).filename().string();
  return named == fileName ? index : -1;
}

const char* FORMATNAME(FORMAT format) {
  switch (format) {
    case FORMAT::MP4: return "MP4 (H.264, AAC)";
    case FORMAT::WEBM: return "WebM (VP9, Opus)";
    case FORMAT::GIF: return "animated GIF";
    case FORMAT::PNG: return "PNG picture";
    case FORMAT::PNGSEQUENCE: return "PNG sequence";
    default: return "unknown";
  }
}

bool NEEDSEVENSIZE(FORMAT format) { return format == FORMAT::MP4 || format == FORMAT::WEBM; }

std::string SEQUENCENAME(const std::string& pattern, int index) {
  const std::filesystem::path file(pattern);
  const std::string name = file.filename().string();
  size_t at = 0, length = 0;
  if (!numberDirective(name, at, length)) return pattern;
  // Widths beyond the check's limit are cut to it here rather than overflow the number.
  const int width = std::min(NUMBERWIDTH(name), MAXNUMBERWIDTH);
  char number[32];
  std::snprintf(number, sizeof number, "%0*d", width, index);
  return (file.parent_path() / (name.substr(0, at) + number + name.substr(at + length))).string();
}

std::string SOUNDFILE(const std::string& picturePath) {
  const std::filesystem::path file(picturePath);
  std::string stem = file.stem().string();
  size_t at = 0, length = 0;
  if (numberDirective(stem, at, length)) {
    stem.erase(at, length);
    // "shot-%04d" leaves "shot-": the separator before the number goes with it.
    while (!stem.empty() && (stem.back() == '-' || stem.back() == '_' || stem.back() == '.' || stem.back() == ' '))
      stem.pop_back();
    while (!stem.empty() && (stem.front() == '-' || stem.front() == '_' || stem.front() == ' ')) stem.erase(0, 1);
  }
  // A pattern that is only a number, such as %04d.png, has nothing left here and gives sound.wav.
  if (stem.empty()) stem = "sound";
  return (file.parent_path() / (stem + ".wav")).string();
}

}  // namespace RECORD
