#pragma once
// File names are held as UTF-8 text. A std::filesystem::path made from plain char text is read in
// the system's narrow encoding, which on Windows is a code page, not UTF-8: these two conversions
// keep every letter on either system (on Linux both are plain copies of the bytes).
#include <filesystem>
#include <string>

namespace PATHTEXT {

inline std::filesystem::path PATH(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string UTF8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace PATHTEXT
