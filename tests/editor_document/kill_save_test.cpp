// Killed during a save, again and again: the game on disk is whole every time, and what the killed
// saves left beside it is gone once the game is opened again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "editor/document.h"
#include "foundation/app_state.h"
#include "foundation/files.h"
#include "foundation/tree.h"
#include "foundation/tree_check.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;

// A game of some megabytes: many levels, each with tools and texts; mark tells two versions apart.
void makeLargeGame(int32_t mark) {
  DOCUMENT::NEW();
  for (int32_t level = 0; level < 6000; ++level) {
    const std::string at = "Level" + std::to_string(level) + "[1].";
    TREE::SETSTRING(APP::document, at + "NextLevel", "Level" + std::to_string(level + 1));
    TREE::SETSTRING(APP::document, at + "MusicFile", "song-" + std::to_string(level) + ".mid");
    for (int32_t tool = 1; tool <= 4; ++tool)
      TREE::SETINT(APP::document, at + "Spark[" + std::to_string(tool) + "].speed", level * 10 + tool + mark);
  }
}

size_t temporariesIn(const fs::path& folder) {
  size_t n = 0;
  long pid = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    if (FILES::TEMPWRITER(e.path().filename().string(), pid)) ++n;
  return n;
}

TEST(KillDuringSave, TheGameIsWholeEveryTimeAndNoTemporaryOutlivesTheNextOpen) {
  TempDir dir;
  const fs::path folder = dir.file("games");
  fs::create_directories(folder);
  const std::string game = (folder / "large.hlv").string();
  std::string versions[2];
  for (int32_t v = 0; v < 2; ++v) {
    makeLargeGame(v);
    ASSERT_TRUE(DOCUMENT::SAVE(game));
    versions[v] = readFile(game);
  }
  ASSERT_GT(versions[0].size(), 1u << 20);
  ASSERT_TRUE(TREE::CHECK(versions[0]).whole);

  int leftBehind = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      // Saves the two versions in turn until it is killed.
      for (int32_t v = 0;; v = 1 - v) {
        makeLargeGame(v);
        if (!DOCUMENT::SAVE(game)) _exit(2);
      }
    }
    // Killed in the middle of a write: once its temporary is there.
    while (temporariesIn(folder) == 0) {
      int status = 0;
      ASSERT_EQ(waitpid(saver, &status, WNOHANG), 0) << "the saver stopped by itself";
    }
    ASSERT_EQ(kill(saver, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
    ASSERT_TRUE(WIFSIGNALED(status));
    leftBehind += temporariesIn(folder) > 0 ? 1 : 0;

    const std::string bytes = readFile(game);
    EXPECT_TRUE(bytes == versions[0] || bytes == versions[1]) << bytes.size() << " bytes";
    // The next start opens the game: the killed saver's temporary goes, the game stays as it was.
    ASSERT_TRUE(DOCUMENT::OPEN(game));
    EXPECT_EQ(temporariesIn(folder), 0u);
    EXPECT_EQ(readFile(game), bytes);
  }
  // Killed while writing, the savers did leave their temporaries behind for the open to remove.
  EXPECT_GT(leftBehind, 0);
  TREE::CLEAR(APP::document);
}

}  // namespace
