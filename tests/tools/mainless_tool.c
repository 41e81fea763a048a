/* A shared library that is no tool: it exports something, but no Main. */
#include "halcyra_tool.h"

HALCYRA_EXPORT intptr_t NotMain(intptr_t message) { return message + 1; }
