#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// The number of a process that has ended and been reaped: no process answers to it now.
long goneProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return static_cast<long>(child);
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST(Files, TemporaryNamesTellTheirWriter) {
  struct Case {
    const char* name;
    bool temporary;
    long pid;
  };
  const Case cases[] = {
      {"game.hlv.4711.a1B2c3.saving", true, 4711},
      {"recent.1.XXXXXX.saving", true, 1},
      {".hidden.hlv.22.abcdef.saving", true, 22},
      {"game.hlv.4711.a1B2c.saving", false, 0},    // five letters
      {"game.hlv.47x1.a1B2c3.saving", false, 0},   // not a number
      {"game.hlv..a1B2c3.saving", false, 0},       // no number
      {"game.hlv.0.a1B2c3.saving", false, 0},      // no process is 0
      {"game.hlv.4711.a1B2c3.saved", false, 0},
      {"game.hlv.4711.a1B2c3", false, 0},
      {"4711.a1B2c3.saving", false, 0},            // no file it was written for
      {"game.hlv", false, 0},
      {"game.hlv.99999999999.a1B2c3.saving", false, 0},
  };
  for (const Case& c : cases) {
    long pid = 0;
    EXPECT_EQ(FILES::TEMPWRITER(c.name, pid), c.temporary) << c.name;
    if (c.temporary) EXPECT_EQ(pid, c.pid) << c.name;
  }
}

// A replace leaves no temporary, names its temporaries so that they are found, and only those of
// writers that are gone are removed; the user's own files of like names stay.
TEST(Files, StaleTemporariesOfGoneWritersAreRemovedAndOthersStay) {
  TempDir dir;
  const fs::path folder = dir.file("games");
  fs::create_directories(folder);
  const std::string game = (folder / "game.hlv").string();
  ASSERT_TRUE(FILES::REPLACE(game, [](std::FILE* f) { return std::fputs("<a = 1>\r\n", f) >= 0; }));
  EXPECT_EQ(namesIn(folder), std::set<std::string>{"game.hlv"});

  const std::string gone = "game.hlv." + std::to_string(goneProcess()) + ".Qx9Zk2.saving";
  const std::string running = "game.hlv." + std::to_string(static_cast<long>(getppid())) + ".Qx9Zk2.saving";
  const std::string mine = "game.hlv." + std::to_string(static_cast<long>(getpid())) + ".Qx9Zk2.saving";
  const std::string users[] = {"game.hlv.tmp", "game.hlv.1234.saving", "notes.txt"};
  for (const std::string& name : {gone, running, mine}) writeFile((folder / name).string(), "half");
  for (const std::string& name : users) writeFile((folder / name).string(), "the user's");
  EXPECT_EQ(FILES::REMOVESTALE(folder.string()), 1);
  std::set<std::string> left{"game.hlv", running, mine};
  for (const std::string& name : users) left.insert(name);
  EXPECT_EQ(namesIn(folder), left);
  EXPECT_EQ(readFile(game), "<a = 1>\r\n");
  EXPECT_EQ(FILES::REMOVESTALE((folder / "missing").string()), 0);
}

// A write that fails leaves the old file and no temporary, and says why.
TEST(Files, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const std::string file = dir.file("settings");
  writeFile(file, "old");
  std::string why;
  EXPECT_FALSE(FILES::REPLACE(file, [](std::FILE*) { errno = ENOSPC; return false; }, &why));
  EXPECT_EQ(why, std::strerror(ENOSPC));
  EXPECT_EQ(readFile(file), "old");
  EXPECT_EQ(namesIn(dir.file("")), std::set<std::string>{"settings"});
}

// A file the user may write in a folder they may not (as the user nobody): written in place, and the
// old bytes kept first in the state folder, which the user can write.
TEST(Files, AWritableFileInAReadOnlyFolderIsWrittenInPlaceAfterACopyOfItsOldBytes) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as another user takes root";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string folder = dir.file("shared"), state = dir.file("state");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(state.c_str(), 0777), 0);
  ASSERT_EQ(chmod(state.c_str(), 0777), 0);
  const std::string game = folder + "/game.hlv";
  writeFile(game, "<old = 1>\r\n");
  ASSERT_EQ(chmod(game.c_str(), 0666), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  const pid_t child = fork();
  if (child == 0) {
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    std::string why;
    const bool ok = FILES::REPLACE(game, [](std::FILE* f) { return std::fputs("<new = 2>\r\n", f) >= 0; }, &why);
    if (!ok) std::fprintf(stderr, "the save failed: %s\n", why.c_str());
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(game), "<new = 2>\r\n");
  EXPECT_EQ(namesIn(folder), std::set<std::string>{"game.hlv"});
  // The old bytes, where the user could write.
  const fs::path kept = fs::path(state) / "halcyra-editor" / "before-save";
  ASSERT_TRUE(fs::is_directory(kept));
  std::vector<std::string> copies;
  for (const fs::directory_entry& e : fs::directory_iterator(kept)) copies.push_back(readFile(e.path().string()));
  EXPECT_EQ(copies, std::vector<std::string>{"<old = 1>\r\n"});
  chmod(folder.c_str(), 0755);
}

}  // namespace
