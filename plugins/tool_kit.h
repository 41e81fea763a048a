#pragma once
// Shared by the example tools: instances with integer parameters, the answers of the protocol, and
// picking and dragging of instances with the mouse through the view record. Each tool compiles its
// own copy; nothing here is shared at run time.
//
// Picking: during message 2 every tool offers its instances nearest the mouse through pickItem and
// pickDistance (smaller wins); in message 8, when every tool has offered, the hovered item becomes
// pickItem while the button is up. The editor turns hoverItem into heldItem while the button is down,
// and the owner of heldItem moves (or resizes) that instance.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "halcyra_tool.h"

namespace toolkit {

struct PARAMDEF {
  const char* name;
  int32_t initial;
  int32_t low, high;
  int32_t look = TOOL_LOOK_SLIDER;  // how the editor draws it (ParamRange)
  const char* help = nullptr;       // the editor's tooltip for it
  int32_t step = 1;
};

constexpr int32_t MAXPARAMS = 12;
constexpr float BADGERADIUS = 24.0f;  // the painted badge: grabbing it moves the instance
constexpr float RINGREACH = 8.0f;     // this close to the ring grabs it for resizing

struct INSTANCE {
  int32_t value[MAXPARAMS] = {};
  float pulse = 0.0f;
  float grabX = 0.0f, grabY = 0.0f;  // offset from the mouse while moved
  float level = 0.0f;                // tool's own per-instance state
  double phase = 0.0;
  int32_t channel = -1;
};

// Tool-wide state: fixed description, instances (handle n is entry n - 1), what the editor handed over.
struct TOOLSTATE {
  const char* name = "";
  const char* texture = nullptr;
  const PARAMDEF* params = nullptr;
  int32_t paramCount = 0;
  int32_t xParam = 0, yParam = 1, radiusParam = -1;  // radiusParam -1: no ring to resize

