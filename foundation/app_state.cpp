/*
 * Defines the process-wide values that the editor's parts share, and turns configured paths into
 * ones based on the executable's folder. Both trees start out as empty but usable levels.
 */
#include "foundation/app_state.h"

#include "foundation/path_text.h"
#include "foundation/user_folders.h"

#include <filesystem>
#include <system_error>

namespace APP {

TREE::HEADER config = TREE::INIT();
TREE::HEADER document = TREE::INIT();
std::string documentPath;
int32_t screenWidth = 0;
int32_t screenHeight = 0;
PIXELFORMATREQUEST pixelFormat;
std::string configFolder;
bool liveReload = true;
std::string startGame;
bool windowStarted = false;

std::string PROGRAMDIR() {
  const std::filesystem::path exe = PROGRAMFILE::PATH();
  std::error_code ec;
  // Without a known executable path the working directory stands in.
  if (exe.empty()) return PATHTEXT::UTF8(std::filesystem::current_path(ec));
  return PATHTEXT::UTF8(exe.parent_path());
}

std::string PROGRAMPATH(const std::string& value) {
  if (PATHTEXT::PATH(value).is_absolute()) return value;
  // With the program in /opt/ed, "songs" becomes "/opt/ed/songs" and an empty value "/opt/ed/".
  return PROGRAMDIR() + "/" + value;
}

void FILLPIXELFORMAT() {
  pixelFormat = PIXELFORMATREQUEST{};
  pixelFormat.nSize = 40;
  pixelFormat.nVersion = 1;
  pixelFormat.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pixelFormat.iPixelType = PFD_TYPE_RGBA;
  pixelFormat.cColorBits = 32;
  pixelFormat.cDepthBits = 32;
}

}  // namespace APP
