// Nothing the user has is lost through the File commands, in a real (hidden) GL window driven
// through the dialog layer: files that are not whole games are refused by every way in and stay
// byte for byte as they were whatever is saved afterwards; the readable part of a damaged game opens
// without a file; a save over a file that something else changed asks first.
#include <sys/stat.h>

#include <SDL.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/edit_history.h"
#include "editor/main_window.h"
#include "editor/panel.h"
#include "editor/recent_games.h"
#include "editor/recovery.h"
#include "editor/resources.h"
#include "editor/status_line.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree_text.h"
#include "gl_test_context.h"
#include "test_support.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;


// GAME_ABC up to (not including) the first place of the text.
std::string abcUpTo(const std::string& text) {
  const std::string game = GAME_ABC;
  const size_t at = game.find(text);
  EXPECT_NE(at, std::string::npos) << text;
  return game.substr(0, at);
}

std::string randomBytes() {
  std::mt19937 random(7);
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes += static_cast<char>(random() & 0xff);
  bytes[0] = 'x';  // a first byte the reader would skip, whatever the generator gives
  return bytes;
}

// What the document would be written as.
std::string documentText() {
  const std::string file = ::testing::TempDir() + "document-now.hlv";
  TREE::SAVE(file, APP::document);
  return testsupport::readFile(file);
}

class FileSafetyTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);  // the user's games folder
    HISTORY::CLEARFORTESTS();
    RECOVERY::RESETFORTESTS();
    MAINWINDOW::sdlWindow = gl.window().sdlWindow();
    DIALOG::SETPUMP([this] { respond(); });
  }
  void TearDown() override {
    closeWindow();
    DIALOG::SETPUMP(nullptr);
    MAINWINDOW::sdlWindow = nullptr;
    APP::startGame.clear();
    HISTORY::CLEARFORTESTS();
    RECOVERY::RESETFORTESTS();
    EditorFixture::TearDown();
  }

  void openWindow() {
    main = MAINWINDOW::OPEN(800, 600);
    ASSERT_NE(main, nullptr) << log.text();
  }
  void closeWindow() {
    saveAnswer = "dontsave";
    if (DIALOG::ISWINDOW(main)) DIALOG::SEND(main, DIALOG::MSG_CLOSE);
    main = nullptr;
  }

  // The user in whatever modal dialog comes up, as told by the members below.
  void respond() {
    DIALOG::WINDOW* modal = DIALOG::ACTIVEMODAL();
    ASSERT_NE(modal, nullptr);
    switch (modal->def->id) {
      case IDD_MESSAGE: {
        std::string shown = "message: " + DIALOG::GETTEXT(modal, IDC_MESSAGETEXT) + " [";
        for (const DIALOG::CONTROLDEF& c : modal->def->controls)
          if (c.kind == DIALOG::KIND::BUTTON) shown += (shown.back() == '[' ? "" : "|") + c.text;
        seen.push_back(shown + "]");
        if (messageButton < 0) DIALOG::USERESCAPE(modal);
        else DIALOG::USERCLICK(modal, messageButton == 0 ? DIALOG::IDOK : IDC_MESSAGEBUTTON + messageButton);
        break;
      }
      case IDD_FILE:
        seen.push_back("chooser: " + modal->def->caption + " (" + DIALOG::GETTEXT(modal, IDC_FILENAME) + ")");
        if (!fileName.empty()) {
          DIALOG::USEREDIT(modal, IDC_FILENAME, fileName);
          DIALOG::USERENTER(modal);
        }
        if (DIALOG::ISWINDOW(modal)) DIALOG::USERESCAPE(modal);
        break;
      case IDD_RECOVERY:
        seen.push_back("recovery offer");
        DIALOG::USERCLICK(modal, IDC_OPENRECOVERED);
        break;
      case IDD_SAVECHANGES:
        seen.push_back("question: " + DIALOG::GETTEXT(modal, IDC_SAVEQUESTION));
        DIALOG::USERCLICK(modal, saveAnswer == "save" ? DIALOG::IDOK : saveAnswer == "dontsave" ? IDC_DONTSAVE : DIALOG::IDCANCEL);
        break;
      default:
        ADD_FAILURE() << "unexpected dialog " << modal->def->id;
        DIALOG::ENDDIALOG(modal, 0);
    }
  }

  DIALOG::WINDOW* panel() { return MAINWINDOW::panelWindow; }

  void ctrlS() {
    const int32_t command = MAINWINDOW::SHORTCUT(SDLK_s, KMOD_LCTRL, false);
    ASSERT_EQ(command, CMD_SAVE);
    DIALOG::USERMENU(main, command);
  }

  testsupport::GlTestContext gl{320, 240};
  DIALOG::WINDOW* main = nullptr;
  std::vector<std::string> seen;
  int32_t messageButton = 0;              // pressed in a message: its index, -1 for Escape
  std::string fileName;                   // typed into the next file chooser; "" cancels it
  std::string saveAnswer = "dontsave";    // to the question before work is lost
};

