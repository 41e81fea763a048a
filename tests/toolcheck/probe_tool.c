/* A small sound tool for the checker's tests, and the same tool with one planted fault each, chosen
 * when it is built:
 *   FAULT_HANDLES  message 4 keeps counting across message 3
 *   FAULT_NAN      one of its particles has a position that is not a number
 *   FAULT_CRASH2   crashes in message 2
 *   FAULT_HANG7    never answers message 7
 *   FAULT_DOTNAME  its name holds a "."
 *   FAULT_TEXTURE  names a texture that is nowhere
 *   FAULT_CHATTER8 in message 8 writes lines into every pipe it inherited, for ever
 *   FAULT_CLOSE9   in message 9 closes every descriptor it inherited beyond 0, 1 and 2, then sleeps
 *   FAULT_TWONAMES two of its parameters have one name
 *   FAULT_SHARED   a value set on one instance is set on all of them
 *   FAULT_RADIUS   paints its instances with a radius far beyond what can be drawn
 *   FAULT_PAINT0   paints an instance while it is being unloaded (message 0)
 *   FAULT_RANGEORDER   gives "rate" a range whose least is above its greatest
 *   FAULT_RANGEDEFAULT gives "rate" a default outside its range
 *   FAULT_RANGEHELP    gives "rate" a help text with a line break and a byte that is not UTF-8
 *   FAULT_RANGEWIDE    writes past the size of the range record it is handed
 * Everything else it does right: instances with x, y and rate, sparks from each instance, its
 * instances painted in message 9, a channel volume raised and the ranges of its parameters. */
#include <math.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "halcyra_tool.h"

#define MAX_INSTANCES 64

typedef struct {
  int32_t value[3];
  float pulse;
} Probe;

#ifdef FAULT_TWONAMES
static const char *names[3] = {"x", "y", "x"};
#else
static const char *names[3] = {"x", "y", "rate"};
#endif
static Probe items[MAX_INSTANCES];
static int count;
static int handles; /* the last handle given */
static TOOLPAINTPROC paint;
static float *volumes;

static int indexOf(const char *key) {
  for (int i = 0; i < 3; ++i)
    if (strcmp(names[i], key) == 0) return i;
  return -1;
}

static Probe *itemOf(intptr_t handle) { return handle >= 1 && handle <= count ? &items[handle - 1] : NULL; }

static void spark(PARTICLE **head, const Probe *p, int bad) {
  PARTICLE *s = malloc(sizeof *s);
  if (s == NULL) return;
  s->position.x = s->previous.x = bad ? nanf("") : (float)p->value[0];
  s->position.y = s->previous.y = (float)p->value[1];
  s->velocity.x = 10.0f;
  s->velocity.y = 200.0f;
  s->life = 1.5f;
  s->color[0] = 1.0f;
  s->color[1] = 0.5f;
  s->color[2] = 0.0f;
  s->slowTime = 0.0f;
  s->hold = 0;
  s->next = *head;
  *head = s;
}

#ifndef WITHOUT_RANGES /* built without: a tool from before parameter ranges */
HALCYRA_EXPORT int32_t ParamRange(const char *parameter, TOOLPARAMRANGE *range) {
  const int i = indexOf(parameter);
  if (i < 0 || range->size < (int32_t)sizeof *range) return 0;
  range->step = 1;
  range->look = i == 2 ? TOOL_LOOK_SLIDER : TOOL_LOOK_NUMBER;
  range->least = i == 2 ? 0 : -1000;
  range->greatest = i == 2 ? 100 : 1000;
  range->initial = i == 2 ? 30 : 0;
  range->help = i == 2 ? "Sparks per second, from each instance" : NULL;
#ifdef FAULT_RANGEORDER
  if (i == 2) range->least = 200;
#endif
#ifdef FAULT_RANGEDEFAULT
  if (i == 2) range->initial = 500;
#endif
#ifdef FAULT_RANGEHELP
  if (i == 2) range->help = "Sparks per\nsecond \xff";
#endif
#ifdef FAULT_RANGEWIDE
  memset((char *)range + range->size, 0, 16);
#endif
  return 1;
}
#endif

