// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Halcyra developers
// careful.cpp: a tool in C++ that keeps its exceptions inside. The editor calls Main through a C
// interface: an exception that leaves Main cannot be caught there and ends the editor (a recording
// aborts half way). So every message is handled inside one try block, and what goes wrong is
// answered the way the protocol allows: 0 for a question, nothing done for an order.
//
// It also shows the other rules: keys it does not know are answered with 0 (the editor asks keys a
// tool never listed), texts it answers stay valid until the next message, and particles come from
// malloc, since the editor frees them with free.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "halcyra_tool.h"

namespace {

struct Ring {
  int32_t x = 400, y = 300, count = 12;
};

std::vector<Ring> rings;          // instance k is rings[k - 1]
TOOLPAINTPROC paint = nullptr;
float pulses[256];

const std::map<std::string, int32_t Ring::*> parameters = {{"x", &Ring::x}, {"y", &Ring::y}, {"count", &Ring::count}};
const char* const names[] = {"x", "y", "count"};

// at() throws std::out_of_range for a handle the tool never gave: caught in Main.
Ring& ring(intptr_t handle) { return rings.at(static_cast<size_t>(handle) - 1); }

intptr_t get(const char* key, intptr_t instance) {
  const std::string k = key;
  if (instance == 0) {
    if (k == TOOL_KEY_NAME) return reinterpret_cast<intptr_t>("Careful");
    if (k == TOOL_KEY_NUMPARAM) return 3;
    for (int i = 0; i < 3; ++i)
      if (k == TOOL_KEY_PARAM + std::to_string(i + 1)) return reinterpret_cast<intptr_t>(names[i]);
    return 0;  // "texture" and keys of newer editors: none
  }
  const auto found = parameters.find(k);
  return found == parameters.end() ? 0 : ring(instance).*(found->second);
}

void set(intptr_t instance, const char* key, intptr_t value) {
  if (instance == 0) {
    if (std::strcmp(key, TOOL_KEY_TOOLPAINT) == 0) paint = reinterpret_cast<TOOLPAINTPROC>(value);
    return;  // "music" and keys it does not know
  }
  const auto found = parameters.find(key);
  if (found != parameters.end()) ring(instance).*(found->second) = static_cast<int32_t>(value);
}

void spray(PARTICLE** head) {
  for (const Ring& r : rings) {
    if (SIMULATIONRANDOM() % 8 != 0) continue;
    auto* p = static_cast<PARTICLE*>(std::malloc(sizeof(PARTICLE)));  // the editor frees it
    if (p == nullptr) throw std::bad_alloc();
    // A direction from the simulation's sequence, made unit length by the editor's kernel.
    float direction[2] = {static_cast<float>(SIMULATIONRANDOM() % 2001) / 1000.0f - 1.0f,
                          static_cast<float>(SIMULATIONRANDOM() % 2001) / 1000.0f - 1.0f + 0.001f}, unit[2];
    VECNORMALIZE(unit, 2, direction, 2);
    p->position.x = p->previous.x = static_cast<float>(r.x);
    p->position.y = p->previous.y = static_cast<float>(r.y);
    p->velocity.x = unit[0] * 10.0f * static_cast<float>(r.count);
    p->velocity.y = unit[1] * 10.0f * static_cast<float>(r.count);
    p->life = 1.5f;
    p->color[0] = 0.4f;
    p->color[1] = 0.8f;
    p->color[2] = 1.0f;
    p->slowTime = 0.0f;
    p->hold = 0;
    p->next = *head;
    *head = p;
  }
}

intptr_t handle(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  switch (message) {
    case TOOL_MSG_LOAD: return 1;
    case TOOL_MSG_RESET: rings.clear(); return 0;
    case TOOL_MSG_CREATEINSTANCE:
      if (rings.size() == 256) return 0;
      rings.emplace_back();  // may throw std::bad_alloc
      return static_cast<intptr_t>(rings.size());
    case TOOL_MSG_SET: set(a, reinterpret_cast<const char*>(b), c); return 0;
    case TOOL_MSG_GET: return get(reinterpret_cast<const char*>(a), b);
    case TOOL_MSG_FRAME: spray(reinterpret_cast<PARTICLE**>(b)); return 0;
    case TOOL_MSG_DRAW3:  // one paint per instance, in the order of the handles
      for (size_t i = 0; i < rings.size() && paint != nullptr; ++i) {
        PAINTITEM item = {rings[i].x, rings[i].y, 16, 0, 1, {0.4f, 0.8f, 1.0f}, 1.0f, &pulses[i], 0,
                          static_cast<uint32_t>(c)};
        paint(&item, reinterpret_cast<VIEWSTATE*>(a));
      }
      return 0;
    default: return 0;  // messages of newer editors
  }
}

}  // namespace

extern "C" HALCYRA_EXPORT intptr_t Main(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  try {
    return handle(message, a, b, c);
  } catch (const std::exception&) {
    return 0;  // a bad handle, no memory: the message is not carried out
  } catch (...) {
    return 0;
  }
}
