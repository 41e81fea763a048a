// The simulation clock against a timer the test sets: it stands still while paused, goes on from
// where it stood, scales by the speed from the moment the speed changes, and steps one frame's time.
#include <gtest/gtest.h>

#include "platform/sim_clock.h"
#include "platform/timer.h"

namespace {

double wall = 0.0;
double wallClock() { return wall; }

class SimClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wall = 500.0;
    TIMER::SETCLOCKFORTESTS(wallClock);
    SIMCLOCK::RESET();
  }
  void TearDown() override {
    SIMCLOCK::RESET();
    TIMER::SETCLOCKFORTESTS(nullptr);
  }
};

TEST_F(SimClockTest, RunningAtOneItIsTheTimer) {
  EXPECT_EQ(SIMCLOCK::SECONDS(), 500.0);
  wall = 512.25;
  EXPECT_EQ(SIMCLOCK::SECONDS(), 512.25);
  EXPECT_FALSE(SIMCLOCK::PAUSED());
  EXPECT_EQ(SIMCLOCK::SPEED(), 1.0);
}

TEST_F(SimClockTest, PausedItStandsAndResumedItGoesOnWithoutAJump) {
  wall = 510.0;
  SIMCLOCK::PAUSE();
  wall = 530.0;
  EXPECT_EQ(SIMCLOCK::SECONDS(), 510.0);
  SIMCLOCK::PAUSE();  // twice is once
  SIMCLOCK::RESUME();
  EXPECT_EQ(SIMCLOCK::SECONDS(), 510.0);
  wall = 531.5;
  EXPECT_DOUBLE_EQ(SIMCLOCK::SECONDS(), 511.5);
}

TEST_F(SimClockTest, SpeedScalesTimeFromTheMomentItIsSet) {
  const struct {
    double speed, wallAdvance, simAdvance;
  } cases[] = {{0.5, 2.0, 1.0}, {0.25, 4.0, 1.0}, {2.0, 1.5, 3.0}, {1.0, 3.0, 3.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    const double before = SIMCLOCK::SECONDS();
    SIMCLOCK::SETSPEED(c.speed);
    EXPECT_DOUBLE_EQ(SIMCLOCK::SECONDS(), before) << "a speed change moved the clock";
    wall += c.wallAdvance;
    EXPECT_DOUBLE_EQ(SIMCLOCK::SECONDS() - before, c.simAdvance);
  }
  for (double refused : {0.0, -1.0}) {
    SIMCLOCK::SETSPEED(refused);
    EXPECT_EQ(SIMCLOCK::SPEED(), 1.0);
  }
}

TEST_F(SimClockTest, AStepWhilePausedMovesOneFrameAtTheSpeedWhenAFrameTakesIt) {
  SIMCLOCK::STEP();  // running: nothing to step
  EXPECT_FALSE(SIMCLOCK::TAKESTEP());
  SIMCLOCK::SETSPEED(0.5);
  SIMCLOCK::PAUSE();
  const double paused = SIMCLOCK::SECONDS();
  SIMCLOCK::STEP();
  SIMCLOCK::STEP();
  wall += 10.0;
  EXPECT_EQ(SIMCLOCK::SECONDS(), paused) << "a step moves the clock only when its frame runs";
  EXPECT_TRUE(SIMCLOCK::TAKESTEP());
  EXPECT_DOUBLE_EQ(SIMCLOCK::SECONDS(), paused + SIMCLOCK::STEPSECONDS * 0.5);
  EXPECT_TRUE(SIMCLOCK::TAKESTEP());
  EXPECT_DOUBLE_EQ(SIMCLOCK::SECONDS(), paused + SIMCLOCK::STEPSECONDS);
  EXPECT_FALSE(SIMCLOCK::TAKESTEP());
  // Resuming drops steps not taken and goes on from the stepped time.
  SIMCLOCK::STEP();
  SIMCLOCK::RESUME();
  EXPECT_FALSE(SIMCLOCK::TAKESTEP());
  wall += 2.0;
  EXPECT_DOUBLE_EQ(SIMCLOCK::SECONDS(), paused + SIMCLOCK::STEPSECONDS + 1.0);
}

TEST_F(SimClockTest, TheLevelsTimeCountsFromItsStartOnTheClock) {
  wall = 520.0;
  SIMCLOCK::LEVELSTART();
  EXPECT_EQ(SIMCLOCK::LEVELSECONDS(), 0.0);
  wall = 523.5;
  EXPECT_DOUBLE_EQ(SIMCLOCK::LEVELSECONDS(), 3.5);
  SIMCLOCK::PAUSE();
  wall = 600.0;
  EXPECT_DOUBLE_EQ(SIMCLOCK::LEVELSECONDS(), 3.5) << "paused, the level's time stands";
  // A run at a fixed step from 0: the level's time is the steps taken.
  SIMCLOCK::FIXEDSTEP(0.0, 0.25);
  SIMCLOCK::LEVELSTART();
  for (int k = 1; k <= 3; ++k) {
    SIMCLOCK::STEP();
    ASSERT_TRUE(SIMCLOCK::TAKESTEP());
    EXPECT_DOUBLE_EQ(SIMCLOCK::LEVELSECONDS(), 0.25 * k);
  }
}

}  // namespace