HALCYRA_EXPORT intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  switch (message) {
    case TOOL_MSG_LOAD: return 1;
    case TOOL_MSG_UNLOAD:
#ifdef FAULT_PAINT0
      if (paint != NULL && count > 0) {
        PAINTITEM item = {0, 0, 20, 0, 1, {0.2f, 0.6f, 1.0f}, 1.0f, &items[0].pulse, 0, 0};
        paint(&item, NULL);
      }
#endif
      return 0;
    case TOOL_MSG_RESET:
      count = 0;
#ifndef FAULT_HANDLES
      handles = 0;
#endif
      return 0;
    case TOOL_MSG_CREATEINSTANCE:
      if (count == MAX_INSTANCES) return 0;
      items[count].value[0] = 100 + 10 * count;
      items[count].value[1] = 200;
      items[count].value[2] = 30;
      items[count].pulse = 0.0f;
      ++count;
      return ++handles;
    case TOOL_MSG_SET: {
      const char *key = (const char *)b;
      if (a == 0) {
        if (strcmp(key, TOOL_KEY_TOOLPAINT) == 0) paint = (TOOLPAINTPROC)c;
        if (strcmp(key, TOOL_KEY_MUSIC) == 0) volumes = (float *)c;
        return 0;
      }
      Probe *p = itemOf(a);
      const int i = indexOf(key);
      if (p != NULL && i >= 0) p->value[i] = (int32_t)c;
#ifdef FAULT_SHARED
      for (int k = 0; k < count && i >= 0; ++k) items[k].value[i] = (int32_t)c;
#endif
      return 0;
    }
    case TOOL_MSG_GET: {
      const char *key = (const char *)a;
      if (b != 0) {
        Probe *p = itemOf(b);
        const int i = indexOf(key);
        return p != NULL && i >= 0 ? p->value[i] : 0;
      }
#ifdef FAULT_DOTNAME
      if (strcmp(key, TOOL_KEY_NAME) == 0) return (intptr_t) "Probe.Tool";
#else
      if (strcmp(key, TOOL_KEY_NAME) == 0) return (intptr_t) "Probe";
#endif
#ifdef FAULT_TEXTURE
      if (strcmp(key, TOOL_KEY_TEXTURE) == 0) return (intptr_t) "nowhere.bmp";
#endif
      if (strcmp(key, TOOL_KEY_NUMPARAM) == 0) return 3;
      if (strncmp(key, TOOL_KEY_PARAM, 5) == 0) {
        const int k = atoi(key + 5);
        return k >= 1 && k <= 3 ? (intptr_t)names[k - 1] : 0;
      }
      return 0;
    }
    case TOOL_MSG_FRAME: {
#ifdef FAULT_CRASH2
      *(volatile int *)0 = 1;
#endif
      PARTICLE **head = (PARTICLE **)b;
      for (int i = 0; i < count; ++i) spark(head, &items[i], 0);
#ifdef FAULT_NAN
      if (count > 0) spark(head, &items[0], 1);
#endif
      if (volumes != NULL && count > 0) volumes[count % TOOL_MUSIC_CHANNELS] = 0.5f;
      return 0;
    }
    case TOOL_MSG_DRAW1:
#ifdef FAULT_HANG7
      for (volatile int forever = 1; forever;) {
      }
#endif
      return 0;
    case TOOL_MSG_DRAW2:
#ifdef FAULT_CHATTER8
      signal(SIGPIPE, SIG_IGN); /* pipes nobody reads are skipped, not died of */
      for (;;) {
        for (int fd = 3; fd < 256; ++fd) {
          struct stat st;
          if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
            const ssize_t written = write(fd, "chatter\n", 8);
            (void)written;
          }
        }
      }
#endif
      return 0;
    case TOOL_MSG_DRAW3:
#ifdef FAULT_CLOSE9
      for (int fd = 3; fd < 256; ++fd) close(fd);
      for (;;) pause();
#endif
      for (int i = 0; i < count && paint != NULL; ++i) {
#ifdef FAULT_RADIUS
        const int32_t radius = 20000;
#else
        const int32_t radius = 20;
#endif
        PAINTITEM item = {items[i].value[0], items[i].value[1], radius, 0, 1, {0.2f, 0.6f, 1.0f}, 1.0f, &items[i].pulse, 0,
                          (uint32_t)c};
        paint(&item, (VIEWSTATE *)a);
      }
      return 0;
  }
  return 0;
}
