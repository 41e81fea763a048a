// Emitter: sprays coloured particles from its position, in a fan around its direction.
#include <GL/gl.h>

#include <cmath>

#include "tool_kit.h"

namespace {

// Indexes into an instance's value array, in the same order as the rows of PARAMS; a new parameter
// needs its place in both.
enum { X, Y, RATE, SPEED, DIRECTION, SPREAD, LIFE, HUE, HUESPREAD };

const toolkit::PARAMDEF PARAMS[] = {
    {"x", 200, -100000, 100000, TOOL_LOOK_NUMBER, "Across the game, in game units"},
    {"y", 150, -100000, 100000, TOOL_LOOK_NUMBER, "Up from the bottom edge, in game units"},
    {"rate", 150, 0, 5000, TOOL_LOOK_SLIDER, "Particles per second", 5},
    {"speed", 220, 0, 5000, TOOL_LOOK_SLIDER, "Speed of a new particle, units per second", 5},
    {"direction", 0, -3600, 3600, TOOL_LOOK_NUMBER, "Where the particles fly, degrees clockwise from up"},
    {"spread", 40, 0, 360, TOOL_LOOK_SLIDER, "Width of the fan, degrees"},
    {"life", 25, 1, 600, TOOL_LOOK_SLIDER, "How long a particle lives, tenths of a second"},
    {"hue", 190, 0, 359, TOOL_LOOK_HUE, "Colour, degrees on the colour wheel"},
    {"huespread", 40, 0, 180, TOOL_LOOK_SLIDER, "How far a particle's colour may wander from the hue, degrees"},
};

toolkit::TOOLSTATE tool = toolkit::describe("Emitter", "emitter.tga", PARAMS, static_cast<int32_t>(sizeof PARAMS / sizeof PARAMS[0]),
                                              X, Y, -1);

constexpr float DEG = 3.14159265f / 180.0f;

// Carries the fraction of a particle over between frames, so the rate holds whatever the frame
// time. At rate 150 and a dt of 1/60 each frame adds 2.5: from level 0 the first frame makes two
// particles and keeps 0.5, the next makes three.
void emit(toolkit::INSTANCE& in) {
  in.level += static_cast<float>(in.value[RATE]) * tool.dt;  // an emitter's level: particles owed
  const float centre[2] = {toolkit::px(tool, in), toolkit::py(tool, in)};
  // Read once, so all particles of this frame share the same point of the hue's drift.
  const float time = static_cast<float>(toolkit::seconds());
  while (in.level >= 1.0f) {
    in.level -= 1.0f;
    const float half = 0.5f * static_cast<float>(in.value[SPREAD]);
    const float angle = (static_cast<float>(in.value[DIRECTION]) + toolkit::random(-half, half)) * DEG;
    // Sine for x and cosine for y turn the angle clockwise from up: 0 gives (0, 1) and 90 gives
    // (1, 0).
    const float dir[2] = {std::sin(angle), std::cos(angle)};
    // A speed of 220 gives 165 to 275, so the particles do not advance as one front.
    const float speed[1] = {static_cast<float>(in.value[SPEED]) * toolkit::random(0.75f, 1.25f)};
    float velocity[2];
    VECMUL(velocity, 2, dir, 2, speed, 1);
    // Born a little ahead of the centre, so the badge stays clear.
    const float ahead[1] = {toolkit::random(6.0f, 14.0f)};
    // The offset uses the same dir as the velocity, so each particle starts on its own line of
    // flight.
    float offset[2], position[2];
    VECMUL(offset, 2, dir, 2, ahead, 1);
    VECSUM(position, 2, centre, 2, offset, 2);
    // The hue drifts slowly with time, so a fountain shimmers through neighbouring colours.
    const float wander = static_cast<float>(in.value[HUESPREAD]);
    // Random part and drift each reach half of huespread, so together they stay within it: hue 190
    // with 40 gives 150 to 230. Hue 0 can give -40, so hueColor is also handed angles outside 0 to
    // 359. One drift cycle takes about nine seconds.
    const float hue = static_cast<float>(in.value[HUE]) + toolkit::random(-wander, wander) * 0.5f +
                      0.5f * wander * std::sin(time * 0.7f);
    float rgb[3];
    toolkit::hueColor(hue, toolkit::random(0.0f, 0.35f), rgb);
    // Tenths of a second become seconds: 25 gives 2.5, varied to between 1.75 and 3.25, so
    // particles born together do not vanish together.
    const float life = 0.1f * static_cast<float>(in.value[LIFE]) * toolkit::random(0.7f, 1.3f);
    toolkit::spawn(tool, position, velocity, life, rgb);
  }
}

// A faint fan that shows where the emitter aims.
void drawFan(const toolkit::INSTANCE& in) {
  const float x = toolkit::px(tool, in), y = toolkit::py(tool, in);
  const float half = 0.5f * static_cast<float>(in.value[SPREAD]);
  const float base = static_cast<float>(in.value[DIRECTION]);
  float rgb[3];
  toolkit::hueColor(static_cast<float>(in.value[HUE]), 0.2f, rgb);
  glEnable(GL_BLEND);
  // Additive blending: the fan brightens what lies beneath it and never darkens it.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glBegin(GL_TRIANGLE_FAN);
  glColor4f(rgb[0], rgb[1], rgb[2], 0.35f);
  glVertex2f(x, y);
  // The rim has alpha 0 and the centre 0.35, so the colour fades outwards between them.
  glColor4f(rgb[0], rgb[1], rgb[2], 0.0f);
  // Thirteen rim points bound twelve slices. With spread 40 they run from 20 degrees before the
  // direction to 20 after it, in steps of about 3.3.
  for (int k = 0; k <= 12; ++k) {
    const float a = (base - half + static_cast<float>(k) * (2.0f * half / 12.0f)) * DEG;
    glVertex2f(x + 60.0f * std::sin(a), y + 60.0f * std::cos(a));
  }
  glEnd();
  glDisable(GL_BLEND);
}

// A bright spot at the nozzle, drawn into the glow picture so that it blooms.
void drawNozzleGlow(const toolkit::INSTANCE& in) {
  const float x = toolkit::px(tool, in), y = toolkit::py(tool, in);
  float rgb[3];
  toolkit::hueColor(static_cast<float>(in.value[HUE]), 0.3f, rgb);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glBegin(GL_TRIANGLE_FAN);
  glColor4f(rgb[0], rgb[1], rgb[2], 0.8f);
  glVertex2f(x, y);
  glColor4f(rgb[0], rgb[1], rgb[2], 0.0f);
  // The last of the 25 points falls on the first again, which closes the circle.
  for (int k = 0; k <= 24; ++k) {
    const float a = static_cast<float>(k) * 6.2831853f / 24.0f;
    glVertex2f(x + 18.0f * std::sin(a), y + 18.0f * std::cos(a));
  }
  glEnd();
  glDisable(GL_BLEND);
}

}  // namespace

