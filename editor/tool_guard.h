#pragma once
// What the editor does when a tool holds it up or ends it from inside a call (the watch itself is
// tools/tool_watch.h):
// - a call not answered within 5 seconds: the recovery copy is written from the bytes prepared
//   after the last change, the note says so (the next start's offer names the tool), one ERROR
//   line names the tool and the message, and a message box of its own, drawn by the system from
//   the watch's side, says "The tool vortex.so has not answered message 7 for 5 seconds. Your work
//   is kept." with Wait and Quit. Quit asks the editor to stop as SIGTERM does;
// - a stop (SIGTERM, SIGINT, Quit) that a call holds up for a second: the copy is written, an ERROR
//   line names the tool, and the process ends with status 1;
// - exit() called by a tool: the copy is written, the note says so, and the log's last line names
//   the tool and the message; the process then ends with the tool's status.
namespace TOOLGUARD {

void INSTALL();
void UNINSTALL();

}  // namespace TOOLGUARD
