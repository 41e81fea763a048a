/* A test tool whose parameters start at values other than 0 (a = 7, b = -3), so that a test can
 * tell the values an instance was made with from values never set. Instances are numbered 1, 2,
 * 3 ... after each reset. */
#include <string.h>

#include "halcyra_tool.h"

#define MAX_INSTANCES 32

static const char *names[2] = {"a", "b"};
static const int32_t initial[2] = {7, -3};
static int32_t values[MAX_INSTANCES + 1][2];
static int count;

static int indexOf(const char *key) {
  for (int i = 0; i < 2; ++i)
    if (strcmp(names[i], key) == 0) return i;
  return -1;
}

intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  switch (message) {
    case TOOL_MSG_LOAD: return 1;
    case TOOL_MSG_RESET: count = 0; return 0;
    case TOOL_MSG_CREATEINSTANCE:
      if (count >= MAX_INSTANCES) return 0;
      ++count;
      values[count][0] = initial[0];
      values[count][1] = initial[1];
      return count;
    case TOOL_MSG_SET: {
      int i = indexOf((const char *)b);
      if (a >= 1 && a <= count && i >= 0) values[a][i] = (int32_t)c;
      return 0;
    }
    case TOOL_MSG_GET: {
      const char *key = (const char *)a;
      if (b != 0) {
        int i = indexOf(key);
        return b >= 1 && b <= count && i >= 0 ? values[b][i] : 0;
      }
      if (strcmp(key, TOOL_KEY_NAME) == 0) return (intptr_t) "Preset";
      if (strcmp(key, TOOL_KEY_NUMPARAM) == 0) return 2;
      if (strcmp(key, TOOL_KEY_PARAM "1") == 0) return (intptr_t)names[0];
      if (strcmp(key, TOOL_KEY_PARAM "2") == 0) return (intptr_t)names[1];
      return 0;
    }
    default: return 0;
  }
}
