// The music chooser and the file choosers, run modally with a pump that acts as the user.
#include <filesystem>
#include <functional>
#include <string>

#include "editor/document.h"
#include "editor/file_chooser.h"
#include "editor/main_window.h"
#include "editor/music_chooser.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
#include "music/music_player.h"
#include "render/frame_renderer.h"
#include "tools/tool_host.h"

namespace editortest {
namespace {

using namespace RESOURCE;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Installs a pump that runs the user's part once per pass while a modal dialog is open; a modal
// dialog left open after many passes fails the test instead of hanging it.
class UserPump {
 public:
  // The pump captures this object by address and runs inside the modal call, so a UserPump must be
  // alive before the dialog is opened and stay alive until that call returns. The tests keep it as
  // a local declared ahead of the opening click or call.
  explicit UserPump(std::function<void(DIALOG::WINDOW*)> user) : user_(std::move(user)) {
    DIALOG::SETPUMP([this] {
      DIALOG::WINDOW* modal = DIALOG::ACTIVEMODAL();
      // ASSERT_NE returns from this lambda alone, not from the test; it keeps a null dialog from
      // reaching the user's part.
      ASSERT_NE(modal, nullptr);
      ++passes_;
      // The count goes up before the check, so passes 1 to 50 run the user's part and pass 51 ends
      // the dialog. The count covers all dialogs shown during the pump's life, a question on top
      // of a chooser included.
      if (passes_ > 50) {
        ADD_FAILURE() << "the dialog stayed open";
        DIALOG::ENDDIALOG(modal, -2);
        return;
      }
      user_(modal);
    });
  }
  // The pump is taken away here because it would otherwise point at a destroyed object and at the
  // test's captured locals.
  ~UserPump() { DIALOG::SETPUMP(nullptr); }
  // A count of 1 after the modal call says that the first pass of the user's part closed the
  // dialog.
  int passes() const { return passes_; }

 private:
  std::function<void(DIALOG::WINDOW*)> user_;
  int passes_ = 0;
};

class MusicChooserTest : public EditorFixture {
 protected:
  // The base set-up must run first: it writes the configuration with the tool and music folders
  // and installs the recording audio layer. The player made here is released by the base TearDown,
  // through RENDER::musicPlayer.
  void SetUp() override {
    EditorFixture::SetUp();
    LOADTOOLS();
    RENDER::musicPlayer = MUSIC::CREATE();
    panel = PANEL::CREATE(nullptr);
    // GAME_ABC starts at level A, whose song is a.mid; that is the song the tests expect as the
    // current one.
    DOCUMENT::OPEN(writeGame("game.hlv", GAME_ABC));
    PANEL::REFRESH();
    // Things the chooser must leave out: other types, hidden files, folders.
    testsupport::writeFile(dir.file("music/notes.txt"), "");
    // This name and the folder's below both end in .mid, so the pattern alone does not keep them
    // out of the list.
    testsupport::writeFile(dir.file("music/.hidden.mid"), "");
    std::filesystem::create_directory(dir.file("music/folder.mid"));
    // Calls recorded during the set-up are dropped, so a MidiStreamCreateFile found later comes
    // from what the test did.
    audio.clear();
  }
  DIALOG::WINDOW* panel = nullptr;
};

// The configured music folder ends in "/", so the chooser's pattern holds "//" before "*.mid".
TEST_F(MusicChooserTest, ListsTheSongsSortedWithTheCurrentMarkedAndTakesADoubleClick) {
  UserPump pump([&](DIALOG::WINDOW* chooser) {
    EXPECT_EQ(chooser->def->caption, "MusicFile");
    // The fixture writes the songs in the order c, a, b, so this order shows a sort. "(no song)"
    // takes index 0, which puts a.mid at 1 and b.mid at 2.
    EXPECT_THAT(entries(chooser, IDC_SONGS), ElementsAre("(no song)", "a.mid  (current)", "b.mid", "c.mid"));
    EXPECT_EQ(DIALOG::GETSELECTION(chooser, IDC_SONGS), 1);
    // A single click and Enter leave the chooser open and the music as it was.
    DIALOG::USERSELECT(chooser, IDC_SONGS, 2);
    DIALOG::USERENTER(chooser);
    EXPECT_TRUE(DIALOG::ISWINDOW(chooser));
    EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_MUSIC), "a.mid");
    EXPECT_TRUE(audio.callsNamed("MidiStreamCreateFile").empty());
    DIALOG::USERDOUBLECLICK(chooser, IDC_SONGS, 2);
  });
  // The click returns after the modal loop has ended, so the checks below see the state the
  // chooser left behind.
  DIALOG::USERCLICK(panel, IDC_CHOOSEMUSIC);