// Sections nested depth deep, one a line.
std::string deepSections(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<Deep>\r\n";
  for (int i = 0; i < depth; ++i) text += "</Deep>\r\n";
  return text;
}

// Everything a user could hand the editor as a game, by every way in. A refused file leaves the
// game shown exactly as it was and is never written; a newer editor's game opens and keeps its
// tags.
TEST_F(FileSafetyTest, FilesThatAreNotWholeGamesAreRefusedByEveryWayInAndNeverWrittenOver) {
  const std::string newer = std::string(GAME_ABC) + "<Author = \"Kim\">\r\n<Palette>\r\n <Hue = 3>\r\n</Palette>\r\n";
  const struct {
    const char* file;
    std::string bytes;
    std::string message;  // "" for a game that opens
  } cases[] = {
      {"notes.hlv", "Shopping list\r\nmilk, bread\r\n<call Anna\r\n",
       "notes.hlv is not a game the editor can read: line 1: text outside a tag [OK]"},
      {"random.hlv", randomBytes(), "random.hlv is not a game the editor can read: line 1: text outside a tag [OK]"},
      {"empty.hlv", "", "empty.hlv is not a game the editor can read: the file is empty [OK]"},
      {"cut-in-a.hlv", abcUpTo(" <MusicFile = \"a.mid\">"),
       "cut-in-a.hlv is not a game the editor can read: line 6: the file ends before </A> [OK]"},
      {"cut-in-b.hlv", abcUpTo("File = \"b.mid\">"),
       "cut-in-b.hlv is not a game the editor can read: line 19: tag not closed [OK|Open Readable Part]"},
      {"cut-in-c.hlv", abcUpTo("</C>"),
       "cut-in-c.hlv is not a game the editor can read: line 27: the file ends before </C> [OK|Open Readable Part]"},
      {"cut-name.hlv", abcUpTo("set>\r\n  <a = 1>"),
       "cut-name.hlv is not a game the editor can read: line 20: tag not closed [OK|Open Readable Part]"},
      // Games the writer could not save again: refused where they would open, with the line.
      {"deep.hlv", deepSections(1002), "deep.hlv is not a game the editor can read: line 1001: sections nest deeper than 1000 [OK]"},
      {"big-number.hlv", "<version = 2>\r\n<x = 3000000000>\r\n",
       "big-number.hlv is not a game the editor can read: line 2: \"3000000000\" does not fit in 32 bits [OK]"},
      {"newer.hlv", newer, ""},
  };
  enum WAY { MENU, COMMANDLINE, RECENT, RECOVERY };
  const char* const wayNames[] = {" by File > Open", " on the command line", " by File > Recent", " as a recovery copy"};
  for (const WAY way : {MENU, COMMANDLINE, RECENT, RECOVERY}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.file) + wayNames[way]);
      // A recovery copy of the game left by an editor that crashed: the copy is what is opened, and
      // the message names the game it is a copy of.
      const std::string file = way == RECOVERY ? dir.file("state/halcyra-editor/recovery-99999-1.hlv") : dir.file(c.file);
      fs::create_directories(fs::path(file).parent_path());
      testsupport::writeFile(file, c.bytes);
      if (way == RECOVERY) testsupport::writeFile(dir.file("state/halcyra-editor/recovery-99999-1.lock"), "game " + dir.file(c.file) + "\n");
      std::string message = c.message;
      if (way == RECOVERY && !message.empty()) message.insert(message.find(' '), " (recovered)");
      const std::string other = writeGame("other.hlv", GAME_OTHER);
      seen.clear();
      messageButton = 0;

      // Each way in starts an editor of its own; an ERROR of the last one would end its start-up.
      LOG::RESETFORTESTS();
      LOG::OPEN(log.fileName());
      // Before: the game the user has open (none when the file is named on the command line).
      if (way == COMMANDLINE) APP::startGame = file;
      else if (way != RECOVERY) APP::startGame = other;
      else APP::startGame.clear();
      if (way == RECENT) RECENTGAMES::ADD(file);
      openWindow();
      std::string path = way == COMMANDLINE || way == RECOVERY ? "" : other;
      std::string text = documentText();
      if (way == RECOVERY) {
        MAINWINDOW::OFFERRECOVERY();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0], "recovery offer");
        seen.erase(seen.begin());
        if (!message.empty()) {
          EXPECT_EQ(documentText(), text);  // the new game, as it was
          EXPECT_FALSE(HISTORY::MODIFIED());
        }
      } else if (way != COMMANDLINE) {
        EXPECT_THAT(seen, IsEmpty());
        const std::string captionBefore = MAINWINDOW::CAPTION();
        if (way == MENU) {
          fileName = file;
          DIALOG::USERMENU(main, CMD_OPEN);
          fileName.clear();
          seen.erase(seen.begin());  // the chooser
        } else {
          const std::vector<std::string> recent = RECENTGAMES::LIST();
          const auto at = std::find(recent.begin(), recent.end(), file);
          ASSERT_NE(at, recent.end());
          DIALOG::USERMENU(main, CMD_RECENT + static_cast<int32_t>(at - recent.begin()));
        }
        if (!message.empty()) {
          EXPECT_EQ(MAINWINDOW::CAPTION(), captionBefore);
          EXPECT_EQ(documentText(), text);
          EXPECT_FALSE(HISTORY::MODIFIED());
          EXPECT_FALSE(HISTORY::CANUNDO());
        }
      }
      if (message.empty()) {
        EXPECT_THAT(seen, IsEmpty());
        EXPECT_EQ(TREE::GETSTRING(APP::document, "Author"), "Kim");
        if (way == RECOVERY) {  // a modified game without a file, named after the game
          EXPECT_EQ(APP::documentPath, "");
          EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - newer.hlv (recovered) *");
        } else {
          EXPECT_EQ(APP::documentPath, file);
          EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - newer.hlv");
          path = file;
        }
      } else {
        EXPECT_THAT(seen, ElementsAre("message: " + message));
        EXPECT_THAT(log.text(), HasSubstr("[DOCUMENT.OPEN]: " + message.substr(0, message.find(" ["))));
        EXPECT_EQ(APP::documentPath, path);
        if (way == COMMANDLINE || way == RECOVERY) {
          EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - Untitled");
        }
      }

      // Ctrl+S, File > Save, and closing with Save after a change: the file stays as it was (the
      // untitled game asks for a name, which the user does not give).
      seen.clear();
      ctrlS();
      DIALOG::USERMENU(main, CMD_SAVE);
      EXPECT_EQ(testsupport::readFile(file), c.bytes);
      if (path.empty()) EXPECT_THAT(seen, ElementsAre("chooser: Save File ()", "chooser: Save File ()"));
      else EXPECT_THAT(seen, IsEmpty());
      DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
      saveAnswer = "save";
      DIALOG::USERCLOSE(main);
      if (way == RECOVERY) {
        // No name given: the editor stays. The copy is still there, as it was.
        EXPECT_TRUE(DIALOG::ISWINDOW(main));
        EXPECT_EQ(testsupport::readFile(file), c.bytes);
      } else if (c.message.empty()) {
        EXPECT_FALSE(DIALOG::ISWINDOW(main));
        EXPECT_THAT(testsupport::readFile(file), HasSubstr("<Author = \"Kim\">\r\n<Palette>\r\n <Hue = 3>\r\n</Palette>\r\n"));
        EXPECT_THAT(testsupport::readFile(file), HasSubstr("<New Level>"));
      } else {
        EXPECT_EQ(testsupport::readFile(file), c.bytes);
      }
      closeWindow();
      HISTORY::CLEARFORTESTS();
      RECOVERY::RESETFORTESTS();
      fs::remove(dir.file("config/halcyra-editor/recent"));
      fs::remove_all(dir.file("state"));
    }
  }
}

