/* A test tool built in several versions from this one source, so that a test can rewrite a tool
 * library while it is loaded and tell which version answers:
 *   MORPH_NAME   its "Name" answer ("Morph")
 *   MORPH_PARAMS how many of the parameters x, speed, glow it has (2)
 *   MORPH_BLUE   the blue of the particles it sprays, one per frame from its first instance (0.25)
 *   MORPH_MISSING_IMPORT  imports a function that no program exports, so it cannot be loaded
 * Instances are numbered 1, 2, 3 ... after each reset; parameters start at 0. */
#include <stdlib.h>
#include <string.h>

#include "halcyra_tool.h"

#ifndef MORPH_NAME
#define MORPH_NAME "Morph"
#endif
#ifndef MORPH_PARAMS
#define MORPH_PARAMS 2
#endif
#ifndef MORPH_BLUE
#define MORPH_BLUE 0.25f
#endif

#define MAX_INSTANCES 16

#ifdef MORPH_MISSING_IMPORT
extern void MORPH_NOT_EXPORTED_BY_ANYONE(void);
#endif

static const char *names[3] = {"x", "speed", "glow"};
static int32_t values[MAX_INSTANCES + 1][3];
static int count;

static int indexOf(const char *key) {
  for (int i = 0; i < MORPH_PARAMS; ++i)
    if (strcmp(names[i], key) == 0) return i;
  return -1;
}

static void spray(PARTICLE **head) {
  PARTICLE *p = malloc(sizeof *p);
  if (p == NULL) return;
  p->position.x = p->previous.x = (float)values[1][0];
  p->position.y = p->previous.y = 10.0f;
  p->velocity.x = 0.0f;
  p->velocity.y = 2000.0f; /* fast: lives long before the drag slows it down */
  p->life = 1000.0f;
  p->color[0] = 1.0f;
  p->color[1] = 1.0f;
  p->color[2] = MORPH_BLUE;
  p->slowTime = 0.0f;
  p->hold = 0;
  p->next = *head;
  *head = p;
}

intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  switch (message) {
    case TOOL_MSG_LOAD:
#ifdef MORPH_MISSING_IMPORT
      MORPH_NOT_EXPORTED_BY_ANYONE();
#endif
      return 1;
    case TOOL_MSG_RESET: count = 0; return 0;
    case TOOL_MSG_CREATEINSTANCE:
      if (count >= MAX_INSTANCES) return 0;
      ++count;
      memset(values[count], 0, sizeof values[count]);
      return count;
    case TOOL_MSG_SET: {
      const int i = a > 0 && a <= count ? indexOf((const char *)b) : -1;
      if (i >= 0) values[a][i] = (int32_t)c;
      return 0;
    }
    case TOOL_MSG_GET: {
      const char *key = (const char *)a;
      if (b != 0) {
        const int i = b > 0 && b <= count ? indexOf(key) : -1;
        return i >= 0 ? values[b][i] : 0;
      }
      if (strcmp(key, TOOL_KEY_NAME) == 0) return (intptr_t)MORPH_NAME;
      if (strcmp(key, TOOL_KEY_NUMPARAM) == 0) return MORPH_PARAMS;
      if (strncmp(key, TOOL_KEY_PARAM, 5) == 0) {
        const int k = atoi(key + 5);
        return k >= 1 && k <= MORPH_PARAMS ? (intptr_t)names[k - 1] : 0;
      }
      return 0;
    }
    case TOOL_MSG_FRAME:
      if (count > 0 && b != 0) spray((PARTICLE **)b);
      return 0;
    default: return 0;
  }
}
