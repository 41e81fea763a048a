// The painter as it was before the speed work (one GL call per vertex, a sine and a cosine per
// circle point): the reference for the painter's picture test.
#include "reference_painter.h"

#include <GL/gl.h>

#include <cmath>

#include "platform/timer.h"
#include "tools/tool_host.h"
#include "tools/tool_paint.h"



namespace reference {

namespace {

using TOOLPAINTING::CIRCLEPOINT;

constexpr float DISCOPACITY = 0.1f;
constexpr float RINGHALFWIDTH = 5.0f;
// Change of the pulse per unit of TOOLS::frameClock: a full swing between 0 and 1 takes 0.25 of
// that unit.
constexpr double PULSESPEED = 4.0;
constexpr float BADGEHALF = 16.0f;
constexpr float HALOINNER = 0.8f;
constexpr float HALORIMGREY = 0.7f;
// Base and tip distances of the move arrows, from the item's centre. The resize pair below counts
// from the circle instead. The wobble is added to both.
constexpr float MOVENEAR = 35.0f, MOVEFAR = 40.0f;
constexpr float RESIZENEAR = 5.0f, RESIZEFAR = 10.0f;
constexpr float ARROWHALF = 4.0f;
constexpr double WOBBLEAMPLITUDE = 3.0, WOBBLESPEED = 5.0;

void vertexAt(TOOLPAINTING::POINT p) { glVertex2f(p.x, p.y); }

// n is both the radius and the number of segments, so the edges stay about 6.3 units long at
// larger sizes. A radius of 0 or less draws nothing.
void drawDisc(float x, float y, int32_t n, float alpha) {
  glColor4f(1.0f, 1.0f, 1.0f, DISCOPACITY * alpha);
  glBegin(GL_TRIANGLES);
  const float r = static_cast<float>(n);
  for (int32_t k = 0; k < n; ++k) {
    vertexAt(CIRCLEPOINT(x, y, r, k, n));
    vertexAt(CIRCLEPOINT(x, y, r, k + 1, n));
    glVertex2f(x, y);
  }
  glEnd();
}

// A band of the ring colour, opaque (alpha) on the circle and clear RINGHALFWIDTH inside and outside.
void drawRing(float x, float y, int32_t n, const float* c, float alpha) {
  const float r = static_cast<float>(n);
  glBegin(GL_QUADS);
  for (int32_t k = 0; k < n; ++k) {
    // Two quads per segment that meet on the circle: with radius 40 one spans 35 to 40, the other
    // 40 to 45. Colour is set per vertex so that the alpha fades across each quad.
    for (float edge : {r - RINGHALFWIDTH, r + RINGHALFWIDTH}) {
      glColor4f(c[0], c[1], c[2], 0.0f);
      vertexAt(CIRCLEPOINT(x, y, edge, k, n));
      glColor4f(c[0], c[1], c[2], alpha);
      vertexAt(CIRCLEPOINT(x, y, r, k, n));
      vertexAt(CIRCLEPOINT(x, y, r, k + 1, n));
      glColor4f(c[0], c[1], c[2], 0.0f);
      vertexAt(CIRCLEPOINT(x, y, edge, k + 1, n));
    }
  }
  glEnd();
}

void drawOutline(float x, float y, int32_t n, float alpha) {
  const float r = static_cast<float>(n);
  glColor4f(1.0f, 1.0f, 1.0f, alpha);
  glBegin(GL_LINE_LOOP);
  // Stops at n - 1 because GL_LINE_LOOP joins the last point to the first itself.
  for (int32_t k = 0; k < n; ++k) vertexAt(CIRCLEPOINT(x, y, r, k, n));
  glEnd();
}

// The pulse rises towards 1.0 while the instance shows handles and falls towards 0.0 otherwise.
float advancePulse(float* pulse, int32_t handles) {
  // The caller owns the pulse and keeps it between calls. Each call moves it one step, so painting
  // an item twice in a frame moves it twice.
  if (pulse == nullptr) return 0.0f;  // a tool without pulse state gets a steady badge
  const double dt = TOOLS::frameClock;
  if (handles != 0) {
    *pulse = static_cast<float>(*pulse + PULSESPEED * dt);
    // Keeps the result within 0 to 1, which the halo's size and the badge's grey rely on: 0.8 with
    // dt 0.1 would reach 1.2 and ends at 1.
    if (*pulse > 1.0f) *pulse = 1.0f;
  } else {
    *pulse = static_cast<float>(*pulse - PULSESPEED * dt);
    if (*pulse < 0.0f) *pulse = 0.0f;
  }
  return *pulse;
}

// A halo of m segments that swells from 32 to 48 units at half pulse and fades in with the pulse.
void drawHalo(float x, float y, float p, float alpha) {
  const double bulge = 2.0 * p - 1.0;
  // m serves as segment count and outer radius. p = 0 and p = 1 give 32, p = 0.25 gives 44, p =
  // 0.5 gives 48.
  const int32_t m = static_cast<int32_t>(std::nearbyint(16.0 * (2.0 - bulge * bulge) + 16.0));
  const float h = alpha * p;
  const float outer = static_cast<float>(m);
  const float inner = HALOINNER * outer;
  glBegin(GL_TRIANGLES);
  for (int32_t k = 0; k < m; ++k) {
    // Grey applies only to the two rim vertices of the inner triangle. The centre and the whole
    // outer band, its inner edge included, are white.
    glColor4f(HALORIMGREY, HALORIMGREY, HALORIMGREY, h);
    vertexAt(CIRCLEPOINT(x, y, inner, k, m));
    vertexAt(CIRCLEPOINT(x, y, inner, k + 1, m));
    glColor4f(1.0f, 1.0f, 1.0f, h);
    glVertex2f(x, y);
    vertexAt(CIRCLEPOINT(x, y, inner, k, m));
    vertexAt(CIRCLEPOINT(x, y, inner, k + 1, m));
    vertexAt(CIRCLEPOINT(x, y, outer, k, m));
    vertexAt(CIRCLEPOINT(x, y, outer, k, m));
    vertexAt(CIRCLEPOINT(x, y, inner, k + 1, m));
    vertexAt(CIRCLEPOINT(x, y, outer, k + 1, m));
  }
  glEnd();
}

// Texture 0 draws no square (the one change to the painter's picture since then).
void drawBadge(float x, float y, int32_t angle, uint32_t texture, float p, float alpha) {
  // White at rest, black at full pulse.
  glColor4f(1.0f - p, 1.0f - p, 1.0f - p, alpha);
  // Leaves the same matrix and texture state as the full path, since drawHandles places the move
  // arrows in absolute coordinates.
  if (texture == 0) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    return;
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Translate before rotate, so that the square turns about its own centre.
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

// Emits vertices only: call it between glBegin(GL_TRIANGLES) and glEnd.
void arrow(float tipX, float tipY, float baseX1, float baseY1, float baseX2, float baseY2) {
  glVertex2f(baseX1, baseY1);
  glVertex2f(tipX, tipY);
  glVertex2f(baseX2, baseY2);
}

// handles 1 draws four move arrows, 2 draws two resize arrows, other values none.
void drawHandles(const PAINTITEM& item, const VIEWSTATE& view, float alpha) {
  const float x = static_cast<float>(item.x), y = static_cast<float>(item.y);
  // A whole number from 0 to 3, as the sine's magnitude is rounded.
  const float w = static_cast<float>(
      std::nearbyint(std::fabs(WOBBLEAMPLITUDE * std::sin(WOBBLESPEED * TIMER::SECONDS()))));
  glColor4f(1.0f, 1.0f, 1.0f, alpha);
  if (item.handles == 1) {
    glBegin(GL_TRIANGLES);
    arrow(x + w + MOVEFAR, y, x + w + MOVENEAR, y + ARROWHALF, x + w + MOVENEAR, y - ARROWHALF);
    arrow(x - w - MOVEFAR, y, x - w - MOVENEAR, y + ARROWHALF, x - w - MOVENEAR, y - ARROWHALF);
    arrow(x, y + w + MOVEFAR, x + ARROWHALF, y + w + MOVENEAR, x - ARROWHALF, y + w + MOVENEAR);
    arrow(x, y - w - MOVEFAR, x + ARROWHALF, y - w - MOVENEAR, x - ARROWHALF, y - w - MOVENEAR);
    glEnd();
  } else if (item.handles == 2) {
    // Direction from the item to the previous mouse position, in whole degrees. It turns the x
    // axis towards the mouse, so the arrows below need only x offsets.
    const double d = std::nearbyint(std::atan2(static_cast<double>(view.prevMouseY - y), static_cast<double>(view.prevMouseX - x)) * 180.0 / 3.141);
    const float n = static_cast<float>(item.radius);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(x, y, 0.0f);
    glRotatef(static_cast<float>(d), 0.0f, 0.0f, 1.0f);
    glBegin(GL_TRIANGLES);
    // With radius 40 and w = 2 the outer arrow runs from 47 to 52, the inner one from 33 to 28.
    arrow(n + w + RESIZEFAR, 0.0f, n + w + RESIZENEAR, ARROWHALF, n + w + RESIZENEAR, -ARROWHALF);
    arrow(n - w - RESIZEFAR, 0.0f, n - w - RESIZENEAR, ARROWHALF, n - w - RESIZENEAR, -ARROWHALF);
    glEnd();
    glLoadIdentity();
  }
}

}  // namespace

// Layers blend over one another, so the order of calls is part of the picture. The disc, ring and
// halo use the caller's modelview matrix, while the badge resets it to identity: they line up only
// if it was identity on entry.
void TOOLPAINT(PAINTITEM* item, VIEWSTATE* view) {
  if (item == nullptr || view == nullptr) return;
  const float x = static_cast<float>(item->x), y = static_cast<float>(item->y);
  const int32_t n = item->radius;

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  drawDisc(x, y, n, item->alpha);
  if (item->ringOn != 0) {
    drawRing(x, y, n, item->ringColor, item->alpha);
  } else {
    drawOutline(x, y, n, item->alpha);
  }
  const float p = advancePulse(item->pulse, item->handles);
  drawHalo(x, y, p, item->alpha);
  drawBadge(x, y, item->angle, item->texture, p, item->alpha);
  // Holding an item hides the handles, but the pulse above has still advanced.
  if (view->heldItem == 0 && item->handles != 0) drawHandles(*item, *view, item->alpha);
  glDisable(GL_BLEND);
}

}  // namespace reference