TEST_F(FileSafetyTest, TheReadablePartOfADamagedGameOpensWithoutAFileAndItsSaveNeverSuggestsTheDamagedFile) {
  const std::string file = writeGame("cut.hlv", abcUpTo("</C>"));
  openWindow();
  messageButton = 1;  // Open Readable Part
  fileName = file;
  DIALOG::USERMENU(main, CMD_OPEN);
  fileName.clear();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_THAT(seen[1], HasSubstr("[OK|Open Readable Part]"));
  EXPECT_THAT(entries(panel(), IDC_LEVELS), ElementsAre("A", "B"));  // C was cut
  EXPECT_EQ(TREE::GETINT(APP::document, "A[1].Recorder[2].speed"), 5);
  EXPECT_EQ(APP::documentPath, "");
  EXPECT_TRUE(HISTORY::MODIFIED());
  EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - cut.hlv (recovered) *");
  EXPECT_EQ(STATUSLINE::PIECES().front(), "cut.hlv (recovered)");

  // Save asks for a name, in the user's games folder, with no name suggested.
  seen.clear();
  ctrlS();
  EXPECT_THAT(seen, ElementsAre("chooser: Save File ()"));
  EXPECT_EQ(testsupport::readFile(file), abcUpTo("</C>"));
  fileName = "rescued";
  DIALOG::USERMENU(main, CMD_SAVE);
  const std::string rescued = dir.file("data/halcyra-editor/games/rescued.hlv");
  EXPECT_EQ(APP::documentPath, rescued);
  EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - rescued.hlv");
  EXPECT_THAT(testsupport::readFile(rescued), HasSubstr("<B>"));
  EXPECT_EQ(testsupport::readFile(file), abcUpTo("</C>"));
}

