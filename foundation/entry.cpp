#include "foundation/entry.h"

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree.h"
#include "foundation/tree_text.h"

namespace ENTRY {

namespace {
const char* const START_BANNER = "======== Start Halcyra Particle Editor ========";
const char* const END_BANNER = "========= End Halcyra Particle Editor =========";
}  // namespace

int RUN(void (*mainWindow)()) {
  APP::documentPath = APP::PROGRAMDIR() + "/Unnamed.hlv";
  APP::FILLPIXELFORMAT();

  TREE::CLEAR(APP::config);
  APP::config = TREE::LOAD("Config.hlc");

  const std::string logFile = TREE::GETSTRING(APP::config, "LogFile");
  if (logFile.empty()) return 0;  // no log, no window, no message

  LOG::OPEN(logFile);
  LOG::WRITE(START_BANNER, 0);

  APP::screenWidth = TREE::GETINT(APP::config, "Screen[1].Width");
  APP::screenHeight = TREE::GETINT(APP::config, "Screen[1].Hight");

  if (mainWindow != nullptr) mainWindow();

  LOG::WRITE(END_BANNER, 0);
  return 0;
}

}  // namespace ENTRY
