#pragma once
// The editor's entry: command line, configuration, log, banners, screen size, then the main window.
#include <string>

namespace ENTRY {

// The whole program: reads the command line (`halcyra-editor [GAME.hlv]`, --help, --version; usage
// errors exit 2), then runs RUN. A game named on the command line is left in APP::startGame for the
// main window to open once it has started.
int MAIN(int argc, char** argv, void (*mainWindow)());

// Runs the start-up and end of the editor and returns the process's exit code. mainWindow runs
// the main window and returns once it has been closed. The code is 0 for a run that ended as the
// user or the configuration asked (an empty "LogFile" included), 1 for a start that failed: no
// configuration found, the log writable nowhere, or an ERROR that closed the window at start-up.
int RUN(void (*mainWindow)());

// Where "Config.hlc" is read from: the working folder's, else the program folder's; "" when
// neither folder has one.
std::string FINDCONFIG(const std::string& workingFolder, const std::string& programFolder);

// The log file's name: a relative name is taken from the folder the configuration came from.
std::string LOGPATH(const std::string& logFile, const std::string& configFolder);

}  // namespace ENTRY
