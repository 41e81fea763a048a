#pragma once
// The editor's side of live tool reload: started with the tools, checked once per pass of the loop
// (never while a modal dialog is open), and shown in the panel's lists and the status line. Off
// when APP::liveReload is cleared (--no-reload).
#include <string>

namespace LIVETOOLS {

// Before LOADTOOLS, in the main window's start-up.
void START();

// Once per pass of the loop: carries out the tool folder's settled changes and refills the panel.
void PASS(double now);

// The last change, for the status line ("" before the first).
const std::string& NOTICE();

}  // namespace LIVETOOLS
