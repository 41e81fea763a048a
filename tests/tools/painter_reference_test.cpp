// The painter against the painter as it was before the speed work (reference_painter.cpp): the same
// instances (outlines and rings of several sizes, every pulse, both kinds of handles, turned
// badges, overlapping) painted over the same background give the same picture within 2 of 255 per
// channel, and leave the same pulses, bit for bit: with the painter's shader and without shaders
// (the segments), and with a tool's own modelview in place when it paints.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <vector>

#include "gl_test_context.h"
#include "platform/gl_window.h"
#include "platform/timer.h"
#include "reference_painter.h"
#include "render/gl_entry_points.h"
#include "render/shader.h"
#include "tools/tool_host.h"
#include "tools/tool_paint.h"

namespace {

constexpr int SIZE = 512;

double fakeNow = 0.0;
double fakeClock() { return fakeNow; }

struct Instance {
  int32_t x, y, radius, angle, ringOn, handles;
  float ring[3], alpha, pulse;
};

const Instance SCENE[] = {
    {100, 100, 10, 0, 0, 0, {1, 1, 1}, 1.0f, 0.0f},
    {200, 110, 37, 33, 1, 1, {0.2f, 0.9f, 0.4f}, 0.8f, 0.3f},
    {260, 300, 120, 270, 1, 2, {1.0f, 0.3f, 0.1f}, 0.7f, 1.0f},
    {300, 320, 60, -45, 0, 1, {0, 0, 1}, 0.5f, 0.6f},  // overlaps the one before
    {420, 420, 25, 180, 1, 0, {0.5f, 0.5f, 1.0f}, 0.25f, 0.9f},
    {60, 430, 45, 90, 0, 2, {1, 1, 0}, 1.0f, 0.5f},
};

class PainterReferenceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gl = new testsupport::GlTestContext(SIZE, SIZE); }
  static void TearDownTestSuite() {
    delete gl;
    gl = nullptr;
    GLEXT::RESET();
  }
  static inline testsupport::GlTestContext* gl = nullptr;

  void SetUp() override {
    TIMER::SETCLOCKFORTESTS(fakeClock);
    // A badge picture with something to see: a coloured checkerboard with a see-through corner.
    std::vector<uint32_t> texels(16 * 16);
    for (int i = 0; i < 16 * 16; ++i)
      texels[static_cast<size_t>(i)] = ((i / 16 + i % 16) % 2 ? 0xFF20A0F0u : 0xFFF0F020u) & (i < 40 ? 0x80FFFFFFu : 0xFFFFFFFFu);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  void TearDown() override {
    glDeleteTextures(1, &texture);
    TOOLS::frameClock = 0.0;
    TIMER::SETCLOCKFORTESTS(nullptr);
  }

  // Paints the scene over a gradient with the given painter, three frames running (the pulses
  // move); gives the picture and the pulses.
  template <class Painter>
  std::vector<uint8_t> paint(Painter painter, int32_t heldItem, bool toolModelview, std::vector<float>& pulses) {
    testsupport::GlTestContext::drawInPixels(SIZE, SIZE);
    glBegin(GL_QUADS);
    glColor3f(0.1f, 0.0f, 0.3f);
    glVertex2f(0, 0);
    glVertex2f(SIZE, 0);
    glColor3f(0.6f, 0.5f, 0.2f);
    glVertex2f(SIZE, SIZE);
    glVertex2f(0, SIZE);
    glEnd();
    pulses.clear();
    for (const Instance& in : SCENE) pulses.push_back(in.pulse);
    VIEWSTATE view{};
    view.heldItem = heldItem;
    view.prevMouseX = 350;
    view.prevMouseY = 120;
    for (int frame = 0; frame < 3; ++frame) {
      fakeNow = 10.0 + 0.07 * frame;  // the handles wobble
      TOOLS::frameClock = 0.05;
      for (size_t i = 0; i < std::size(SCENE); ++i) {
        const Instance& in = SCENE[i];
        PAINTITEM item{};
        item.x = in.x;
        item.y = in.y;
        item.radius = in.radius;
        item.angle = in.angle;
        item.ringOn = in.ringOn;
        item.ringColor[0] = in.ring[0];
        item.ringColor[1] = in.ring[1];
        item.ringColor[2] = in.ring[2];
        item.alpha = in.alpha;
        item.pulse = &pulses[i];
        item.handles = in.handles;
        item.texture = i == 4 ? 0 : texture;  // a tool without a picture
        if (toolModelview) {
          glMatrixMode(GL_MODELVIEW);
          glLoadIdentity();
          glTranslatef(13.0f, -7.0f, 0.0f);
        }
        painter(&item, &view);
      }
    }
    glFinish();
    return testsupport::GlTestContext::readPixels(0, 0, SIZE, SIZE);
  }

  GLuint texture = 0;
};

struct Case {
  bool shaders;
  int32_t held;
  bool toolModelview;
};

