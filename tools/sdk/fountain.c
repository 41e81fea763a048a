/* SPDX-License-Identifier: MIT
 * SPDX-FileCopyrightText: 2026 The Halcyra developers */
/* fountain.c: one kind of instance that sprays white sparks upwards. */
#include <stdlib.h>
#include <string.h>
#include "halcyra_tool.h"

typedef struct { int x, y, rate; float pulse, due; } Fountain;
static Fountain items[64];
static int count;
static TOOLPAINTPROC paint;

static intptr_t get(const char *key, intptr_t instance) {
  if (instance == 0) {
    if (!strcmp(key, "Name")) return (intptr_t)"Fountain";
    if (!strcmp(key, "numparam")) return 3;
    if (!strcmp(key, "param1")) return (intptr_t)"x";
    if (!strcmp(key, "param2")) return (intptr_t)"y";
    if (!strcmp(key, "param3")) return (intptr_t)"rate";
    return 0;  /* no texture */
  }
  Fountain *f = &items[instance - 1];
  return !strcmp(key, "x") ? f->x : !strcmp(key, "y") ? f->y : f->rate;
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

HALCYRA_EXPORT intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  switch (message) {
    case TOOL_MSG_LOAD: return 1;
    case TOOL_MSG_RESET: count = 0; return 0;
    case TOOL_MSG_CREATEINSTANCE:  /* handles 1, 2, 3 ... after every reset */
      if (count == 64) return 0;
      items[count] = (Fountain){400, 100, 60, 0.0f, 0.0f};
      return ++count;
    case TOOL_MSG_SET:
      if (a == 0) { if (!strcmp((const char *)b, "toolpaint")) paint = (TOOLPAINTPROC)c; return 0; }
      if (!strcmp((const char *)b, "x")) items[a - 1].x = (int)c;
      if (!strcmp((const char *)b, "y")) items[a - 1].y = (int)c;
      if (!strcmp((const char *)b, "rate")) items[a - 1].rate = (int)c;
      return 0;
    case TOOL_MSG_GET: return get((const char *)a, b);
    case TOOL_MSG_FRAME: {  /* spawn: link new particles at the head of the list */
      PARTICLE **head = (PARTICLE **)b;
      for (int i = 0; i < count; ++i) {
        items[i].due += items[i].rate / 60.0f;
        for (; items[i].due >= 1.0f; items[i].due -= 1.0f) {
          PARTICLE *p = malloc(sizeof *p);  /* the editor frees it */
          float dir[2] = {(rand() % 200 - 100) / 100.0f, 3.0f}, v[2];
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
      return 0;
    }
    case TOOL_MSG_DRAW3:  /* draw the instances over the view */
      for (int i = 0; i < count && paint; ++i) {
        PAINTITEM item = {items[i].x, items[i].y, 20, 0, 1, {1.0f, 1.0f, 1.0f}, 1.0f, &items[i].pulse, 0, (uint32_t)c};
        paint(&item, (VIEWSTATE *)a);
      }
      return 0;
  }
  return 0;
}
