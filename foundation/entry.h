#pragma once
// The editor's entry: configuration, log, banners, screen size, then the main window.

namespace ENTRY {

// Runs the start-up and end of the editor and returns the process's exit code. mainWindow runs
// the main window and returns once it has been closed.
int RUN(void (*mainWindow)());

}  // namespace ENTRY
