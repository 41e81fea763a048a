// The painter: what it draws for one instance (recorded through GL feedback) and how it advances the
// instance's pulse.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "gl_feedback.h"
#include "gl_test_context.h"
#include "platform/timer.h"
#include "tools/tool_host.h"
#include "tools/tool_paint.h"

namespace {

using testsupport::FeedbackPrimitive;
using testsupport::FeedbackVertex;

double fakeNow = 0.0;
double fakeClock() { return fakeNow; }

// The middle of the 512 by 512 area used for the feedback capture, far enough from the edges that
// nothing drawn here is clipped.
constexpr float CX = 256.0f, CY = 256.0f;

class ToolPaintTest : public ::testing::Test {
 protected:
  // One window and context for the whole suite: opening a window per test is slow.
  static void SetUpTestSuite() {
    gl = new testsupport::GlTestContext(64, 64);
    // A plain white picture for the badge: a tool's texture as the editor loads it.
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &picture);
    glBindTexture(GL_TEXTURE_2D, picture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  static void TearDownTestSuite() {
    glDeleteTextures(1, &picture);
    delete gl;
    gl = nullptr;
  }
  static inline testsupport::GlTestContext* gl = nullptr;
  static inline GLuint picture = 0;

  void SetUp() override {
    ASSERT_NE(gl, nullptr) << "no GL context";
    TIMER::SETCLOCKFORTESTS(fakeClock);
    fakeNow = 0.0;  // sin(0): no wobble
    TOOLS::frameClock = 0.0;
    item.x = static_cast<int32_t>(CX);
    item.y = static_cast<int32_t>(CY);
    item.radius = 10;
    item.alpha = 0.8f;
    item.ringColor[0] = 0.0f;
    item.ringColor[1] = 1.0f;
    item.ringColor[2] = 0.5f;
    item.pulse = &pulse;
    item.texture = picture;
  }
  void TearDown() override {
    TIMER::SETCLOCKFORTESTS(nullptr);
    TOOLS::frameClock = 0.0;
  }

  // Runs the painter in feedback mode, which returns the transformed primitives in drawing order
  // in place of pixels. Each call also advances the pulse by the current frame clock.
  std::vector<FeedbackPrimitive> paint() {
    return testsupport::captureFeedback(512, 512, [this] { TOOLPAINT(&item, &view); });
  }

  static float distance(const FeedbackVertex& v) { return std::hypot(v.x - CX, v.y - CY); }
  static bool near(float a, float b) { return std::fabs(a - b) < 0.01f; }

  // Triangles whose vertices all lie in the annulus [lo, hi] around the centre, or touch the centre.
  static int trianglesWithin(const std::vector<FeedbackPrimitive>& drawn, float lo, float hi) {
    int n = 0;
    for (const auto& p : drawn) {
      if (p.kind != FeedbackPrimitive::POLYGON) continue;
      bool inside = true;
      for (const auto& v : p.vertices) {
        float d = distance(v);
        if (d > 0.01f && (d < lo - 0.01f || d > hi + 0.01f)) inside = false;
      }
      if (inside) n += static_cast<int>(p.vertices.size()) - 2;
    }
    return n;
  }

  // Area-weighted count of polygons in the ring colour.
  int ringTriangles(const std::vector<FeedbackPrimitive>& drawn) const {
    // A polygon with n corners counts as n - 2 triangles. A quad therefore adds 2 whether GL
    // reports it whole or as two triangles.
    int n = 0;
    for (const auto& p : drawn) {
      if (p.kind == FeedbackPrimitive::POLYGON && near(p.vertices[0].g, 1.0f) && near(p.vertices[0].r, 0.0f) &&
          near(p.vertices[0].b, 0.5f))
        n += static_cast<int>(p.vertices.size()) - 2;
    }
    return n;
  }

  static int count(const std::vector<FeedbackPrimitive>& drawn, FeedbackPrimitive::Kind kind) {
    int n = 0;
    for (const auto& p : drawn) n += p.kind == kind;
    return n;
  }

  // Disc triangles: white at a tenth of alpha, with one corner on the centre.
  int discTriangles(const std::vector<FeedbackPrimitive>& drawn) const {
    // The alpha looked for is 0.1 × 0.8 = 0.08 with the fixture's values. Requiring one corner on
    // the centre and two on the circle rules out any other white triangle.
    int n = 0;
    for (const auto& p : drawn) {
      if (p.kind != FeedbackPrimitive::POLYGON || p.vertices.size() != 3) continue;
      if (!near(p.vertices[0].a, 0.1f * item.alpha) || !near(p.vertices[0].r, 1.0f)) continue;
      int onCentre = 0, onCircle = 0;
      for (const auto& v : p.vertices) {
        if (near(distance(v), 0.0f)) ++onCentre;
        if (std::fabs(distance(v) - item.radius) < 0.05f) ++onCircle;
      }
      n += onCentre == 1 && onCircle == 2;
    }
    return n;
  }

  // Arrow tips of the handles: triangles that reach beyond the halo and the ring.
  std::vector<FeedbackPrimitive> arrows(const std::vector<FeedbackPrimitive>& drawn) const {
    // The badge's corners lie 16 × √2 ≈ 22.6 from the centre, just below the limit of 24, and disc
    // triangles touch the centre. The ring can fall inside the range but has no red, and a halo at
    // pulse 0 has alpha 0.
    std::vector<FeedbackPrimitive> found;
    for (const auto& p : drawn) {
      if (p.kind != FeedbackPrimitive::POLYGON || p.vertices.size() != 3) continue;
      bool far = true;
      for (const auto& v : p.vertices) far = far && distance(v) > 24.0f && distance(v) < 60.0f;
      if (far && near(p.vertices[0].r, 1.0f) && near(p.vertices[0].a, item.alpha)) found.push_back(p);
    }
    return found;
  }

  // Value-initialised, so fields SetUp does not name, such as texture, angle and handles, start at
  // zero.
  PAINTITEM item{};
  VIEWSTATE view{};
  float pulse = 0.0f;
};

TEST_F(ToolPaintTest, CirclePointsStartUpAndTurnClockwiseWithThreeDotOneFourOne) {
  auto p0 = TOOLPAINTING::CIRCLEPOINT(100.0f, 50.0f, 10.0f, 0, 4);
  EXPECT_FLOAT_EQ(p0.x, 100.0f);
  EXPECT_FLOAT_EQ(p0.y, 60.0f);
  auto p1 = TOOLPAINTING::CIRCLEPOINT(100.0f, 50.0f, 10.0f, 1, 4);  // a quarter turn clockwise: right
  EXPECT_NEAR(p1.x, 110.0f, 1e-4);
  EXPECT_NEAR(p1.y, 50.0f + 10.0f * std::cos(90.0f * 3.141f / 180.0f), 1e-5);
  EXPECT_GT(p1.y, 50.0f);  // 3.141 falls short of pi
  // The last point of a full turn lies a little short of the first (about 0.0012 radians).
  auto last = TOOLPAINTING::CIRCLEPOINT(0.0f, 0.0f, 1000.0f, 100, 100);
  // With 3.141 a full turn is 6.282 radians, whose sine is about -0.00119. At radius 1000 the last
  // point is thus about 1.19 to the left, inside the limits of -1.3 and -1 below.
  EXPECT_NEAR(last.x, 1000.0f * std::sin(2.0f * 3.141f), 1e-3);
  EXPECT_LT(last.x, -1.0f);
  EXPECT_GT(last.x, -1.3f);
}

// The radius is also the number of segments. The ring replaces the outline, so the lines vanish
// when it is on, while the disc is drawn either way.
TEST_F(ToolPaintTest, SegmentCountsFollowTheRadius) {
  for (int32_t radius : {10, 100}) {
    SCOPED_TRACE(radius);
    item.radius = radius;
    item.ringOn = 0;
    auto outlined = paint();
    EXPECT_EQ(discTriangles(outlined), radius);
    EXPECT_EQ(count(outlined, FeedbackPrimitive::LINE), radius);  // the closed outline
    EXPECT_EQ(ringTriangles(outlined), 0);

    item.ringOn = 1;
    auto ringed = paint();
    EXPECT_EQ(discTriangles(ringed), radius);
    EXPECT_EQ(count(ringed, FeedbackPrimitive::LINE), 0);
    // That makes 40 triangles at radius 10 and 400 at radius 100.
    EXPECT_EQ(ringTriangles(ringed), 2 * 2 * radius);  // two quads per segment
  }
}

TEST_F(ToolPaintTest, OutlineRunsThroughTheCirclePointsInWhite) {
  item.radius = 10;
  auto drawn = paint();
  std::vector<FeedbackPrimitive> lines;
  for (const auto& p : drawn)
    if (p.kind == FeedbackPrimitive::LINE) lines.push_back(p);
  ASSERT_EQ(lines.size(), 10u);
  for (int k = 0; k < 10; ++k) {
    // Feedback keeps the drawing order, so line k must start at circle point k.
    auto expected = TOOLPAINTING::CIRCLEPOINT(CX, CY, 10.0f, k, 10);
    EXPECT_NEAR(lines[k].vertices[0].x, expected.x, 0.01f);
    EXPECT_NEAR(lines[k].vertices[0].y, expected.y, 0.01f);
    EXPECT_FLOAT_EQ(lines[k].vertices[0].a, 0.8f);
  }
  // Closed by the loop: the last segment ends at point 0.
  EXPECT_NEAR(lines[9].vertices[1].y, CY + 10.0f, 0.01f);
}

TEST_F(ToolPaintTest, RingIsOpaqueOnTheCircleAndClearFiveUnitsAway) {
  item.radius = 40;
  item.ringOn = 1;
  auto drawn = paint();
  int onCircle = 0, atEdge = 0;
  for (const auto& p : drawn) {
    // Picks the ring by its colour, green without red; the white parts fail the red test.
    if (p.kind != FeedbackPrimitive::POLYGON || !near(p.vertices[0].g, 1.0f) || !near(p.vertices[0].r, 0.0f)) continue;
    for (const auto& v : p.vertices) {
      float d = distance(v);
      if (std::fabs(d - 40.0f) < 0.05f) {
        EXPECT_NEAR(v.a, 0.8f, 1e-3);
        ++onCircle;
      } else {
        // With radius 40 a corner may only lie at 35, 40 or 45. Alpha fades from 0.8 on the circle
        // to 0 at both edges.
        EXPECT_TRUE(std::fabs(d - 35.0f) < 0.05f || std::fabs(d - 45.0f) < 0.05f) << d;
        EXPECT_NEAR(v.a, 0.0f, 1e-3);
        ++atEdge;
      }
    }
  }
  // Without these counts the test would also pass if no ring were drawn at all.
  EXPECT_GT(onCircle, 0);
  EXPECT_GT(atEdge, 0);
}

// The pulse changes by 4 per second, up while handles are shown and down otherwise. A frame of
// 0.125 s adds 0.5; later 0.1 s takes 1.0 to 0.6 and 0.15 s takes that to 0. It stays within 0 and
// 1.
TEST_F(ToolPaintTest, PulseRisesAndFallsInAQuarterSecond) {
  item.handles = 1;
  TOOLS::frameClock = 0.125;
  paint();
  EXPECT_FLOAT_EQ(pulse, 0.5f);
  paint();
  EXPECT_FLOAT_EQ(pulse, 1.0f);
  paint();
  EXPECT_FLOAT_EQ(pulse, 1.0f);  // held at the top

  item.handles = 0;
  TOOLS::frameClock = 0.1;
  paint();
  EXPECT_NEAR(pulse, 0.6f, 1e-6);
  TOOLS::frameClock = 0.15;
  paint();
  EXPECT_NEAR(pulse, 0.0f, 1e-6);
  paint();
  EXPECT_FLOAT_EQ(pulse, 0.0f);  // held at the bottom
}

// In the table the halo is largest halfway, 48, and back to 32 at either end, while its alpha
// grows with the pulse (0.8 × 0.5 = 0.4) and the badge darkens from white to black.
TEST_F(ToolPaintTest, HaloAndBadgeFollowThePulse) {
  struct Case {
    float pulse;
    int haloSegments;
    float haloAlpha;
    float badgeGrey;
  } cases[] = {{0.0f, 32, 0.0f, 1.0f}, {0.5f, 48, 0.4f, 0.5f}, {1.0f, 32, 0.8f, 0.0f}, {0.25f, 44, 0.2f, 0.75f}};
  item.radius = 5;  // disc and outline stay well inside the halo
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pulse);
    pulse = c.pulse;  // frameClock 0.0: the pulse stays as set
    auto drawn = paint();
    // The halo's outer radius has the same number as its segment count, and the inner circle lies
    // at 0.8 of it: 48 gives 38.4.
    const float outer = static_cast<float>(c.haloSegments), inner = 0.8f * outer;
    int haloTriangles = 0, badgeQuads = 0;
    for (const auto& p : drawn) {
      if (p.kind != FeedbackPrimitive::POLYGON) continue;
      bool halo = true;
      for (const auto& v : p.vertices) {
        float d = distance(v);
        halo = halo && (near(d, 0.0f) || std::fabs(d - inner) < 0.05f || std::fabs(d - outer) < 0.05f);
      }
      if (halo && p.vertices.size() == 3 && near(p.vertices[0].a, c.haloAlpha) &&
          !(near(p.vertices[0].a, 0.08f))) {
        ++haloTriangles;
      }
      bool badge = true;
      // With no rotation the badge is a square whose corners are 16 from the centre on both axes,
      // which no halo or disc polygon matches.
      for (const auto& v : p.vertices) badge = badge && near(std::fabs(v.x - CX), 16.0f) && near(std::fabs(v.y - CY), 16.0f);
      if (badge) {
        EXPECT_NEAR(p.vertices[0].r, c.badgeGrey, 1e-3);
        EXPECT_NEAR(p.vertices[0].a, 0.8f, 1e-3);
        badgeQuads += static_cast<int>(p.vertices.size()) - 2;
      }
    }
    // Each segment gives three triangles, so 48 segments make 144.
    EXPECT_EQ(haloTriangles, 3 * c.haloSegments);
    EXPECT_EQ(badgeQuads, 2);
  }
}

