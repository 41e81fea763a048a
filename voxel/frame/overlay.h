#pragma once
// What is drawn over the doubled picture: the status texts and the minimap with the walker's dot.
#include <string>

#include "voxel/viewer_state.h"

namespace voxel {

// A 64-bit float in the shortest form with up to 16 significant digits.
std::string FormatNumber(double value);

std::string PositionText(const ViewerState& vs);  // "( x, y, z ) Angle: a"
std::string RateText(const ViewerState& vs);      // "FPS n  Sprites n    Timestep: t"

// How large the texts and the minimap are drawn: whole multiples that follow the picture height
// (1 up to 959 rows, 2 from 960, and so on), so they stay readable on large pictures.
int32_t OverlayScale(const ViewerState& vs);

// The four status lines on screenImage.
void DrawStatus(ViewerState& vs);
// The minimap blended at the top right of screenImage and the walker's yellow dot on it.
void DrawMinimap(ViewerState& vs);

// A passing notice (F12's "Saved ..." or why not) under the status lines, in lines that end left
// of the minimap, broken at spaces where a word allows; as many lines as it takes, down to the
// key help. Returns how many lines were drawn.
int32_t DrawNotice(ViewerState& vs, const std::string& text, uint32_t colour);

}  // namespace voxel
