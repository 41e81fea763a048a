// The picture of a fixed scene (a swarm of particles with their trails and glow, in a game with and
// without white margins) drawn by the frame renderer and by the frame as it was drawn before the
// speed work (reference_frame.cpp, with the 9-tap blur), with and without the scene drawn into the
// glow's first pass and with the blur worked out on the processor: every channel of every window pixel within 2 of 255. Two games fill their
// buffer's width exactly (512 and 1024 wide), so that the blur meets the texture edge on both
// sides; the 1024-wide game is shown smaller than its size, the others larger or at it.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree.h"
#include "gl_test_context.h"
#include "platform/timer.h"
#include "reference_frame.h"
#include "render/frame_renderer.h"
#include "render/gl_context.h"
#include "render/gl_entry_points.h"
#include "render/shader.h"
#include "test_support.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace {

constexpr int WINDOW_W = 800;
constexpr int WINDOW_H = 600;
constexpr int FRAMES = 12;

double fakeNow = 0.0;
double fakeClock() { return fakeNow; }

void freeParticles() {
  while (PARTICLES::particleList != nullptr) {
    PARTICLE* p = PARTICLES::particleList;
    PARTICLES::particleList = p->next;
    std::free(p);
  }
}

// The same swarm every time: streaks of every colour, fast and slow, some held in place.
void makeSwarm(int W, int H) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), speed(-300.0f, 300.0f);
  for (int i = 0; i < 600; ++i) {
    auto* p = static_cast<PARTICLE*>(std::malloc(sizeof(PARTICLE)));
    *p = PARTICLE{};
    p->position = {unit(random) * static_cast<float>(W), unit(random) * static_cast<float>(H)};
    p->previous = {p->position.x - speed(random) / 60.0f, p->position.y - speed(random) / 60.0f};
    p->velocity = {speed(random), speed(random)};
    p->life = 0.05f + unit(random);
    p->color[0] = unit(random);
    p->color[1] = unit(random);
    p->color[2] = unit(random);
    p->hold = i % 9 == 0 ? 1 : 0;
    p->next = PARTICLES::particleList;
    PARTICLES::particleList = p;
  }
}

class PictureReferenceTest : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  static void SetUpTestSuite() {
    gl = new testsupport::GlTestContext(WINDOW_W, WINDOW_H);
    INIT_GL(testsupport::GlTestContext::lookup());
  }
  static void TearDownTestSuite() {
    GLEXT::RESET();
    delete gl;
    gl = nullptr;
  }
  static inline testsupport::GlTestContext* gl = nullptr;

  void SetUp() override {
    TIMER::SETCLOCKFORTESTS(fakeClock);
    TREE::CLEAR(APP::document);
    APP::document = TREE::INIT();
    TREE::SETINT(APP::document, "width", GetParam().first);
    TREE::SETINT(APP::document, "hight", GetParam().second);
    TREE::SETSTRING(APP::document, "Cave[1].NextLevel", "");
    RENDER::currentLevel = TREE::SUBTREE(TREE::FIND(APP::document, "Cave[1]"));
    TOOLS::viewState = VIEWSTATE{};
  }
  void TearDown() override {
    freeParticles();
    PARTICLES::particleClock = 0.0;
    RENDER::RELEASE();
    RENDER::blurWay = RENDER::BLURWAY::AUTOMATIC;
    RENDER::currentLevel = nullptr;
    TREE::CLEAR(APP::document);
    APP::document = TREE::INIT();
    TIMER::SETCLOCKFORTESTS(nullptr);
  }

  // The blur programs with and without the scene drawn into the first pass, or the processor's blur.
  enum class WAY { PROGRAMSWITHSCENE, PROGRAMS, PROCESSOR };
  void compare(WAY way);

  // The window after FRAMES frames of the swarm, 1/60 s apart, from empty buffers.
  template <class DrawFrame>
  std::vector<uint8_t> run(DrawFrame drawFrame) {
    freeParticles();
    makeSwarm(GetParam().first, GetParam().second);
    fakeNow = 100.0;
    PARTICLES::particleClock = 0.0;
    glViewport(0, 0, WINDOW_W, WINDOW_H);
    glClearColor(0.3f, 0.2f, 0.1f, 1.0f);  // what was there before: every pixel must be drawn over
    glClear(GL_COLOR_BUFFER_BIT);
    for (int frame = 0; frame < FRAMES; ++frame) {
      drawFrame();
      fakeNow += 1.0 / 60.0;
    }
    glFinish();
    return testsupport::GlTestContext::readPixels(0, 0, WINDOW_W, WINDOW_H);
  }
};

// The renderer with the scene drawn into the glow's first pass (BlurScene), without it (two passes),
// and with the blur worked out on the processor, against the reference.
void PictureReferenceTest::compare(WAY way) {
  const int W = GetParam().first, H = GetParam().second;
  testsupport::LogCapture log;
  const std::string shaders = SHADER_DIR;
  const std::string referenceShaders = REFERENCE_SHADER_DIR;
  SHADER::COMPILE(RENDER::blurProgram, shaders + "/Blur");
  SHADER::COMPILE(RENDER::trailProgram, shaders + "/Schweif");
  if (way != WAY::PROGRAMS) SHADER::COMPILE(RENDER::blurSceneProgram, shaders + "/BlurScene");
  RENDER::blurWay = way == WAY::PROCESSOR ? RENDER::BLURWAY::PROCESSOR : RENDER::BLURWAY::PROGRAMS;
  reference::FRAMESETUP(referenceShaders + "/Blur", shaders + "/Schweif");
  ASSERT_EQ(0, LOG::HASERROR()) << log.text();

  const std::vector<uint8_t> now = run([] { RENDER::FRAME(0, 0, WINDOW_W, WINDOW_H); });
  const std::vector<uint8_t> before = run([W, H] { reference::FRAME(WINDOW_W, WINDOW_H, W, H); });
  reference::FRAMERELEASE();

  ASSERT_EQ(now.size(), before.size());
  int worst = 0, lit = 0;
  size_t worstAt = 0;
  for (size_t i = 0; i < now.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c) {
      const int d = std::abs(int(now[i + c]) - int(before[i + c]));
      if (d > worst) worst = d, worstAt = i / 4;
    }
    lit += before[i] + before[i + 1] + before[i + 2] > 60 && before[i] + before[i + 1] + before[i + 2] < 765;
  }
  EXPECT_LE(worst, 2) << "at pixel (" << worstAt % WINDOW_W << ", " << worstAt / WINDOW_W << ")";
  EXPECT_GT(lit, 1000) << "the scene shows too little to compare";
}

TEST_P(PictureReferenceTest, SameSwarmSamePictureWithinTwoOf255) { compare(WAY::PROGRAMSWITHSCENE); }

TEST_P(PictureReferenceTest, SameSwarmSamePictureWithinTwoOf255WithoutTheSceneInTheBlurPass) { compare(WAY::PROGRAMS); }

TEST_P(PictureReferenceTest, SameSwarmSamePictureWithinTwoOf255WithTheBlurOnTheProcessor) { compare(WAY::PROCESSOR); }

INSTANTIATE_TEST_SUITE_P(GameSizes, PictureReferenceTest,
                         ::testing::Values(std::make_pair(640, 400), std::make_pair(800, 600), std::make_pair(300, 500),
                                           std::make_pair(512, 256), std::make_pair(1024, 640)));

}  // namespace
