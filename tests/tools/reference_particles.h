#pragma once
// The particle update as it was before the speed work, on the kernels as they were: the reference for
// the bit-for-bit test. Works on the list given, frees the dead records, and gives the line ends it
// would have drawn (x, y, r, g, b, a per end).
#include <vector>

#include "tools/include/halcyra_tool.h"

namespace reference {

void UPDATEPARTICLES(PARTICLE** head, double& clock, double now, std::vector<float>& lineEnds);

}  // namespace reference
