/* A test tool that gives the ranges of its parameters through ParamRange but keeps whatever value
 * it is sent, so a test sees what the editor itself keeps within the range:
 *   level  0 .. 100, step 1, a slider, with help
 *   hue    0 .. 359, a hue swatch
 *   notch  -50 .. 50, step 5
 *   free   no range (ParamRange answers 0)
 * Instances are numbered 1, 2, 3 ... after each reset. */
#include <string.h>

#include "halcyra_tool.h"

#define MAX_INSTANCES 32
#define PARAMS 4

static const char *names[PARAMS] = {"level", "hue", "notch", "free"};
static const int32_t initial[PARAMS] = {50, 120, 0, 3};
static int32_t values[MAX_INSTANCES + 1][PARAMS];
static int count;

static int indexOf(const char *key) {
  for (int i = 0; i < PARAMS; ++i)
    if (strcmp(names[i], key) == 0) return i;
  return -1;
}

HALCYRA_EXPORT int32_t ParamRange(const char *parameter, TOOLPARAMRANGE *range) {
  static const TOOLPARAMRANGE ranges[3] = {
      {0, 0, 100, 1, 50, TOOL_LOOK_SLIDER, "How full, in percent"},
      {0, 0, 359, 1, 120, TOOL_LOOK_HUE, "Colour, degrees on the colour wheel"},
      {0, -50, 50, 5, 0, TOOL_LOOK_NUMBER, 0}};
  const int i = indexOf(parameter);
  if (i < 0 || i >= 3 || range->size < (int32_t)sizeof *range) return 0;
  *range = ranges[i];
  range->size = (int32_t)sizeof *range;
  return 1;
}

HALCYRA_EXPORT intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  switch (message) {
    case TOOL_MSG_LOAD: return 1;
    case TOOL_MSG_RESET: count = 0; return 0;
    case TOOL_MSG_CREATEINSTANCE:
      if (count >= MAX_INSTANCES) return 0;
      ++count;
      memcpy(values[count], initial, sizeof initial);
      return count;
    case TOOL_MSG_SET: {
      const int i = indexOf((const char *)b);
      if (a >= 1 && a <= count && i >= 0) values[a][i] = (int32_t)c;
      return 0;
    }
    case TOOL_MSG_GET: {
      const char *key = (const char *)a;
      if (b != 0) {
        const int i = indexOf(key);
        return b >= 1 && b <= count && i >= 0 ? values[b][i] : 0;
      }
      if (strcmp(key, TOOL_KEY_NAME) == 0) return (intptr_t) "Ranged";
      if (strcmp(key, TOOL_KEY_NUMPARAM) == 0) return PARAMS;
      if (strncmp(key, TOOL_KEY_PARAM, 5) == 0) {
        const int k = key[5] - '0';
        return k >= 1 && k <= PARAMS && key[6] == 0 ? (intptr_t)names[k - 1] : 0;
      }
      return 0;
    }
    default: return 0;
  }
}
