#pragma once
// A start that an ERROR stopped (a tool, a texture, a shader or GL that failed) is told where the
// user looks, not only in the log: its reason on stderr and, when a display exists, in the system's
// message box, which the editor waits on before it ends.
namespace STARTFAILURE {

// The last ERROR line's message is the reason.
void TELL();

}  // namespace STARTFAILURE