  EXPECT_EQ(pump.passes(), 1);
  EXPECT_EQ(DIALOG::ACTIVEMODAL(), nullptr);
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_MUSIC), "b.mid");
  EXPECT_EQ(TREE::GETSTRING(*RENDER::currentLevel, "MusicFile"), "b.mid");
  ASSERT_EQ(audio.callsNamed("MidiStreamCreateFile").size(), 1u);
  EXPECT_THAT(audio.callsNamed("MidiStreamCreateFile")[0], HasSubstr("/music/b.mid"));
}

TEST_F(MusicChooserTest, TheCloseBoxCancelAndEscapeCloseItWithoutChangingTheMusic) {
  const struct {
    const char* name;
    void (*close)(DIALOG::WINDOW*);
  } cases[] = {
      {"the close box", [](DIALOG::WINDOW* chooser) { DIALOG::USERCLOSE(chooser); }},
      {"Cancel", [](DIALOG::WINDOW* chooser) { DIALOG::USERCLICK(chooser, DIALOG::IDCANCEL); }},
      {"Escape", [](DIALOG::WINDOW* chooser) { DIALOG::USERESCAPE(chooser); }},
  };
  // The cases share one panel and document. Each pass makes its own UserPump, which is gone before
  // the next is installed, so the pass count starts from 0 each time.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UserPump pump([&](DIALOG::WINDOW* chooser) {
      EXPECT_EQ(DIALOG::GETTEXT(chooser, DIALOG::IDCANCEL), "Cancel");
      DIALOG::USERSELECT(chooser, IDC_SONGS, 2);  // a song picked, and then not taken
      c.close(chooser);
    });
    DIALOG::USERCLICK(panel, IDC_CHOOSEMUSIC);
    EXPECT_EQ(pump.passes(), 1);
    EXPECT_EQ(DIALOG::ACTIVEMODAL(), nullptr);
    EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_MUSIC), "a.mid");
    EXPECT_TRUE(audio.callsNamed("MidiStreamCreateFile").empty());
  }
}

TEST_F(MusicChooserTest, TheLevelPanelTakesNoInputWhileTheChooserIsOpen) {
  UserPump pump([&](DIALOG::WINDOW* chooser) {
    // This click reaches a panel blocked by the modal chooser, so the game keeps its three levels.
    // The same click after the chooser has closed gives a fourth, which shows that the button
    // itself works.
    DIALOG::USERCLICK(panel, IDC_ADDLEVEL);
    EXPECT_EQ(DOCUMENT::LEVELS().size(), 3u);
    DIALOG::USERCLOSE(chooser);
  });
  DIALOG::USERCLICK(panel, IDC_CHOOSEMUSIC);
  DIALOG::USERCLICK(panel, IDC_ADDLEVEL);
  EXPECT_EQ(DOCUMENT::LEVELS().size(), 4u);
}

class FileChooserTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    std::filesystem::create_directories(dir.file("games/sub"));
    testsupport::writeFile(dir.file("games/x.hlv"), "");
    testsupport::writeFile(dir.file("games/Y.hlv"), "");
    testsupport::writeFile(dir.file("games/notes.txt"), "");
    testsupport::writeFile(dir.file("games/.hidden.hlv"), "");
    // start.hlv is never created: the chooser needs just its folder, and the listings therefore do
    // not hold it.
    APP::documentPath = dir.file("games/start.hlv");
  }
  // Runs the open chooser with the given user's part and gives the chosen full name, or "" when it
  // was cancelled.
  std::string open(std::function<void(DIALOG::WINDOW*)> user) {
    UserPump pump(std::move(user));
    return FILECHOOSER::OPENDIALOG(nullptr, MAINWINDOW::FILTER, "Open File");
  }
};

