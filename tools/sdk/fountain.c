/* SPDX-License-Identifier: MIT
 * SPDX-FileCopyrightText: 2026 The Halcyra developers */
/* fountain.c: one kind of instance that sprays white sparks upwards; grab one to move it. */
#include <stdlib.h>
#include <string.h>
#include "halcyra_tool.h"

typedef struct { int x, y, rate; float pulse, due; } Fountain;
static Fountain items[64];
static int count;
static TOOLPAINTPROC paint;
static double lastTime = -1.0;   /* the simulation clock at the previous frame */
#define ITEM_BASE 0x46540000     /* item numbers ITEM_BASE + handle: unlikely to meet another tool's */
#define GRAB 20.0f               /* the badge's radius: the pointer this close picks the fountain */

static intptr_t get(const char *key, intptr_t instance) {
  if (instance == 0) {
    if (!strcmp(key, "Name")) return (intptr_t)"Fountain";
    if (!strcmp(key, "numparam")) return 3;
    if (!strcmp(key, "param1")) return (intptr_t)"x";
    if (!strcmp(key, "param2")) return (intptr_t)"y";
    if (!strcmp(key, "param3")) return (intptr_t)"rate";
    return 0;  /* no texture, and 0 for every key this tool does not know */
  }
  if (instance < 1 || instance > count) return 0;
  Fountain *f = &items[instance - 1];
  return !strcmp(key, "x") ? f->x : !strcmp(key, "y") ? f->y : !strcmp(key, "rate") ? f->rate : 0;
}

/* Optional: each parameter's range, step, default and help; the editor shows sliders and tooltips. */
HALCYRA_EXPORT int32_t ParamRange(const char *parameter, TOOLPARAMRANGE *r) {
  static const TOOLPARAMRANGE ranges[3] = {
      {0, -10000, 10000, 1, 400, TOOL_LOOK_NUMBER, "Across the game, in game units"},
      {0, -10000, 10000, 1, 100, TOOL_LOOK_NUMBER, "Up from the bottom edge, in game units"},
      {0, 0, 600, 5, 60, TOOL_LOOK_SLIDER, "Sparks per second"}};
  const char *names[3] = {"x", "y", "rate"};
  if (r->size < (int32_t)sizeof *r) return 0;  /* an editor's record we do not know */
  for (int i = 0; i < 3; ++i)
    if (!strcmp(parameter, names[i])) { *r = ranges[i]; r->size = (int32_t)sizeof *r; return 1; }
  return 0;
}

/* Message 2: offer the fountain under the pointer for picking, move the one held, spray sparks. */
static void frame(VIEWSTATE *view, PARTICLE **head) {
  const double now = SIMULATIONSECONDS();  /* stands still while the view is paused */
  const float dt = lastTime < 0.0 ? 0.0f : (float)(now - lastTime);
  lastTime = now;
  for (int i = 0; i < count; ++i) {
    const float mouse[2] = {view->mouseX, view->mouseY}, at[2] = {(float)items[i].x, (float)items[i].y};
    const float d = VECDISTANCE(mouse, 2, at, 2);
    if (d <= GRAB && (view->pickDistance < 0.0f || d < view->pickDistance)) {
      view->pickDistance = d;  /* the nearest offer of all tools wins */
      view->pickItem = ITEM_BASE + i + 1;
    }
    if (view->heldItem == ITEM_BASE + i + 1) {  /* dragged: follow the pointer's move */
      items[i].x += (int)(view->mouseX - view->prevMouseX);
      items[i].y += (int)(view->mouseY - view->prevMouseY);
    }
    items[i].due += items[i].rate * dt;
    for (; items[i].due >= 1.0f; items[i].due -= 1.0f) {
      PARTICLE *p = malloc(sizeof *p);  /* the editor frees it */
      if (p == NULL) return;
      /* From the simulation's sequence: the same level gives the same sparks every time. */
      float dir[2] = {(float)(SIMULATIONRANDOM() % 201) / 100.0f - 1.0f, 3.0f}, v[2];
      VECNORMALIZE(v, 2, dir, 2);             /* kernels come from the editor */
      p->position.x = p->previous.x = (float)items[i].x;
      p->position.y = p->previous.y = (float)items[i].y;
      p->velocity.x = v[0] * 300.0f;
      p->velocity.y = v[1] * 300.0f;
      p->life = 2.0f;
      p->color[0] = p->color[1] = p->color[2] = 1.0f;
      p->slowTime = 0.0f;
      p->hold = 0;
      p->next = *head;
      *head = p;
    }
  }
}

HALCYRA_EXPORT intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  switch (message) {
    case TOOL_MSG_LOAD: return 1;
    case TOOL_MSG_RESET: count = 0; lastTime = -1.0; return 0;
    case TOOL_MSG_CREATEINSTANCE:  /* handles 1, 2, 3 ... after every reset */
      if (count == 64) return 0;
      items[count] = (Fountain){400, 100, 60, 0.0f, 0.0f};
      return ++count;
    case TOOL_MSG_SET:
      if (a == 0) { if (!strcmp((const char *)b, "toolpaint")) paint = (TOOLPAINTPROC)c; return 0; }
      if (a < 1 || a > count) return 0;
      if (!strcmp((const char *)b, "x")) items[a - 1].x = (int)c;
      if (!strcmp((const char *)b, "y")) items[a - 1].y = (int)c;
      if (!strcmp((const char *)b, "rate")) items[a - 1].rate = (int)c;
      return 0;
    case TOOL_MSG_GET: return get((const char *)a, b);
    case TOOL_MSG_FRAME: frame((VIEWSTATE *)a, (PARTICLE **)b); return 0;
    case TOOL_MSG_DRAW2: {  /* every tool has offered: the winner is hovered while the button is up */
      VIEWSTATE *view = (VIEWSTATE *)a;
      if (view->mouseButtons != 1) view->hoverItem = view->pickItem;
      return 0;
    }
    case TOOL_MSG_DRAW3:  /* one paint per instance, in the order of the handles */
      for (int i = 0; i < count && paint; ++i) {
        const int hovered = ((VIEWSTATE *)a)->hoverItem == ITEM_BASE + i + 1;
        PAINTITEM item = {items[i].x, items[i].y, (int32_t)GRAB, 0, 1, {1.0f, 1.0f, 1.0f}, 1.0f,
                          &items[i].pulse, hovered ? 1 : 0, (uint32_t)c};
        paint(&item, (VIEWSTATE *)a);
      }
      return 0;
  }
  return 0;  /* messages of newer editors */
}