TEST_F(ToolPaintTest, BadgeTurnsClockwiseByTheAngle) {
  item.angle = 90;
  auto drawn = paint();
  // The texture's lower-left corner (-16, -16) turned a quarter clockwise lands at (-16, +16).
  bool found = false;
  for (const auto& p : drawn) {
    if (p.kind != FeedbackPrimitive::POLYGON) continue;
    for (const auto& v : p.vertices) {
      if (near(v.x, CX - 16.0f) && near(v.y, CY + 16.0f) && near(v.a, 0.8f) && near(v.r, 1.0f)) found = true;
    }
  }
  EXPECT_TRUE(found);
}

// Handles 1 gives four move arrows and 2 gives two resize arrows; other values give none. Any held
// item hides them all.
TEST_F(ToolPaintTest, HandlesOnlyWhileNothingIsHeld) {
  struct Case {
    int32_t handles;
    int32_t heldItem;
    size_t arrows;
  } cases[] = {{0, 0, 0}, {1, 0, 4}, {1, 7, 0}, {2, 0, 2}, {2, 7, 0}, {3, 0, 0}};
  item.radius = 40;
  // The resize arrows turn towards the mouse, so it is put well away from the centre to give a
  // definite direction.
  view.prevMouseX = CX + 100.0f;
  view.prevMouseY = CY;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "handles " << c.handles << " held " << c.heldItem);
    item.handles = c.handles;
    view.heldItem = c.heldItem;
    EXPECT_EQ(arrows(paint()).size(), c.arrows);
  }
}

