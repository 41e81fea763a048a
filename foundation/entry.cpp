#include "foundation/entry.h"

#include <getopt.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/log_place.h"
#include "foundation/tree.h"
#include "foundation/tree_text.h"
#include "halcyra_editor_help.h"

#ifndef HALCYRA_VERSION
#define HALCYRA_VERSION "unknown"
#endif

namespace ENTRY {

namespace fs = std::filesystem;

namespace {
const char* const START_BANNER = "======== Start Halcyra Particle Editor ========";
const char* const END_BANNER = "========= End Halcyra Particle Editor =========";
const char* const CONFIG_NAME = "Config.hlc";

// The text is made with the manual page from halcyra-editor.help.
void usage(std::FILE* out) { std::fputs(HELP_TEXT, out); }

// The folder of a file name ("" for a bare name means the working folder).
std::string folderOf(const std::string& file) {
  std::error_code ec;
  const fs::path folder = fs::absolute(fs::path(file), ec).parent_path();
  return ec ? std::string() : folder.string();
}

}  // namespace

std::string FINDCONFIG(const std::string& workingFolder, const std::string& programFolder) {
  for (const std::string& folder : {workingFolder, programFolder}) {
    if (folder.empty()) continue;
    std::error_code ec;
    const fs::path file = fs::path(folder) / CONFIG_NAME;
    if (fs::is_regular_file(file, ec)) return file.string();
  }
  return "";
}

std::string LOGPATH(const std::string& logFile, const std::string& configFolder) {
  if (logFile.empty() || fs::path(logFile).is_absolute() || configFolder.empty()) return logFile;
  return (fs::path(configFolder) / logFile).string();
}

int MAIN(int argc, char** argv, void (*mainWindow)()) {
  static const option options[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {"no-reload", no_argument, nullptr, 'R'},
      {nullptr, 0, nullptr, 0},
  };
  optind = 0;  // a fresh scan, also when called more than once in a process
  APP::liveReload = true;
  for (;;) {
    const int c = getopt_long(argc, argv, "hV", options, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'h': usage(stdout); return 0;
      case 'V': std::printf("halcyra-editor %s\n", HALCYRA_VERSION); return 0;
      case 'R': APP::liveReload = false; break;
      default: usage(stderr); return 2;  // getopt has named the option
    }
  }
  if (argc - optind > 1) {
    std::fprintf(stderr, "halcyra-editor: one game at most, got %d\n", argc - optind);
    usage(stderr);
    return 2;
  }
  APP::startGame.clear();
  if (optind < argc) {
    std::error_code ec;
    const fs::path game = fs::absolute(fs::path(argv[optind]), ec);
    APP::startGame = ec ? std::string(argv[optind]) : game.lexically_normal().string();
  }
  return RUN(mainWindow);
}

int RUN(void (*mainWindow)()) {
  APP::documentPath = APP::PROGRAMDIR() + "/Unnamed.hlv";
  APP::FILLPIXELFORMAT();

  std::error_code ec;
  const std::string working = fs::current_path(ec).string();
  const std::string configFile = FINDCONFIG(working, APP::PROGRAMDIR());
  if (configFile.empty()) {
    // The one word a user gets who started the editor where it cannot find its settings.
    std::fprintf(stderr, "halcyra-editor: no %s in the working folder (%s) nor in the program's folder (%s)\n",
                 CONFIG_NAME, working.c_str(), APP::PROGRAMDIR().c_str());
    return 1;
  }
  APP::configFolder = folderOf(configFile);

  TREE::CLEAR(APP::config);
  APP::config = TREE::LOAD(configFile);

  const std::string logFile = TREE::GETSTRING(APP::config, "LogFile");
  if (logFile.empty()) return 0;  // no log, no window, no message

  // The user's state folder when the configured file cannot be made (an installed editor's folder).
  // A run without a log cannot tell its user what went wrong; stderr has said why.
  if (LOGPLACE::OPEN(LOGPATH(logFile, APP::configFolder)).empty()) return 1;
  LOG::WRITE(START_BANNER, 0);

  APP::screenWidth = TREE::GETINT(APP::config, "Screen[1].Width");
  APP::screenHeight = TREE::GETINT(APP::config, "Screen[1].Hight");

  APP::windowStarted = false;
  if (mainWindow != nullptr) mainWindow();
  // An ERROR before the window was through its start-up is what closed it.
  const bool failedStart = mainWindow != nullptr && !APP::windowStarted && LOG::HASERROR() != 0;

  LOG::WRITE(END_BANNER, 0);
  return failedStart ? 1 : 0;
}

}  // namespace ENTRY