  std::vector<INSTANCE> instances;
  TOOLPAINTPROC paint = nullptr;
  float* volumes = nullptr;
  VIEWSTATE* view = nullptr;
  PARTICLE** particles = nullptr;
  double lastTime = -1.0;
  float dt = 0.0f;
  int32_t itemBase = 0;
  int32_t held = -1;  // item index being dragged, -1 none
};

inline TOOLSTATE describe(const char* name, const char* texture, const PARAMDEF* params, int32_t paramCount,
                          int32_t xParam, int32_t yParam, int32_t radiusParam) {
  TOOLSTATE tool;
  tool.name = name;
  tool.texture = texture;
  tool.params = params;
  tool.paramCount = paramCount;
  tool.xParam = xParam;
  tool.yParam = yParam;
  tool.radiusParam = radiusParam;
  return tool;
}

// The editor's simulation clock, so that the tools stand still while the view is paused and follow
// its speed.
inline double seconds() { return SIMULATIONSECONDS(); }

// Uniform in [lo, hi), from the simulation's own sequence: reset with the level's seed at each level
// start, and moved on by the tools alone.
inline float random(float lo, float hi) {
  return lo + (hi - lo) * static_cast<float>(SIMULATIONRANDOM() >> 8) * (1.0f / 16777216.0f);
}

// Fully saturated colour of a hue in degrees, mixed towards white by whiteness.
inline void hueColor(float hue, float whiteness, float* rgb) {
  float h = std::fmod(hue, 360.0f);
  if (h < 0.0f) h += 360.0f;
  const float pure[3] = {
      std::fabs(h / 60.0f - 3.0f) - 1.0f,
      2.0f - std::fabs(h / 60.0f - 2.0f),
      2.0f - std::fabs(h / 60.0f - 4.0f),
  };
  const float lo[1] = {0.0f}, hi[1] = {1.0f}, t[1] = {whiteness}, white[3] = {1.0f, 1.0f, 1.0f};
  float clamped[3];
  VECCLAMP(clamped, 3, pure, 3, lo, 1, hi, 1);
  VECMIX(rgb, 3, clamped, 3, white, 3, t, 1);
}

inline int32_t paramIndex(const TOOLSTATE& tool, const char* key) {
  for (int32_t i = 0; i < tool.paramCount; ++i)
    if (std::strcmp(tool.params[i].name, key) == 0) return i;
  return -1;
}

inline INSTANCE* instanceOf(TOOLSTATE& tool, intptr_t handle) {
  if (handle < 1 || handle > static_cast<intptr_t>(tool.instances.size())) return nullptr;
  return &tool.instances[static_cast<size_t>(handle - 1)];
}

inline float px(const TOOLSTATE& tool, const INSTANCE& in) { return static_cast<float>(in.value[tool.xParam]); }
inline float py(const TOOLSTATE& tool, const INSTANCE& in) { return static_cast<float>(in.value[tool.yParam]); }

inline void setValue(const TOOLSTATE& tool, INSTANCE& in, int32_t i, int64_t v) {
  const PARAMDEF& def = tool.params[i];
  in.value[i] = static_cast<int32_t>(v < def.low ? def.low : v > def.high ? def.high : v);
}

// A new instance gets the initial values, placed near the middle of the game, each a little apart.
inline intptr_t createInstance(TOOLSTATE& tool) {
  INSTANCE in;
  for (int32_t i = 0; i < tool.paramCount; ++i) in.value[i] = tool.params[i].initial;
  if (tool.view != nullptr && tool.view->gameWidth > 0.0f && tool.view->gameHeight > 0.0f) {
    const float shift = 40.0f * static_cast<float>(tool.instances.size() % 5);
    setValue(tool, in, tool.xParam, std::lround(tool.view->gameWidth * 0.5f + shift));
    setValue(tool, in, tool.yParam, std::lround(tool.view->gameHeight * 0.5f - shift));
  }
  tool.instances.push_back(in);
  return static_cast<intptr_t>(tool.instances.size());
}

// Item numbers: the tool's base (from its name, so tools rarely share it) + 2 per instance, + 1 when
// the ring is grabbed for resizing.
inline int32_t itemBaseFor(const char* name) {
  uint32_t h = 2166136261u;
  for (const char* c = name; *c != 0; ++c) h = (h ^ static_cast<uint8_t>(*c)) * 16777619u;
  return static_cast<int32_t>(((h & 0x3FFFu) + 1u) << 16);
}
inline int32_t itemOf(const TOOLSTATE& tool, size_t index, bool resize) {
  return tool.itemBase + static_cast<int32_t>(index + 1) * 2 + (resize ? 1 : 0);
}
inline bool ownsItem(const TOOLSTATE& tool, int32_t item) {
  return item != 0 && (item & 0x7FFF0000) == tool.itemBase;
}

inline float distanceTo(float x, float y, float mx, float my) {
  const float a[2] = {x, y}, b[2] = {mx, my};
  return VECDISTANCE(a, 2, b, 2);
}

// Message 2: the time step, then dragging of the held item, then this tool's pick offers.
inline void beginFrame(TOOLSTATE& tool, VIEWSTATE* view, PARTICLE** particles) {
  tool.view = view;
  tool.particles = particles;
  const double now = seconds();
  // A paused editor must not make the tools burst: steps are at most a tenth of a second.
  tool.dt = tool.lastTime < 0.0 ? 0.0f : static_cast<float>(std::fmin(0.1, std::fmax(0.0, now - tool.lastTime)));
  tool.lastTime = now;

  const float mx = view->mouseX, my = view->mouseY;
  if (ownsItem(tool, view->heldItem)) {
    const int32_t local = view->heldItem & 0xFFFF;
    const size_t index = static_cast<size_t>(local / 2 - 1);
    const bool resize = (local & 1) != 0;
    if (index < tool.instances.size()) {
      INSTANCE& in = tool.instances[index];
      if (resize && tool.radiusParam >= 0) {
        setValue(tool, in, tool.radiusParam, std::lround(distanceTo(px(tool, in), py(tool, in), mx, my)));
      } else {
        if (tool.held != local) {
          in.grabX = px(tool, in) - mx;
          in.grabY = py(tool, in) - my;
        }
        setValue(tool, in, tool.xParam, std::lround(mx + in.grabX));
        setValue(tool, in, tool.yParam, std::lround(my + in.grabY));
      }
    }
    tool.held = local;
  } else {
    tool.held = -1;
  }

  for (size_t i = 0; i < tool.instances.size(); ++i) {
    const INSTANCE& in = tool.instances[i];
    const float d = distanceTo(px(tool, in), py(tool, in), mx, my);
    float offer = -1.0f;
    bool resize = false;
    if (d <= BADGERADIUS) {
      offer = d;
    } else if (tool.radiusParam >= 0) {
      const float ring = std::fabs(d - static_cast<float>(in.value[tool.radiusParam]));
      if (ring <= RINGREACH) {
        offer = ring;
        resize = true;
      }
    }
    if (offer >= 0.0f && (view->pickDistance < 0.0f || offer < view->pickDistance)) {
      view->pickDistance = offer;
      view->pickItem = itemOf(tool, i, resize);
    }
  }
}

// Message 8: with the button up, the best offer of all tools becomes the hovered item.
inline void settleHover(VIEWSTATE* view) {
  if (view->mouseButtons == 0) view->hoverItem = view->pickItem;
}

// Handles of an instance: move arrows on the hovered badge, resize arrows on the hovered ring.
inline int32_t handlesFor(const TOOLSTATE& tool, size_t index) {
  if (tool.view == nullptr) return 0;
  const int32_t hover = tool.view->hoverItem;
  if (hover == itemOf(tool, index, false)) return 1;
  if (hover == itemOf(tool, index, true)) return 2;
  return 0;
}

inline void paintInstance(TOOLSTATE& tool, size_t index, uint32_t texture, int32_t radius, int32_t angle,
                          const float* ringColor, float alpha) {
  if (tool.paint == nullptr || tool.view == nullptr) return;
  INSTANCE& in = tool.instances[index];
  PAINTITEM item{};
  item.x = in.value[tool.xParam];
  item.y = in.value[tool.yParam];
  item.radius = radius;
  item.angle = angle;
  item.ringOn = ringColor != nullptr ? 1 : 0;
  if (ringColor != nullptr) std::memcpy(item.ringColor, ringColor, sizeof item.ringColor);
  item.alpha = alpha;
  item.pulse = &in.pulse;
  item.handles = handlesFor(tool, index);
  item.texture = texture;
  tool.paint(&item, tool.view);
}

// The messages every tool answers alike; *handled tells whether the message was one of them.
inline intptr_t commonMessage(TOOLSTATE& tool, intptr_t message, intptr_t a, intptr_t b, intptr_t c,
                              bool* handled) {
  *handled = true;
  switch (message) {
    case TOOL_MSG_LOAD:
      tool.itemBase = itemBaseFor(tool.name);
      return 1;
    case TOOL_MSG_UNLOAD:
      tool.instances.clear();
      return 0;
    case TOOL_MSG_RESET:
      tool.instances.clear();
      tool.held = -1;
      return 0;
    case TOOL_MSG_CREATEINSTANCE:
      return createInstance(tool);
    case TOOL_MSG_SET: {
      const char* key = reinterpret_cast<const char*>(b);
      if (key == nullptr) return 0;
      if (a == 0) {
        if (std::strcmp(key, TOOL_KEY_TOOLPAINT) == 0) tool.paint = reinterpret_cast<TOOLPAINTPROC>(c);
        if (std::strcmp(key, TOOL_KEY_MUSIC) == 0) tool.volumes = reinterpret_cast<float*>(c);
        return 0;
      }
      INSTANCE* in = instanceOf(tool, a);
      const int32_t i = paramIndex(tool, key);
      if (in != nullptr && i >= 0) setValue(tool, *in, i, static_cast<int32_t>(c));
      return 0;
    }
    case TOOL_MSG_GET: {
      const char* key = reinterpret_cast<const char*>(a);
      if (key == nullptr) return 0;
      if (b != 0) {
        INSTANCE* in = instanceOf(tool, b);
        const int32_t i = paramIndex(tool, key);
        return in != nullptr && i >= 0 ? in->value[i] : 0;
      }
      if (std::strcmp(key, TOOL_KEY_NAME) == 0) return reinterpret_cast<intptr_t>(tool.name);
      if (std::strcmp(key, TOOL_KEY_TEXTURE) == 0) return reinterpret_cast<intptr_t>(tool.texture);
      if (std::strcmp(key, TOOL_KEY_NUMPARAM) == 0) return tool.paramCount;
      if (std::strncmp(key, TOOL_KEY_PARAM, 5) == 0) {
        const int k = std::atoi(key + 5);
        return k >= 1 && k <= tool.paramCount ? reinterpret_cast<intptr_t>(tool.params[k - 1].name) : 0;
      }
      return 0;
    }
    default:
      *handled = false;
      return 0;
  }
}

// The answer to ParamRange: every parameter has the range the tool keeps it in.
inline int32_t paramRange(const TOOLSTATE& tool, const char* parameter, TOOLPARAMRANGE* range) {
  if (parameter == nullptr || range == nullptr || range->size < static_cast<int32_t>(sizeof(TOOLPARAMRANGE))) return 0;
  const int32_t i = paramIndex(tool, parameter);
  if (i < 0) return 0;
  const PARAMDEF& def = tool.params[i];
  range->least = def.low;
  range->greatest = def.high;
  range->step = def.step;
  range->initial = def.initial;
  range->look = def.look;
  range->help = def.help;
  return 1;
}

// A new particle from the C heap, filled in and linked in at the head: the editor owns it from here.
inline PARTICLE* spawn(TOOLSTATE& tool, const float* position, const float* velocity, float life, const float* rgb) {
  if (tool.particles == nullptr) return nullptr;
  auto* p = static_cast<PARTICLE*>(std::malloc(sizeof(PARTICLE)));
  if (p == nullptr) return nullptr;
  p->position = {position[0], position[1]};
  p->previous = p->position;
  p->velocity = {velocity[0], velocity[1]};
  p->life = life;
  std::memcpy(p->color, rgb, sizeof p->color);
  p->slowTime = 0.0f;
  p->hold = 0;
  p->next = *tool.particles;
  *tool.particles = p;
  return p;
}

}  // namespace toolkit