// The offset is |3 sin(5t)|, rounded: at t = π/10 the sine is 1 and the offset 3, so the right tip
// lies at 43 from the centre.
TEST_F(ToolPaintTest, MoveArrowsWobbleWithTheTimer) {
  item.handles = 1;
  struct Case {
    double t;
    float w;
  } cases[] = {{0.0, 0.0f}, {M_PI / 10.0, 3.0f}, {0.1, 1.0f}};  // |3 sin(0.5)| = 1.44 rounds to 1
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    fakeNow = c.t;
    bool rightTip = false, upTip = false;
    for (const auto& a : arrows(paint())) {
      // Corner 1 of an arrow triangle is its tip. The base distance of 40 holds although the
      // radius here is 10, so the move arrows do not follow the radius.
      rightTip = rightTip || (near(a.vertices[1].x, CX + c.w + 40.0f) && near(a.vertices[1].y, CY));
      upTip = upTip || (near(a.vertices[1].x, CX) && near(a.vertices[1].y, CY + c.w + 40.0f));
    }
    EXPECT_TRUE(rightTip);
    EXPECT_TRUE(upTip);
  }
}

TEST_F(ToolPaintTest, ResizeArrowsPointAlongTheLineToTheMouse) {
  item.handles = 2;
  item.radius = 40;
  struct Case {
    float mouseX, mouseY;
    float outerTipX, outerTipY, innerTipX, innerTipY;
  } cases[] = {
      {CX + 100.0f, CY, CX + 50.0f, CY, CX + 30.0f, CY},         // to the right: 0 degrees
      {CX, CY + 100.0f, CX, CY + 50.0f, CX, CY + 30.0f},         // straight up: 90 degrees
      {CX - 100.0f, CY, CX - 50.0f, CY, CX - 30.0f, CY},         // to the left: 180 degrees
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mouseX << "," << c.mouseY);
    view.prevMouseX = c.mouseX;
    view.prevMouseY = c.mouseY;
    auto found = arrows(paint());
    ASSERT_EQ(found.size(), 2u);
    // The outer arrow is drawn first. The tips lie 10 beyond and 10 inside the circle: 50 and 30
    // at radius 40.
    EXPECT_NEAR(found[0].vertices[1].x, c.outerTipX, 0.05f);
    EXPECT_NEAR(found[0].vertices[1].y, c.outerTipY, 0.05f);
    EXPECT_NEAR(found[1].vertices[1].x, c.innerTipX, 0.05f);
    EXPECT_NEAR(found[1].vertices[1].y, c.innerTipY, 0.05f);
  }
}

