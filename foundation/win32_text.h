#pragma once
// UTF-8 text to and from Windows' UTF-16 for the wide API calls of the Windows files (only they
// include this): every file name the programs hold is UTF-8, whatever the system's code page.
#include <windows.h>

#include <string>

namespace WIN32TEXT {

inline std::wstring WIDE(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

inline std::string UTF8(const wchar_t* text, int length = -1) {
  if (text == nullptr || length == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  if (length < 0) out.pop_back();  // the terminator counted in
  return out;
}

}  // namespace WIN32TEXT