TEST_F(FileChooserTest, StartsInTheDocumentsFolderShowingFoldersAndMatchingFiles) {
  const std::string chosen = open([&](DIALOG::WINDOW* chooser) {
    EXPECT_EQ(chooser->def->caption, "Open File");
    EXPECT_EQ(DIALOG::GETTEXT(chooser, IDC_FOLDER), dir.file("games"));
    // Plain byte order would put "Y.hlv" before "x.hlv"; the order expected here ignores case,
    // with the folders ahead of the files.
    EXPECT_THAT(entries(chooser, IDC_ENTRIES), ElementsAre("../", "sub/", "x.hlv", "Y.hlv"));
    EXPECT_EQ(DIALOG::GETTEXT(chooser, IDC_FILETYPE), "Halcyra Particle Game (*.hlv)");
    // A click on a file takes its name; a double-click takes the file.
    DIALOG::USERSELECT(chooser, IDC_ENTRIES, 3);
    EXPECT_EQ(DIALOG::GETTEXT(chooser, IDC_FILENAME), "Y.hlv");
    // Entry 2 is x.hlv while the name field still holds Y.hlv from the click before, so the result
    // shows that the double-clicked entry counts.
    DIALOG::USERDOUBLECLICK(chooser, IDC_ENTRIES, 2);
  });
  EXPECT_EQ(chosen, dir.file("games/x.hlv"));
  EXPECT_EQ(APP::documentPath, dir.file("games/start.hlv"));  // the caller decides what the name becomes
}

TEST_F(FileChooserTest, FoldersAreEnteredAndLeftByDoubleClickAndByTypingTheirName) {
  const std::string chosen = open([&](DIALOG::WINDOW* chooser) {
    DIALOG::USERDOUBLECLICK(chooser, IDC_ENTRIES, 1);  // sub/
    EXPECT_EQ(DIALOG::GETTEXT(chooser, IDC_FOLDER), dir.file("games/sub"));
    EXPECT_THAT(entries(chooser, IDC_ENTRIES), ElementsAre("../"));
    DIALOG::USERDOUBLECLICK(chooser, IDC_ENTRIES, 0);  // ../
    EXPECT_EQ(DIALOG::GETTEXT(chooser, IDC_FOLDER), dir.file("games"));
    // A typed name that is a folder is entered instead of being returned, and the name field is
    // emptied for the next name.
    DIALOG::USERTYPE(chooser, IDC_FILENAME, "sub");
    DIALOG::USERENTER(chooser);
    EXPECT_EQ(DIALOG::GETTEXT(chooser, IDC_FOLDER), dir.file("games/sub"));
    EXPECT_EQ(DIALOG::GETTEXT(chooser, IDC_FILENAME), "");
    DIALOG::USERTYPE(chooser, IDC_FILENAME, "new");
    DIALOG::USERCLICK(chooser, DIALOG::IDOK);
  });
  EXPECT_EQ(chosen, dir.file("games/sub/new"));  // as typed: the caller adds the extension
}

TEST_F(FileChooserTest, ConfirmingANameThatCannotBeReadGivesItAndChangesNothing) {
  const std::string chosen = open([&](DIALOG::WINDOW* chooser) {
    // A full path is taken as it stands, not joined to the folder shown. Its folder exists and
    // just the file is missing, which is enough for the chooser to close with it.
    DIALOG::USERTYPE(chooser, IDC_FILENAME, dir.file("games/missing.hlv"));
    DIALOG::USERENTER(chooser);
  });
  EXPECT_EQ(chosen, dir.file("games/missing.hlv"));
  EXPECT_EQ(APP::documentPath, dir.file("games/start.hlv"));
}

TEST_F(FileChooserTest, ANameInAFolderThatDoesNotExistKeepsTheChooserOpen) {
  const std::string chosen = open([&](DIALOG::WINDOW* chooser) {
    // Here the folder part is what is missing, so Enter leaves a message in the chooser instead of
    // closing it.
    DIALOG::USERTYPE(chooser, IDC_FILENAME, "nowhere/game.hlv");
    DIALOG::USERENTER(chooser);
    EXPECT_TRUE(DIALOG::ISWINDOW(chooser));
    EXPECT_THAT(DIALOG::GETTEXT(chooser, IDC_FILEMESSAGE), HasSubstr("does not exist"));
    DIALOG::USERESCAPE(chooser);
  });
  EXPECT_EQ(chosen, "");
  EXPECT_EQ(APP::documentPath, dir.file("games/start.hlv"));
}

TEST_F(FileChooserTest, EveryWayOfCancellingGivesNothingAndKeepsTheDocumentPath) {
  const std::function<void(DIALOG::WINDOW*)> cancels[] = {
      [](DIALOG::WINDOW* c) { DIALOG::USERESCAPE(c); },
      [](DIALOG::WINDOW* c) { DIALOG::USERCLICK(c, DIALOG::IDCANCEL); },
      [](DIALOG::WINDOW* c) { DIALOG::USERCLOSE(c); },
  };
  for (const auto& cancel : cancels) {
    const std::string chosen = open([&](DIALOG::WINDOW* chooser) {
      // The typed name is that of an existing file, so a cancel that took the field's text would
      // give games/x.hlv instead of "".
      DIALOG::USERTYPE(chooser, IDC_FILENAME, "x.hlv");
      cancel(chooser);
    });
    EXPECT_EQ(chosen, "");
    EXPECT_EQ(APP::documentPath, dir.file("games/start.hlv"));
  }
}

