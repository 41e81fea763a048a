// The document's actions on the real tool host, driving tool libraries loaded with dlopen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/document.h"
#include "editor/document_host.h"
#include "foundation/app_state.h"
#include "foundation/tree.h"
#include "test_support.h"
#include "tools/tool_host.h"

namespace {

namespace fs = std::filesystem;

// Each test runs against real shared libraries copied into its own temporary directory, with a new
// document holding one empty level. The configuration, the document and the loaded tools are
// global state, so SetUp rebuilds them and TearDown releases them between tests.
class DocumentHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir.file("tools"));
    for (const char* tool : {"Spark", "Glow", "Beam"}) {
      fs::copy_file(std::string(DOCUMENT_TEST_TOOL_DIR) + "/" + tool + ".so",
                    dir.file("tools") + "/" + tool + ".so");
    }
    TREE::CLEAR(APP::config);
    APP::config = TREE::INIT();
    // Has to be set before LOADTOOLS, which takes no argument and finds the libraries through the
    // configuration.
    TREE::SETSTRING(APP::config, "ToolFile", dir.file("tools") + "/");
    LOADTOOLS();
    // A fatal failure here skips the test body, so no test runs with a partial set of tools; the
    // captured log is printed with it.
    ASSERT_EQ(TOOLS::NAMES().size(), 3u) << log.text();
    TOOLS::RESET();
    DOCUMENT::NEW();
    level = DOCUMENT::FINDLEVEL(DOCUMENT::ADDLEVEL());
  }
  void TearDown() override {
    // Runs before the fixture's members are destroyed, so the libraries are unloaded while dir
    // still exists.
    TOOLS::UNLOAD();
    TREE::CLEAR(APP::config);
    TREE::CLEAR(APP::document);
  }

  testsupport::TempDir dir;
  testsupport::LogCapture log;
  DOCUMENT::TOOLHOST& host = DOCUMENT::LOADEDTOOLS();
  TREE::HEADER* level = nullptr;
};

TEST_F(DocumentHostTest, AddedInstancesCarryTheToolsParametersIntoTheDocument) {
  EXPECT_EQ(host.toolNames(), TOOLS::NAMES());
  // The result is the new instance's number, counted from 1 for each tool separately; 0 means
  // nothing was added, as for the unknown name below.
  ASSERT_EQ(DOCUMENT::ADDINSTANCE(host, level, "Spark"), 1);
  ASSERT_EQ(DOCUMENT::ADDINSTANCE(host, level, "Spark"), 2);
  ASSERT_EQ(DOCUMENT::ADDINSTANCE(host, level, "Glow"), 1);
  EXPECT_EQ(DOCUMENT::ADDINSTANCE(host, level, "Nope"), 0);

  EXPECT_EQ(TREE::GETINT(*level, "Spark[1].speed"), 3);
  EXPECT_EQ(TREE::GETINT(*level, "Spark[1].size"), 10);
  // Spark's initial speed is 3 for instance 1 and 6 for instance 2, so a mix-up between instances
  // would show.
  EXPECT_EQ(TREE::GETINT(*level, "Spark[2].speed"), 6);
  EXPECT_EQ(TREE::GETINT(*level, "Glow[1].speed"), 3);

  // Listed in the order of their adding.
  const std::vector<std::string> expected{"Spark[1]", "Spark[2]", "Glow[1]"};
  std::vector<std::string> listed;
  for (const DOCUMENT::INSTANCE& i : DOCUMENT::INSTANCES(host, level)) listed.push_back(i.label);
  EXPECT_EQ(listed, expected);

  // Values come back whole, negative ones included, from the instance asked for.
  TOOLS::SETPARAM("Spark", 2, "speed", -123456);
  EXPECT_EQ(host.getParam("Spark", 2, "speed"), -123456);
  EXPECT_EQ(host.getParam("Spark", 1, "speed"), 3);
}

TEST_F(DocumentHostTest, AToolWhoseParameterNameHasADotIsNotAskedForAnInstance) {
  EXPECT_EQ(host.numParam("Beam"), 2);
  EXPECT_EQ(host.paramName("Beam", 2), "beam.width");
  EXPECT_EQ(DOCUMENT::ADDINSTANCE(host, level, "Beam"), 0);
  // Instance 0 addresses the tool itself; a count of 0 shows that the refusal left no instance
  // behind in the tool.
  EXPECT_EQ(TOOLS::GETPARAM("Beam", 0, "instances"), 0);
  EXPECT_FALSE(TREE::EXISTS(*level, "Beam[1]"));
}

TEST_F(DocumentHostTest, RenumberedInstancesAreRebuiltWithTheirOwnValues) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(DOCUMENT::ADDINSTANCE(host, level, "Spark"), i + 1);
  ASSERT_TRUE(DOCUMENT::SETPARAM(DOCUMENT::FINDINSTANCE(level, "Spark", 3), "size", 33));
  // Instances 2 and 3 move down to 1 and 2, keeping speeds 6 and 9; the size of 33 moves with the
  // latter. Fresh defaults would give speeds 3 and 6 instead.
  ASSERT_TRUE(DOCUMENT::DELETEINSTANCE(level, "Spark", 1));

  // Showing the level again: the tools are reset and the stored instances created in order.
  TOOLS::RESET();
  TOOLS::LOADLEVEL(*level);
  EXPECT_EQ(TOOLS::GETPARAM("Spark", 0, "instances"), 2);
  EXPECT_EQ(host.getParam("Spark", 1, "speed"), 6);
  EXPECT_EQ(host.getParam("Spark", 2, "speed"), 9);
  EXPECT_EQ(host.getParam("Spark", 2, "size"), 33);
}

}  // namespace