TEST_F(PainterReferenceTest, SamePictureAndPulsesAsBefore) {
  for (const Case c : {Case{true, 0, false}, Case{true, 1, false}, Case{true, 0, true}, Case{false, 0, false},
                       Case{false, 1, true}}) {
    SCOPED_TRACE(::testing::Message() << (c.shaders ? "shaders" : "no shaders") << ", held item " << c.held
                                      << (c.toolModelview ? ", tool's modelview" : ""));
    if (c.shaders) {
      SHADER::INIT(testsupport::GlTestContext::lookup());
      ASSERT_NE(GLEXT::shaderSupport, 0);
    } else {
      GLEXT::RESET();
    }
    std::vector<float> pulses, referencePulses;
    const auto now = paint(TOOLPAINT, c.held, c.toolModelview, pulses);
    const auto before = paint(reference::TOOLPAINT, c.held, c.toolModelview, referencePulses);
    ASSERT_EQ(pulses.size(), referencePulses.size());
    for (size_t i = 0; i < pulses.size(); ++i)
      EXPECT_EQ(std::bit_cast<uint32_t>(pulses[i]), std::bit_cast<uint32_t>(referencePulses[i])) << "instance " << i;
    int worst = 0;
    size_t worstAt = 0, differing = 0;
    for (size_t i = 0; i < now.size(); ++i) {
      if (i % 4 == 3) continue;
      const int d = std::abs(int(now[i]) - int(before[i]));
      differing += d != 0;
      if (d > worst) worst = d, worstAt = i / 4;
    }
    EXPECT_LE(worst, 2) << "at pixel (" << worstAt % SIZE << ", " << worstAt / SIZE << "); " << differing
                        << " channels differ";
  }
  EXPECT_EQ(testsupport::GlTestContext::takeGlError(), 0u);
}

// With shaders a ringed instance is a few dozen triangles for the driver; the segments of the
// same instance are hundreds. An outline keeps its segments.
TEST_F(PainterReferenceTest, ARingedInstanceReachesTheDriverAsAFewTriangles) {
  using BeginQuery = void (*)(GLenum, GLuint);
  using EndQuery = void (*)(GLenum);
  using GenQueries = void (*)(GLsizei, GLuint*);
  using GetQueryObjectuiv = void (*)(GLuint, GLenum, GLuint*);
  const auto begin = reinterpret_cast<BeginQuery>(SDL_GL_GetProcAddress("glBeginQuery"));
  const auto end = reinterpret_cast<EndQuery>(SDL_GL_GetProcAddress("glEndQuery"));
  const auto gen = reinterpret_cast<GenQueries>(SDL_GL_GetProcAddress("glGenQueries"));
  const auto result = reinterpret_cast<GetQueryObjectuiv>(SDL_GL_GetProcAddress("glGetQueryObjectuiv"));
  ASSERT_TRUE(begin && end && gen && result);
  GLuint query = 0;
  gen(1, &query);
  auto primitives = [&](int32_t ringOn) {
    float pulse = 0.5f;
    VIEWSTATE view{};
    PAINTITEM item{};
    item.x = 200;
    item.y = 200;
    item.radius = 120;
    item.ringOn = ringOn;
    item.ringColor[0] = 1.0f;
    item.alpha = 1.0f;
    item.pulse = &pulse;
    item.texture = texture;
    begin(GL_PRIMITIVES_GENERATED, query);
    TOOLPAINT(&item, &view);
    end(GL_PRIMITIVES_GENERATED);
    GLuint count = 0;
    result(query, GL_QUERY_RESULT, &count);
    return count;
  };
  SHADER::INIT(testsupport::GlTestContext::lookup());
  EXPECT_LE(primitives(1), 60u);
  EXPECT_GE(primitives(0), 120u);
  GLEXT::RESET();
  EXPECT_GE(primitives(1), 360u);
  EXPECT_EQ(testsupport::GlTestContext::takeGlError(), 0u);
}

// The painter hands its drawing over every few instances and waits for the hand-over two before,
// by a fence. Fences made in a context that is gone are not waited for in the next one: painting
// on in a new context raises no GL error, and every instance is drawn.
TEST(PainterHandOvers, ANewContextStartsWithoutTheOldOnesFences) {
  const auto paintRow = [](int count) {
    testsupport::GlTestContext::drawInPixels(256, 256);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<float> pulses(static_cast<size_t>(count), 0.0f);
    VIEWSTATE view{};
    for (int i = 0; i < count; ++i) {
      PAINTITEM item{};
      item.x = 8 + (i % 16) * 16;
      item.y = 8 + (i / 16) * 16;
      item.radius = 7;
      item.ringOn = 1;
      item.ringColor[0] = 1.0f;
      item.alpha = 1.0f;
      item.pulse = &pulses[static_cast<size_t>(i)];
      TOOLPAINT(&item, &view);
    }
    glFinish();
    return testsupport::GlTestContext::readPixels(0, 0, 256, 256);
  };
  const int count = 48;  // three hand-overs
  for (int context = 0; context < 2; ++context) {
    SCOPED_TRACE(::testing::Message() << "context " << context);
    testsupport::GlTestContext gl(256, 256);
    SHADER::INIT(testsupport::GlTestContext::lookup());
    ASSERT_NE(platform::lookupGlEntryPoint("glFenceSync"), nullptr);
    const std::vector<uint8_t> picture = paintRow(count);
    for (int i = 0; i < count; ++i) {  // the red ring of each instance, on its right
      const size_t at = 4 * (static_cast<size_t>(8 + (i / 16) * 16) * 256 + static_cast<size_t>(8 + (i % 16) * 16 + 7));
      EXPECT_GT(picture[at], 100) << "instance " << i;
    }
    EXPECT_EQ(testsupport::GlTestContext::takeGlError(), 0u);
    GLEXT::RESET();
  }
}

}  // namespace
