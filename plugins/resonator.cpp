// Resonator: raises the volume of one MIDI channel as particles gather within its radius, and lets it
// fade again when they leave. Particles inside glow brighter.
#include <GL/gl.h>

#include <cmath>

#include "tool_kit.h"

namespace {

enum { X, Y, RADIUS, CHANNEL, CROWD, RELEASE, HUE };

const toolkit::PARAMDEF PARAMS[] = {
    {"x", 480, -100000, 100000, TOOL_LOOK_NUMBER, "Centre across the game, in game units"},
    {"y", 300, -100000, 100000, TOOL_LOOK_NUMBER, "Centre up from the bottom edge, in game units"},
    {"radius", 70, 10, 2000, TOOL_LOOK_SLIDER, "Size of the listening circle, game units"},
    {"channel", 1, 1, 16, TOOL_LOOK_SLIDER, "MIDI channel whose loudness it sets"},
    {"crowd", 12, 1, 1000, TOOL_LOOK_SLIDER, "Particles inside for full volume"},
    {"release", 15, 1, 600, TOOL_LOOK_SLIDER, "Tenths of a second from full volume to silence"},
    {"hue", 45, 0, 359, TOOL_LOOK_HUE, "Colour of the ring, degrees on the colour wheel"},
};

toolkit::TOOLSTATE tool = toolkit::describe("Resonator", "resonator.tga", PARAMS, static_cast<int32_t>(sizeof PARAMS / sizeof PARAMS[0]),
                                              X, Y, RADIUS);

constexpr float BRIGHTEN = 1.5f;  // share of white taken on per second inside

// Counts the particles inside and moves the instance's level towards the crowd's share.
void listen(toolkit::INSTANCE& in) {
  const float centre[2] = {toolkit::px(tool, in), toolkit::py(tool, in)};
  const float radius = static_cast<float>(in.value[RADIUS]);
  const float white[3] = {1.0f, 1.0f, 1.0f};
  const float t[1] = {BRIGHTEN * tool.dt};
  int32_t inside = 0;
  for (PARTICLE* p = *tool.particles; p != nullptr; p = p->next) {
    const float position[2] = {p->position.x, p->position.y};
    if (VECDISTANCE(position, 2, centre, 2) >= radius) continue;
    ++inside;
    VECMIX(p->color, 3, p->color, 3, white, 3, t, 1);
  }
  const float target = std::fmin(1.0f, static_cast<float>(inside) / static_cast<float>(in.value[CROWD]));
  const float fall = tool.dt / (0.1f * static_cast<float>(in.value[RELEASE]));
  in.level = target >= in.level ? target : std::fmax(target, in.level - fall);
}

// Each used channel gets the loudest of its instances; a channel an instance left falls silent.
void writeVolumes() {
  if (tool.volumes == nullptr) return;
  float loudest[TOOL_MUSIC_CHANNELS];
  bool used[TOOL_MUSIC_CHANNELS] = {};
  for (auto& in : tool.instances) {
    const int32_t channel = in.value[CHANNEL] - 1;
    if (in.channel >= 0 && in.channel != channel) tool.volumes[in.channel] = 0.0f;
    in.channel = channel;
    if (!used[channel] || in.level > loudest[channel]) loudest[channel] = in.level;
    used[channel] = true;
  }
  for (int32_t ch = 0; ch < TOOL_MUSIC_CHANNELS; ++ch)
    if (used[ch]) tool.volumes[ch] = loudest[ch];
}

void silenceAll() {
  if (tool.volumes == nullptr) return;
  for (const auto& in : tool.instances)
    if (in.channel >= 0) tool.volumes[in.channel] = 0.0f;
}

// A soft disc that swells and brightens with the level, with a ripple running outwards.
void drawGlow(const toolkit::INSTANCE& in) {
  if (in.level <= 0.0f) return;
  const float x = toolkit::px(tool, in), y = toolkit::py(tool, in);
  const float radius = static_cast<float>(in.value[RADIUS]);
  float rgb[3];
  toolkit::hueColor(static_cast<float>(in.value[HUE]), 0.25f, rgb);
  const float ripple = static_cast<float>(std::fmod(toolkit::seconds() * 1.5, 1.0));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glBegin(GL_TRIANGLE_FAN);
  glColor4f(rgb[0], rgb[1], rgb[2], 0.5f * in.level);
  glVertex2f(x, y);
  glColor4f(rgb[0], rgb[1], rgb[2], 0.0f);
  for (int k = 0; k <= 40; ++k) {
    const float a = static_cast<float>(k) * 6.2831853f / 40.0f;
    glVertex2f(x + radius * in.level * std::sin(a), y + radius * in.level * std::cos(a));
  }
  glEnd();
  glBegin(GL_LINE_LOOP);
  glColor4f(rgb[0], rgb[1], rgb[2], in.level * (1.0f - ripple));
  for (int k = 0; k < 40; ++k) {
    const float a = static_cast<float>(k) * 6.2831853f / 40.0f;
    glVertex2f(x + radius * ripple * std::sin(a), y + radius * ripple * std::cos(a));
  }
  glEnd();
  glDisable(GL_BLEND);
}

}  // namespace

// The editor asks this, when it is there, for each parameter's range and help.
extern "C" int32_t ParamRange(const char* parameter, TOOLPARAMRANGE* range) {
  return toolkit::paramRange(tool, parameter, range);
}

extern "C" intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  if (message == TOOL_MSG_RESET || message == TOOL_MSG_UNLOAD) silenceAll();
  bool handled = false;
  const intptr_t answer = toolkit::commonMessage(tool, message, a, b, c, &handled);
  if (handled) return answer;
  switch (message) {
    case TOOL_MSG_FRAME:
      toolkit::beginFrame(tool, reinterpret_cast<VIEWSTATE*>(a), reinterpret_cast<PARTICLE**>(b));
      for (auto& in : tool.instances) listen(in);
      writeVolumes();
      return 0;
    case TOOL_MSG_DRAW1:
      for (const auto& in : tool.instances) drawGlow(in);
      return 0;
    case TOOL_MSG_BLURPASS:
      // Into the glow picture as well: a resonating instance blooms.
      for (const auto& in : tool.instances) drawGlow(in);
      return 0;
    case TOOL_MSG_DRAW2:
      toolkit::settleHover(reinterpret_cast<VIEWSTATE*>(a));
      return 0;
    case TOOL_MSG_DRAW3:
      for (size_t i = 0; i < tool.instances.size(); ++i) {
        const toolkit::INSTANCE& in = tool.instances[i];
        float rgb[3];
        toolkit::hueColor(static_cast<float>(in.value[HUE]), 0.6f * (1.0f - in.level), rgb);
        toolkit::paintInstance(tool, i, static_cast<uint32_t>(c), in.value[RADIUS], 0, rgb, 0.6f + 0.4f * in.level);
      }
      return 0;
    default:
      return 0;
  }
}
