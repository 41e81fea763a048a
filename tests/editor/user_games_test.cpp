// The user's games folder: made once with copies of the example games, then left as the user keeps
// it; the choosers start there when the user cannot write where the document path points.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/user_games.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Sets XDG_DATA_HOME for one test and puts the old value back.
class DataHome {
 public:
  explicit DataHome(const std::string& value) {
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old, had_ = true;
    setenv("XDG_DATA_HOME", value.c_str(), 1);
  }
  ~DataHome() {
    if (had_) setenv("XDG_DATA_HOME", old_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }

 private:
  std::string old_;
  bool had_ = false;
};

class UserGames : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "examples");
    testsupport::writeFile(dir.file("examples/nebula.hlv"), "<width = 800>\r\n");
    testsupport::writeFile(dir.file("examples/fireflies.hlv"), "<width = 640>\r\n");
    testsupport::writeFile(dir.file("examples/notes.txt"), "not a game\r\n");
  }
  fs::path games() const { return dir.path() / "data/halcyra-editor/games"; }
  testsupport::TempDir dir;
  DataHome home{dir.file("data")};
};

TEST_F(UserGames, IsMadeOnceWithCopiesOfTheExampleGamesAndThenLeftAsTheUserKeepsIt) {
  ASSERT_EQ(USERGAMES::FOLDER(dir.path() / "examples"), games());
  EXPECT_EQ(testsupport::readFile((games() / "nebula.hlv").string()), "<width = 800>\r\n");
  EXPECT_EQ(testsupport::readFile((games() / "fireflies.hlv").string()), "<width = 640>\r\n");
  EXPECT_FALSE(fs::exists(games() / "notes.txt")) << "only games are copied";
  EXPECT_FALSE(fs::exists(dir.path() / "data/halcyra-editor/.games.filling"));

  // The user edits one example, deletes the other and adds a game: later starts keep all of it.
  testsupport::writeFile((games() / "nebula.hlv").string(), "<width = 1>\r\n");
  fs::remove(games() / "fireflies.hlv");
  testsupport::writeFile((games() / "mine.hlv").string(), "<width = 2>\r\n");
  EXPECT_EQ(USERGAMES::FOLDER(dir.path() / "examples"), games());
  EXPECT_EQ(testsupport::readFile((games() / "nebula.hlv").string()), "<width = 1>\r\n");
  EXPECT_FALSE(fs::exists(games() / "fireflies.hlv"));
  EXPECT_TRUE(fs::exists(games() / "mine.hlv"));
}

TEST_F(UserGames, MissingExamplesGiveAnEmptyFolderAndAFolderThatCannotBeMadeGivesNothing) {
  EXPECT_EQ(USERGAMES::FOLDER(dir.path() / "no-examples"), games());
  EXPECT_TRUE(fs::is_empty(games()));

  testsupport::writeFile(dir.file("plain"), "");
  DataHome underAFile(dir.file("plain/data"));
  EXPECT_EQ(USERGAMES::FOLDER(dir.path() / "examples"), fs::path());
}

TEST_F(UserGames, TheChoosersStartInAWritableDocumentFolderOrTheNearestOneAboveThatExists) {
  fs::create_directories(dir.path() / "mine");
  EXPECT_EQ(USERGAMES::STARTFOLDER(dir.file("mine/game.hlv")), dir.path() / "mine");
  EXPECT_EQ(USERGAMES::STARTFOLDER(dir.file("mine/gone/deeper/game.hlv")), dir.path() / "mine");
  EXPECT_FALSE(fs::exists(games())) << "the user's games folder is made only when it is needed";
}

// An installed editor's folder is not writable by its users. Root may write anywhere, so under
// root the check runs in a child that has become the unprivileged user "nobody".
TEST_F(UserGames, TheChoosersStartInTheUsersGamesFolderWhenTheDocumentFolderIsNotWritable) {
  fs::create_directories(dir.path() / "installed");
  fs::create_directories(dir.path() / "data");
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir.path() / "installed", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(dir.file("data").c_str(), 65534, 65534), 0);
  }

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    if (USERGAMES::WRITABLE(dir.path() / "installed")) _exit(4);
    const fs::path start = USERGAMES::STARTFOLDER(dir.file("installed/Unnamed.hlv"));
    _exit(start == games() && fs::is_directory(games()) ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 3) << "could not become an ordinary user";
  EXPECT_NE(WEXITSTATUS(status), 4) << "the read-only folder reads as writable";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the chooser does not start in the user's games folder";
  fs::permissions(dir.path() / "installed", fs::perms::owner_all);
}

}  // namespace
