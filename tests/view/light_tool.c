/* A test tool for the level view. It links particles into the editor's list, draws a spot into the
 * glow picture (message 10) and a square overlay into the window (message 7), raises channel
 * volumes, and writes down the per-frame messages it receives and the editor's simulation clock. The tests steer it through the
 * functions it exports, which they find in the loaded library. */
#include <GL/gl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "halcyra_tool.h"

#define MAX_QUEUED 64

typedef struct SQUARE {
  int on;
  float x, y, half;
  float r, g, b;
} SQUARE;

static char recording[8192];
static PARTICLE queued[MAX_QUEUED];
static int queuedCount;
static SQUARE overlay;
static SQUARE glowSpot;
static float *volumes;
static float wantedVolumes[TOOL_MUSIC_CHANNELS];
static int volumesWanted;

static void record(const char *text) {
  size_t used = strlen(recording);
  if (used != 0 && used + 1 < sizeof recording) recording[used++] = ';';
  snprintf(recording + used, sizeof recording - used, "%s", text);
}

HALCYRA_EXPORT const char *RECORDING(void) { return recording; }

/* The editor's simulation clock as this tool read it at its last message 2. */
static double clockAtFrame;
HALCYRA_EXPORT double CLOCKREADING(void) { return clockAtFrame; }
HALCYRA_EXPORT void CLEARRECORDING(void) { recording[0] = 0; }

/* A particle from (x0, y0) to (x1, y1), linked in at the next message 2. */
HALCYRA_EXPORT void QUEUEPARTICLE(float x0, float y0, float x1, float y1, float vx, float vy, float life, float r,
                                  float g, float b) {
  if (queuedCount >= MAX_QUEUED) return;
  PARTICLE *p = &queued[queuedCount++];
  memset(p, 0, sizeof *p);
  p->previous.x = x0;
  p->previous.y = y0;
  p->position.x = x1;
  p->position.y = y1;
  p->velocity.x = vx;
  p->velocity.y = vy;
  p->life = life;
  p->color[0] = r;
  p->color[1] = g;
  p->color[2] = b;
}

static void setSquare(SQUARE *square, int on, float x, float y, float half, float r, float g, float b) {
  square->on = on;
  square->x = x;
  square->y = y;
  square->half = half;
  square->r = r;
  square->g = g;
  square->b = b;
}

/* A square drawn at message 7, in game units. */
HALCYRA_EXPORT void SETOVERLAY(int on, float x, float y, float half, float r, float g, float b) {
  setSquare(&overlay, on, x, y, half, r, g, b);
}

/* A square drawn into the glow picture at message 10, in game units. */
HALCYRA_EXPORT void SETGLOWSPOT(int on, float x, float y, float half, float r, float g, float b) {
  setSquare(&glowSpot, on, x, y, half, r, g, b);
}

/* Channel volumes written into the shared array at the next message 7. */
HALCYRA_EXPORT void SETVOLUMES(const float *values) {
  memcpy(wantedVolumes, values, sizeof wantedVolumes);
  volumesWanted = 1;
}

static void drawSquare(const SQUARE *square) {
  if (!square->on) return;
  glColor4f(square->r, square->g, square->b, 1.0f);
  glBegin(GL_QUADS);
  glVertex2f(square->x - square->half, square->y - square->half);
  glVertex2f(square->x + square->half, square->y - square->half);
  glVertex2f(square->x + square->half, square->y + square->half);
  glVertex2f(square->x - square->half, square->y + square->half);
  glEnd();
}

static void linkQueued(PARTICLE **head) {
  for (int i = 0; i < queuedCount; ++i) {
    PARTICLE *p = (PARTICLE *)malloc(sizeof *p);
    if (p == NULL) break;
    *p = queued[i];
    p->next = *head;
    *head = p;
  }
  queuedCount = 0;
}

intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  (void)c;
  switch (message) {
    case TOOL_MSG_LOAD:
      return 1;
    case TOOL_MSG_SET:
      if (a == 0 && strcmp((const char *)b, TOOL_KEY_MUSIC) == 0) volumes = (float *)c;
      return 0;
    case TOOL_MSG_GET:
      if (b == 0 && strcmp((const char *)a, TOOL_KEY_NAME) == 0) return (intptr_t) "Light";
      return 0;
    case TOOL_MSG_FRAME: {
      char line[96];
      const VIEWSTATE *view = (const VIEWSTATE *)a;
      snprintf(line, sizeof line, "2 game=%gx%g", (double)view->gameWidth, (double)view->gameHeight);
      record(line);
      clockAtFrame = SIMULATIONSECONDS();
      linkQueued((PARTICLE **)b);
      return 0;
    }
    case TOOL_MSG_DRAW1:
      record("7");
      drawSquare(&overlay);
      if (volumesWanted && volumes != NULL) {
        memcpy(volumes, wantedVolumes, sizeof wantedVolumes);
        volumesWanted = 0;
      }
      return 0;
    case TOOL_MSG_DRAW2:
      record("8");
      return 0;
    case TOOL_MSG_DRAW3:
      record("9");
      return 0;
    case TOOL_MSG_BLURPASS:
      record("10");
      drawSquare(&glowSpot);
      return 0;
    default:
      return 0;
  }
}
