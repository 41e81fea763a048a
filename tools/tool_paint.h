#pragma once
// The painter that tools receive with message 5 "toolpaint": draws one tool instance (disc, ring or
// outline, glowing badge with the tool's texture, animated handles) and advances its pulse.
#include "tools/include/halcyra_tool.h"

extern "C" void HALCYRA_CALL TOOLPAINT(PAINTITEM* item, VIEWSTATE* view);
// Lines and rectangles with the instances' highlighting, for the tools that ask for "toolshape".
extern "C" void HALCYRA_CALL TOOLSHAPE(const SHAPEITEM* item, VIEWSTATE* view);

namespace TOOLPAINTING {

// The k-th of n points on a circle of radius r around (cx, cy): angle 0 points up, angles grow
// clockwise, and 3.141 stands in for pi, as tools have always seen it.
struct POINT {
  float x, y;
};
POINT CIRCLEPOINT(float cx, float cy, float r, int32_t k, int32_t n);

// Moves an instance's (or shape's) pulse on by the frame's time: up while it has handles, else down,
// within 0..1; a null pulse stays 0. The new value.
float ADVANCEPULSE(float* pulse, int32_t handles);

}  // namespace TOOLPAINTING
