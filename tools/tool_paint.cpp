#include "tools/tool_paint.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/gl_window.h"
#include "platform/sim_clock.h"
#include "render/gl_entry_points.h"
#include "render/shader.h"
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

// Texture 0 draws no square: a tool without a picture shows its disc, ring and halo alone. The GL
// state left behind is the same either way (the badge's colour, identity modelview, no texturing).
void drawBadge(float x, float y, int32_t angle, uint32_t texture, float p, float alpha) {
  glColor4f(1.0f - p, 1.0f - p, 1.0f - p, alpha);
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

// The same disc, ring, halo and badge from a few dozen triangles: octagon bands that cover each
// layer and the badge's quad, each pixel working out what the segments above give it (which segment
// it lies in, which side of that segment's chord, and how far between the ring's chords), so a level
// of many instances costs the driver a few dozen corners each instead of some 1,700. The outline (a
// one-pixel line loop) and rings too small for their band keep the segments.
const char* const SHAPEVERTEXSOURCE = R"(#version 110
// Each corner carries its layer's colour and, in its texture coordinate, where it lies from the
// instance's centre (the badge: its texel), the layer and the segment count.
varying vec4 shape;
void main()
{
    gl_Position = ftransform();
    gl_FrontColor = gl_Color;
    shape = gl_MultiTexCoord0;
}
)";

const char* const SHAPEFRAGMENTSOURCE = R"(#version 110
// Layers: 0 disc, 1 ring, 2 halo, 3 badge. n segments of a circle of radius n: segment k runs from
// angle k * step to (k + 1) * step, clockwise from straight up, with 3.141 for pi, so the last one
// ends a little short of a full turn and the sliver beyond belongs to no segment. Inside a segment
// every layer is bounded by chords parallel to the segment's outer chord and its colour varies
// only across them, so the distance t along the segment's middle decides everything.
uniform sampler2D badge;
varying vec4 shape;

void main()
{
    float layer = shape.z;
    if (layer > 2.5) {
        gl_FragColor = shape.w > 0.5 ? texture2D(badge, shape.xy) * gl_Color : gl_Color;
        return;
    }
    vec2 q = shape.xy;
    float n = shape.w;
    float step = (360.0 / n) * (3.141 / 180.0);
    float angle = dot(q, q) > 0.0 ? atan(q.x, q.y) : 0.0;
    if (angle < 0.0) angle += 6.28318530718;
    float k = floor(angle / step);
    if (k >= n) discard;
    float middle = (k + 0.5) * step;
    float t = dot(q, vec2(sin(middle), cos(middle)));
    float chord = cos(0.5 * step);  // how far a chord of a circle of radius 1 lies from its centre
    if (layer < 0.5) {
        if (t > n * chord) discard;
        gl_FragColor = gl_Color;
    } else if (layer < 1.5) {  // full on the circle's chord, clear on the chords 5 units in and out
        float a = 1.0 - abs(t - n * chord) / (5.0 * chord);
        if (a <= 0.0) discard;
        gl_FragColor = vec4(gl_Color.rgb, gl_Color.a * a);
    } else {  // white at the centre to grey on the inner circle, white from there to the edge
        if (t > n * chord) discard;
        float inner = 0.8 * n * chord;
        float grey = t < inner ? 1.0 - 0.3 * t / inner : 1.0;
        gl_FragColor = vec4(grey, grey, grey, gl_Color.a);
    }
}
)";

// The inside of a disc, where the program above would only pass the colour on: the same corners
// placed the same way, so the two fit edge to edge, without the per-pixel angle and chord work.
const char* const FLATFRAGMENTSOURCE = R"(#version 110
void main()
{
    gl_FragColor = gl_Color;
}
)";

constexpr float LAYERDISC = 0.0f, LAYERRING = 1.0f, LAYERHALO = 2.0f, LAYERBADGE = 3.0f;
// Below this radius the ring's inner chords cross the centre; the segments draw such rings.
constexpr int32_t SMALLESTSHADEDRING = 6;

struct SHAPEVERTEX {
  float x, y;
  float r, g, b, a;
  float s, t, layer, segments;
};

std::vector<SHAPEVERTEX> shapes;
std::vector<SHAPEVERTEX> flats;  // the discs' insides, drawn by the flat program

