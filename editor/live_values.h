#pragma once
// Keeps what the user does to instances in the view: a drag moves (or resizes) an instance inside
// its tool, which the document would never hear of. When a press in the view begins, the live
// parameter values of the current level's instances are noted; when the button comes up, every
// parameter is read back from the tools and those that changed are stored in the level, as one
// step of the edit history, and the panel's value field shows the new value.
#include <cstdint>

namespace LIVEVALUES {

// The left button went down in the view.
void BEGIN();
// The button came up after BEGIN (a frame has run since, so the tools applied the last move).
// Gives the number of parameter values stored.
int32_t STORE();

}  // namespace LIVEVALUES
