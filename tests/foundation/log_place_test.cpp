// Where the log goes when the configured file cannot be made: the user's state folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/log.h"
#include "foundation/log_place.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Sets XDG_STATE_HOME for one test and puts the old value back.
class StateHome {
 public:
  explicit StateHome(const std::string& value) {
    // getenv points into the environment itself, so the value is copied before setenv can change
    // it. had_ tells a variable that was unset from one that was set to an empty text.
    if (const char* old = std::getenv("XDG_STATE_HOME")) old_ = old, had_ = true;
    setenv("XDG_STATE_HOME", value.c_str(), 1);
  }
  ~StateHome() {
    if (had_) setenv("XDG_STATE_HOME", old_.c_str(), 1);
    else unsetenv("XDG_STATE_HOME");
    // The log is global, so it is reset before the next test. In the tests the TempDir is declared
    // before the StateHome and so outlives it: this runs while the folder's object still exists.
    LOG::RESETFORTESTS();
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(LogPlace, AConfiguredFileThatCanBeMadeIsUsedAndEmptiedWithoutWordOnStderr) {
  testsupport::TempDir dir;
  StateHome state(dir.file("state"));
  // The old line gives the emptying something to remove; without it the search for "older" below
  // would also pass for a log that is appended to.
  testsupport::writeFile(dir.file("editor.log"), "an older run\r\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(LOGPLACE::OPEN(dir.file("editor.log")), dir.file("editor.log"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  LOG::INFO("TEST", "one line");
  EXPECT_NE(testsupport::readFile(dir.file("editor.log")).find("[TEST]: one line\r\n"), std::string::npos);
  EXPECT_EQ(testsupport::readFile(dir.file("editor.log")).find("older"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() / "state")) << "no state folder is made when it is not needed";
}

// The log of the run before (a crashed run's last lines) is kept as ".1" by every start; an empty
// log keeps the one kept before it.
TEST(LogPlace, TheLastRunsLogIsKeptBesideTheNewOne) {
  testsupport::TempDir dir;
  StateHome state(dir.file("state"));
  const std::string log = dir.file("halcyra.log");
  const struct {
    const char* before;  // the log as the last run left it; nullptr: no log yet
    const char* kept;    // halcyra.log.1 afterwards; nullptr: none
  } runs[] = {
      {nullptr, nullptr},
      {"[ERROR] 10:00:00 [CRASH]: the first run crashed\r\n", "[ERROR] 10:00:00 [CRASH]: the first run crashed\r\n"},
      {"the second run\r\n", "the second run\r\n"},
      {"", "the second run\r\n"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.before == nullptr ? "no log" : run.before);
    if (run.before != nullptr) testsupport::writeFile(log, run.before);
    ASSERT_EQ(LOGPLACE::OPEN(log), log);
    EXPECT_EQ(testsupport::readFile(log), "");
    if (run.kept == nullptr) EXPECT_FALSE(fs::exists(log + ".1"));
    else EXPECT_EQ(testsupport::readFile(log + ".1"), run.kept);
  }
}

TEST(LogPlace, AFileThatCannotBeMadeGoesToTheStateFolderUnderItsOwnName) {
  testsupport::TempDir dir;
  StateHome state(dir.file("state"));
  // Three parent folders are missing here. The last check of the test shows that OPEN did not make
  // even the first of them before it turned to the fallback.
  const std::string configured = dir.file("no/such/folder/editor.log");
  const std::string fallback = dir.file("state/halcyra-editor/editor.log");
  // The fallback already exists with old content, so that its emptying can be seen. The next test
  // starts without this folder, so there OPEN has to make it.
  fs::create_directories(dir.path() / "state/halcyra-editor");
  testsupport::writeFile(fallback, "an older run\r\n");

  testing::internal::CaptureStderr();
  EXPECT_EQ(LOGPLACE::OPEN(configured), fallback);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("\"" + configured + "\""), std::string::npos) << said;
  EXPECT_NE(said.find("\"" + fallback + "\""), std::string::npos) << said;
  EXPECT_EQ(LOG::FILENAME(), fallback);
  LOG::ERROR("TEST", "an error");
  const std::string text = testsupport::readFile(fallback);
  EXPECT_EQ(text.find("older"), std::string::npos) << "the fallback is emptied at start like the log itself";
  EXPECT_NE(text.find("[TEST]: an error\r\n"), std::string::npos);
  EXPECT_EQ(LOG::HASERROR(), -1);
  EXPECT_FALSE(fs::exists(dir.path() / "no"));
}

TEST(LogPlace, AFolderNamedAsTheLogAlsoFallsBackAndNowhereToWriteGivesNoLog) {
  testsupport::TempDir dir;
  fs::create_directories(dir.path() / "taken.log");
  {
    StateHome state(dir.file("state"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(LOGPLACE::OPEN(dir.file("taken.log")), dir.file("state/halcyra-editor/taken.log"));
    // Ends the capture, which gtest needs before another one can start, and drops the text.
    testing::internal::GetCapturedStderr();
  }
  {
    // The state folder cannot be made under a plain file: no log is opened (the editor does not
    // start then), with a word on stderr.
    testsupport::writeFile(dir.file("plain"), "");
    StateHome state(dir.file("plain/state"));
    LOG::RESETFORTESTS();
    testing::internal::CaptureStderr();
    // Both places fail: taken.log is a folder, and the state folder would lie below a plain file.
    // The empty result means that no log is open.
    EXPECT_EQ(LOGPLACE::OPEN(dir.file("taken.log")), "");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot create the log file"), std::string::npos);
    EXPECT_EQ(LOG::FILENAME(), "");
  }
}

}  // namespace
