// The example tools shipped in the editor's tool folder, loaded by the host and run for some frames:
// they answer the protocol, create and steer particles, change the channel volumes, and let the user
// pick and drag their instances through the view record.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree.h"
#include "gl_test_context.h"
#include "test_support.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace {

class ExampleToolsTest : public ::testing::Test {
 protected:
  // One window and context for the whole suite: opening a window per test is slow.
  static void SetUpTestSuite() { gl = new testsupport::GlTestContext(640, 480); }
  static void TearDownTestSuite() {
    delete gl;
    gl = nullptr;
  }
  static inline testsupport::GlTestContext* gl = nullptr;

  void SetUp() override {
    ASSERT_NE(gl, nullptr) << "no GL context";
    TREE::CLEAR(APP::config);
    APP::config = TREE::INIT();
    TREE::SETSTRING(APP::config, "ToolFile", std::string(RUN_EDITOR_DIR) + "/tools/");
    TREE::SETSTRING(APP::config, "TextureFile", std::string(RUN_EDITOR_DIR) + "/textures/");
    TOOLS::viewState = VIEWSTATE{};
    TOOLS::viewState.gameWidth = 640.0f;
    TOOLS::viewState.gameHeight = 480.0f;
    TOOLS::frameClock = 0.0;
    PARTICLES::particleClock = 0.0;
    LOADTOOLS();
    TOOLS::SETMUSIC(volumes);
    TOOLS::RESET();
    level = TREE::INIT();
  }

  void TearDown() override {
    TOOLS::UNLOAD();
    while (PARTICLES::particleList != nullptr) {
      PARTICLE* p = PARTICLES::particleList;
      PARTICLES::particleList = p->next;
      std::free(p);
    }
    TREE::CLEAR(level);
    TREE::CLEAR(APP::config);
  }

  // One frame as the renderer runs it, with a little real time in between: the tools keep time
  // with their own clock.
  void frame() {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 0, 480, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    PARTICLES::UPDATE();
    TOOLS::BLURPASS();
    TOOLS::FRAME(&TOOLS::viewState);
    TOOLS::viewState.prevMouseX = TOOLS::viewState.mouseX;
    TOOLS::viewState.prevMouseY = TOOLS::viewState.mouseY;
    TOOLS::viewState.prevMouseButtons = TOOLS::viewState.mouseButtons;
  }

  static int particleCount() {
    int n = 0;
    for (PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next) ++n;
    return n;
  }

  static PARTICLE* addParticle(float x, float y, float vx, float vy) {
    auto* p = static_cast<PARTICLE*>(std::calloc(1, sizeof(PARTICLE)));
    p->position = {x, y};
    p->previous = {x, y};
    p->velocity = {vx, vy};
    p->life = 30.0f;
    p->color[0] = p->color[1] = p->color[2] = 0.2f;
    p->hold = 1;  // not moved by the editor, so only the tools change its velocity
    p->next = PARTICLES::particleList;
    PARTICLES::particleList = p;
    return p;
  }

  void place(const std::string& tool, std::map<std::string, int32_t> values) {
    const int32_t n = TOOLS::CREATEINSTANCE(tool);
    ASSERT_GT(n, 0) << tool;
    for (const auto& [name, value] : values) TOOLS::SETPARAM(tool, n, name, value);
  }

  testsupport::LogCapture log;
  float volumes[16] = {};
  TREE::HEADER level;
};

TEST_F(ExampleToolsTest, LoadWithTheirTexturesAndAnswerTheProtocol) {
  auto names = TOOLS::NAMES();
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names, (std::vector<std::string>{"Emitter", "Resonator", "Vortex"}));
  EXPECT_EQ(LOG::HASERROR(), 0) << log.text();
  EXPECT_EQ(log.count("Create Texture con ID "), 3);
  for (TOOL* t = TOOLS::toolList; t != nullptr; t = t->next) EXPECT_NE(t->texture, 0u);

  for (const std::string& tool : names) {
    SCOPED_TRACE(tool);
    const int32_t count = TOOLS::NUMPARAM(tool);
    ASSERT_GT(count, 2);
    std::vector<std::string> params;
    for (int32_t k = 1; k <= count; ++k) params.push_back(TOOLS::PARAMNAME(tool, k));
    EXPECT_EQ(params[0], "x");
    EXPECT_EQ(params[1], "y");
    EXPECT_EQ(TOOLS::PARAMNAME(tool, count + 1), "");

    // Instances 1, 2, 3 after every reset, each with its own values.
    for (int32_t expected = 1; expected <= 3; ++expected) EXPECT_EQ(TOOLS::CREATEINSTANCE(tool), expected);
    TOOLS::SETPARAM(tool, 2, "x", 123);
    EXPECT_EQ(TOOLS::GETPARAM(tool, 2, "x"), 123);
    EXPECT_NE(TOOLS::GETPARAM(tool, 1, "x"), 123);
    TOOLS::RESET();
    EXPECT_EQ(TOOLS::CREATEINSTANCE(tool), 1);
  }
}

