#include "tools/tool_paint.h"

#include <GL/gl.h>

#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/sim_clock.h"
#include "tools/tool_host.h"

namespace TOOLPAINTING {

POINT CIRCLEPOINT(float cx, float cy, float r, int32_t k, int32_t n) {
  const float step = 360.0f / static_cast<float>(n);
  const float radians = static_cast<float>(static_cast<float>(k) * step * 3.141 / 180.0);
  const float s = std::sin(radians);
  const float c = std::cos(radians);
  return {cx + r * s, cy + r * c};
}

}  // namespace TOOLPAINTING

namespace {


constexpr float DISCOPACITY = 0.1f;
constexpr float RINGHALFWIDTH = 5.0f;
constexpr double PULSESPEED = 4.0;
constexpr float BADGEHALF = 16.0f;
constexpr float HALOINNER = 0.8f;
constexpr float HALORIMGREY = 0.7f;
constexpr float MOVENEAR = 35.0f, MOVEFAR = 40.0f;
constexpr float RESIZENEAR = 5.0f, RESIZEFAR = 10.0f;
constexpr float ARROWHALF = 4.0f;
constexpr double WOBBLEAMPLITUDE = 3.0, WOBBLESPEED = 5.0;

// Points on circles, as CIRCLEPOINT makes them, from the sine and cosine of each angle kept per
// segment count: the same floats without a sine and a cosine per point. A handful of segment counts
// are in use at a time (one per radius); the table is emptied when it holds many.
struct UNITPOINT {
  float s, c;
};

const std::vector<UNITPOINT>& unitCircle(int32_t n) {
  static std::unordered_map<int32_t, std::vector<UNITPOINT>> tables;
  auto found = tables.find(n);
  if (found != tables.end()) return found->second;
  if (tables.size() >= 256) tables.clear();
  std::vector<UNITPOINT>& table = tables[n];
  table.resize(static_cast<size_t>(n) + 1);
  const float step = 360.0f / static_cast<float>(n);
  for (int32_t k = 0; k <= n; ++k) {
    const float radians = static_cast<float>(static_cast<float>(k) * step * 3.141 / 180.0);
    table[static_cast<size_t>(k)] = {std::sin(radians), std::cos(radians)};
  }
  return table;
}

// One corner as the vertex arrays take it: position, then colour.
struct PAINTVERTEX {
  float x, y;
  float r, g, b, a;
};

// The geometry of one instance, filled for each call into memory kept from call to call.
std::vector<PAINTVERTEX> vertices;

class Batch {
 public:
  Batch() { vertices.clear(); }
  void colour(float r, float g, float b, float a) { rgba = {0.0f, 0.0f, r, g, b, a}; }
  void at(float x, float y) {
    rgba.x = x;
    rgba.y = y;
    vertices.push_back(rgba);
  }
  // Point k of a circle of radius r around (cx, cy) with the segments of the table.
  void at(const std::vector<UNITPOINT>& circle, float cx, float cy, float r, int32_t k) {
    const UNITPOINT& u = circle[static_cast<size_t>(k)];
    at(cx + r * u.s, cy + r * u.c);
  }
  size_t size() const { return vertices.size(); }