// A game without a file is named in its recovery copy's note as it is shown, so the next start's
// offer and the recovered game's caption name it, once, however often it is recovered.
TEST_F(FileSafetyTest, ACopyOfAGameWithoutAFileNamesItAsShown) {
  const std::string file = writeGame("cut.hlv", abcUpTo("</C>"));
  openWindow();
  messageButton = 1;  // Open Readable Part
  fileName = file;
  DIALOG::USERMENU(main, CMD_OPEN);
  fileName.clear();
  RECOVERY::TICK(100.0);
  const fs::path note = fs::path(RECOVERY::FILE()).replace_extension(".lock");
  EXPECT_EQ(testsupport::readFile(note.string()), "game cut.hlv (recovered)\n");

  // The editor dies with it; the next one offers and opens it under the same name.
  const fs::path copy = RECOVERY::FILE();
  const std::string kept = testsupport::readFile(copy.string());
  RECOVERY::RESETFORTESTS();  // lets go of the lock as a dead editor's would be
  testsupport::writeFile(copy.string(), kept);
  testsupport::writeFile(note.string(), "game cut.hlv (recovered)\n");
  seen.clear();
  MAINWINDOW::OFFERRECOVERY();
  EXPECT_THAT(seen, ElementsAre("recovery offer"));
  EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - cut.hlv (recovered) *");
  EXPECT_THAT(entries(panel(), IDC_LEVELS), ElementsAre("A", "B"));
}

