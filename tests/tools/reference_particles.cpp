/*
 * Brings a linked list of particles up to a given time in one pass: each record adds two line
 * ends, moves unless held, ages, and is then kept or freed. The caller's clock carries the time of
 * the previous call and is written only after the loop, because the ageing of each record still
 * needs the old value. The small vector helpers turn every arithmetic step into one kernel call.
 */
#include "reference_particles.h"

#include <cstdlib>

#include "reference_kernels.h"

namespace reference {

namespace {

constexpr float DRAGTIME = 5.0f;
constexpr float SLOWSPEED = 50.0f;
constexpr float SLOWLIMIT = 3.0f;

// The vector operators of the old types, each one kernel call.
void times(float* out, const float* v, float s) { VECMUL(out, 2, v, 2, &s, 1); }
void over(float* out, const float* v, float s) { VECDIV(out, 2, v, 2, &s, 1); }
void addTo(float* self, const float* v) { VECSUM(self, 2, self, 2, v, 2); }
void takeFrom(float* self, const float* v) { VECSUB(self, 2, self, 2, v, 2); }

}  // namespace

void UPDATEPARTICLES(PARTICLE** head, double& clock, double now, std::vector<float>& lineEnds) {
  if (clock == 0.0) clock = now;
  const float dt = static_cast<float>(now - clock);
  // Points at whichever pointer leads to p, so unlinking the head needs no special case.
  PARTICLE** link = head;
  PARTICLE* p = *head;
  while (p != nullptr) {
    lineEnds.insert(lineEnds.end(), {p->previous.x, p->previous.y, p->color[0], p->color[1], p->color[2], 1.0f});
    lineEnds.insert(lineEnds.end(), {p->position.x, p->position.y, p->color[0], p->color[1], p->color[2], 1.0f});
    float velocity[2] = {p->velocity.x, p->velocity.y};
    if (p->hold == 0) {
      float position[2] = {p->position.x, p->position.y};
      p->previous = p->position;
      float step[2], drag[2];
      times(step, velocity, dt);
      addTo(position, step);
      times(step, velocity, dt);
      over(drag, step, DRAGTIME);
      takeFrom(velocity, drag);
      p->position = {position[0], position[1]};
      p->velocity = {velocity[0], velocity[1]};
    }
    // A hold lasts for one call: the next one moves the particle again.
    p->hold = 0;
    p->life = static_cast<float>(static_cast<double>(p->life) - now + clock);
    if (VECLENGTH(velocity, 2) >= SLOWSPEED) {
      p->slowTime = 0.0f;
    } else {
      p->slowTime = static_cast<float>(now + static_cast<double>(p->slowTime) - clock);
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
  clock = now;
}

}  // namespace reference