// The painter's programs of the current context, made on first use; null where there are no
// shaders or they did not build (the segments are drawn then).
struct SHAPEPROGRAMS {
  SHADERPROGRAM shape;
  SHADERPROGRAM flat;
};
const SHAPEPROGRAMS* shapePrograms() {
  static std::unordered_map<uint64_t, SHAPEPROGRAMS> programs;  // by context
  const uint64_t context = platform::currentGlContextSerial();
  if (context == 0 || GLEXT::shaderSupport == 0) return nullptr;
  auto found = programs.find(context);
  if (found == programs.end()) {
    SHAPEPROGRAMS made;
    SHADER::LINKSTRINGS(made.shape, SHAPEVERTEXSOURCE, SHAPEFRAGMENTSOURCE, "Painter");
    SHADER::LINKSTRINGS(made.flat, SHAPEVERTEXSOURCE, FLATFRAGMENTSOURCE, "Painter");
    found = programs.emplace(context, made).first;
  }
  const SHAPEPROGRAMS& made = found->second;
  return made.shape.program != 0 && made.flat.program != 0 ? &made : nullptr;
}

void corner(float x, float y, float dx, float dy, const float rgba[4], float layer, float segments) {
  shapes.push_back({x + dx, y + dy, rgba[0], rgba[1], rgba[2], rgba[3], dx, dy, layer, segments});
}

// A band of SIDES trapezoids around (x, y) between the radii inner and outer of a polygon whose
// sides touch the circle of radius outer, so the whole circle lies inside (inner 0: a fan), with
// corners that know their offset from the centre.
constexpr int SIDES = 8;

// The octagon's corners on the unit circle, clockwise from straight up, the first again at the end.
const std::array<std::pair<float, float>, SIDES + 1>& octagon() {
  static const auto unit = [] {
    std::array<std::pair<float, float>, SIDES + 1> u{};
    for (int k = 0; k <= SIDES; ++k) {
      const double a = 2.0 * M_PI * (k % SIDES) / SIDES;
      u[static_cast<size_t>(k)] = {static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a))};
    }
    return u;
  }();
  return unit;
}

void shapeBand(float x, float y, float inner, float outer, const float rgba[4], float layer, float segments) {
  const auto& unit = octagon();
  const float out = outer / static_cast<float>(std::cos(M_PI / SIDES)) + 0.5f;
  for (int k = 0; k < SIDES; ++k) {
    const auto [s0, c0] = unit[static_cast<size_t>(k)];
    const auto [s1, c1] = unit[static_cast<size_t>(k) + 1];
    if (inner > 0.0f) {
      corner(x, y, inner * s0, inner * c0, rgba, layer, segments);
      corner(x, y, out * s0, out * c0, rgba, layer, segments);
      corner(x, y, out * s1, out * c1, rgba, layer, segments);
      corner(x, y, inner * s0, inner * c0, rgba, layer, segments);
      corner(x, y, out * s1, out * c1, rgba, layer, segments);
      corner(x, y, inner * s1, inner * c1, rgba, layer, segments);
    } else {
      corner(x, y, 0.0f, 0.0f, rgba, layer, segments);
      corner(x, y, out * s0, out * c0, rgba, layer, segments);
      corner(x, y, out * s1, out * c1, rgba, layer, segments);
    }
  }
}

// The disc of radius n. Its inside, an octagon within the circle every segment's chord lies beyond,
// is flat colour and goes to the flat program, except the eighth next to straight up, where the
// sliver that belongs to no segment runs to the centre; the rest, out to the band's octagon around
// the circle, goes to the shape program. Both share the octagon's corners, so they meet edge to edge.
void discShapes(float x, float y, int32_t n, const float rgba[4]) {
  const float r = static_cast<float>(n);
  const double chord = std::cos(0.5 * (360.0 / n) * (3.141 / 180.0));  // as the program works it out
  const float inside = static_cast<float>(n * chord - 1.0);
  if (inside < 4.0f) {
    shapeBand(x, y, 0.0f, r, rgba, LAYERDISC, r);
    return;
  }
  shapeBand(x, y, inside, r, rgba, LAYERDISC, r);
  const auto& unit = octagon();
  for (int k = 0; k < SIDES; ++k) {
    const auto [s0, c0] = unit[static_cast<size_t>(k)];
    const auto [s1, c1] = unit[static_cast<size_t>(k) + 1];
    std::vector<SHAPEVERTEX>& to = k == SIDES - 1 ? shapes : flats;  // the last eighth ends straight up
    for (const auto& [dx, dy] : {std::pair{0.0f, 0.0f}, std::pair{inside * s0, inside * c0}, std::pair{inside * s1, inside * c1}})
      to.push_back({x + dx, y + dy, rgba[0], rgba[1], rgba[2], rgba[3], dx, dy, LAYERDISC, r});
  }
}

