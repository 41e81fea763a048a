#pragma once
// What recording from the command line sets up in the process before SDL starts, one file per
// system (headless_posix.cpp, headless_win32.cpp): SDL's offscreen video driver, and onStop called
// (from a signal handler: it may only set a flag) when the user interrupts.
namespace RECORD {

void HEADLESS(void (*onStop)(int));

}  // namespace RECORD
