/* A test tool that writes down every message it receives, so the host tests can compare the
 * sequence. Instances are numbered 1, 2, 3 ... after each reset and keep integer parameters.
 * Its texture answer comes from the environment variable RECORDER_TEXTURE (none when unset). Built
 * with WANTS_KEYS it also exports WantsKey, writes down each key it is asked about and answers 1 for
 * the keys listed in RECORDER_WANTS (none when unset). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "halcyra_tool.h"

#define MAX_INSTANCES 16
#define MAX_PARAMS 4

static char recording[16384];
static int instanceCount;
static int32_t params[MAX_INSTANCES + 1][MAX_PARAMS];
static const char *paramNames[MAX_PARAMS] = {"speed", "size", "hue", "spin"};
static char answer[64];

static void record(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void record(const char *format, ...) {
  size_t used = strlen(recording);
  if (used != 0 && used + 1 < sizeof recording) recording[used++] = ';';
  va_list args;
  va_start(args, format);
  vsnprintf(recording + used, sizeof recording - used, format, args);
  va_end(args);
}

/* Read by the tests through the library handle. */
HALCYRA_EXPORT const char *RECORDING(void) { return recording; }
HALCYRA_EXPORT void CLEARRECORDING(void) { recording[0] = 0; }

/* The file this copy was loaded from, so that two copies can be told apart. */
static const char *ownFile(void) {
  Dl_info info;
  if (dladdr((void *)&Main, &info) == 0 || info.dli_fname == NULL) return "?";
  const char *slash = strrchr(info.dli_fname, '/');
  return slash != NULL ? slash + 1 : info.dli_fname;
}

static int paramIndex(const char *name) {
  for (int i = 0; i < MAX_PARAMS; ++i)
    if (strcmp(paramNames[i], name) == 0) return i;
  return -1;
}

/* The test program exports this to show the tools what the host's frame clock holds. */
typedef double (*CLOCKPROBE)(void);

intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  switch (message) {
    case TOOL_MSG_LOAD: {
      /* A kernel imported from the program that loads us. */
      float v[2] = {3.0f, 4.0f};
      record("1 %s len=%g", ownFile(), (double)VECLENGTH(v, 2));
      return 1;
    }
    case TOOL_MSG_UNLOAD:
      record("0");
      return 0;
    case TOOL_MSG_RESET:
      record("3");
      instanceCount = 0;
      memset(params, 0, sizeof params);
      return 0;
    case TOOL_MSG_CREATEINSTANCE:
      record("4");
      if (instanceCount < MAX_INSTANCES) ++instanceCount;
      return instanceCount;
    case TOOL_MSG_SET: {
      const char *key = (const char *)b;
      if (a == 0) {
        if (strcmp(key, TOOL_KEY_TOOLPAINT) == 0) {
          /* The painter the program exports under its own name must be the one handed over. */
          void *painter = dlsym(RTLD_DEFAULT, "TOOLPAINT");
          record("5 %s=%s", key, painter != NULL && (intptr_t)painter == c ? "painter" : "other");
        } else if (strcmp(key, TOOL_KEY_TOOLSHAPE) == 0) {
          void *shape = dlsym(RTLD_DEFAULT, "TOOLSHAPE");
          record("5 %s=%s", key, shape != NULL && (intptr_t)shape == c ? "shape" : "other");
        } else {
          record("5 %s", key);
          /* Leaves a mark in the channel volumes it was given. */
          if (strcmp(key, TOOL_KEY_MUSIC) == 0 && c != 0) ((float *)c)[TOOL_MUSIC_CHANNELS - 1] = 0.25f;
        }
        return 0;
      }
      record("5 %d %s=%d", (int)a, key, (int)c);
      int i = paramIndex(key);
      if (i >= 0 && a > 0 && a <= MAX_INSTANCES) params[a][i] = (int32_t)c;
      return 0;
    }
    case TOOL_MSG_GET: {
      const char *key = (const char *)a;
      if (b != 0) {
        int i = paramIndex(key);
        return i >= 0 && b > 0 && b <= MAX_INSTANCES ? params[b][i] : 0;
      }
      if (strcmp(key, TOOL_KEY_NAME) == 0) {
        /* Rebuilt per call, as a tool may: the host must copy it before the next message. */
        snprintf(answer, sizeof answer, "Recorder");
        return (intptr_t)answer;
      }
      record("6 %s", key);
      if (strcmp(key, TOOL_KEY_TEXTURE) == 0) return (intptr_t)getenv("RECORDER_TEXTURE");
      if (strcmp(key, TOOL_KEY_NUMPARAM) == 0) return MAX_PARAMS;
      if (strncmp(key, TOOL_KEY_PARAM, 5) == 0) {
        int k = atoi(key + 5);
        return k >= 1 && k <= MAX_PARAMS ? (intptr_t)paramNames[k - 1] : 0;
      }
      return 0;
    }
    case TOOL_MSG_FRAME: {
      const VIEWSTATE *view = (const VIEWSTATE *)a;
      record("2 held=%d pick=%d dist=%g list=%s", (int)view->heldItem, (int)view->pickItem,
             (double)view->pickDistance, b != 0 && *(PARTICLE **)b == NULL ? "empty" : "full");
      return 0;
    }
    case TOOL_MSG_DRAW1: {
      CLOCKPROBE probe = (CLOCKPROBE)dlsym(RTLD_DEFAULT, "HOSTTEST_FRAMECLOCK");
      record("7 tex=%d dt=%g", (int)c, probe != NULL ? probe() : -1.0);
      return 0;
    }
    case TOOL_MSG_DRAW2:
      record("8 tex=%d", (int)c);
      return 0;
    case TOOL_MSG_DRAW3:
      record("9 tex=%d", (int)c);
      return 0;
    case TOOL_MSG_BLURPASS:
      record("10");
      return 0;
    default:
      record("? %d", (int)message);
      return 0;
  }
}

#ifdef WANTS_KEYS
HALCYRA_EXPORT int32_t WantsKey(const char *key) {
  record("wants %s", key);
  const char *wanted = getenv("RECORDER_WANTS");
  return wanted != NULL && strstr(wanted, key) != NULL;
}
#endif
