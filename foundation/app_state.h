#pragma once
// Process-wide values of the editor that are fixed or set up at start-up.
#include <cstdint>
#include <string>

#include "foundation/tree.h"

namespace APP {

// The pixel-format request filled at start-up and turned into the GL context's attributes.
struct PIXELFORMATREQUEST {
  uint16_t nSize = 0;
  uint16_t nVersion = 0;
  uint32_t dwFlags = 0;
  uint8_t iPixelType = 0;
  uint8_t cColorBits = 0;
  uint8_t cDepthBits = 0;
  uint8_t cStencilBits = 0;
  uint8_t cAccumBits = 0;
  uint8_t cAuxBuffers = 0;
  uint8_t iLayerType = 0;
};
constexpr uint32_t PFD_DRAW_TO_WINDOW = 0x04;
constexpr uint32_t PFD_SUPPORT_OPENGL = 0x20;
constexpr uint32_t PFD_DOUBLEBUFFER = 0x01;
constexpr uint8_t PFD_TYPE_RGBA = 0;

extern TREE::HEADER config;        // "Config.hlc", only read after start-up
extern TREE::HEADER document;      // the game document
extern std::string documentPath;   // where Save writes
extern int32_t screenWidth;
extern int32_t screenHeight;
extern PIXELFORMATREQUEST pixelFormat;
extern std::string configFolder;   // the folder Config.hlc was read from
extern bool liveReload;            // tool libraries are reloaded when they change (off: --no-reload)
extern std::string startGame;      // the game named on the command line, "" for none
// Set by the main window once its start-up is through without an ERROR (GL, shaders, tools): a
// window that closes before that was a failed start, and the process ends with status 1.
extern bool windowStarted;

// Directory of the running executable, without a trailing separator.
std::string PROGRAMDIR();

// A folder or file value of the configuration as a path: an absolute value as it is, a relative
// one (the empty one too) taken from the program directory, so the editor finds its tools,
// textures, shaders, songs and SoundFont wherever it was started from.
std::string PROGRAMPATH(const std::string& value);

// Fills pixelFormat with the editor's request (32 colour bits, 32 depth bits, double buffer).
void FILLPIXELFORMAT();

}  // namespace APP