TEST_F(ToolPaintTest, LeavesBlendingAndTexturingOffAndTheModelViewClean) {
  item.handles = 2;
  item.angle = 30;
  paint();
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  // In a 4 by 4 matrix stored as 16 values the diagonal sits at 0, 5, 10 and 15, so this compares
  // with the identity.
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f);
  EXPECT_EQ(testsupport::GlTestContext::takeGlError(), 0u);
}

TEST_F(ToolPaintTest, WithoutPulseStateTheBadgeStaysSteady) {
  item.pulse = nullptr;
  item.handles = 1;
  // A frame length above 0 gives the painter a pulse change to make, so the null pointer is really
  // put to the test.
  TOOLS::frameClock = 0.1;
  auto drawn = paint();  // must not write through a null pulse
  EXPECT_EQ(arrows(drawn).size(), 4u);
}

TEST_F(ToolPaintTest, DrawsIntoThePictureAndTextureZeroDrawsNoBadge) {
  // On black, with the pulse at 0: a tool's picture shows at full brightness in the middle; texture 0
  // draws no square, so the middle shows the faint disc alone. Outside the disc nothing changes.
  struct Case {
    const char* what;
    bool textured;
    int centreLeast, centreMost;
  } cases[] = {{"a texture: the badge", true, 200, 255}, {"texture 0: the disc alone", false, 15, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::GlTestContext::drawInPixels(64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    item.x = 32;
    item.y = 32;
    item.radius = 20;
    item.alpha = 1.0f;
    item.texture = c.textured ? picture : 0;
    TOOLPAINT(&item, &view);
    glFinish();
    auto centre = testsupport::GlTestContext::readPixels(32, 32, 1, 1);
    auto corner = testsupport::GlTestContext::readPixels(1, 1, 1, 1);
    EXPECT_GE(centre[0], c.centreLeast);
    EXPECT_LE(centre[0], c.centreMost);
    EXPECT_EQ(corner[0], 0);
  }
}

TEST_F(ToolPaintTest, TextureZeroDrawsNoBadgeWithRingOrOutlineAtEveryPulse) {
  // Both of the painter's ways (the outline's segments and the ring's shaded bands) leave the badge
  // out for texture 0 and draw it for a texture; the halo still follows the pulse.
  struct Case {
    int32_t ringOn, radius;
    float pulse;
  } cases[] = {{0, 10, 0.0f}, {0, 10, 1.0f}, {1, 60, 0.0f}, {1, 60, 0.5f}};
  for (const Case& c : cases) {
    for (bool textured : {true, false}) {
      SCOPED_TRACE(testing::Message() << "ringOn " << c.ringOn << " pulse " << c.pulse << (textured ? " textured" : " texture 0"));
      item.ringOn = c.ringOn;
      item.radius = c.radius;
      item.angle = 0;
      item.alpha = 1.0f;
      item.x = item.y = 32;
      pulse = c.pulse;
      item.texture = textured ? picture : 0;
      testsupport::GlTestContext::drawInPixels(64, 64);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      TOOLPAINT(&item, &view);
      glFinish();
      // Inside the badge and the disc, off the centre: only disc, halo and badge reach it.
      auto inside = testsupport::GlTestContext::readPixels(32 + 6, 32 - 6, 1, 1);
      // The badge at pulse 0 is white, at 1 black over the halo; at 0.5 mid grey.
      if (textured) {
        const int expected = static_cast<int>(std::lround(255.0 * (1.0 - c.pulse)));
        EXPECT_NEAR(inside[0], expected, 6);
      } else {
        // Disc and halo only: faint at pulse 0, the halo's white as the pulse rises (never black).
        EXPECT_GE(inside[0], c.pulse == 0.0f ? 15 : 100);
        EXPECT_LE(inside[0], c.pulse == 0.0f ? 40 : 255);
      }
      EXPECT_EQ(testsupport::GlTestContext::takeGlError(), 0u);
    }
  }
  item.ringOn = 0;
}

// ---- Lines and rectangles ------------------------------------------------------------------------

class ToolShapeTest : public ToolPaintTest {
 protected:
  SHAPEITEM shape{};
  float shapePulse = 0.0f;

  void SetUp() override {
    ToolPaintTest::SetUp();
    shape.size = static_cast<int32_t>(sizeof shape);
    shape.kind = TOOL_SHAPE_LINE;
    shape.color[0] = 1.0f;  // red
    shape.alpha = 1.0f;
    shape.pulse = &shapePulse;
  }

  // The red channel of every pixel of the 64 x 64 picture after drawing the shape on black.
  std::vector<uint8_t> draw() {
    testsupport::GlTestContext::drawInPixels(64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    TOOLSHAPE(&shape, &view);
    glFinish();
    auto rgba = testsupport::GlTestContext::readPixels(0, 0, 64, 64);
    std::vector<uint8_t> red(64 * 64);
    for (size_t k = 0; k < red.size(); ++k) red[k] = rgba[4 * k];
    return red;
  }
  static int at(const std::vector<uint8_t>& red, int x, int y) { return red[static_cast<size_t>(y) * 64 + x]; }
  static int lit(const std::vector<uint8_t>& red) {
    int n = 0;
    for (uint8_t v : red) n += v != 0;
    return n;
  }
};

TEST_F(ToolShapeTest, ALineIsOnePixelWideAndARectangleItsFourEdges) {
  // Pixel centres: a line along row 20 from column 10 to column 50.
  shape.x0 = 10.5f, shape.y0 = 20.5f, shape.x1 = 50.5f, shape.y1 = 20.5f;
  auto line = draw();
  EXPECT_EQ(at(line, 30, 20), 255);
  EXPECT_EQ(at(line, 30, 19), 0);
  EXPECT_EQ(at(line, 30, 21), 0);
  EXPECT_NEAR(lit(line), 40, 1);  // one pixel a column, from 10 to 50
  // The rectangle from (10, 10) to (40, 30): its edges lit, inside and outside dark.
  shape.kind = TOOL_SHAPE_RECTANGLE;
  shape.x0 = 10.5f, shape.y0 = 10.5f, shape.x1 = 40.5f, shape.y1 = 30.5f;
  auto box = draw();
  for (auto [x, y] : {std::pair{25, 10}, {25, 30}, {10, 20}, {40, 20}}) EXPECT_EQ(at(box, x, y), 255) << x << "," << y;
  for (auto [x, y] : {std::pair{25, 20}, {25, 11}, {11, 20}, {5, 5}, {45, 35}}) EXPECT_EQ(at(box, x, y), 0) << x << "," << y;
  EXPECT_NEAR(lit(box), 2 * 30 + 2 * 20, 2);
  EXPECT_EQ(testsupport::GlTestContext::takeGlError(), 0u);
}

TEST_F(ToolShapeTest, HoverGlowsAndBrightensAndShowsTheEndsWhileNothingIsHeld) {
  shape.x0 = 10.5f, shape.y0 = 20.5f, shape.x1 = 50.5f, shape.y1 = 20.5f;
  shape.color[0] = 0.0f, shape.color[1] = 0.0f, shape.color[2] = 1.0f;  // blue: red shows the white
  struct Case {
    const char* what;
    float pulse;
    int32_t handles, held;
    int lineRed;  // on the line: blue brightened towards white by the pulse
    bool glow;    // two rows off the line
    bool ends;    // beside the line's start, where only an end square reaches
  } cases[] = {{"at rest", 0.0f, 0, 0, 0, false, false},
               {"hovered", 1.0f, 1, 0, 255, true, true},
               {"half way", 0.5f, 1, 0, 128, true, true},
               {"held", 1.0f, 1, 7, 255, true, false},
               {"fading, no handles", 0.5f, 0, 0, 128, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shapePulse = c.pulse;  // frameClock 0.0: the pulse stays as set
    shape.handles = c.handles;
    view.heldItem = c.held;
    auto red = draw();
    EXPECT_NEAR(at(red, 30, 20), c.lineRed, 3);
    if (c.glow) {
      EXPECT_NEAR(at(red, 30, 22), 0.5 * 255 * c.pulse, 4);
    } else {
      EXPECT_EQ(at(red, 30, 22), 0);
    }
    EXPECT_EQ(at(red, 8, 20), c.ends ? 255 : 0);
    EXPECT_EQ(at(red, 8, 22), c.ends ? 255 : 0);
  }
  view.heldItem = 0;
}

TEST_F(ToolShapeTest, ThePulseMovesAsAnInstancesDoes) {
  TOOLS::frameClock = 0.1;
  shape.handles = 1;
  draw();
  EXPECT_NEAR(shapePulse, 0.4f, 1e-5);
  shape.handles = 0;
  draw();
  EXPECT_NEAR(shapePulse, 0.0f, 1e-5);
  shape.pulse = nullptr;  // no pulse: steady, never written through
  shape.handles = 1;
  draw();
}

TEST_F(ToolShapeTest, WhatItCannotDrawDrawsNothingAndLeavesTheStateClean) {
  shape.x0 = 10.5f, shape.y0 = 20.5f, shape.x1 = 50.5f, shape.y1 = 20.5f;
  struct Case {
    const char* what;
    void (*spoil)(SHAPEITEM&);
  } cases[] = {{"a record shorter than the fields", [](SHAPEITEM& s) { s.size = 8; }},
               {"an unknown kind", [](SHAPEITEM& s) { s.kind = 3; }},
               {"no kind", [](SHAPEITEM& s) { s.kind = 0; }},
               {"a corner that is not a number", [](SHAPEITEM& s) { s.x1 = std::nanf(""); }},
               {"an endless corner", [](SHAPEITEM& s) { s.y0 = INFINITY; }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SHAPEITEM kept = shape;
    c.spoil(shape);
    shapePulse = 0.5f;
    shape.handles = 1;
    EXPECT_EQ(lit(draw()), 0);
    shape = kept;
  }
  TOOLSHAPE(nullptr, &view);
  TOOLSHAPE(&shape, nullptr);
  draw();  // a good one after them: blending and texturing off, lines one pixel wide again
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLfloat width = 0.0f;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 1.0f);
  EXPECT_EQ(testsupport::GlTestContext::takeGlError(), 0u);
}

}  // namespace
