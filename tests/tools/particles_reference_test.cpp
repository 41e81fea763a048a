// The particle update against the update as it was before the speed work (reference_particles.cpp):
// over random swarms and time steps, every surviving record holds the same bits, the same records die,
// and the same lines are drawn.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "gl_feedback.h"
#include "gl_test_context.h"
#include "platform/timer.h"
#include "reference_particles.h"
#include "tools/particles.h"

namespace {

double fakeNow = 0.0;
double fakeClock() { return fakeNow; }

bool sameBits(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

void freeList(PARTICLE*& head) {
  while (head != nullptr) {
    PARTICLE* p = head;
    head = p->next;
    std::free(p);
  }
}

std::vector<PARTICLE*> records(PARTICLE* head) {
  std::vector<PARTICLE*> all;
  for (PARTICLE* p = head; p != nullptr; p = p->next) all.push_back(p);
  return all;
}

class ParticlesReferenceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gl = new testsupport::GlTestContext(64, 64); }
  static void TearDownTestSuite() {
    delete gl;
    gl = nullptr;
  }
  static inline testsupport::GlTestContext* gl = nullptr;

  void SetUp() override {
    ASSERT_NE(gl, nullptr) << "no GL context";
    TIMER::SETCLOCKFORTESTS(fakeClock);
  }
  void TearDown() override {
    freeList(PARTICLES::particleList);
    freeList(referenceList);
    PARTICLES::particleClock = 0.0;
    TIMER::SETCLOCKFORTESTS(nullptr);
  }

  // A swarm as tools make them: fast and slow, held and free, some about to die, a few with values
  // no tool should send (NaN, infinite speed). The same records go into both lists.
  void makeSwarm(std::mt19937& random, int count) {
    std::uniform_real_distribution<float> place(0.0f, 500.0f), speed(-400.0f, 400.0f), slow(-40.0f, 40.0f),
        life(-0.5f, 6.0f), slowTime(0.0f, 3.5f), colour(0.0f, 1.0f);
    for (int i = 0; i < count; ++i) {
      PARTICLE p{};
      p.position = {place(random), place(random)};
      p.previous = random() % 4 == 0 ? p.position : TOOLVEC2{place(random), place(random)};
      const bool isSlow = random() % 3 == 0;
      p.velocity = {isSlow ? slow(random) : speed(random), isSlow ? slow(random) : speed(random)};
      if (random() % 50 == 0) p.velocity.x = std::numeric_limits<float>::quiet_NaN();
      if (random() % 50 == 0) p.velocity.y = std::numeric_limits<float>::infinity();
      p.life = life(random);
      p.color[0] = colour(random);
      p.color[1] = colour(random);
      p.color[2] = colour(random);
      p.slowTime = random() % 2 == 0 ? 0.0f : slowTime(random);
      p.hold = random() % 5 == 0 ? static_cast<int32_t>(random() % 3 + 1) : 0;
      for (PARTICLE** head : {&PARTICLES::particleList, &referenceList}) {
        auto* record = static_cast<PARTICLE*>(std::malloc(sizeof(PARTICLE)));
        *record = p;
        record->next = *head;
        *head = record;
      }
    }
  }

  // What a tool might do between frames, the same to both lists: bring every line end back into the
  // picture, so that every line of the next update can be seen whole.
  void bringBack() {
    auto inside = [](float& v) {
      if (!(v >= 0.0f && v < 500.0f)) v = 250.0f;
    };
    for (PARTICLE* head : {PARTICLES::particleList, referenceList})
      for (PARTICLE* p = head; p != nullptr; p = p->next) {
        inside(p->position.x);
        inside(p->position.y);
        inside(p->previous.x);
        inside(p->previous.y);
      }
  }

  PARTICLE* referenceList = nullptr;
  double referenceClock = 0.0;
};

TEST_F(ParticlesReferenceTest, SameRecordsSameDeathsSameLines) {
  std::mt19937 random(7);
  fakeNow = 500.0;
  PARTICLES::particleClock = 0.0;
  referenceClock = 0.0;
  // Steps of a frame, a tiny one, none at all, long ones, exactly the drag time, and beyond it.
  const double steps[] = {0.0, 1.0 / 60.0, 1.0e-6, 0.1, 0.0, 1.0 / 30.0, 2.0, 5.0, 7.5, 1.0 / 60.0, 0.3};
  for (double step : steps) {
    SCOPED_TRACE(::testing::Message() << "step " << step);
    makeSwarm(random, 400);
    bringBack();
    fakeNow += step;
    std::vector<float> expectedLines;
    reference::UPDATEPARTICLES(&referenceList, referenceClock, fakeNow, expectedLines);
    const auto drawn = testsupport::captureFeedback(512, 512, [] { PARTICLES::UPDATE(); });

    EXPECT_EQ(std::bit_cast<uint64_t>(PARTICLES::particleClock), std::bit_cast<uint64_t>(referenceClock));
    const auto got = records(PARTICLES::particleList), want = records(referenceList);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      const PARTICLE &a = *got[i], &b = *want[i];
      const float fa[] = {a.position.x, a.position.y, a.previous.x, a.previous.y, a.velocity.x, a.velocity.y,
                          a.life, a.color[0], a.color[1], a.color[2], a.slowTime};
      const float fb[] = {b.position.x, b.position.y, b.previous.x, b.previous.y, b.velocity.x, b.velocity.y,
                          b.life, b.color[0], b.color[1], b.color[2], b.slowTime};
      for (size_t k = 0; k < std::size(fa); ++k)
        ASSERT_TRUE(sameBits(fa[k], fb[k])) << "record " << i << ", field " << k << ": " << fa[k] << " vs " << fb[k];
      ASSERT_EQ(a.hold, b.hold);
    }

    // The lines: one per record that was in the list, in list order, with its colour.
    const size_t lines = expectedLines.size() / 12;
    size_t seen = 0, inside = 0;
    for (size_t line = 0; line < lines; ++line) {
      const float* e = &expectedLines[line * 12];
      const bool within = e[0] >= 0 && e[0] < 512 && e[1] >= 0 && e[1] < 512 && e[6] >= 0 && e[6] < 512 &&
                          e[7] >= 0 && e[7] < 512;
      if (!within) continue;
      ++inside;
      while (seen < drawn.size() && drawn[seen].kind != testsupport::FeedbackPrimitive::LINE) ++seen;
      ASSERT_LT(seen, drawn.size());
      const auto& v = drawn[seen++].vertices;
      ASSERT_EQ(v.size(), 2u);
      EXPECT_NEAR(v[0].x, e[0], 1e-3f);
      EXPECT_NEAR(v[0].y, e[1], 1e-3f);
      EXPECT_NEAR(v[1].x, e[6], 1e-3f);
      EXPECT_NEAR(v[1].y, e[7], 1e-3f);
      EXPECT_NEAR(v[1].r, e[8], 1e-6f);
      EXPECT_NEAR(v[1].g, e[9], 1e-6f);
      EXPECT_NEAR(v[1].b, e[10], 1e-6f);
    }
    EXPECT_EQ(inside, lines);
  }
}

}  // namespace
