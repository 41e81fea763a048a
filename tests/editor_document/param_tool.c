/* A small tool for the document's test against the real tool host. Its name comes from TOOL_NAME
 * and its two parameters are "speed" and PARAM2 (default "size"). Instances are numbered 1, 2, 3 ...
 * after each reset; a new instance n starts with speed 3 * n and the second parameter 10. The key
 * "instances" with instance 0 answers how many instances exist. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "halcyra_tool.h"

#ifndef PARAM2
#define PARAM2 "size"
#endif

#define MAX_INSTANCES 8

static int instanceCount;
static int32_t speed[MAX_INSTANCES + 1];
static int32_t second[MAX_INSTANCES + 1];

static int32_t *slot(const char *key, intptr_t instance) {
  if (instance < 1 || instance > instanceCount) return NULL;
  if (strcmp(key, "speed") == 0) return &speed[instance];
  if (strcmp(key, PARAM2) == 0) return &second[instance];
  return NULL;
}

intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  switch (message) {
    case TOOL_MSG_LOAD:
      return 1;
    case TOOL_MSG_RESET:
      instanceCount = 0;
      return 0;
    case TOOL_MSG_CREATEINSTANCE:
      if (instanceCount == MAX_INSTANCES) return 0;
      ++instanceCount;
      speed[instanceCount] = 3 * instanceCount;
      second[instanceCount] = 10;
      return instanceCount;
    case TOOL_MSG_SET: {
      int32_t *value = a != 0 ? slot((const char *)b, a) : NULL;
      if (value != NULL) *value = (int32_t)c;
      return 0;
    }
    case TOOL_MSG_GET: {
      const char *key = (const char *)a;
      if (b != 0) {
        int32_t *value = slot(key, b);
        return value != NULL ? *value : 0;
      }
      if (strcmp(key, TOOL_KEY_NAME) == 0) return (intptr_t)TOOL_NAME;
      if (strcmp(key, TOOL_KEY_NUMPARAM) == 0) return 2;
      if (strcmp(key, TOOL_KEY_PARAM "1") == 0) return (intptr_t) "speed";
      if (strcmp(key, TOOL_KEY_PARAM "2") == 0) return (intptr_t)PARAM2;
      if (strcmp(key, "instances") == 0) return instanceCount;
      return 0;
    }
    default:
      return 0;
  }
}
