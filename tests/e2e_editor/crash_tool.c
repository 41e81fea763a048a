/* A test tool that crashes the program that runs it: in message 2 (the frame) it writes through a
 * null pointer once one of its instances has its one parameter, "fuse", set to 666. Instances are
 * numbered 1, 2, 3 ... after each reset. */
#include <string.h>

#include "halcyra_tool.h"

#define MAX_INSTANCES 16
#define FUSE_VALUE 666

static int32_t fuse[MAX_INSTANCES + 1];
static int count;

intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  switch (message) {
    case TOOL_MSG_LOAD: return 1;
    case TOOL_MSG_RESET: count = 0; return 0;
    case TOOL_MSG_CREATEINSTANCE:
      if (count >= MAX_INSTANCES) return 0;
      fuse[++count] = 0;
      return count;
    case TOOL_MSG_SET:
      if (a >= 1 && a <= count && strcmp((const char *)b, "fuse") == 0) fuse[a] = (int32_t)c;
      return 0;
    case TOOL_MSG_GET: {
      const char *key = (const char *)a;
      if (b != 0) return b >= 1 && b <= count && strcmp(key, "fuse") == 0 ? fuse[b] : 0;
      if (strcmp(key, TOOL_KEY_NAME) == 0) return (intptr_t) "Crasher";
      if (strcmp(key, TOOL_KEY_NUMPARAM) == 0) return 1;
      if (strcmp(key, TOOL_KEY_PARAM "1") == 0) return (intptr_t) "fuse";
      return 0;
    }
    case TOOL_MSG_FRAME:
      for (int i = 1; i <= count; ++i)
        if (fuse[i] == FUSE_VALUE) *(volatile int *)(intptr_t)(c) = 1; /* c is 0 in message 2 */
      return 0;
    default: return 0;
  }
}
