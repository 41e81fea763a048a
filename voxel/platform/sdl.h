#pragma once
// What the SDL platform file offers beyond the viewer's platform interface.
#include <vector>

#include "voxel/platform/platform.h"

namespace voxel::platform {

// The SDL scancodes that stand for one PC set-1 scan code (the arrows also answer to the keypad).
std::vector<int> ScancodesForSet1(int set1Code);

}  // namespace voxel::platform
