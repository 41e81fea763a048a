#include "tools/particles.h"

#include <GL/gl.h>

#include <cstdlib>
#include <vector>

#include "platform/sim_clock.h"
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

// The line batch, kept between frames: a steady particle count writes into the same memory every
// frame and allocates nothing. Only its first `used` entries belong to the current frame.
std::vector<LINEVERTEX> lineVertices;

LINEVERTEX* grow(size_t used) {
  lineVertices.resize(lineVertices.empty() ? 4096 : 2 * lineVertices.size());
  return lineVertices.data() + used;
}

void drawLines(size_t used) {
  if (used == 0) return;
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(LINEVERTEX), &lineVertices[0].x);
  glColorPointer(4, GL_FLOAT, sizeof(LINEVERTEX), &lineVertices[0].r);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(used));
  glPopClientAttrib();
}

// One step of every particle; DRAW: their lines are drawn too. Drawn or not, the particles move
// alike, so a level run without pictures reaches the same state.
template <bool DRAW>
void step() {
  const double now = SIMCLOCK::SECONDS();
  if (particleClock == 0.0) particleClock = now;
  const double clock = particleClock;
  const float dt = static_cast<float>(now - clock);

  [[maybe_unused]] size_t used = 0;
  [[maybe_unused]] LINEVERTEX* end = lineVertices.data() + lineVertices.size();
  [[maybe_unused]] LINEVERTEX* v = lineVertices.data();
  PARTICLE** link = &particleList;  // the head, or the next field of the last survivor
  PARTICLE* p = particleList;
  while (p != nullptr) {
    if constexpr (DRAW) {
      if (end - v < 2) {
        v = grow(used);
        end = lineVertices.data() + lineVertices.size();
      }
      v[0] = {p->previous.x, p->previous.y, p->color[0], p->color[1], p->color[2], 1.0f};
      v[1] = {p->position.x, p->position.y, p->color[0], p->color[1], p->color[2], 1.0f};
      v += 2;
      used += 2;
    }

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
    // Rounded to float for certain before the tests below look at them.
    const float life = vecmath_rules::narrow(static_cast<double>(p->life) - now + clock);
    p->life = life;
    float slowTime = 0.0f;
    if (!(LENGTH(velocity) >= SLOWSPEED)) slowTime = vecmath_rules::narrow(now + static_cast<double>(p->slowTime) - clock);
    p->slowTime = slowTime;

    PARTICLE* next = p->next;
    if (life <= 0.0f || slowTime > SLOWLIMIT) {
      *link = next;
      std::free(p);
    } else {
      link = &p->next;
    }
    p = next;
  }
  particleClock = now;
  if constexpr (DRAW) drawLines(used);
}

}  // namespace

void UPDATE() { step<true>(); }

void ADVANCE() { step<false>(); }

void CLEAR() {
  while (particleList != nullptr) {
    PARTICLE* next = particleList->next;
    std::free(particleList);
    particleList = next;
  }
}

}  // namespace PARTICLES
