// The statistics line: View > Statistics shows and hides it; it gives the frame time, the live
// particles and each tool library's wall time per frame, with a wall timer that runs only while one
// of the two test tools works, so that only that tool may be charged for it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/main_window.h"
#include "editor/resources.h"
#include "editor/statistics.h"
#include "editor/status_line.h"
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


// A tool over 100 ms a frame for a second is named in the status line with its cost; under that,
// or for less than a second, it is not; named no more once it is quick again.
TEST_F(StatisticsTest, AToolSlowForASecondIsNamedInTheStatusLine) {
  TOOL* recorder = nullptr;
  for (TOOL* tool = TOOLS::toolList; tool != nullptr; tool = tool->next)
    if (tool->file == "recording_tool.so") recorder = tool;
  ASSERT_NE(recorder, nullptr);
  const struct {
    double frameSeconds, toolSeconds;  // each frame's length, and the tool's part of it
    std::string named;                 // after frames that make 2 seconds; "" for none
  } cases[] = {
      {0.2, 0.150, "recording_tool.so takes 150 ms a frame"},
      {0.2, 0.090, ""},
      {6.5, 6.012, "recording_tool.so takes 6,012 ms a frame"},
  };
  double seconds = 100.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    STATISTICS::RESETFORTESTS();
    STATISTICS::FRAME(seconds);
    double slowFor = 0.0;
    bool namedEarly = false;
    while (slowFor < 2.0) {
      recorder->seconds += c.toolSeconds;
      seconds += c.frameSeconds;
      slowFor += c.frameSeconds;
      STATISTICS::FRAME(seconds);
      if (slowFor < 0.99 * STATISTICS::SLOW_SECONDS && !STATISTICS::SLOWTOOL().empty()) namedEarly = true;
    }
    EXPECT_FALSE(namedEarly) << "named before a second had passed";
    EXPECT_EQ(STATISTICS::SLOWTOOL(), c.named);
    const std::vector<std::string> pieces = STATUSLINE::PIECES();
    EXPECT_EQ(std::count(pieces.begin(), pieces.end(), c.named), c.named.empty() ? 0 : 1);
    // Quick again: the next span lets it go.
    for (int i = 0; i < 6; ++i) STATISTICS::FRAME(seconds += 0.1);
    EXPECT_EQ(STATISTICS::SLOWTOOL(), "");
  }
}

}  // namespace
}  // namespace editortest
