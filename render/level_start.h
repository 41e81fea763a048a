#pragma once
// The one way a level starts or starts again: the live view's restart and seek, the panel's pick
// of a level (and a game opened, or a step of the history restored), and the recorder's first frame
// and its hand-back to the live view all go through STARTLEVEL, so each of them shows the same
// first frame for the same level and seed.
#include "foundation/tree.h"

namespace RENDER {

// What differs between the callers.
struct STARTWAY {
  // More than 0: the simulation clock is made a fixed-step clock from 0 with steps of this many
  // seconds (a recording, or a run ahead to a moment). 0 leaves the clock as it runs.
  double fixedStep = 0.0;
  // The music player's song from its beginning with its channels silent. Callers that load the
  // level's song themselves (the panel) leave it.
  bool songFromStart = false;
};

// Makes level the current level (null: none) and starts it: no particles, clean trails, the
// particle and frame clocks from 0, the seed (and the level's time from now), the tools reset and
// given the level's instances again, and the channel volumes the tools set silent until they
// raise them.
void STARTLEVEL(TREE::HEADER* level, const STARTWAY& way = {});

}  // namespace RENDER
