/*
 * Derives from an output path the recording format, the names of numbered pictures and the sound
 * file beside them. numberDirective is the shared parser: FORMATOF accepts a sequence only when it
 * succeeds, and SEQUENCENAME and SOUNDFILE replace or cut out the directive it finds. Only the
 * last path component is examined, so a % in a directory name has no effect. Nothing here keeps
 * state or touches the disk.
 */
#include "record/output_format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace RECORD {
namespace {

std::string lower(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char can hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Where the one number directive (%d or %0Nd) of a file name starts and how long it is. False when
// the name has none, or any other % (which snprintf would read as another argument).
bool numberDirective(const std::string& name, size_t& at, size_t& length) {
  bool found = false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') continue;
    size_t j = i + 1;
    while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
    // Digits need a leading zero and may number three at most, that zero included. So %d and %04d
    // pass, while %4d, %0123d and %% do not.
    const bool plain = j < name.size() && name[j] == 'd' && (j == i + 1 || name[i + 1] == '0') && j - i <= 4;
    if (!plain || found) {
      at = std::string::npos;
      return false;
    }
    found = true;
    at = i;
    length = j + 1 - i;
    i = j;
  }
  return found;
}

bool hasPercent(const std::string& name) { return name.find('%') != std::string::npos; }

}  // namespace

FORMAT FORMATOF(const std::string& path) {
  const std::filesystem::path file(path);
  const std::string name = file.filename().string();
  const std::string extension = lower(file.extension().string());
  size_t at = 0, length = 0;
  if (extension == ".png") {
    if (numberDirective(name, at, length)) return FORMAT::PNGSEQUENCE;
    // A % that gets this far is not one valid directive, so the name is refused instead of being
    // taken as a single picture.
    return hasPercent(name) ? FORMAT::NONE : FORMAT::PNG;
  }
  if (hasPercent(name)) return FORMAT::NONE;
  if (extension == ".mp4") return FORMAT::MP4;
  if (extension == ".webm") return FORMAT::WEBM;
  if (extension == ".gif") return FORMAT::GIF;
  return FORMAT::NONE;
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
  char number[32];
  // The directive itself is the format string, which works because numberDirective lets through a
  // single %d form: %04d with index 7 gives 0007.
  std::snprintf(number, sizeof number, name.substr(at, length).c_str(), index);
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