// The editor asks this, when it is there, for each parameter's range and help.
extern "C" int32_t ParamRange(const char* parameter, TOOLPARAMRANGE* range) {
  return toolkit::paramRange(tool, parameter, range);
}

// The shared handler sees each message first, and only what it leaves unhandled reaches the
// switch. What a, b and c carry depends on the message, hence the casts in each case.
extern "C" intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  bool handled = false;
  const intptr_t answer = toolkit::commonMessage(tool, message, a, b, c, &handled);
  if (handled) return answer;
  switch (message) {
    case TOOL_MSG_FRAME:
      // Comes before the loop because emit relies on the tool's frame state, such as dt.
      toolkit::beginFrame(tool, reinterpret_cast<VIEWSTATE*>(a), reinterpret_cast<PARTICLE**>(b));
      for (auto& in : tool.instances) emit(in);
      return 0;
    case TOOL_MSG_DRAW1:
      for (const auto& in : tool.instances) drawFan(in);
      return 0;
    case TOOL_MSG_BLURPASS:
      for (const auto& in : tool.instances) drawNozzleGlow(in);
      return 0;
    case TOOL_MSG_DRAW2:
      toolkit::settleHover(reinterpret_cast<VIEWSTATE*>(a));
      return 0;
    case TOOL_MSG_DRAW3:
      for (size_t i = 0; i < tool.instances.size(); ++i) {
        float rgb[3];
        // The same hue and second argument as the nozzle glow, so the two match in colour.
        toolkit::hueColor(static_cast<float>(tool.instances[i].value[HUE]), 0.3f, rgb);
        toolkit::paintInstance(tool, i, static_cast<uint32_t>(c), 20, tool.instances[i].value[DIRECTION], rgb, 0.9f);
      }
      return 0;
    default:
      return 0;
  }
}
