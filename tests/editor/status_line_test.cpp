// The status line's pieces: document path, frame rate over half-second spans, live particles, and
// the last ERROR line.
#include <algorithm>
#include <cstdlib>

#include "editor/status_line.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
#include "foundation/log.h"
#include "tools/particles.h"

namespace editortest {
namespace {

using ::testing::ElementsAre;

// No window is opened here: the tests hand the status line made-up frame times and fill the global
// particle list directly, so that shared state is reset around each test.
class StatusLineTest : public ::testing::Test {
 protected:
  void SetUp() override { STATUSLINE::RESETFORTESTS(); }
  void TearDown() override {
    STATUSLINE::RESETFORTESTS();
    while (PARTICLES::particleList != nullptr) {
      // The link is read before the node is freed; free matches the calloc that made the
      // particles.
      PARTICLE* next = PARTICLES::particleList->next;
      std::free(PARTICLES::particleList);
      PARTICLES::particleList = next;
    }
  }
  testsupport::LogCapture log;
};

TEST_F(StatusLineTest, TheRateCountsTheFramesOfEachHalfSecond) {
  const struct {
    double step;       // seconds between frames
    int frames;
    // Six frames 0.1 s apart span 0.5 s, so 5 intervals / 0.5 s = 10; five frames span only 0.4 s,
    // so the rate is still 0.
    double expected;   // frames per second shown afterwards
  } cases[] = {{0.1, 5, 0.0}, {0.1, 6, 10.0}, {0.02, 30, 50.0}};
  for (const auto& c : cases) {
    STATUSLINE::RESETFORTESTS();
    for (int i = 0; i < c.frames; ++i) STATUSLINE::FRAME(100.0 + i * c.step);
    EXPECT_NEAR(STATUSLINE::FPS(), c.expected, 0.5) << c.step << " x " << c.frames;
  }
}

TEST_F(StatusLineTest, ShowsThePathTheRateTheParticlesAndTheLastError) {
  APP::documentPath = "/games/cave.hlv";
  for (int i = 0; i < 3; ++i) {
    auto* p = static_cast<PARTICLE*>(std::calloc(1, sizeof(PARTICLE)));
    p->next = PARTICLES::particleList;
    PARTICLES::particleList = p;
  }
  EXPECT_THAT(STATUSLINE::PIECES(), ElementsAre("/games/cave.hlv", "0 fps", "3 particles"));
  LOG::ERROR("MUSIC.LOAD", "first");
  LOG::INFO("MUSIC.LOAD", "fine");
  LOG::ERROR("TREE.SAVE", "second");
  const auto pieces = STATUSLINE::PIECES();
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[3], "second");  // the user's message, not the log's line
}

// A message goes stale: it shows for ten seconds on the status line's own clock (the frames it
// counts) from when it appeared, and a new one shows for its own ten seconds.
TEST_F(StatusLineTest, AMessageShowsForTenSecondsOfFramesAndANewOneShowsAgain) {
  APP::documentPath = "/games/cave.hlv";
  STATUSLINE::FRAME(100.0);
  LOG::ERROR("TREE.SAVE", "cave.hlv could not be written");
  struct Step {
    double seconds;
    bool shown;
  };
  for (const Step& step : {Step{100.0, true}, Step{105.0, true}, Step{109.9, true}, Step{110.0, false}, Step{400.0, false}}) {
    STATUSLINE::FRAME(step.seconds);
    const auto pieces = STATUSLINE::PIECES();
    EXPECT_EQ(step.shown, std::find(pieces.begin(), pieces.end(), "cave.hlv could not be written") != pieces.end())
        << "at " << step.seconds;
    EXPECT_EQ(pieces[0], "/games/cave.hlv");  // the figures stay
  }
  LOG::ERROR("TREE.SAVE", "cave.hlv could not be written either");
  STATUSLINE::FRAME(401.0);
  EXPECT_EQ(STATUSLINE::PIECES().back(), "cave.hlv could not be written either");
  STATUSLINE::FRAME(412.0);
  EXPECT_EQ(STATUSLINE::PIECES().size(), 3u);
}

}  // namespace
}  // namespace editortest