// A failed or cancelled Save As changes nothing: not the file, not the caption, not the next save.
TEST_F(FileSafetyTest, ASaveAsThatFailsOrIsCancelledLeavesTheGamesFileAsItWas) {
  const std::string file = writeGame("abc.hlv", GAME_ABC);
  APP::startGame = file;
  openWindow();
  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  const struct {
    std::string typed;
    std::string shown;   // the file's name in the message
    std::string reason;  // what the failed save says; "" when nothing is saved
  } cases[] = {
      {"", "", ""},
      {dir.file(std::string(300, 'x') + ".hlv"), std::string(300, 'x') + ".hlv", "File name too long"},
      {dir.file("nowhere/at/all.hlv"), "", ""},  // the chooser itself takes no folder that is not there
  };
  for (const auto& [typed, shown, reason] : cases) {
    SCOPED_TRACE(typed);
    fileName = typed;
    seen.clear();
    DIALOG::USERMENU(main, CMD_SAVEAS);
    if (reason.empty()) {
      for (const std::string& shownThere : seen) EXPECT_THAT(shownThere, Not(HasSubstr("could not be saved")));
    } else {
      EXPECT_EQ(seen.back(), "message: " + shown + " could not be saved: " + reason + ". The game stays open here, not saved. [OK]");
      EXPECT_THAT(log.text(), HasSubstr("Save \"" + typed + "\" failed: " + reason));
    }
    EXPECT_EQ(APP::documentPath, file);
    EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - abc.hlv *");
    EXPECT_TRUE(HISTORY::MODIFIED());
  }
  fileName.clear();
  seen.clear();
  DIALOG::USERMENU(main, CMD_SAVE);  // to the game's own file, without a chooser
  EXPECT_THAT(seen, IsEmpty());
  EXPECT_THAT(testsupport::readFile(file), HasSubstr("<New Level>"));
}

// A game file nobody may write: Save asks before it replaces it, and each answer does what it says.
// Saved anyway, the file keeps its mode.
TEST_F(FileSafetyTest, SaveOntoAReadOnlyFileAsksFirst) {
  const struct {
    const char* answer;
    int32_t button;
    bool written;
  } cases[] = {{"Save anyway", 0, true}, {"Save As", 1, false}, {"Cancel", 2, false}, {"Escape", -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string file = writeGame("mine.hlv", GAME_ABC);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    APP::startGame = file;
    openWindow();
    DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
    seen.clear();
    messageButton = c.button;
    fileName = "";  // the Save As chooser is cancelled
    DIALOG::USERMENU(main, CMD_SAVE);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], "message: mine.hlv is read-only. [Save anyway|Save As...|Cancel]");
    if (c.button == 1) EXPECT_THAT(seen.at(1), HasSubstr("chooser: Save File"));
    EXPECT_EQ(testsupport::readFile(file).find("<New Level>") != std::string::npos, c.written);
    EXPECT_EQ(HISTORY::MODIFIED(), !c.written);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    closeWindow();
    chmod(file.c_str(), 0644);
  }
}

