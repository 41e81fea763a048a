// The particle list: motion with drag, the two death rules, hold, freeing, and the one line batch.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "test_support.h"
#include "gl_feedback.h"
#include "gl_test_context.h"
#include "platform/timer.h"
#include "tools/particles.h"

namespace {

double fakeNow = 0.0;
double fakeClock() { return fakeNow; }

class ParticlesTest : public ::testing::Test {
 protected:
  // One window and context for the whole suite: opening a window per test is slow.
  static void SetUpTestSuite() { gl = new testsupport::GlTestContext(256, 256); }
  static void TearDownTestSuite() {
    delete gl;
    gl = nullptr;
  }
  static inline testsupport::GlTestContext* gl = nullptr;

  void SetUp() override {
    ASSERT_NE(gl, nullptr) << "no GL context";
    TIMER::SETCLOCKFORTESTS(fakeClock);
    fakeNow = 1000.0;
    freeAll();
    PARTICLES::particleClock = 0.0;
    update();  // starts the particle clock at 1000.0
  }
  void TearDown() override {
    freeAll();
    PARTICLES::particleClock = 0.0;
    TIMER::SETCLOCKFORTESTS(nullptr);
  }

  static void freeAll() {
    while (PARTICLES::particleList != nullptr) {
      PARTICLE* p = PARTICLES::particleList;
      PARTICLES::particleList = p->next;
      std::free(p);
    }
  }

  // As a tool makes one: malloc, every field filled, linked in at the head.
  static PARTICLE* add(float x, float y, float vx, float vy, float life) {
    auto* p = static_cast<PARTICLE*>(std::malloc(sizeof(PARTICLE)));
    *p = PARTICLE{};
    p->position = {x, y};
    p->previous = {x, y};
    p->velocity = {vx, vy};
    p->life = life;
    p->color[0] = 1.0f;
    p->color[1] = 0.5f;
    p->color[2] = 0.25f;
    p->next = PARTICLES::particleList;
    PARTICLES::particleList = p;
    return p;
  }

  static int count() {
    int n = 0;
    for (PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next) ++n;
    return n;
  }

  // One update `seconds` after the previous one; gives the lines it drew.
  std::vector<testsupport::FeedbackPrimitive> step(double seconds) {
    fakeNow += seconds;
    return update();
  }

