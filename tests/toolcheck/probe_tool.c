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
 *   FAULT_DEFAULTDIFF  declares the default 40 for "rate", but a new instance gets 30
 *   FAULT_NEWOUTSIDE   a new instance's x is 5000, beyond the range it declares
 *   FAULT_PAINTTWICE   paints its first instance twice in message 9
 *   FAULT_PAINTORDER   paints its instances in message 9 last handle first
 *   FAULT_UNKNOWNKEY   aborts (as an exception let out of Main does) on a key it does not know
 *   FAULT_VOLUMES16    writes the channel volume one past the last of the 16 channels
 *   FAULT_NANVELOCITY  one of its particles has a velocity that is not a number
 *   FAULT_NEGLIFE      one of its particles has a negative life
 *   FAULT_UNDEFINED    imports a kernel that no editor exports, so it cannot be loaded
 *   FAULT_SHAPEOUTSIDE draws a line with the shape painter in message 2, outside the drawing messages
 *   FAULT_SHAPESIZE    hands the shape painter records whose size it left at 0
 *   FAULT_WANTSALL     its WantsKey answers 1 for every key, also for keys it cannot know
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
  float shapePulse; /* the pulse of the line it draws beside each instance */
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
static TOOLSHAPEPROC shape; /* only when it asked for "toolshape" */
static float *volumes;

static int indexOf(const char *key) {
  for (int i = 0; i < 3; ++i)
    if (strcmp(names[i], key) == 0) return i;
  return -1;
}

#ifdef FAULT_UNDEFINED
extern void VECNOPE(float *out, int32_t n);
#endif

/* A key that is neither a parameter nor one of the protocol's. */
static void unknownKey(const char *key) {
#ifdef FAULT_UNKNOWNKEY
  if (indexOf(key) < 0) abort();
#else
  (void)key;
#endif
}

static Probe *itemOf(intptr_t handle) { return handle >= 1 && handle <= count ? &items[handle - 1] : NULL; }

/* bad: 1 a position that is not a number, 2 such a velocity, 3 a negative life */
static void spark(PARTICLE **head, const Probe *p, int bad) {
  PARTICLE *s = malloc(sizeof *s);
  if (s == NULL) return;
  s->position.x = s->previous.x = bad == 1 ? nanf("") : (float)p->value[0];
  s->position.y = s->previous.y = (float)p->value[1];
  s->velocity.x = 10.0f;
  s->velocity.y = bad == 2 ? nanf("") : 200.0f;
  s->life = bad == 3 ? -1.0f : 1.5f;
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
  range->initial = i == 2 ? 30 : i == 0 ? 100 : 200; /* what a new instance gets */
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
#ifdef FAULT_DEFAULTDIFF
  if (i == 2) range->initial = 40;
#endif
  return 1;
}
#endif

#ifndef WITHOUT_RANGES /* a tool from before these exports has neither */
HALCYRA_EXPORT int32_t WantsKey(const char *key) {
#ifdef FAULT_WANTSALL
  (void)key;
  return 1;
#else
  return strcmp(key, TOOL_KEY_TOOLSHAPE) == 0;
#endif
}
#endif

/* A line from the instance to the right, hovered with the instance's own handles. */
static void drawLine(const Probe *p, VIEWSTATE *view) {
  SHAPEITEM line = {sizeof line, TOOL_SHAPE_LINE, (float)p->value[0], (float)p->value[1], (float)p->value[0] + 40.0f,
                    (float)p->value[1], {1.0f, 0.8f, 0.2f}, 0.9f, (float *)&p->shapePulse, 0};
#ifdef FAULT_SHAPESIZE
  line.size = 0;
#endif
  shape(&line, view);
}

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
#ifdef FAULT_NEWOUTSIDE
      items[count].value[0] = 5000;
#else
      items[count].value[0] = 100 + 10 * count;
#endif
      items[count].value[1] = 200;
      items[count].value[2] = 30;
      items[count].pulse = 0.0f;
      ++count;
      return ++handles;
    case TOOL_MSG_SET: {
      const char *key = (const char *)b;
      if (a == 0) {
        if (strcmp(key, TOOL_KEY_TOOLPAINT) == 0) paint = (TOOLPAINTPROC)c;
        else if (strcmp(key, TOOL_KEY_MUSIC) == 0) volumes = (float *)c;
        else if (strcmp(key, TOOL_KEY_TOOLSHAPE) == 0) shape = (TOOLSHAPEPROC)c;
        else unknownKey(key);
        return 0;
      }
      Probe *p = itemOf(a);
      const int i = indexOf(key);
      unknownKey(key);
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
        unknownKey(key);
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
      if (strcmp(key, TOOL_KEY_TEXTURE) != 0) unknownKey(key);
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
#ifdef FAULT_NANVELOCITY
      if (count > 0) spark(head, &items[0], 2);
#endif
#ifdef FAULT_NEGLIFE
      if (count > 0) spark(head, &items[0], 3);
#endif
#ifdef FAULT_UNDEFINED
      VECNOPE(NULL, 0);
#endif
#ifdef FAULT_SHAPEOUTSIDE
      if (shape != NULL && count > 0) drawLine(&items[0], (VIEWSTATE *)a);
#endif
      if (volumes != NULL && count > 0) volumes[count % TOOL_MUSIC_CHANNELS] = 0.5f;
#ifdef FAULT_VOLUMES16
      if (volumes != NULL && count > 0) volumes[TOOL_MUSIC_CHANNELS] = 0.5f; /* channels 1 to 16 counted from 1 */
#endif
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
      for (int n = 0; n < count && paint != NULL; ++n) {
#ifdef FAULT_PAINTORDER
        const int i = count - 1 - n;
#else
        const int i = n;
#endif
#ifdef FAULT_RADIUS
        const int32_t radius = 20000;
#else
        const int32_t radius = 20;
#endif
        PAINTITEM item = {items[i].value[0], items[i].value[1], radius, 0, 1, {0.2f, 0.6f, 1.0f}, 1.0f, &items[i].pulse, 0,
                          (uint32_t)c};
        paint(&item, (VIEWSTATE *)a);
#ifdef FAULT_PAINTTWICE
        if (i == 0) paint(&item, (VIEWSTATE *)a);
#endif
      }
      for (int i = 0; i < count && shape != NULL; ++i) drawLine(&items[i], (VIEWSTATE *)a);
      return 0;
  }
  return 0;
}