 private:
  PAINTVERTEX rgba{};
};

// Draws the vertices [first, first + count) of the batch as one primitive list.
void drawRange(GLenum mode, size_t first, size_t count) {
  if (count == 0) return;
  glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
}

void disc(Batch& batch, float x, float y, int32_t n, float alpha) {
  if (n <= 0) return;
  const auto& circle = unitCircle(n);
  const float r = static_cast<float>(n);
  batch.colour(1.0f, 1.0f, 1.0f, DISCOPACITY * alpha);
  for (int32_t k = 0; k < n; ++k) {
    batch.at(circle, x, y, r, k);
    batch.at(circle, x, y, r, k + 1);
    batch.at(x, y);
  }
}

// A band of the ring colour, opaque (alpha) on the circle and clear RINGHALFWIDTH inside and outside:
// quads, two per segment.
void ring(Batch& batch, float x, float y, int32_t n, const float* c, float alpha) {
  if (n <= 0) return;
  const auto& circle = unitCircle(n);
  const float r = static_cast<float>(n);
  for (int32_t k = 0; k < n; ++k) {
    for (float edge : {r - RINGHALFWIDTH, r + RINGHALFWIDTH}) {
      batch.colour(c[0], c[1], c[2], 0.0f);
      batch.at(circle, x, y, edge, k);
      batch.colour(c[0], c[1], c[2], alpha);
      batch.at(circle, x, y, r, k);
      batch.at(circle, x, y, r, k + 1);
      batch.colour(c[0], c[1], c[2], 0.0f);
      batch.at(circle, x, y, edge, k + 1);
    }
  }
}

// A closed line loop through the points 0 to n - 1.
void outline(Batch& batch, float x, float y, int32_t n, float alpha) {
  if (n <= 0) return;
  const auto& circle = unitCircle(n);
  const float r = static_cast<float>(n);
  batch.colour(1.0f, 1.0f, 1.0f, alpha);
  for (int32_t k = 0; k < n; ++k) batch.at(circle, x, y, r, k);
}

// The pulse rises towards 1.0 while the instance shows handles and falls towards 0.0 otherwise.
float advancePulse(float* pulse, int32_t handles) {
  if (pulse == nullptr) return 0.0f;  // a tool without pulse state gets a steady badge
  const double dt = TOOLS::frameClock;
  if (handles != 0) {
    *pulse = static_cast<float>(*pulse + PULSESPEED * dt);
    if (*pulse > 1.0f) *pulse = 1.0f;
  } else {
    *pulse = static_cast<float>(*pulse - PULSESPEED * dt);
    if (*pulse < 0.0f) *pulse = 0.0f;
  }
  return *pulse;
}

// A halo of m segments that swells from 32 to 48 units at half pulse and fades in with the pulse.
void halo(Batch& batch, float x, float y, float p, float alpha) {
  const double bulge = 2.0 * p - 1.0;
  const int32_t m = static_cast<int32_t>(std::nearbyint(16.0 * (2.0 - bulge * bulge) + 16.0));
  const float h = alpha * p;
  const float outer = static_cast<float>(m);
  const float inner = HALOINNER * outer;
  const auto& circle = unitCircle(m);
  for (int32_t k = 0; k < m; ++k) {
    batch.colour(HALORIMGREY, HALORIMGREY, HALORIMGREY, h);
    batch.at(circle, x, y, inner, k);
    batch.at(circle, x, y, inner, k + 1);
    batch.colour(1.0f, 1.0f, 1.0f, h);
    batch.at(x, y);
    batch.at(circle, x, y, inner, k);
    batch.at(circle, x, y, inner, k + 1);
    batch.at(circle, x, y, outer, k);
    batch.at(circle, x, y, outer, k);
    batch.at(circle, x, y, inner, k + 1);
    batch.at(circle, x, y, outer, k + 1);
  }
}

void drawBadge(float x, float y, int32_t angle, uint32_t texture, float p, float alpha) {
  glColor4f(1.0f - p, 1.0f - p, 1.0f - p, alpha);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(x, y, 0.0f);
  glRotatef(static_cast<float>(-angle), 0.0f, 0.0f, 1.0f);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(-BADGEHALF, -BADGEHALF);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(BADGEHALF, -BADGEHALF);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(BADGEHALF, BADGEHALF);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(-BADGEHALF, BADGEHALF);
  glEnd();
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
}

void arrow(float tipX, float tipY, float baseX1, float baseY1, float baseX2, float baseY2) {
  glVertex2f(baseX1, baseY1);
  glVertex2f(tipX, tipY);
  glVertex2f(baseX2, baseY2);
}

void drawHandles(const PAINTITEM& item, const VIEWSTATE& view, float alpha) {
  const float x = static_cast<float>(item.x), y = static_cast<float>(item.y);
  const float w = static_cast<float>(
      std::nearbyint(std::fabs(WOBBLEAMPLITUDE * std::sin(WOBBLESPEED * SIMCLOCK::SECONDS()))));
  glColor4f(1.0f, 1.0f, 1.0f, alpha);
  if (item.handles == 1) {
    glBegin(GL_TRIANGLES);
    arrow(x + w + MOVEFAR, y, x + w + MOVENEAR, y + ARROWHALF, x + w + MOVENEAR, y - ARROWHALF);
    arrow(x - w - MOVEFAR, y, x - w - MOVENEAR, y + ARROWHALF, x - w - MOVENEAR, y - ARROWHALF);
    arrow(x, y + w + MOVEFAR, x + ARROWHALF, y + w + MOVENEAR, x - ARROWHALF, y + w + MOVENEAR);
    arrow(x, y - w - MOVEFAR, x + ARROWHALF, y - w - MOVENEAR, x - ARROWHALF, y - w - MOVENEAR);
    glEnd();
  } else if (item.handles == 2) {
    const double d = std::nearbyint(std::atan2(static_cast<double>(view.prevMouseY - y), static_cast<double>(view.prevMouseX - x)) * 180.0 / 3.141);
    const float n = static_cast<float>(item.radius);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(x, y, 0.0f);
    glRotatef(static_cast<float>(d), 0.0f, 0.0f, 1.0f);
    glBegin(GL_TRIANGLES);
    arrow(n + w + RESIZEFAR, 0.0f, n + w + RESIZENEAR, ARROWHALF, n + w + RESIZENEAR, -ARROWHALF);
    arrow(n - w - RESIZEFAR, 0.0f, n - w - RESIZENEAR, ARROWHALF, n - w - RESIZENEAR, -ARROWHALF);
    glEnd();
    glLoadIdentity();
  }
}

}  // namespace

