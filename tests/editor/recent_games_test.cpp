/*
 * Checks the list of recently opened games, first through direct calls and then through the main
 * window's menu. The tests write real game files into the fixture's folder, add them, and read the
 * list back, so order, length, missing files and failed writes are seen from outside. One test
 * forks several processes that add to the same stored list together. The menu tests need the list
 * filled before the window opens where they expect entries from an earlier run, and they answer
 * file choosers through a pump callback set before the command is sent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "editor/document.h"
#include "editor/main_window.h"
#include "editor/recent_games.h"
#include "editor/resources.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
#include "gl_test_context.h"
#include "render/frame_renderer.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RecentGamesTest : public EditorFixture {
 protected:
  std::string game(const std::string& name) { return writeGame(name, GAME_ABC); }
};

TEST_F(RecentGamesTest, NewestFirstWithoutRepeatsAtMostEightAndMissingFilesLeftOut) {
  EXPECT_THAT(RECENTGAMES::LIST(), IsEmpty());
  std::vector<std::string> games;
  // Ten games go in as g0 to g9 and g5 is then added again. With eight places the list reads 5, 9,
  // 8, 7, 6, 4, 3, 2, and g1 and g0 have dropped off the end.
  for (int i = 0; i < 10; ++i) games.push_back(game("g" + std::to_string(i) + ".hlv"));
  for (const std::string& g : games) RECENTGAMES::ADD(g);
  RECENTGAMES::ADD(games[5]);  // opened again: first, and only once

  EXPECT_THAT(RECENTGAMES::LIST(), ElementsAre(games[5], games[9], games[8], games[7], games[6], games[4],
                                               games[3], games[2]));
  // Seven entries remain once g8 is gone: g1 does not come back to fill the free place.
  fs::remove(games[8]);
  EXPECT_THAT(RECENTGAMES::LIST(), ElementsAre(games[5], games[9], games[7], games[6], games[4], games[3], games[2]));

  // Kept in the settings folder, where the next run reads it; a relative name is stored in full.
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "config" / "halcyra-editor" / "recent"));
  const fs::path before = fs::current_path();
  // The relative name only means games[0] while the working directory is the fixture's folder, and
  // the old directory is restored before the list is read.
  fs::current_path(dir.path());
  RECENTGAMES::ADD("g0.hlv");
  fs::current_path(before);
  EXPECT_EQ(RECENTGAMES::LIST().front(), games[0]);
}

TEST_F(RecentGamesTest, AListThatCannotBeStoredIsNotKeptAndEveryFailedWriteIsLogged) {
  const struct {
    const char* label;
    std::function<void()> block;  // makes the list unwritable
  } cases[] = {
      {"the settings folder is a file",
       [this] { testsupport::writeFile(dir.file("config"), "a file where the settings folder should be"); }},
      {"the list's name is a folder", [this] { fs::create_directories(dir.path() / "config" / "halcyra-editor" / "recent"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::error_code ec;
    // Also clears what the previous case left at this path, be it a file or a folder; the error
    // code form keeps a failed removal from throwing.
    fs::remove_all(dir.path() / "config", ec);
    c.block();
    const int before = log.count("[RECENTGAMES.ADD]");
    // The repeated a.hlv must log a third failure, so the count shows that each attempt is
    // reported.
    for (const char* name : {"a.hlv", "b.hlv", "a.hlv"}) RECENTGAMES::ADD(game(name));
    EXPECT_EQ(log.count("[RECENTGAMES.ADD]") - before, 3) << log.text();
    EXPECT_THAT(RECENTGAMES::LIST(), IsEmpty());
  }
  // Written again, the list is kept and nothing more is logged.
  fs::remove_all(dir.path() / "config");
  const int before = log.count("[RECENTGAMES.ADD]");
  RECENTGAMES::ADD(game("a.hlv"));
  EXPECT_THAT(RECENTGAMES::LIST(), ElementsAre(dir.file("a.hlv")));
  EXPECT_EQ(log.count("[RECENTGAMES.ADD]"), before);
}

// Editors add their games at the same moments: each writer is a process of its own, all let go at
// once; every game any of them added must be in the list afterwards. Several rounds, since an
// unlocked read-change-write loses entries only when two of them overlap.
TEST_F(RecentGamesTest, EditorsAddingAtOnceKeepEachOthersEntries) {
  constexpr int WRITERS = 4, GAMES_EACH = 2, ROUNDS = 12;
  // Eight games in all must fit the list, or entries dropped for length would look like entries
  // lost between writers.
  static_assert(WRITERS * GAMES_EACH <= static_cast<int>(RECENTGAMES::MOST));
  std::vector<std::string> all;
  for (int w = 0; w < WRITERS; ++w)
    for (int g = 0; g < GAMES_EACH; ++g) all.push_back(game("w" + std::to_string(w) + "g" + std::to_string(g) + ".hlv"));
  for (int round = 0; round < ROUNDS; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove(dir.path() / "config" / "halcyra-editor" / "recent");
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> writers;
    for (int w = 0; w < WRITERS; ++w) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // Each child drops its inherited write end; while any copy stays open, read would never
        // see the end of the pipe and the children would wait forever.
        close(start[1]);
        char go;
        if (read(start[0], &go, 1) != 0) _exit(3);  // waits for the pipe to close: all start together
        for (int g = 0; g < GAMES_EACH; ++g) RECENTGAMES::ADD(all[w * GAMES_EACH + g]);
        // Leaves without returning into the test runner, so the child runs none of the remaining
        // tests or the fixture's teardown.
        _exit(0);
      }
      writers.push_back(pid);
    }
    close(start[0]);
    close(start[1]);
    for (pid_t pid : writers) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Order is not compared, since which process writes last differs from round to round.
    EXPECT_THAT(RECENTGAMES::LIST(), ::testing::UnorderedElementsAreArray(all));
  }
  EXPECT_EQ(log.count("[ERROR]"), 0) << log.text();
}

// Opening the window is a separate step from SetUp, so a test can add games first and see them in
// the menu from the start.
class RecentMenuTest : public RecentGamesTest {
 protected:
  void SetUp() override {
    RecentGamesTest::SetUp();
    MAINWINDOW::sdlWindow = gl.window().sdlWindow();
  }
  void TearDown() override {
    // The pump goes first so that no leftover answer runs while the window closes, and the window
    // closes before its SDL window is taken away.
    DIALOG::SETPUMP(nullptr);
    if (DIALOG::ISWINDOW(main)) DIALOG::SEND(main, DIALOG::MSG_CLOSE);
    MAINWINDOW::sdlWindow = nullptr;
    RecentGamesTest::TearDown();
  }
  void openWindow() {
    main = MAINWINDOW::OPEN(800, 600);
    ASSERT_NE(main, nullptr) << log.text();
  }
  // The user in the next file chooser: types the name and presses Enter.
  void answerChooserWith(const std::string& name) {
    // The name is captured by value because the callback runs after this function has returned.
    DIALOG::SETPUMP([name] {
      DIALOG::WINDOW* chooser = DIALOG::ACTIVEMODAL();
      ASSERT_NE(chooser, nullptr);
      DIALOG::USERTYPE(chooser, IDC_FILENAME, name);
      DIALOG::USERENTER(chooser);
      // If Enter left the chooser open, Escape closes it so the test does not hang in it.
      if (DIALOG::ISWINDOW(chooser)) DIALOG::USERESCAPE(chooser);
    });
  }
  std::vector<std::string> menu() const {
    std::vector<std::string> items;
    for (int32_t i = 0; i < 8; ++i) items.push_back(DIALOG::MENUITEMTEXT(main, CMD_RECENT + i));
    return items;
  }
  static std::string item(const std::string& file) {
    return fs::path(file).filename().string() + "   " + fs::path(file).parent_path().string();
  }

  testsupport::GlTestContext gl{320, 240};
  DIALOG::WINDOW* main = nullptr;
};

TEST_F(RecentMenuTest, OpenedAndSavedGamesAreListedAndChoosingOneOpensItAsOpenWould) {
  const std::string a = game("a.hlv"), b = game("b.hlv");
  RECENTGAMES::ADD(a);
  openWindow();
  EXPECT_THAT(menu(), ElementsAre(item(a), "", "", "", "", "", "", ""));  // from the last run

  answerChooserWith(b);
  DIALOG::USERMENU(main, CMD_OPEN);
  EXPECT_THAT(menu(), ElementsAre(item(b), item(a), "", "", "", "", "", ""));

  const std::string c = dir.file("c.hlv");
  answerChooserWith(c);
  DIALOG::USERMENU(main, CMD_SAVEAS);
  ASSERT_TRUE(fs::exists(c));
  EXPECT_THAT(menu(), ElementsAre(item(c), item(b), item(a), "", "", "", "", ""));

  DIALOG::SETPUMP(nullptr);
  DIALOG::USERMENU(main, CMD_RECENT + 2);  // a.hlv, no unsaved changes: nothing is asked
  EXPECT_EQ(DIALOG::ACTIVEMODAL(), nullptr);
  EXPECT_EQ(APP::documentPath, a);
  EXPECT_EQ(DIALOG::GETTEXT(MAINWINDOW::panelWindow, IDC_WIDTH), "640");
  EXPECT_EQ(RENDER::currentLevel, DOCUMENT::FINDLEVEL("A"));
  EXPECT_THAT(menu(), ElementsAre(item(a), item(c), item(b), "", "", "", "", ""));
}

TEST_F(RecentMenuTest, AGameRemovedSinceTheMenuWasFilledIsNotOpenedAndLeavesTheMenu) {
  const std::string a = game("a.hlv"), b = game("b.hlv");
  RECENTGAMES::ADD(a);
  RECENTGAMES::ADD(b);
  openWindow();
  fs::remove(b);
  DIALOG::USERMENU(main, CMD_RECENT + 0);
  EXPECT_NE(APP::documentPath, b);
  EXPECT_EQ(DIALOG::COUNT(MAINWINDOW::panelWindow, IDC_LEVELS), 0);
  EXPECT_THAT(menu(), ElementsAre(item(a), "", "", "", "", "", "", ""));
}

}  // namespace
}  // namespace editortest
