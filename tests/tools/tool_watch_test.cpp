// Calls into tools that do not come back as they should: an exception escaping a real C++ tool is
// ended at the host's boundary, and the watch thread tells a call not answered and a stop it holds
// up.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree.h"
#include "test_support.h"
#include "tools/tool_host.h"
#include "tools/tool_watch.h"

namespace fs = std::filesystem;

namespace {

class ToolBoundaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir.file("tools"));
    fs::copy_file(std::string(TEST_TOOL_DIR) + "/fault_tool.so", dir.file("tools") + "/fault_tool.so");
    TREE::CLEAR(APP::config);
    APP::config = TREE::INIT();
    TREE::SETSTRING(APP::config, "ToolFile", dir.file("tools") + "/");
    TREE::SETSTRING(APP::config, "TextureFile", dir.file("textures") + "/");
    TOOLS::TAKEFAILURE();
  }
  void TearDown() override {
    TOOLS::UNLOAD();
    TREE::CLEAR(APP::config);
    TOOLS::TAKEFAILURE();
  }
  testsupport::LogCapture log;
  testsupport::TempDir dir;
};

// A key of another version of the tool (it throws std::out_of_range on it), in the calls the
// editor makes with keys: each answers 0 with one ERROR line naming the tool, the message and the
// text; the host's note of the running call is cleared, and the tool goes on answering.
TEST_F(ToolBoundaryTest, AnExceptionEscapingMainIsNamedAndTheCallAnswersZero) {
  ASSERT_NE(TOOLS::LOADFILE("fault_tool.so"), nullptr) << log.text();
  ASSERT_EQ(TOOLS::CREATEINSTANCE("Faulty"), 1);
  TOOLS::SETPARAM("Faulty", 1, "speed", 5);
  const std::string line = R"(The tool "fault_tool.so" threw "map::at" while it was sent message 5; the call answers 0)";
  EXPECT_EQ(log.messages("TOOLS"), std::vector<std::string>{line});
  EXPECT_EQ(TOOLS::TAKEFAILURE(), line);
  EXPECT_EQ(TOOLS::TAKEFAILURE(), "") << "a failure is taken once";
  EXPECT_EQ(TOOLS::running.file, nullptr);
  EXPECT_TRUE(TOOLWATCH::CURRENT().file.empty());

  TOOLS::SETPARAM("Faulty", 1, "fault", 0);
  EXPECT_EQ(TOOLS::GETPARAM("Faulty", 1, "fault"), 0);
  EXPECT_EQ(TOOLS::GETTEXT("Faulty", 0, "Name"), "Faulty");
  EXPECT_EQ(log.count("[ERROR]"), 1);
}

// A call that runs on: told once it has run ANSWER_SECONDS, with the tool and message; then a stop
// asked while it still runs is told as held up, a second or so after the request.
TEST(ToolWatchTest, ACallNotAnsweredIsToldAndAStopItHoldsUpIsTold) {
  std::mutex lock;
  std::vector<TOOLWATCH::CALL> unanswered, stuck;
  std::atomic<bool> stop{false};
  std::atomic<double> stopAt{0.0};
  TOOLWATCH::HANDLERS handlers;
  handlers.unanswered = [&](const TOOLWATCH::CALL& call) {
    std::lock_guard<std::mutex> hold(lock);
    unanswered.push_back(call);
  };
  handlers.stopAsked = [&] { return stop.load(); };
  handlers.endStuck = [&](const TOOLWATCH::CALL& call) {
    std::lock_guard<std::mutex> hold(lock);
    stuck.push_back(call);
    stuck.back().seconds = testsupport::secondsNow() - stopAt.load();  // how long after the request
  };
  TOOLWATCH::START(handlers);
  const std::string file = "slow.so";
  TOOLWATCH::BEGIN(file.c_str(), 7);
  EXPECT_EQ(TOOLWATCH::CURRENT().file, "slow.so");
  ASSERT_TRUE(testsupport::waitUntil(30.0, [&] {
    std::lock_guard<std::mutex> hold(lock);
    return !unanswered.empty();
  }));
  {
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(unanswered[0].file, "slow.so");
    EXPECT_EQ(unanswered[0].message, 7);
    EXPECT_GE(unanswered[0].seconds, TOOLWATCH::ANSWER_SECONDS);
    EXPECT_TRUE(stuck.empty()) << "no stop was asked";
  }
  stopAt = testsupport::secondsNow();
  stop = true;
  ASSERT_TRUE(testsupport::waitUntil(30.0, [&] {
    std::lock_guard<std::mutex> hold(lock);
    return !stuck.empty();
  }));
  TOOLWATCH::END();
  TOOLWATCH::STOP();
  EXPECT_EQ(unanswered.size(), 1u) << "told once per call";
  ASSERT_EQ(stuck.size(), 1u);
  EXPECT_EQ(stuck[0].file, "slow.so");
  EXPECT_GE(stuck[0].seconds, TOOLWATCH::STOP_SECONDS);
  EXPECT_TRUE(TOOLWATCH::CURRENT().file.empty());
}

}  // namespace