TEST_F(FileChooserTest, TheSaveChooserSaysSaveAndStartsNearAMissingFolder) {
  // Neither "gone" nor "deeper" exists, so the chooser has to climb two folders to reach games,
  // the nearest one that does.
  APP::documentPath = dir.file("games/gone/deeper/old.hlv");
  UserPump pump([&](DIALOG::WINDOW* chooser) {
    EXPECT_EQ(chooser->def->caption, "Save File");
    EXPECT_EQ(DIALOG::GETTEXT(chooser, DIALOG::IDOK), "Save");
    EXPECT_EQ(DIALOG::GETTEXT(chooser, IDC_FOLDER), dir.file("games"));
    DIALOG::USERTYPE(chooser, IDC_FILENAME, "new.hlv");
    DIALOG::USERENTER(chooser);
  });
  EXPECT_EQ(FILECHOOSER::SAVEDIALOG(nullptr, MAINWINDOW::FILTER, "Save File"), dir.file("games/new.hlv"));
}

// The name the save chooser gives is the file written and the name shown everywhere: it carries the
// extension, and an existing file is named only when the user agreed to replace it.
TEST_F(FileChooserTest, TheSaveChooserAddsTheExtensionAndAsksBeforeItNamesAFileThatExists) {
  // An extension already there counts in either case, so "mine.HLV" stays, while "my.game" ends in
  // another one and becomes "my.game.hlv". The extension is added before the look for an existing
  // file: "x" becomes "x.hlv", which exists, and so brings up the question.
  const struct {
    const char* typed;
    const char* answer;    // to "Replace ...?": "" when it must not be asked
    const char* chosen;    // "" when the chooser stays open (then Escape)
  } cases[] = {
      {"mine", "", "games/mine.hlv"},
      {"mine.HLV", "", "games/mine.HLV"},
      {"my.game", "", "games/my.game.hlv"},
      {"x", "Replace", "games/x.hlv"},
      {"x.hlv", "Cancel", ""},
      {"x.hlv", "escape", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::vector<std::string> asked;
    // Tells the first pass in the chooser, which types the name, from a later one after a refused
    // question.
    bool typed = false;
    UserPump pump([&](DIALOG::WINDOW* modal) {
      // While the question is open it is the active modal dialog, so the same user's part gets it
      // in place of the chooser and tells them apart by the dialog's id.
      if (modal->def->id == IDD_MESSAGE) {
        asked.push_back(DIALOG::GETTEXT(modal, IDC_MESSAGETEXT));
        // "Replace" is pressed through IDOK and "Cancel" through the message's button at offset 1;
        // Escape must act as that Cancel does.
        if (std::string(c.answer) == "escape") DIALOG::USERESCAPE(modal);
        else DIALOG::USERCLICK(modal, std::string(c.answer) == "Replace" ? DIALOG::IDOK : IDC_MESSAGEBUTTON + 1);
        return;
      }
      if (typed) {  // back in the chooser after the question
        // A refused question leaves the typed name in the field, ready to be changed.
        EXPECT_EQ(DIALOG::GETTEXT(modal, IDC_FILENAME), c.typed);
        DIALOG::USERESCAPE(modal);
        return;
      }
      typed = true;
      DIALOG::USERTYPE(modal, IDC_FILENAME, c.typed);
      DIALOG::USERENTER(modal);
    });
    const std::string chosen = FILECHOOSER::SAVEDIALOG(nullptr, MAINWINDOW::FILTER, "Save File");
    EXPECT_EQ(chosen, std::string(c.chosen).empty() ? "" : dir.file(c.chosen));
    // The cases that ask all end up at x.hlv, even the one typed as "x", so one text fits them.
    // The list of exactly one entry also shows that the question came once.
    if (std::string(c.answer).empty()) EXPECT_THAT(asked, ::testing::IsEmpty());
    else EXPECT_THAT(asked, ElementsAre("Replace x.hlv?"));
    EXPECT_EQ(testsupport::readFile(dir.file("games/x.hlv")), "");  // the chooser itself writes nothing
  }
}

}  // namespace
}  // namespace editortest
