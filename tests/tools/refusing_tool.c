/* A test tool that refuses to be loaded: it answers message 1 with 0. */
#include "halcyra_tool.h"

intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  (void)a;
  (void)b;
  (void)c;
  return message == TOOL_MSG_LOAD ? 0 : 1;
}
