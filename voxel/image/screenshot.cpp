/*
 * Saves an image as a PNG named after the local time, first in the folder the caller gives and, if
 * that write fails, in the user's pictures folder. The picture is packed and encoded in memory
 * before a file is opened, so an encoding failure touches nothing on disk. Environment variables
 * are read through a function passed in, so the folder search can run on other values than the
 * process's own.
 */
#include "voxel/image/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;

namespace voxel {

namespace {

// Appends rather than assigns, so the encoder may hand over its output in several pieces.
void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  const auto* bytes = static_cast<const unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// Line ends and spaces go first, because the closing quote is only recognised as the last
// character. Quotes are removed only as a pair.
std::string trimQuotes(std::string value) {
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' ')) value.pop_back();
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

// The first free name of the series for this second in folder.
fs::path freeName(const fs::path& folder, const std::string& name) {
  fs::path candidate = folder / name;
  // Cuts the four characters of ".png", so a taken a.png is followed by a-2.png, then a-3.png.
  const std::string stem = name.substr(0, name.size() - 4);
  std::error_code error;
  // With an error code, exists gives false instead of throwing: a folder that can't be examined
  // ends the search, and the write then reports the failure.
  for (int k = 2; fs::exists(candidate, error) && k < 1000; ++k) candidate = folder / (stem + "-" + std::to_string(k) + ".png");
  return candidate;
}

}  // namespace

std::string ScreenshotName(const std::tm& local) {
  char text[64];
  std::snprintf(text, sizeof text, "dunmark-%04d%02d%02d-%02d%02d%02d.png", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

EnvironmentFn ProcessEnvironment() {
  return [](const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return std::string(value ? value : "");
  };
}

std::string PicturesFolder(const EnvironmentFn& environment) {
  const std::string home = environment("HOME");
  // Lets only absolute paths through: with HOME=/home/a, "$HOME/Pics" becomes "/home/a/Pics",
  // while a relative value, or $HOME without a home, gives "" and the search moves on.
  auto expand = [&](std::string value) -> std::string {
    if (value.rfind("$HOME", 0) == 0) {
      if (home.empty()) return "";
      value = home + value.substr(5);
    }
    return !value.empty() && value[0] == '/' ? value : "";
  };
  std::string folder = expand(environment("XDG_PICTURES_DIR"));
  if (folder.empty()) {
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') config = home.empty() ? "" : home + "/.config";
    if (!config.empty()) {
      std::ifstream dirs(config + "/user-dirs.dirs");
      std::string line;
      while (std::getline(dirs, line)) {
        const std::string key = "XDG_PICTURES_DIR=";
        // There is no break, so the last matching line decides.
        if (line.rfind(key, 0) == 0) folder = expand(trimQuotes(line.substr(key.size())));
      }
    }
  }
  if (folder.empty() && !home.empty()) folder = home + "/Pictures";
  // Windows has no $HOME as a rule: there the pictures folder is in the user's profile.
  if (folder.empty()) {
    const std::string profile = environment("USERPROFILE");
    if (!profile.empty()) folder = profile + "/Pictures";
  }
  return folder;
}

bool WritePng(const std::string& path, const Image& image, std::string* failure) {
  auto fail = [&](const std::string& why) {
    if (failure) *failure = why;
    return false;
  };
  if (!image.pixels || image.width <= 0 || image.height <= 0) return fail("no picture");
  std::vector<unsigned char> rgb(size_t(image.width) * image.height * 3);
  for (size_t i = 0; i < size_t(image.width) * image.height; ++i) {
    const uint32_t p = image.pixels[i];
    // Red, green, blue byte order, alpha dropped: 0xFF102030 becomes 10 20 30 in hex.
    rgb[3 * i] = uint8_t(p >> 16);
    rgb[3 * i + 1] = uint8_t(p >> 8);
    rgb[3 * i + 2] = uint8_t(p);
  }
  std::vector<unsigned char> png;
  if (!stbi_write_png_to_func(appendBytes, &png, image.width, image.height, 3, rgb.data(), image.width * 3)) {
    return fail("the picture could not be encoded");
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return fail(path + ": " + std::generic_category().message(errno));
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // Closing flushes buffered bytes, so a full disk may show only here. It runs even after a short
  // write, which frees the handle before the partial file is removed.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(path.c_str());
    return fail(path + ": the file could not be written whole");
  }
  return true;
}

std::string SaveScreenshot(const Image& image, std::time_t when, const std::string& folder,
                           const EnvironmentFn& environment, std::string* failure) {
  std::tm local{};
  // When the time can't be converted, the zeroed fields stay and the name is
  // dunmark-19000100-000000.png.
  if (const std::tm* now = std::localtime(&when)) local = *now;
  const std::string name = ScreenshotName(local);
  std::string firstFailure;
  const fs::path here = freeName(folder.empty() ? fs::path() : fs::path(folder), name);
  if (WritePng(here.string(), image, &firstFailure)) return here.string();

  const std::string pictures = PicturesFolder(environment);
  if (pictures.empty()) {
    if (failure) *failure = firstFailure;
    return "";
  }
  std::error_code error;
  // The error is not looked at: if the folder can't be made, the write below fails and gives the
  // reason.
  fs::create_directories(pictures, error);
  const fs::path there = freeName(pictures, name);
  std::string secondFailure;
  if (WritePng(there.string(), image, &secondFailure)) return there.string();
  if (failure) *failure = firstFailure + "; " + secondFailure;
  return "";
}

}  // namespace voxel
