// The painter's lines and rectangles: one pixel wide in the tool's colour, brightening towards white
// and glowing as the shape's pulse rises, with small squares at the ends or corners while it has
// handles and nothing is held, as instances show theirs.
#include "tools/tool_paint.h"

#include <GL/gl.h>

#include <cmath>
#include <cstddef>
#include <initializer_list>

namespace {

constexpr float GLOWWIDTH = 7.0f;    // pixels: the glow reaches 3 beyond each side of the line
constexpr float GLOWOPACITY = 0.5f;  // of alpha x pulse
constexpr float CORNERHALF = 3.0f;   // game units: half the side of a handle square

bool unit(float v) { return v >= 0.0f && v <= 1.0f; }

void corners(const SHAPEITEM& s, float out[4][2], int& count) {
  if (s.kind == TOOL_SHAPE_LINE) {
    const float c[4][2] = {{s.x0, s.y0}, {s.x1, s.y1}, {0, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) out[i][0] = c[i][0], out[i][1] = c[i][1];
    count = 2;
  } else {
    const float c[4][2] = {{s.x0, s.y0}, {s.x1, s.y0}, {s.x1, s.y1}, {s.x0, s.y1}};
    for (int i = 0; i < 4; ++i) out[i][0] = c[i][0], out[i][1] = c[i][1];
    count = 4;
  }
}

void outline(const float points[4][2], int count) {
  glBegin(count == 2 ? GL_LINES : GL_LINE_LOOP);
  for (int i = 0; i < count; ++i) glVertex2f(points[i][0], points[i][1]);
  glEnd();
}

}  // namespace

extern "C" void HALCYRA_CALL TOOLSHAPE(const SHAPEITEM* item, VIEWSTATE* view) {
  // Only what the record holds is read: a shorter record than this editor's draws nothing.
  if (item == nullptr || view == nullptr || item->size < static_cast<int32_t>(offsetof(SHAPEITEM, handles) + sizeof(int32_t)))
    return;
  const SHAPEITEM s = *item;
  if (s.kind != TOOL_SHAPE_LINE && s.kind != TOOL_SHAPE_RECTANGLE) return;
  for (float v : {s.x0, s.y0, s.x1, s.y1})
    if (!std::isfinite(v)) return;
  const float alpha = unit(s.alpha) ? s.alpha : (s.alpha > 1.0f ? 1.0f : 0.0f);
  float colour[3];
  for (int i = 0; i < 3; ++i) colour[i] = unit(s.color[i]) ? s.color[i] : (s.color[i] > 1.0f ? 1.0f : 0.0f);

  const float p = TOOLPAINTING::ADVANCEPULSE(item->pulse, s.handles);
  float points[4][2];
  int count = 0;
  corners(s, points, count);

  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (p > 0.0f) {  // the glow under the line, as the halo under a badge
    glLineWidth(GLOWWIDTH);
    glColor4f(1.0f, 1.0f, 1.0f, GLOWOPACITY * alpha * p);
    outline(points, count);
  }
  glLineWidth(1.0f);
  glColor4f(colour[0] + (1.0f - colour[0]) * p, colour[1] + (1.0f - colour[1]) * p, colour[2] + (1.0f - colour[2]) * p,
            alpha);
  outline(points, count);
  if (view->heldItem == 0 && s.handles != 0) {
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glBegin(GL_QUADS);
    for (int i = 0; i < count; ++i) {
      const float x = points[i][0], y = points[i][1];
      glVertex2f(x - CORNERHALF, y - CORNERHALF);
      glVertex2f(x + CORNERHALF, y - CORNERHALF);
      glVertex2f(x + CORNERHALF, y + CORNERHALF);
      glVertex2f(x - CORNERHALF, y + CORNERHALF);
    }
    glEnd();
  }
  glDisable(GL_BLEND);
}
