#include "tools/particles.h"

#include <GL/gl.h>

#include <cstdlib>
#include <vector>

#include "platform/timer.h"
#include "vecmath/vec_types.h"

namespace PARTICLES {

PARTICLE* particleList = nullptr;
double particleClock = 0.0;

namespace {

// One line end as the vertex array takes it: position, then colour.
struct LINEVERTEX {
  float x, y;
  float r, g, b, a;
};

// Kept between frames so that a steady particle count allocates nothing.
std::vector<LINEVERTEX> lineVertices;

void drawLines() {
  if (lineVertices.empty()) return;
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(LINEVERTEX), &lineVertices[0].x);
  glColorPointer(4, GL_FLOAT, sizeof(LINEVERTEX), &lineVertices[0].r);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lineVertices.size()));
  glPopClientAttrib();
}

}  // namespace

void UPDATE() {
  const double now = TIMER::SECONDS();
  if (particleClock == 0.0) particleClock = now;
  const float dt = static_cast<float>(now - particleClock);

  lineVertices.clear();
  PARTICLE** link = &particleList;  // the head, or the next field of the last survivor
  PARTICLE* p = particleList;
  while (p != nullptr) {
    lineVertices.push_back({p->previous.x, p->previous.y, p->color[0], p->color[1], p->color[2], 1.0f});
    lineVertices.push_back({p->position.x, p->position.y, p->color[0], p->color[1], p->color[2], 1.0f});

    VEC2 velocity(p->velocity.x, p->velocity.y);
    if (p->hold == 0) {
      VEC2 position(p->position.x, p->position.y);
      p->previous = p->position;
      position += velocity * dt;
      velocity -= (velocity * dt) / DRAGTIME;
      p->position = {position.x, position.y};
      p->velocity = {velocity.x, velocity.y};
    }
    p->hold = 0;
    p->life = static_cast<float>(static_cast<double>(p->life) - now + particleClock);
    if (LENGTH(velocity) >= SLOWSPEED) {
      p->slowTime = 0.0f;
    } else {
      p->slowTime = static_cast<float>(now + static_cast<double>(p->slowTime) - particleClock);
    }

    PARTICLE* next = p->next;
    if (p->life <= 0.0f || p->slowTime > SLOWLIMIT) {
      *link = next;
      std::free(p);
    } else {
      link = &p->next;
    }
    p = next;
  }
  particleClock = now;
  drawLines();
}

}  // namespace PARTICLES
