#pragma once
// A request from outside to end the editor as closing its window would. On Linux: SIGINT (Ctrl+C
// in its terminal) or SIGTERM. On Windows: Ctrl+C or Ctrl+Break in its console, the console
// closed, the end of the user's session or a shut-down. One system file each.
namespace STOPREQUEST {

// Starts listening; the system's own reaction to these requests (ending the process) stops.
void INSTALL();
// Whether a request has come since INSTALL. Safe to ask at any time from the main thread.
bool ASKED();
// A request made by the program itself (the user's Quit where the loop cannot take it), from any
// thread.
void REQUEST();

}  // namespace STOPREQUEST
