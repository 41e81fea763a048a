// Vortex: a force field that pulls particles towards its centre (or pushes them away) and swirls them
// around it, within its radius; particles passing through take on a little of its colour.
#include <GL/gl.h>

#include <cmath>

#include "tool_kit.h"

namespace {

enum { X, Y, RADIUS, PULL, SWIRL, HUE };

const toolkit::PARAMDEF PARAMS[] = {
    {"x", 320, -100000, 100000, TOOL_LOOK_NUMBER, "Centre across the game, in game units"},
    {"y", 240, -100000, 100000, TOOL_LOOK_NUMBER, "Centre up from the bottom edge, in game units"},
    {"radius", 120, 10, 2000, TOOL_LOOK_SLIDER, "Reach of the vortex, game units"},
    {"pull", 40, -100, 100, TOOL_LOOK_SLIDER, "Pull towards the centre; negative pushes away"},
    {"swirl", 60, -100, 100, TOOL_LOOK_SLIDER, "Turn clockwise; negative turns the other way"},
    {"hue", 300, 0, 359, TOOL_LOOK_HUE, "Colour of the ring, degrees on the colour wheel"},
};

toolkit::TOOLSTATE tool = toolkit::describe("Vortex", "vortex.tga", PARAMS, static_cast<int32_t>(sizeof PARAMS / sizeof PARAMS[0]),
                                              X, Y, RADIUS);

constexpr float FORCE = 12.0f;  // acceleration per unit of pull or swirl at the centre, units/s²
constexpr float TINT = 0.8f;    // share of the field's colour taken on per second at the centre

void steer(toolkit::INSTANCE& in) {
  const float centre[2] = {toolkit::px(tool, in), toolkit::py(tool, in)};
  const float radius = static_cast<float>(in.value[RADIUS]);
  const float pull = FORCE * static_cast<float>(in.value[PULL]);
  const float swirl = FORCE * static_cast<float>(in.value[SWIRL]);
  float hue[3];
  toolkit::hueColor(static_cast<float>(in.value[HUE]), 0.15f, hue);
  const float dt[1] = {tool.dt};

  for (PARTICLE* p = *tool.particles; p != nullptr; p = p->next) {
    const float position[2] = {p->position.x, p->position.y};
    const float d = VECDISTANCE(position, 2, centre, 2);
    if (d >= radius || d < 1.0f) continue;
    float inward[2];
    VECSUB(inward, 2, centre, 2, position, 2);
    VECNORMALIZE(inward, 2, inward, 2);
    const float around[2] = {-inward[1], inward[0]};  // a quarter turn: clockwise about the centre
    const float falloff = 1.0f - d / radius;
    const float strengths[2] = {pull * falloff, swirl * falloff};
    float push[2], turn[2], force[2], change[2];
    VECMUL(push, 2, inward, 2, &strengths[0], 1);
    VECMUL(turn, 2, around, 2, &strengths[1], 1);
    VECSUM(force, 2, push, 2, turn, 2);
    VECMUL(change, 2, force, 2, dt, 1);
    float* velocity = &p->velocity.x;
    VECSUM(velocity, 2, velocity, 2, change, 2);
    const float t[1] = {TINT * falloff * tool.dt};
    VECMIX(p->color, 3, p->color, 3, hue, 3, t, 1);
  }
  // The badge turns with the swirl.
  in.phase += 2.0 * static_cast<double>(tool.dt) * in.value[SWIRL];  // swirl 60: a third of a turn a second
  in.phase = std::fmod(in.phase, 360.0);
}

// Spiral arms that rotate with the swirl, faint at the rim.
void drawArms(const toolkit::INSTANCE& in) {
  const float x = toolkit::px(tool, in), y = toolkit::py(tool, in);
  const float radius = static_cast<float>(in.value[RADIUS]);
  float rgb[3];
  toolkit::hueColor(static_cast<float>(in.value[HUE]), 0.3f, rgb);
  const float turn = in.value[SWIRL] >= 0 ? 1.0f : -1.0f;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  for (int arm = 0; arm < 3; ++arm) {
    glBegin(GL_LINE_STRIP);
    for (int k = 0; k <= 24; ++k) {
      const float f = static_cast<float>(k) / 24.0f;
      const float a = static_cast<float>(in.phase) * 3.14159265f / 180.0f + arm * 2.0943951f - turn * f * 2.5f;
      glColor4f(rgb[0], rgb[1], rgb[2], 0.45f * (1.0f - f));
      glVertex2f(x + radius * f * std::sin(a), y + radius * f * std::cos(a));
    }
    glEnd();
  }
  glDisable(GL_BLEND);
}

}  // namespace

// The editor asks this, when it is there, for each parameter's range and help.
extern "C" int32_t ParamRange(const char* parameter, TOOLPARAMRANGE* range) {
  return toolkit::paramRange(tool, parameter, range);
}

extern "C" intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  bool handled = false;
  const intptr_t answer = toolkit::commonMessage(tool, message, a, b, c, &handled);
  if (handled) return answer;
  switch (message) {
    case TOOL_MSG_FRAME:
      toolkit::beginFrame(tool, reinterpret_cast<VIEWSTATE*>(a), reinterpret_cast<PARTICLE**>(b));
      for (auto& in : tool.instances) steer(in);
      return 0;
    case TOOL_MSG_DRAW1:
      for (const auto& in : tool.instances) drawArms(in);
      return 0;
    case TOOL_MSG_DRAW2:
      toolkit::settleHover(reinterpret_cast<VIEWSTATE*>(a));
      return 0;
    case TOOL_MSG_DRAW3:
      for (size_t i = 0; i < tool.instances.size(); ++i) {
        const toolkit::INSTANCE& in = tool.instances[i];
        float rgb[3];
        toolkit::hueColor(static_cast<float>(in.value[HUE]), 0.1f, rgb);
        toolkit::paintInstance(tool, i, static_cast<uint32_t>(c), in.value[RADIUS], static_cast<int32_t>(in.phase), rgb,
                               0.7f);
      }
      return 0;
    default:
      return 0;
  }
}
