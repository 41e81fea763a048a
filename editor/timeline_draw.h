#pragma once
// Draws the timeline (editor/timeline.h) with ImGui in its area and hands the pointer's presses,
// moves and releases over it, the Delete key and the selected key's typed value to it. Between
// DIALOGDRAW::BEGINFRAME and ENDFRAME; nothing while the strip is hidden.
namespace TIMELINEDRAW {
void DRAW();
}