TEST_F(ExampleToolsTest, ALevelOfAllThreeSpraysSteersAndSounds) {
  // An emitter aiming right at a vortex, with a resonator on channel 3 around the vortex.
  TREE::SETINT(level, "Emitter[1].x", 100);
  TREE::SETINT(level, "Emitter[1].y", 240);
  TREE::SETINT(level, "Emitter[1].direction", 90);
  TREE::SETINT(level, "Emitter[1].spread", 10);
  TREE::SETINT(level, "Emitter[1].rate", 800);
  TREE::SETINT(level, "Emitter[1].speed", 900);
  TREE::SETINT(level, "Vortex[1].x", 300);
  TREE::SETINT(level, "Vortex[1].y", 240);
  TREE::SETINT(level, "Vortex[1].radius", 150);
  TREE::SETINT(level, "Resonator[1].x", 260);
  TREE::SETINT(level, "Resonator[1].y", 240);
  TREE::SETINT(level, "Resonator[1].radius", 200);
  TREE::SETINT(level, "Resonator[1].channel", 3);
  TREE::SETINT(level, "Resonator[1].crowd", 5);
  TOOLS::LOADLEVEL(level);
  EXPECT_EQ(TOOLS::GETPARAM("Resonator", 1, "channel"), 3);
  EXPECT_EQ(TOOLS::GETPARAM("Emitter", 1, "speed"), 900);

  for (int i = 0; i < 20; ++i) frame();
  EXPECT_GT(particleCount(), 20);
  // Particles left the emitter to the right and moved on.
  float farthest = 0.0f;
  for (PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next) farthest = std::fmax(farthest, p->position.x);
  EXPECT_GT(farthest, 150.0f);
  EXPECT_GT(volumes[2], 0.0f);
  for (int ch = 0; ch < 16; ++ch) {
    if (ch == 2) continue;
    EXPECT_EQ(volumes[ch], 0.0f) << ch;
  }
  EXPECT_EQ(testsupport::GlTestContext::takeGlError(), 0u);

  // A reset drops the resonator's instances and silences their channel.
  TOOLS::RESET();
  EXPECT_EQ(volumes[2], 0.0f);
}

TEST_F(ExampleToolsTest, VortexPullsAndSwirlsOnlyWithinItsRadius) {
  place("Vortex", {{"x", 300}, {"y", 200}, {"radius", 100}, {"pull", 50}, {"swirl", 50}});
  PARTICLE* inside = addParticle(350.0f, 200.0f, 0.0f, 0.0f);  // right of the centre
  PARTICLE* outside = addParticle(450.0f, 200.0f, 0.0f, 0.0f);
  for (int i = 0; i < 3; ++i) {
    inside->hold = outside->hold = 1;
    frame();
  }
  EXPECT_LT(inside->velocity.x, 0.0f);  // pulled towards the centre
  EXPECT_LT(inside->velocity.y, 0.0f);  // turned clockwise: down on the right-hand side
  EXPECT_EQ(outside->velocity.x, 0.0f);
  EXPECT_EQ(outside->velocity.y, 0.0f);
  EXPECT_NE(inside->color[0], 0.2f);  // tinted by the field's colour
}

TEST_F(ExampleToolsTest, ResonatorFollowsTheCrowdAndFadesAfterIt) {
  place("Resonator", {{"x", 100}, {"y", 100}, {"radius", 50}, {"channel", 5}, {"crowd", 4}, {"release", 1}});
  for (int i = 0; i < 2; ++i) addParticle(110.0f, 100.0f, 0.0f, 0.0f);
  addParticle(400.0f, 400.0f, 0.0f, 0.0f);  // far away: does not count
  for (PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next) p->hold = 1;
  frame();
  EXPECT_FLOAT_EQ(volumes[4], 0.5f);  // two of the four it needs
  // The crowd leaves; within a tenth of a second the channel is silent.
  for (PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next) p->position = {500.0f, 400.0f};
  for (int i = 0; i < 12; ++i) {
    for (PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next) p->hold = 1;
    frame();
  }
  EXPECT_EQ(volumes[4], 0.0f);
}

TEST_F(ExampleToolsTest, MouseHoversPicksAndDragsAnInstance) {
  place("Emitter", {{"x", 200}, {"y", 200}});
  place("Vortex", {{"x", 400}, {"y", 300}, {"radius", 80}});
  VIEWSTATE& view = TOOLS::viewState;

  // Hovering the emitter's badge offers it and makes it the hovered item.
  view.mouseX = 205.0f;
  view.mouseY = 198.0f;
  frame();
  const int32_t emitterItem = view.hoverItem;
  EXPECT_NE(emitterItem, 0);
  EXPECT_EQ(view.pickItem, emitterItem);
  EXPECT_NEAR(view.pickDistance, std::hypot(5.0f, 2.0f), 1e-4);

  // Button down and move: the emitter follows, keeping where it was grabbed.
  view.mouseButtons = 1;
  frame();
  EXPECT_EQ(view.heldItem, emitterItem);
  view.mouseX = 305.0f;
  view.mouseY = 148.0f;
  frame();
  EXPECT_EQ(TOOLS::GETPARAM("Emitter", 1, "x"), 300);
  EXPECT_EQ(TOOLS::GETPARAM("Emitter", 1, "y"), 150);
  // Passing over the vortex while holding does not change what is held.
  view.mouseX = 400.0f;
  view.mouseY = 300.0f;
  frame();
  EXPECT_EQ(view.heldItem, emitterItem);
  EXPECT_EQ(TOOLS::GETPARAM("Vortex", 1, "x"), 400);

  // Released over the vortex: the vortex is hovered now; its ring can be dragged to resize it.
  view.mouseButtons = 0;
  frame();
  EXPECT_NE(view.hoverItem, emitterItem);
  EXPECT_NE(view.hoverItem, 0);
  view.mouseX = 480.0f;  // on the ring (radius 80)
  frame();
  view.mouseButtons = 1;
  frame();
  view.mouseX = 520.0f;
  frame();
  EXPECT_EQ(TOOLS::GETPARAM("Vortex", 1, "radius"), 120);
  EXPECT_EQ(TOOLS::GETPARAM("Vortex", 1, "x"), 400);
}

}  // namespace
