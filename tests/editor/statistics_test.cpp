// The statistics line: View > Statistics shows and hides it; it gives the frame time, the live
// particles and each tool library's wall time per frame, with a wall timer that runs only while one
// of the two test tools works, so that only that tool may be charged for it.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/main_window.h"
#include "editor/resources.h"
#include "editor/statistics.h"
#include "editor_fixture.h"
#include "gl_test_context.h"
#include "platform/timer.h"
#include "render/frame_renderer.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace editortest {
namespace {

using namespace RESOURCE;
using ::testing::Contains;

constexpr double SLOWCALL = 0.002;  // seconds the wall timer moves at each reading inside the slow tool
double wall = 50.0;
const char* slowTool = "recording_tool.so";
double slowToolClock() {
  if (TOOLS::running.file != nullptr && std::strcmp(TOOLS::running.file, slowTool) == 0) wall += SLOWCALL;
  return wall;
}

class StatisticsTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    STATISTICS::RESETFORTESTS();
    TIMER::SETCLOCKFORTESTS(slowToolClock);
    main = MAINWINDOW::OPEN(1024, 720);
    ASSERT_NE(main, nullptr) << log.text();
    ASSERT_TRUE(MAINWINDOW::OPENGAME(writeGame("abc.hlv", GAME_ABC))) << log.text();
  }
  void TearDown() override {
    if (DIALOG::ISWINDOW(main)) MAINWINDOW::CLOSEATONCE();
    PARTICLES::CLEAR();
    TIMER::SETCLOCKFORTESTS(nullptr);
    STATISTICS::RESETFORTESTS();
    EditorFixture::TearDown();
  }

  testsupport::GlTestContext gl{320, 240};
  DIALOG::WINDOW* main = nullptr;
};

TEST_F(StatisticsTest, TheViewMenuShowsAndHidesTheLine) {
  EXPECT_FALSE(STATISTICS::SHOWN());
  for (bool shown : {true, false, true}) {
    DIALOG::USERMENU(main, CMD_STATISTICS);
    EXPECT_EQ(STATISTICS::SHOWN(), shown);
  }
}

TEST_F(StatisticsTest, EachToolIsChargedTheTimeSpentInItsCallsPerFrame) {
  for (int k = 0; k < 4; ++k) {
    auto* p = static_cast<PARTICLE*>(std::calloc(1, sizeof(PARTICLE)));
    p->life = 100.0f;
    p->velocity = {100.0f, 0.0f};
    p->next = PARTICLES::particleList;
    PARTICLES::particleList = p;
  }
  // Spans of half a second over frames 0.1 s apart on the statistics' own count.
  constexpr int FRAMES = 5;
  const struct {
    const char* slow;
    const char* other;
  } cases[] = {{"recording_tool.so", "preset_tool.so"}, {"preset_tool.so", "recording_tool.so"}};
  double seconds = 10.0;
  STATISTICS::FRAME(seconds);  // the first span starts; each ends where the next starts
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slow);
    slowTool = c.slow;
    clearRecording();
    for (int i = 1; i <= FRAMES; ++i) {
      RENDER::FRAME(0, 0, 320, 240);
      STATISTICS::FRAME(seconds + 0.1 * i);
    }
    seconds += 0.1 * FRAMES;
    // The recording tool wrote down each call it had: each call of the slow tool moved the timer
    // once between the host's two readings.
    const double recorderCalls = static_cast<double>(testsupport::splitText(recording(), ";").size());
    double slowCost = -1.0, otherCost = -1.0;
    for (const STATISTICS::TOOLCOST& cost : STATISTICS::TOOLCOSTS()) {
      if (cost.file == c.slow) slowCost = cost.milliseconds;
      if (cost.file == c.other) otherCost = cost.milliseconds;
    }
    EXPECT_EQ(otherCost, 0.0);
    EXPECT_GT(slowCost, 0.0);
    if (std::strcmp(c.slow, "recording_tool.so") == 0) {
      EXPECT_NEAR(slowCost, 1000.0 * SLOWCALL * recorderCalls / FRAMES, 1e-6);
    }
    EXPECT_NEAR(STATISTICS::FRAMEMILLISECONDS(), 100.0, 1e-6);

    const std::vector<std::string> pieces = STATISTICS::PIECES();
    ASSERT_GE(pieces.size(), 4u);
    EXPECT_EQ(pieces[0], "frame 100.00 ms");
    long alive = 0;
    for (const PARTICLE* p = PARTICLES::particleList; p != nullptr; p = p->next) ++alive;
    EXPECT_EQ(pieces[1], std::to_string(alive) + " particles");
    EXPECT_THAT(pieces, Contains(std::string(c.other) + " 0.00 ms"));
  }
}

}  // namespace
}  // namespace editortest