// The badge as the fixed-function path places it: translated to (x, y), rotated by -angle degrees
// with the rotation the driver builds (sine and cosine of the angle in radians as a float).
void badgeQuad(float x, float y, int32_t angle, bool textured, float p, float alpha) {
  const float radians = static_cast<float>(static_cast<double>(static_cast<float>(-angle)) * M_PI / 180.0);
  const float s = std::sin(radians), c = std::cos(radians);
  const float corners[4][4] = {{-BADGEHALF, -BADGEHALF, 0.0f, 0.0f},
                               {BADGEHALF, -BADGEHALF, 1.0f, 0.0f},
                               {BADGEHALF, BADGEHALF, 1.0f, 1.0f},
                               {-BADGEHALF, BADGEHALF, 0.0f, 1.0f}};
  for (int k : {0, 1, 2, 0, 2, 3}) {
    const auto& v = corners[k];
    shapes.push_back({c * v[0] - s * v[1] + x, s * v[0] + c * v[1] + y, 1.0f - p, 1.0f - p, 1.0f - p, alpha, v[2], v[3],
                      LAYERBADGE, textured ? 1.0f : 0.0f});
  }
}

bool modelviewIsIdentity() {
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  return std::memcmp(m, identity, sizeof m) == 0;
}

// Disc, ring, halo and badge through the painter's program in the order the segments draw them;
// false when the program is not there or the instance needs the segments.
bool paintShapes(const PAINTITEM& item, float p) {
  const int32_t n = item.radius;
  if (item.ringOn == 0 || n < SMALLESTSHADEDRING) return false;
  const SHAPEPROGRAMS* programs = shapePrograms();
  if (programs == nullptr) return false;

  const float x = static_cast<float>(item.x), y = static_cast<float>(item.y), r = static_cast<float>(n);
  const float alpha = item.alpha;
  shapes.clear();
  flats.clear();
  const float disc[4] = {1.0f, 1.0f, 1.0f, DISCOPACITY * alpha};
  discShapes(x, y, n, disc);
  // The ring's inner chords lie at least (r - 5) cos(pi / 6) from the centre, more than r - 7.
  const float ring[4] = {item.ringColor[0], item.ringColor[1], item.ringColor[2], alpha};
  shapeBand(x, y, std::max(0.0f, r - RINGHALFWIDTH - 2.0f), r + RINGHALFWIDTH, ring, LAYERRING, r);
  const float h = alpha * p;
  if (h != 0.0f) {  // a clear halo leaves every pixel as it is
    const double bulge = 2.0 * p - 1.0;
    const float m = static_cast<float>(std::nearbyint(16.0 * (2.0 - bulge * bulge) + 16.0));
    const float halo[4] = {1.0f, 1.0f, 1.0f, h};
    shapeBand(x, y, 0.0f, m, halo, LAYERHALO, m);
  }
  const size_t shapeCorners = shapes.size();
  if (item.texture != 0) badgeQuad(x, y, item.angle, true, p, alpha);  // texture 0: no badge

  GLint previousProgram = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
  const bool identity = modelviewIsIdentity();
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glClientActiveTexture(GL_TEXTURE0);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(SHAPEVERTEX), &shapes[0].x);
  glColorPointer(4, GL_FLOAT, sizeof(SHAPEVERTEX), &shapes[0].r);
  glTexCoordPointer(4, GL_FLOAT, sizeof(SHAPEVERTEX), &shapes[0].s);
  glMatrixMode(GL_MODELVIEW);
  if (!flats.empty()) {
    SHADER::USE(programs->flat);
    glVertexPointer(2, GL_FLOAT, sizeof(SHAPEVERTEX), &flats[0].x);
    glColorPointer(4, GL_FLOAT, sizeof(SHAPEVERTEX), &flats[0].r);
    glTexCoordPointer(4, GL_FLOAT, sizeof(SHAPEVERTEX), &flats[0].s);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(flats.size()));
    glVertexPointer(2, GL_FLOAT, sizeof(SHAPEVERTEX), &shapes[0].x);
    glColorPointer(4, GL_FLOAT, sizeof(SHAPEVERTEX), &shapes[0].r);
    glTexCoordPointer(4, GL_FLOAT, sizeof(SHAPEVERTEX), &shapes[0].s);
  }
  glBindTexture(GL_TEXTURE_2D, item.texture);
  SHADER::USE(programs->shape);
  if (identity) {
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(shapes.size()));
  } else {  // the shapes go through the tool's modelview, the badge through its own placing only
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(shapeCorners));
    glLoadIdentity();
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(shapeCorners), static_cast<GLsizei>(shapes.size() - shapeCorners));
  }
  GLEXT::glUseProgramObjectARB(static_cast<GLhandleARB>(previousProgram));
  glPopClientAttrib();
  // What the segments' badge leaves behind for the tool: identity modelview, the badge's colour,
  // its texture bound and texturing off.
  glLoadIdentity();
  glColor4f(1.0f - p, 1.0f - p, 1.0f - p, alpha);
  glDisable(GL_TEXTURE_2D);
  return true;
}