extern "C" void TOOLPAINT(PAINTITEM* item, VIEWSTATE* view) {
  if (item == nullptr || view == nullptr) return;
  const float x = static_cast<float>(item->x), y = static_cast<float>(item->y);
  const int32_t n = item->radius;

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  // Disc, ring or outline, and halo go to GL from one vertex array in three draws.
  const float p = advancePulse(item->pulse, item->handles);
  Batch batch;
  disc(batch, x, y, n, item->alpha);
  const size_t discEnd = batch.size();
  if (item->ringOn != 0) {
    ring(batch, x, y, n, item->ringColor, item->alpha);
  } else {
    outline(batch, x, y, n, item->alpha);
  }
  const size_t edgeEnd = batch.size();
  halo(batch, x, y, p, item->alpha);
  if (batch.size() != 0) {
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(PAINTVERTEX), &vertices[0].x);
    glColorPointer(4, GL_FLOAT, sizeof(PAINTVERTEX), &vertices[0].r);
    drawRange(GL_TRIANGLES, 0, discEnd);
    drawRange(item->ringOn != 0 ? GL_QUADS : GL_LINE_LOOP, discEnd, edgeEnd - discEnd);
    drawRange(GL_TRIANGLES, edgeEnd, batch.size() - edgeEnd);
    glPopClientAttrib();
  }

  drawBadge(x, y, item->angle, item->texture, p, item->alpha);
  if (view->heldItem == 0 && item->handles != 0) drawHandles(*item, *view, item->alpha);
  glDisable(GL_BLEND);
  // The software rasteriser keeps every triangle of a frame, set up and binned, until the frame is
  // handed on: a level of a thousand instances held some 200 KB for each. Handed on instance by
  // instance, the triangles are drawn while the next instance is set up and their memory is reused.
  glFlush();
}