// A game file of another user, in a folder this user may write: Save never takes it over (the
// replaced file would be this user's); it offers Save As, and the other user's file stays theirs.
TEST_F(FileSafetyTest, SaveOntoAnotherUsersFileOffersSaveAsAndLeavesItTheirs) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
  const uid_t other = 65534;  // nobody
  const struct {
    const char* answer;
    int32_t button;
  } cases[] = {{"Save As", 0}, {"Cancel", 1}, {"Escape", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string file = writeGame("theirs.hlv", GAME_ABC);
    ASSERT_EQ(chown(file.c_str(), other, other), 0);
    APP::startGame = file;
    openWindow();
    DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
    seen.clear();
    messageButton = c.button;
    fileName = dir.file("mine.hlv");
    DIALOG::USERMENU(main, CMD_SAVE);
    fileName.clear();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], "message: theirs.hlv belongs to another user; it is not replaced. [Save As...|Cancel]");
    EXPECT_EQ(testsupport::readFile(file), GAME_ABC);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, other);
    if (c.button == 0) {
      EXPECT_THAT(testsupport::readFile(dir.file("mine.hlv")), HasSubstr("<New Level>"));
      EXPECT_EQ(APP::documentPath, dir.file("mine.hlv"));
      EXPECT_FALSE(HISTORY::MODIFIED());
    } else {
      EXPECT_FALSE(fs::exists(dir.file("mine.hlv")));
      EXPECT_EQ(APP::documentPath, file);
      EXPECT_TRUE(HISTORY::MODIFIED());
    }
    closeWindow();
    HISTORY::CLEARFORTESTS();
    fs::remove(dir.file("mine.hlv"));
    fs::remove(file);
  }
}

// Another program wrote the game's file since this editor opened or saved it: Save asks, and each
// answer does what it says. A file that is gone is written again without a word.
TEST_F(FileSafetyTest, ASaveOverAFileChangedOnDiskAsksAndEachAnswerDoesWhatItSays) {
  const std::string elsewhere = "<version = 2>\r\n<Written = \"by another editor\">\r\n";
  const struct {
    const char* answer;
    int32_t button;
  } cases[] = {{"Cancel", 2}, {"Escape", -1}, {"Save As", 1}, {"Overwrite", 0}, {"deleted", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string file = writeGame("abc.hlv", GAME_ABC);
    APP::startGame = file;
    LOG::RESETFORTESTS();
    LOG::OPEN(log.fileName());
    openWindow();
    DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
    const bool deleted = std::string(c.answer) == "deleted";
    if (deleted) fs::remove(file);
    else testsupport::writeFile(file, elsewhere);
    seen.clear();
    messageButton = c.button;
    fileName = dir.file("copy.hlv");
    DIALOG::USERMENU(main, CMD_SAVE);
    fileName.clear();
    if (deleted) {
      EXPECT_THAT(seen, IsEmpty());
    } else {
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(seen[0], "message: abc.hlv was changed on disk since it was opened or saved here. Overwrite it? "
                         "[Overwrite|Save As...|Cancel]");
    }
    const std::string now = fs::exists(file) ? testsupport::readFile(file) : "";
    if (c.button < 0 || c.button == 2) {
      EXPECT_EQ(now, elsewhere);
      EXPECT_TRUE(HISTORY::MODIFIED());
      EXPECT_EQ(APP::documentPath, file);
    } else if (c.button == 1) {
      EXPECT_EQ(now, elsewhere);
      EXPECT_THAT(testsupport::readFile(dir.file("copy.hlv")), HasSubstr("<New Level>"));
      EXPECT_EQ(APP::documentPath, dir.file("copy.hlv"));
      EXPECT_FALSE(HISTORY::MODIFIED());
    } else {
      EXPECT_THAT(now, HasSubstr("<New Level>"));
      EXPECT_FALSE(HISTORY::MODIFIED());
      // Its own save is no change from elsewhere: the next save does not ask.
      DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
      seen.clear();
      DIALOG::USERMENU(main, CMD_SAVE);
      EXPECT_THAT(seen, IsEmpty());
      EXPECT_THAT(testsupport::readFile(file), HasSubstr("<New Level1>"));
    }
    closeWindow();
    HISTORY::CLEARFORTESTS();
    fs::remove(dir.file("copy.hlv"));
  }
}

}  // namespace
}  // namespace editortest
