#pragma once
// Saving the picture as a PNG file named after the local time, in the working folder or, where
// that cannot be written, in the user's pictures folder.
#include <ctime>
#include <functional>
#include <string>

#include "voxel/image/image.h"

namespace voxel {

// "dunmark-YYYYMMDD-HHMMSS.png" for the given local time.
std::string ScreenshotName(const std::tm& local);

// Reads an environment variable; empty when unset. Tests put their own here.
using EnvironmentFn = std::function<std::string(const std::string& name)>;
EnvironmentFn ProcessEnvironment();

// The user's pictures folder: $XDG_PICTURES_DIR (from the environment, else from
// $XDG_CONFIG_HOME/user-dirs.dirs or ~/.config/user-dirs.dirs, "$HOME" expanded), else
// $HOME/Pictures, else $USERPROFILE/Pictures (Windows). Empty when none of them is known.
std::string PicturesFolder(const EnvironmentFn& environment);

// Writes the image's red, green and blue as an 8-bit PNG; false with a reason when the file cannot
// be written whole (nothing is left behind then).
bool WritePng(const std::string& path, const Image& image, std::string* failure);

// Saves the image under ScreenshotName(when) in folder (empty: the working folder) or, when that
// fails, in the pictures folder (made if needed). A second picture within the same second gets
// "-2", "-3" ... before ".png" rather than replacing the first. Returns the path written (a plain
// file name in the working folder), or empty with the reason.
std::string SaveScreenshot(const Image& image, std::time_t when, const std::string& folder,
                           const EnvironmentFn& environment, std::string* failure);

}  // namespace voxel
