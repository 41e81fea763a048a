#pragma once
// The painter as it was before the speed work: the reference for the painter's picture test.
#include "tools/include/halcyra_tool.h"

namespace reference {

void TOOLPAINT(PAINTITEM* item, VIEWSTATE* view);

}  // namespace reference