  std::vector<testsupport::FeedbackPrimitive> update() {
    return testsupport::captureFeedback(512, 512, [] { PARTICLES::UPDATE(); });
  }

};

// Unseen steps (a level run ahead to a moment) leave the list exactly as drawn ones, and draw nothing.
TEST_F(ParticlesTest, AdvanceStepsTheListAsUpdateDoesWithoutDrawing) {
  const auto make = [] {
    add(10.0f, 20.0f, 100.0f, -40.0f, 10.0f);
    add(0.0f, 0.0f, 100.0f, 0.0f, 0.3f);     // dies in the second step
    add(5.0f, 5.0f, 10.0f, 0.0f, 100.0f)->slowTime = 2.9f;  // too slow: dies soon
    add(1.0f, 2.0f, 300.0f, 30.0f, 50.0f)->hold = 1;         // held for one step
  };
  const auto snapshot = [] {
    std::vector<std::vector<unsigned char>> all;
    for (const PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(p);
      all.emplace_back(bytes, bytes + offsetof(PARTICLE, next));
    }
    return all;
  };
  const double steps[] = {0.1, 0.25, 0.05, 1.0};
  const double start = fakeNow;

  make();
  size_t drawn = 0;
  for (double seconds : steps) drawn += step(seconds).size();
  const auto updated = snapshot();
  const double updatedClock = PARTICLES::particleClock;
  ASSERT_GT(drawn, 0u);

  freeAll();
  fakeNow = start;
  PARTICLES::particleClock = start;
  make();
  for (double seconds : steps) {
    fakeNow += seconds;
    EXPECT_TRUE(testsupport::captureFeedback(512, 512, [] { PARTICLES::ADVANCE(); }).empty());
  }
  EXPECT_EQ(snapshot(), updated);
  EXPECT_EQ(PARTICLES::particleClock, updatedClock);
}

TEST_F(ParticlesTest, MovesWithDragThroughPositionAndVelocity) {
  PARTICLE* p = add(10.0f, 20.0f, 100.0f, -40.0f, 10.0f);
  step(0.5);
  // position += v * dt, then v -= v * dt / 5.
  EXPECT_FLOAT_EQ(p->previous.x, 10.0f);
  EXPECT_FLOAT_EQ(p->previous.y, 20.0f);
  EXPECT_FLOAT_EQ(p->position.x, 60.0f);
  EXPECT_FLOAT_EQ(p->position.y, 0.0f);
  EXPECT_FLOAT_EQ(p->velocity.x, 90.0f);
  EXPECT_FLOAT_EQ(p->velocity.y, -36.0f);
  EXPECT_FLOAT_EQ(p->life, 9.5f);
  step(0.25);
  EXPECT_FLOAT_EQ(p->previous.x, 60.0f);
  EXPECT_FLOAT_EQ(p->position.x, 60.0f + 90.0f * 0.25f);
  EXPECT_FLOAT_EQ(p->velocity.x, 90.0f - 90.0f * 0.25f / 5.0f);
  EXPECT_FLOAT_EQ(p->life, 9.25f);
}

TEST_F(ParticlesTest, LongStepsStopOrReverseTheParticle) {
  // The velocity is multiplied by 1 - dt / 5: five seconds stop a particle, more turn it round. A
  // particle left slower than 50 after such a step has been slow for more than 3 seconds and dies.
  struct Case {
    double seconds;
    float speed;
    float velocityAfter;  // checked while it survives
    bool survives;
  } cases[] = {{5.0, 1000.0f, 0.0f, false}, {6.0, 100.0f, -20.0f, false}, {6.0, 1000.0f, -200.0f, true},
               {10.0, 100.0f, -100.0f, true}, {4.0, 1000.0f, 200.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.speed);
    freeAll();
    PARTICLE* p = add(0.0f, 0.0f, c.speed, 0.0f, 100.0f);
    auto lines = step(c.seconds);
    EXPECT_EQ(lines.size(), 1u);
    ASSERT_EQ(count(), c.survives ? 1 : 0);
    if (!c.survives) continue;
    EXPECT_FLOAT_EQ(p->velocity.x, c.velocityAfter);
    EXPECT_FLOAT_EQ(p->position.x, c.speed * static_cast<float>(c.seconds));
    EXPECT_FLOAT_EQ(p->slowTime, 0.0f);
  }
}

TEST_F(ParticlesTest, DiesWhenLifeRunsOut) {
  PARTICLE* p = add(0.0f, 0.0f, 100.0f, 0.0f, 1.0f);
  step(0.5);
  ASSERT_EQ(count(), 1);
  EXPECT_FLOAT_EQ(p->life, 0.5f);
  auto lines = step(0.5);  // life reaches exactly 0.0: drawn once more, then gone
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(count(), 0);
}

TEST_F(ParticlesTest, RecordWithNoLifeIsDrawnOnceAndFreed) {
  add(5.0f, 5.0f, 100.0f, 0.0f, 0.0f);
  add(7.0f, 7.0f, 100.0f, 0.0f, -1.0f);
  add(9.0f, 9.0f, 100.0f, 0.0f, 2.0f);
  auto lines = step(0.01);
  EXPECT_EQ(lines.size(), 3u);
  ASSERT_EQ(count(), 1);
  EXPECT_FLOAT_EQ(PARTICLES::particleList->previous.x, 9.0f);
}

TEST_F(ParticlesTest, SlowParticleDiesAfterThreeSecondsWhateverItsLife) {
  PARTICLE* p = add(0.0f, 0.0f, 10.0f, 0.0f, 1000.0f);
  for (int i = 0; i < 3; ++i) step(1.0);
  ASSERT_EQ(count(), 1);  // exactly 3.0 seconds slow: not yet more than the limit
  EXPECT_FLOAT_EQ(p->slowTime, 3.0f);
  step(0.1);
  EXPECT_EQ(count(), 0);
}

TEST_F(ParticlesTest, FastAgainResetsSlowTime) {
  PARTICLE* p = add(0.0f, 0.0f, 10.0f, 0.0f, 1000.0f);
  step(2.0);
  step(0.5);
  EXPECT_FLOAT_EQ(p->slowTime, 2.5f);
  p->velocity = {0.0f, 60.0f};  // a tool pushes it: 60 * (1 - 0.1 / 5) = 58.8, still fast
  step(0.1);
  EXPECT_FLOAT_EQ(p->slowTime, 0.0f);
  // Measured after the drag: a particle that drops just under 50 in this step counts as slow.
  p->velocity = {50.5f, 0.0f};
  step(0.1);
  EXPECT_LT(p->velocity.x, 50.0f);
  EXPECT_FLOAT_EQ(p->slowTime, 0.1f);
}

TEST_F(ParticlesTest, HeldParticleKeepsPositionButStillAges) {
  PARTICLE* p = add(10.0f, 10.0f, 100.0f, 0.0f, 5.0f);
  p->previous = {4.0f, 10.0f};
  p->hold = 1;
  auto lines = step(0.5);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FLOAT_EQ(lines[0].vertices[0].x, 4.0f);  // still drawn from previous to position
  EXPECT_FLOAT_EQ(p->position.x, 10.0f);
  EXPECT_FLOAT_EQ(p->previous.x, 4.0f);
  EXPECT_FLOAT_EQ(p->velocity.x, 100.0f);
  EXPECT_FLOAT_EQ(p->life, 4.5f);
  EXPECT_EQ(p->hold, 0);
  step(0.5);  // not held again: moves
  EXPECT_FLOAT_EQ(p->previous.x, 10.0f);
  EXPECT_FLOAT_EQ(p->position.x, 60.0f);
}

TEST_F(ParticlesTest, HeldSlowParticleStillDies) {
  PARTICLE* p = add(0.0f, 0.0f, 0.0f, 0.0f, 100.0f);
  for (int i = 0; i < 4; ++i) {
    if (PARTICLES::particleList != nullptr) p->hold = 1;
    step(1.0);
  }
  EXPECT_EQ(count(), 0);
}

TEST_F(ParticlesTest, DrawsEachParticleAsOneLineFromPreviousToPosition) {
  PARTICLE* a = add(10.0f, 10.0f, 100.0f, 0.0f, 5.0f);
  a->previous = {2.0f, 3.0f};
  PARTICLE* b = add(50.0f, 60.0f, 100.0f, 0.0f, 5.0f);  // previous == position: a dot-long line
  b->color[0] = 0.0f;
  b->color[1] = 1.0f;
  b->color[2] = 0.0f;
  auto lines = step(0.1);
  ASSERT_EQ(lines.size(), 2u);
  // Head first.
  EXPECT_EQ(lines[0].kind, testsupport::FeedbackPrimitive::LINE);
  EXPECT_FLOAT_EQ(lines[0].vertices[0].x, 50.0f);
  EXPECT_FLOAT_EQ(lines[0].vertices[1].x, 50.0f);
  EXPECT_FLOAT_EQ(lines[0].vertices[0].g, 1.0f);
  EXPECT_FLOAT_EQ(lines[0].vertices[0].r, 0.0f);
  EXPECT_FLOAT_EQ(lines[1].vertices[0].x, 2.0f);
  EXPECT_FLOAT_EQ(lines[1].vertices[0].y, 3.0f);
  EXPECT_FLOAT_EQ(lines[1].vertices[1].x, 10.0f);
  EXPECT_FLOAT_EQ(lines[1].vertices[1].y, 10.0f);
  EXPECT_FLOAT_EQ(lines[1].vertices[1].r, 1.0f);
  EXPECT_FLOAT_EQ(lines[1].vertices[1].g, 0.5f);
  EXPECT_FLOAT_EQ(lines[1].vertices[1].b, 0.25f);
  EXPECT_FLOAT_EQ(lines[1].vertices[1].a, 1.0f);
}

TEST_F(ParticlesTest, LineReachesThePicture) {
  PARTICLE* p = add(100.0f, 40.5f, 100.0f, 0.0f, 5.0f);  // through the middle of pixel row 40
  p->previous = {20.0f, 40.5f};
  p->color[0] = 1.0f;
  p->color[1] = 0.0f;
  p->color[2] = 0.0f;
  testsupport::GlTestContext::drawInPixels(256, 256);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  fakeNow += 0.1;
  PARTICLES::UPDATE();
  glFinish();
  auto on = testsupport::GlTestContext::readPixels(60, 40, 1, 1);
  auto off = testsupport::GlTestContext::readPixels(60, 80, 1, 1);
  EXPECT_EQ(on[0], 255);
  EXPECT_EQ(on[1], 0);
  EXPECT_EQ(off[0], 0);
  EXPECT_EQ(testsupport::GlTestContext::takeGlError(), 0u);
}

TEST_F(ParticlesTest, EmptyListOnlyMovesTheClock) {
  auto lines = step(2.5);
  EXPECT_TRUE(lines.empty());
  EXPECT_DOUBLE_EQ(PARTICLES::particleClock, fakeNow);
}

TEST_F(ParticlesTest, FirstUpdateStartsTheClockWithoutMoving) {
  PARTICLES::particleClock = 0.0;
  PARTICLE* p = add(10.0f, 10.0f, 100.0f, 0.0f, 5.0f);
  step(7.0);
  EXPECT_FLOAT_EQ(p->position.x, 10.0f);
  EXPECT_FLOAT_EQ(p->life, 5.0f);
  EXPECT_DOUBLE_EQ(PARTICLES::particleClock, fakeNow);
}

TEST_F(ParticlesTest, DeadRecordsAreFreedAndSurvivorsRelinked) {
  // Every second record dies in the second update; the survivors stay linked in their order.
  constexpr int total = 2000;
  for (int i = 0; i < total; ++i) add(static_cast<float>(i), 0.0f, 100.0f, 0.0f, i % 2 == 0 ? 0.75f : 5.0f);
  fakeNow += 0.5;
  PARTICLES::UPDATE();  // all alive; the update's own buffers have grown to their size
  ASSERT_EQ(count(), total);
  const size_t before = mallinfo2().uordblks;
  fakeNow += 0.5;
  PARTICLES::UPDATE();
  const size_t after = mallinfo2().uordblks;
  ASSERT_EQ(count(), total / 2);
  // (Under the address sanitizer these figures describe another heap; its leak check at exit finds
  // unlinked records that were never freed instead.)
#if !HALCYRA_UNDER_ASAN
  ASSERT_GT(before, after);
  EXPECT_GE(before - after, (total / 2) * sizeof(PARTICLE));
#else
  (void)before;
  (void)after;
#endif
  int expected = total - 1;
  for (PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next, expected -= 2) {
    EXPECT_FLOAT_EQ(p->previous.x, static_cast<float>(expected) + 50.0f);
  }
}

}  // namespace