// The software rasteriser keeps every triangle it is given, set up and binned, until it is handed
// on, and each hand-over wakes its threads. Handed over every few instances, with at most two
// hand-overs still being drawn (a fence each), a level of a thousand instances costs a wake-up per
// sixteen instances and a queue of a few megabytes at most. Without fences each instance is handed
// over alone, and the driver's own limit on its queue bounds the memory.
constexpr int HANDOVERINSTANCES = 16;
constexpr int QUEUEDHANDOVERS = 2;
constexpr GLuint64 HANDOVERWAIT = 1000000000;  // nanoseconds: never hang on a driver that stalls

struct HANDOVERS {
  uint64_t context = 0;
  // The fence entry points of that context (GL 3.2 or ARB_sync); null where it has none.
  PFNGLFENCESYNCPROC fenceSync = nullptr;
  PFNGLCLIENTWAITSYNCPROC clientWaitSync = nullptr;
  PFNGLDELETESYNCPROC deleteSync = nullptr;
  int painted = 0;
  GLsync fences[QUEUEDHANDOVERS] = {};
  int oldest = 0;
};
HANDOVERS handovers;

// A new context starts afresh: fences of another are not this one's to wait for.
void followContext() {
  const uint64_t context = platform::currentGlContextSerial();
  if (context == handovers.context && handovers.context != 0) return;
  handovers = HANDOVERS{context};
  auto* fenceSync = reinterpret_cast<PFNGLFENCESYNCPROC>(platform::lookupGlEntryPoint("glFenceSync"));
  auto* clientWaitSync = reinterpret_cast<PFNGLCLIENTWAITSYNCPROC>(platform::lookupGlEntryPoint("glClientWaitSync"));
  auto* deleteSync = reinterpret_cast<PFNGLDELETESYNCPROC>(platform::lookupGlEntryPoint("glDeleteSync"));
  if (fenceSync == nullptr || clientWaitSync == nullptr || deleteSync == nullptr) return;
  handovers.fenceSync = fenceSync;
  handovers.clientWaitSync = clientWaitSync;
  handovers.deleteSync = deleteSync;
}

void handOver() {
  followContext();
  if (handovers.fenceSync == nullptr) {
    glFlush();
    return;
  }
  if (++handovers.painted < HANDOVERINSTANCES) return;
  handovers.painted = 0;
  GLsync& fence = handovers.fences[handovers.oldest];
  handovers.oldest = (handovers.oldest + 1) % QUEUEDHANDOVERS;
  if (fence != nullptr) {
    handovers.clientWaitSync(fence, 0, HANDOVERWAIT);  // flushed when it was made
    handovers.deleteSync(fence);
  }
  fence = handovers.fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
}

// The instance selected in the panel: a dashed yellow ring just outside its own.
void drawSelection(float x, float y, int32_t radius) {
  const float r = static_cast<float>(std::max(radius, 12)) + 6.0f;
  constexpr int SEGMENTS = 48;
  glDisable(GL_TEXTURE_2D);
  glLineWidth(2.0f);
  glColor4f(1.0f, 0.85f, 0.2f, 0.95f);
  glBegin(GL_LINES);
  for (int i = 0; i < SEGMENTS; i += 2) {
    const float a = 6.2831853f * static_cast<float>(i) / SEGMENTS, b = 6.2831853f * static_cast<float>(i + 1) / SEGMENTS;
    glVertex2f(x + r * std::cos(a), y + r * std::sin(a));
    glVertex2f(x + r * std::cos(b), y + r * std::sin(b));
  }
  glEnd();
  glLineWidth(1.0f);
}

}  // namespace

float TOOLPAINTING::ADVANCEPULSE(float* pulse, int32_t handles) { return advancePulse(pulse, handles); }

extern "C" void TOOLPAINT(PAINTITEM* item, VIEWSTATE* view) {
  if (item == nullptr || view == nullptr) return;
  const float x = static_cast<float>(item->x), y = static_cast<float>(item->y);
  const int32_t n = item->radius;

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (TOOLS::NOTEPAINT(item->handles)) drawSelection(x, y, n);

  const float p = advancePulse(item->pulse, item->handles);
  if (paintShapes(*item, p)) {
    if (view->heldItem == 0 && item->handles != 0) drawHandles(*item, *view, item->alpha);
    glDisable(GL_BLEND);
    handOver();
    return;
  }

  // Disc, ring or outline, and halo go to GL from one vertex array in three draws.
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
  handOver();
}
