// Keeping the user's work, through the dialog layer in a real (hidden) GL window: the modified
// state and the caption, the question before New, Open and closing lose changes, undo and redo of
// every kind of change, the Edit menu, the shortcuts and the recovery copy.
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/crash_guard.h"
#include "editor/document.h"
#include "editor/document_host.h"
#include "editor/edit_history.h"
#include "editor/live_values.h"
#include "editor/main_window.h"
#include "editor/panel.h"
#include "editor/recovery.h"
#include "editor/resources.h"
#include "editor/save_question.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree_text.h"
#include "gl_test_context.h"
#include "render/frame_renderer.h"
#include "tools/tool_host.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;


// What the panel shows: every list (levels in the game's order, which a refresh and Add Level
// keep alike), the selections and the fields.
struct PANELVIEW {
  std::vector<std::string> levels, instances, params;
  std::string level, instance, param, name, next, music, first, width, hight, value;
  bool operator==(const PANELVIEW&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PANELVIEW& v) {
  out << "level " << v.level << ", instance " << v.instance << ", param " << v.param << ", name " << v.name
      << ", next " << v.next << ", music " << v.music << ", first " << v.first << ", size " << v.width << "x"
      << v.hight << ", value " << v.value << ", levels";
  for (const std::string& l : v.levels) out << " " << l;
  out << ", instances";
  for (const std::string& i : v.instances) out << " " << i;
  return out;
}

class WorkTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();  // with a state folder of the test's own
    RECOVERY::RESETFORTESTS();
    HISTORY::CLEARFORTESTS();
    MAINWINDOW::sdlWindow = gl.window().sdlWindow();
    DIALOG::SETPUMP([this] { respond(); });
    openWindow();
  }
  void TearDown() override {
    answer = "dontsave";
    if (DIALOG::ISWINDOW(main)) DIALOG::SEND(main, DIALOG::MSG_CLOSE);
    DIALOG::SETPUMP(nullptr);
    MAINWINDOW::sdlWindow = nullptr;
    HISTORY::CLEARFORTESTS();
    RECOVERY::RESETFORTESTS();
    EditorFixture::TearDown();
  }

  void openWindow() {
    main = MAINWINDOW::OPEN(800, 600);
    ASSERT_NE(main, nullptr) << log.text();
  }

  // The user in whatever modal dialog comes up, as told by the members below.
  void respond() {
    DIALOG::WINDOW* modal = DIALOG::ACTIVEMODAL();
    ASSERT_NE(modal, nullptr);
    switch (modal->def->id) {
      case IDD_SAVECHANGES:
        seen.push_back("question: " + DIALOG::GETTEXT(modal, IDC_SAVEQUESTION));
        DIALOG::USERCLICK(modal, answer == "save" ? DIALOG::IDOK : answer == "dontsave" ? IDC_DONTSAVE : DIALOG::IDCANCEL);
        break;
      case IDD_FILE:
        seen.push_back("chooser: " + modal->def->caption);
        if (!fileName.empty()) {
          DIALOG::USEREDIT(modal, IDC_FILENAME, fileName);
          DIALOG::USERENTER(modal);
        }
        if (DIALOG::ISWINDOW(modal)) DIALOG::USERESCAPE(modal);
        break;
      case IDD_MESSAGE:
        seen.push_back("message: " + DIALOG::GETTEXT(modal, IDC_MESSAGETEXT));
        DIALOG::USERCLICK(modal, DIALOG::IDOK);
        break;
      case IDD_RECOVERY:
        seen.push_back("recovery");
        offers.push_back(DIALOG::GETTEXT(modal, IDC_RECOVERYGAME) + "|" + DIALOG::GETTEXT(modal, IDC_RECOVERYCRASH));
        if (recovery == "close") DIALOG::USERCLOSE(modal);
        else DIALOG::USERCLICK(modal, recovery == "open" ? IDC_OPENRECOVERED : IDC_DISCARD);
        break;
      default:
        ADD_FAILURE() << "unexpected dialog " << modal->def->id;
        DIALOG::ENDDIALOG(modal, 0);
    }
  }

  DIALOG::WINDOW* panel() { return MAINWINDOW::panelWindow; }

  void openGame(const std::string& file) {
    fileName = file;
    DIALOG::USERMENU(main, CMD_OPEN);
    fileName.clear();
  }

  // The document as a save writes it, without saving it as the user's file.
  std::string bytes() {
    const std::string file = dir.file("snapshot.hlv");
    EXPECT_TRUE(TREE::SAVE(file, APP::document));
    return testsupport::readFile(file);
  }

  PANELVIEW panelView() {
    PANELVIEW v;
    v.levels = entries(panel(), IDC_LEVELS);
    v.instances = entries(panel(), IDC_INSTANCES);
    v.params = entries(panel(), IDC_PARAMS);
    auto text = [this](int32_t id) { return DIALOG::GETTEXT(panel(), id); };
    v.level = text(IDC_LEVELS);
    v.instance = text(IDC_INSTANCES);
    v.param = text(IDC_PARAMS);
    v.name = text(IDC_NAME);
    v.next = text(IDC_NEXT);
    v.music = text(IDC_MUSIC);
    v.first = text(IDC_FIRSTLEVEL);
    v.width = text(IDC_WIDTH);
    v.hight = text(IDC_HIGHT);
    v.value = text(IDC_VALUE);
    // Without an instance the parameter list still shows the last listed tool's names, which
    // depends on the way there, not on the document.
    if (v.instance.empty()) {
      v.params.clear();
      v.param.clear();
      v.value.clear();
    }
    return v;
  }

  // The live side follows the document: the shown level is the current one, its music was the
  // last loaded, and the tools hold the level's stored values.
  void expectLiveSideFollows() {
    const std::string level = DIALOG::GETTEXT(panel(), IDC_LEVELS);
    ASSERT_NE(RENDER::currentLevel, nullptr);
    EXPECT_EQ(RENDER::currentLevel, DOCUMENT::FINDLEVEL(level));
    const auto loads = audio.callsNamed("MidiStreamCreateFile");
    ASSERT_FALSE(loads.empty());
    EXPECT_THAT(loads.back(), HasSubstr("/" + TREE::GETSTRING(*RENDER::currentLevel, "MusicFile")));
    for (const DOCUMENT::INSTANCE& in : DOCUMENT::INSTANCES(DOCUMENT::LOADEDTOOLS(), RENDER::currentLevel))
      for (TREE::NODE* n = in.subtree->first; n != nullptr; n = n->next)
        EXPECT_EQ(TOOLS::GETPARAM(in.tool, in.number, n->name), n->integer) << in.label << "." << n->name;
  }

  testsupport::GlTestContext gl{320, 240};
  DIALOG::WINDOW* main = nullptr;
  std::vector<std::string> seen;
  std::string answer = "cancel";  // to the question: save, dontsave, cancel
  std::string fileName;           // typed into the next file chooser; "" cancels it
  std::string recovery = "open";  // to the recovery offer: open, discard, close (Alt+F4)
  std::vector<std::string> offers;  // each offer's game line and crash line, "|" between
};

TEST_F(WorkTest, AChangeMarksTheGameModifiedInTheCaptionAndASaveClearsIt) {
  EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - Untitled");
  EXPECT_EQ(SDL_GetWindowTitle(gl.window().sdlWindow()), std::string("Halcyra Particle Editor - Untitled"));
  const std::string file = writeGame("abc.hlv", GAME_ABC);
  openGame(file);
  EXPECT_FALSE(HISTORY::MODIFIED());  // the panel writing its fields while opening is no change
  EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - abc.hlv");

  DIALOG::USERTYPE(panel(), IDC_NAME, "x");
  DIALOG::USERLEAVE(panel(), IDC_NAME);
  EXPECT_TRUE(HISTORY::MODIFIED());
  EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - abc.hlv *");
  EXPECT_EQ(SDL_GetWindowTitle(gl.window().sdlWindow()), std::string("Halcyra Particle Editor - abc.hlv *"));

  DIALOG::USERMENU(main, CMD_SAVE);
  EXPECT_FALSE(HISTORY::MODIFIED());
  EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - abc.hlv");
  EXPECT_THAT(testsupport::readFile(file), HasSubstr("<StartLevel = \"Ax\">"));

  // Undoing back to what the file holds is unmodified again; one step further is not.
  DIALOG::USERTYPE(panel(), IDC_NAME, "y");
  DIALOG::USERLEAVE(panel(), IDC_NAME);
  DIALOG::USERMENU(main, CMD_UNDO);
  EXPECT_FALSE(HISTORY::MODIFIED());
  DIALOG::USERMENU(main, CMD_UNDO);
  EXPECT_TRUE(HISTORY::MODIFIED());
  EXPECT_TRUE(seen == std::vector<std::string>{"chooser: Open File"});

  // Saved while the name is still being typed (Ctrl+S in the field): what was typed is saved.
  DIALOG::USERTYPE(panel(), IDC_NAME, "z");
  DIALOG::USERMENU(main, CMD_SAVE);
  EXPECT_THAT(testsupport::readFile(file), HasSubstr("<StartLevel = \"Az\">"));
  EXPECT_FALSE(HISTORY::MODIFIED());
}

TEST_F(WorkTest, NewOpenAndCloseAskAboutChangesAndDoWhatTheAnswerSays) {
  const std::string file = writeGame("abc.hlv", GAME_ABC);
  const std::string other = writeGame("other.hlv", GAME_OTHER);
  const struct {
    int32_t command;  // CMD_NEW, CMD_OPEN, or 0 for the close box
    const char* answer;
    bool change;  // a change was made after opening
  } cases[] = {
      {CMD_NEW, "save", true},   {CMD_NEW, "dontsave", true},   {CMD_NEW, "cancel", true},   {CMD_NEW, "", false},
      {CMD_OPEN, "save", true},  {CMD_OPEN, "dontsave", true},  {CMD_OPEN, "cancel", true},  {CMD_OPEN, "", false},
      {0, "save", true},         {0, "dontsave", true},         {0, "cancel", true},         {0, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + c.answer + (c.change ? " with a change" : " without changes"));
    if (!DIALOG::ISWINDOW(main)) openWindow();
    testsupport::writeFile(file, GAME_ABC);
    answer = "dontsave";
    openGame(file);
    if (c.change) DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
    seen.clear();
    answer = c.answer;
    fileName = c.command == CMD_OPEN ? other : "";
    if (c.command != 0) DIALOG::USERMENU(main, c.command);
    else DIALOG::USERCLOSE(main);
    fileName.clear();

    const bool cancelled = std::string(c.answer) == "cancel";
    if (c.change) {
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(seen.front(), "question: Save the changes to abc.hlv first?");
    } else {
      EXPECT_TRUE(seen.empty() || seen.front() != "question: Save the changes to abc.hlv first?");
    }
    EXPECT_EQ(testsupport::readFile(file).find("<New Level>") != std::string::npos, std::string(c.answer) == "save");
    if (cancelled) {
      EXPECT_TRUE(DIALOG::ISWINDOW(main));
      EXPECT_TRUE(HISTORY::MODIFIED());
      EXPECT_TRUE(TREE::EXISTS(APP::document, "New Level[1]"));
      EXPECT_EQ(APP::documentPath, file);
    } else if (c.command == CMD_NEW) {
      EXPECT_THAT(DOCUMENT::LEVELS(), IsEmpty());
      EXPECT_FALSE(HISTORY::MODIFIED());
      EXPECT_FALSE(HISTORY::CANUNDO());  // a new game starts an empty history
    } else if (c.command == CMD_OPEN) {
      EXPECT_THAT(DOCUMENT::LEVELS(), ElementsAre("Other"));
      EXPECT_FALSE(HISTORY::MODIFIED());
      EXPECT_FALSE(HISTORY::CANUNDO());
    } else {
      EXPECT_FALSE(DIALOG::ISWINDOW(main));
    }
  }
}

TEST_F(WorkTest, ASaveThatFailsOrIsCancelledKeepsTheEditorOpenAndTheGameModified) {
  DIALOG::USERMENU(main, CMD_NEW);
  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  const struct {
    std::string name;  // typed into the save chooser; "" cancels it
    std::vector<std::string> seen;
  } cases[] = {
      {"", {"question: Save the changes to Untitled first?", "chooser: Save File"}},
      {dir.file(std::string(300, 'x') + ".hlv"),
       {"question: Save the changes to Untitled first?", "chooser: Save File",
        "message: " + std::string(300, 'x') + ".hlv could not be saved: File name too long. The game stays open here, not saved."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.empty() ? "chooser cancelled" : "name too long");
    seen.clear();
    answer = "save";
    fileName = c.name;
    DIALOG::USERCLOSE(main);
    EXPECT_EQ(seen, c.seen);
    EXPECT_TRUE(DIALOG::ISWINDOW(main));
    EXPECT_TRUE(HISTORY::MODIFIED());
    EXPECT_TRUE(TREE::EXISTS(APP::document, "New Level[1]"));
    EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - Untitled *");
    EXPECT_EQ(APP::documentPath, "");  // a save that did not happen names no file
  }
}

// Each kind of change is one step; undo gives back the document byte for byte and the panel as
// they were, redo as they were after it.
TEST_F(WorkTest, UndoAndRedoGiveBackTheDocumentThePanelAndTheLiveLevel) {
  const std::string file = writeGame("abc.hlv", GAME_ABC);
  auto selectEntry = [this](int32_t list, const std::string& text) {
    DIALOG::USERSELECT(panel(), list, DIALOG::FINDENTRY(panel(), list, text));
  };
  const struct {
    const char* label;
    std::function<void()> prepare;  // selections beforehand, which are no step
    std::function<void()> change;
  } cases[] = {
      {"Add Level", [] {}, [this] { DIALOG::USERCLICK(panel(), IDC_ADDLEVEL); }},
      {"Delete Level", [&] { selectEntry(IDC_LEVELS, "B"); }, [this] { DIALOG::USERCLICK(panel(), IDC_DELETELEVEL); }},
      {"Rename Level", [] {},
       [this] {
         DIALOG::USERBACKSPACE(panel(), IDC_NAME);
         DIALOG::USERTYPE(panel(), IDC_NAME, "Cave");
         DIALOG::USERLEAVE(panel(), IDC_NAME);
       }},
      {"Set Next Level", [] {}, [&] { selectEntry(IDC_NEXT, "C"); }},
      {"Set Music", [] {},
       [this] {
         DIALOG::USERBACKSPACE(panel(), IDC_MUSIC, 5);
         DIALOG::USERTYPE(panel(), IDC_MUSIC, "b.mid");
       }},
      {"Set First Level", [] {}, [&] { selectEntry(IDC_FIRSTLEVEL, "B"); }},
      {"Set Width", [] {},
       [this] {
         DIALOG::USERTYPE(panel(), IDC_WIDTH, "0");
         DIALOG::USERLEAVE(panel(), IDC_WIDTH);
       }},
      {"Add Tool", [&] { selectEntry(IDC_TOOLS, "Preset"); }, [this] { DIALOG::USERCLICK(panel(), IDC_ADDTOOL); }},
      {"Delete Tool", [&] { selectEntry(IDC_INSTANCES, "Recorder[1]"); },
       [this] { DIALOG::USERCLICK(panel(), IDC_DELETETOOL); }},
      {"Set speed", [&] { selectEntry(IDC_PARAMS, "speed"); },
       [this] {
         DIALOG::USERBACKSPACE(panel(), IDC_VALUE);
         DIALOG::USERTYPE(panel(), IDC_VALUE, "4");
         DIALOG::USERTYPE(panel(), IDC_VALUE, "2");
       }},
      // The tool moves its instance while the button is down, as a drag in the view makes it.
      {"Move Instance", [] {},
       [] {
         LIVEVALUES::BEGIN();
         TOOLS::SETPARAM("Recorder", 1, "size", 77);
         TOOLS::SETPARAM("Recorder", 1, "hue", 12);
         LIVEVALUES::STORE();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    answer = "dontsave";
    openGame(file);
    c.prepare();
    ASSERT_FALSE(HISTORY::CANUNDO());
    const std::string before = bytes();
    const PANELVIEW panelBefore = panelView();

    c.change();
    const std::string after = bytes();
    const PANELVIEW panelAfter = panelView();
    ASSERT_NE(after, before);
    EXPECT_EQ(HISTORY::UNDOSTEPS(), 1u);  // typed letter by letter, still one step
    EXPECT_EQ(HISTORY::UNDOLABEL(), c.label);
    EXPECT_TRUE(HISTORY::MODIFIED());

    audio.clear();
    DIALOG::USERMENU(main, CMD_UNDO);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(panelView(), panelBefore);
    EXPECT_FALSE(HISTORY::MODIFIED());
    EXPECT_EQ(HISTORY::REDOLABEL(), c.label);
    expectLiveSideFollows();

    audio.clear();
    DIALOG::USERMENU(main, CMD_REDO);
    EXPECT_EQ(bytes(), after);
    EXPECT_EQ(panelView(), panelAfter);
    EXPECT_TRUE(HISTORY::MODIFIED());
    expectLiveSideFollows();
  }
}

TEST_F(WorkTest, TheEditMenuNamesTheStepsAndGreysWhatCannotBeDone) {
  openGame(writeGame("abc.hlv", GAME_ABC));
  EXPECT_EQ(DIALOG::MENUITEMTEXT(main, CMD_UNDO), "Undo\tCtrl+Z");
  EXPECT_FALSE(DIALOG::MENUITEMENABLED(main, CMD_UNDO));
  EXPECT_FALSE(DIALOG::MENUITEMENABLED(main, CMD_REDO));

  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  DIALOG::USERTYPE(panel(), IDC_NAME, "X");
  DIALOG::USERLEAVE(panel(), IDC_NAME);
  EXPECT_EQ(DIALOG::MENUITEMTEXT(main, CMD_UNDO), "Undo Rename Level\tCtrl+Z");
  EXPECT_TRUE(DIALOG::MENUITEMENABLED(main, CMD_UNDO));
  EXPECT_EQ(DIALOG::MENUITEMTEXT(main, CMD_REDO), "Redo\tCtrl+Y");
  EXPECT_FALSE(DIALOG::MENUITEMENABLED(main, CMD_REDO));

  DIALOG::USERMENU(main, CMD_UNDO);
  EXPECT_EQ(DIALOG::MENUITEMTEXT(main, CMD_UNDO), "Undo Add Level\tCtrl+Z");
  EXPECT_EQ(DIALOG::MENUITEMTEXT(main, CMD_REDO), "Redo Rename Level\tCtrl+Y");
  EXPECT_TRUE(DIALOG::MENUITEMENABLED(main, CMD_REDO));
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_LEVELS), "New Level");

  // A new change drops what could be redone.
  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  EXPECT_FALSE(HISTORY::CANREDO());
  EXPECT_FALSE(DIALOG::MENUITEMENABLED(main, CMD_REDO));
  EXPECT_EQ(DIALOG::MENUITEMTEXT(main, CMD_UNDO), "Undo Add Level\tCtrl+Z");
  DIALOG::USERMENU(main, CMD_REDO);  // greyed: nothing happens
  EXPECT_THAT(DOCUMENT::LEVELS(), ElementsAre("A", "B", "C", "New Level", "New Level1"));
}

TEST_F(WorkTest, TwoHundredStepsAreKeptAndTypingInAnotherFieldIsAStepOfItsOwn) {
  openGame(writeGame("abc.hlv", GAME_ABC));
  DIALOG::USERSELECT(panel(), IDC_PARAMS, DIALOG::FINDENTRY(panel(), IDC_PARAMS, "speed"));
  constexpr int STEPS = 205;
  for (int i = 1; i <= STEPS; ++i) {
    DIALOG::USEREDIT(panel(), IDC_VALUE, std::to_string(1000 + i));
    DIALOG::USERFOCUS(panel(), IDC_PARAMS);  // the field loses the focus: the typing is a step
  }
  ASSERT_GE(HISTORY::UNDOSTEPS(), 200u);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(HISTORY::CANUNDO()) << i;
    DIALOG::USERMENU(main, CMD_UNDO);
  }
  const std::string expected = std::to_string(1000 + STEPS - 200);
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_VALUE), expected);
  EXPECT_EQ(TREE::GETINT(APP::document, "A[1].Recorder[2].speed"), 1000 + STEPS - 200);
  EXPECT_EQ(TOOLS::GETPARAM("Recorder", 2, "speed"), 1000 + STEPS - 200);
  EXPECT_EQ(HISTORY::REDOLABEL(), "Set speed");  // the step names its parameter
}

TEST(ShortcutTest, CtrlKeysGiveTheFileAndEditCommandsExceptUndoAndRedoInsideATextField) {
  const struct {
    SDL_Keycode key;
    uint16_t modifiers;
    bool inTextField;
    int32_t command;
  } cases[] = {
      {SDLK_n, KMOD_LCTRL, false, CMD_NEW},
      {SDLK_o, KMOD_RCTRL, true, CMD_OPEN},
      {SDLK_s, KMOD_LCTRL, false, CMD_SAVE},
      {SDLK_s, KMOD_LCTRL | KMOD_LSHIFT, false, CMD_SAVEAS},
      {SDLK_q, KMOD_LCTRL, true, CMD_EXIT},
      {SDLK_z, KMOD_LCTRL, false, CMD_UNDO},
      {SDLK_z, KMOD_LCTRL, true, 0},  // the field's own undo
      {SDLK_y, KMOD_LCTRL, false, CMD_REDO},
      {SDLK_y, KMOD_LCTRL, true, 0},
      {SDLK_z, KMOD_LCTRL | KMOD_RSHIFT, false, CMD_REDO},
      {SDLK_z, KMOD_LCTRL | KMOD_RSHIFT, true, 0},
      {SDLK_n, KMOD_NONE, false, 0},
      {SDLK_s, KMOD_LCTRL | KMOD_LALT, false, 0},
      {SDLK_a, KMOD_LCTRL, false, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MAINWINDOW::SHORTCUT(c.key, c.modifiers, c.inTextField), c.command)
        << SDL_GetKeyName(c.key) << " modifiers " << c.modifiers << (c.inTextField ? " in a field" : "");
}

fs::path stateFolder(const testsupport::TempDir& dir) { return dir.path() / "state" / "halcyra-editor"; }

fs::path noteOf(const fs::path& copy) {
  fs::path note = copy;
  return note.replace_extension(".lock");
}

TEST_F(WorkTest, TheRecoveryCopyFollowsTheChangesWithinTheDelayAndASaveRemovesIt) {
  const std::string file = writeGame("abc.hlv", GAME_ABC);
  openGame(file);
  RECOVERY::TICK(100.0);
  const fs::path copy = RECOVERY::FILE();
  EXPECT_EQ(copy.parent_path(), stateFolder(dir));
  EXPECT_THAT(copy.filename().string(), ::testing::StartsWith("recovery-" + std::to_string(getpid()) + "-"));
  EXPECT_FALSE(fs::exists(copy));  // nothing to keep

  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  RECOVERY::TICK(101.0);
  ASSERT_TRUE(fs::exists(copy));
  const std::string first = bytes();
  EXPECT_EQ(testsupport::readFile(copy.string()), first);

  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  RECOVERY::TICK(101.0 + RECOVERY::DELAY / 2);
  EXPECT_EQ(testsupport::readFile(copy.string()), first);
  RECOVERY::TICK(101.0 + RECOVERY::DELAY);
  EXPECT_EQ(testsupport::readFile(copy.string()), bytes());

  // It opens like any game, to the same document; its note names the game.
  TREE::HEADER read = TREE::LOAD(copy.string());
  const std::string reread = dir.file("reread.hlv");
  ASSERT_TRUE(TREE::SAVE(reread, read));
  TREE::CLEAR(read);
  EXPECT_EQ(testsupport::readFile(reread), bytes());
  EXPECT_EQ(testsupport::readFile(noteOf(copy).string()), "game " + file + "\n");

  DIALOG::USERMENU(main, CMD_SAVE);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(testsupport::readFile(file), bytes());
}

TEST_F(WorkTest, UndoingBackToTheSavedGameAndACleanCloseRemoveTheCopyAndItsNote) {
  openGame(writeGame("abc.hlv", GAME_ABC));
  DIALOG::USERTYPE(panel(), IDC_NAME, "x");
  DIALOG::USERLEAVE(panel(), IDC_NAME);
  RECOVERY::TICK(10.0);
  const fs::path copy = RECOVERY::FILE();
  ASSERT_TRUE(fs::exists(copy));
  DIALOG::USERMENU(main, CMD_UNDO);
  RECOVERY::TICK(11.0);
  EXPECT_FALSE(fs::exists(copy));

  DIALOG::USERTYPE(panel(), IDC_NAME, "y");
  DIALOG::USERLEAVE(panel(), IDC_NAME);
  RECOVERY::TICK(50.0);
  ASSERT_TRUE(fs::exists(copy));
  answer = "dontsave";
  DIALOG::USERCLOSE(main);
  EXPECT_FALSE(DIALOG::ISWINDOW(main));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(noteOf(copy)));
}

TEST_F(WorkTest, EveryFailedWriteOfTheCopyIsLoggedAndChangesNothingElse) {
  testsupport::writeFile(dir.file("notafolder"), "x");
  setenv("XDG_STATE_HOME", dir.file("notafolder").c_str(), 1);
  openGame(writeGame("abc.hlv", GAME_ABC));
  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  RECOVERY::TICK(1.0);
  EXPECT_EQ(log.count("[RECOVERY.WRITE]"), 1) << log.text();
  RECOVERY::TICK(40.0);  // nothing new to write: no new attempt
  EXPECT_EQ(log.count("[RECOVERY.WRITE]"), 1);
  for (double t : {80.0, 120.0}) {
    DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
    RECOVERY::TICK(t);
  }
  EXPECT_EQ(log.count("[RECOVERY.WRITE]"), 3) << log.text();
  EXPECT_TRUE(HISTORY::MODIFIED());
  EXPECT_TRUE(DIALOG::ISWINDOW(main));
  EXPECT_EQ(HISTORY::UNDOLABEL(), "Add Level");
}

TEST_F(WorkTest, TheCopyIsNeverWrittenOverTheUsersOwnFile) {
  const std::string own = RECOVERY::FILE().string();
  ASSERT_FALSE(own.empty());
  openGame(writeGame("abc.hlv", GAME_ABC));
  fileName = own;
  DIALOG::USERMENU(main, CMD_SAVEAS);  // the user keeps the game under that very name
  ASSERT_EQ(APP::documentPath, own);
  const std::string saved = testsupport::readFile(own);
  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  EXPECT_FALSE(RECOVERY::WRITE());
  RECOVERY::TICK(1.0);
  answer = "dontsave";
  DIALOG::USERCLOSE(main);
  EXPECT_EQ(testsupport::readFile(own), saved);
}

TEST_F(WorkTest, ACopyFoundAtStartIsOfferedAndOpensAsAModifiedGameWithoutAFile) {
  fs::create_directories(dir.path() / "state" / "halcyra-editor");
  const std::string copy = (dir.path() / "state" / "halcyra-editor" / "recovery.hlv").string();
  const struct {
    const char* choice;
  } cases[] = {{"discard"}, {"open"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    testsupport::writeFile(copy, GAME_ABC);
    seen.clear();
    recovery = c.choice;
    MAINWINDOW::OFFERRECOVERY();
    EXPECT_THAT(seen, ElementsAre("recovery"));
    if (std::string(c.choice) == "discard") {
      EXPECT_FALSE(fs::exists(copy));
      EXPECT_THAT(DOCUMENT::LEVELS(), IsEmpty());
      EXPECT_FALSE(HISTORY::MODIFIED());
      continue;
    }
    EXPECT_THAT(entries(panel(), IDC_LEVELS), ElementsAre("A", "B", "C"));
    EXPECT_TRUE(HISTORY::MODIFIED());
    EXPECT_FALSE(HISTORY::CANUNDO());
    EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - Untitled (recovered) *");
    // Save asks for a name; the copy goes once the game is saved.
    const std::string named = dir.file("rescued.hlv");
    fileName = named;
    seen.clear();
    DIALOG::USERMENU(main, CMD_SAVE);
    EXPECT_THAT(seen, ElementsAre("chooser: Save File"));
    EXPECT_THAT(testsupport::readFile(named), HasSubstr("<NextLevel = \"C\">"));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(HISTORY::MODIFIED());
  }
}

// Copies left in the state folder: two by editors that ended (one crashed in a tool), one of an
// older version without a note, and one of an editor that runs now (its note locked).
class LeftCopiesTest : public WorkTest {
 protected:
  void SetUp() override {
    WorkTest::SetUp();
    fs::create_directories(stateFolder(dir));
    leave("recovery-900001-1.hlv", GAME_ABC, "game /home/u/older.hlv\n", 3000);
    leave("recovery-900002-1.hlv", GAME_OTHER, "game /home/u/newest.hlv\ncrash crash_tool.so\t2\n", 1000);
    leave("recovery.hlv", GAME_ABC, "", 2000);
    leave("recovery-900003-1.hlv", GAME_OTHER, "game /home/u/running.hlv\n", 10);
    running = open(noteOf(stateFolder(dir) / "recovery-900003-1.hlv").c_str(), O_RDWR);
    ASSERT_EQ(flock(running, LOCK_EX | LOCK_NB), 0);
  }
  void TearDown() override {
    close(running);
    WorkTest::TearDown();
  }
  // A copy and its note, last changed the given seconds ago.
  void leave(const std::string& name, const std::string& game, const std::string& note, int secondsAgo) {
    const fs::path copy = stateFolder(dir) / name;
    testsupport::writeFile(copy.string(), game);
    if (!note.empty()) testsupport::writeFile(noteOf(copy).string(), note);
    fs::last_write_time(copy, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
  }
  std::vector<std::string> copiesLeft() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(stateFolder(dir)))
      if (entry.path().extension() == ".hlv") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  int running = -1;
};

TEST_F(LeftCopiesTest, EveryCopyOfNoRunningEditorIsOfferedNewestFirstAndEachAnswerDoesWhatItSays) {
  const struct {
    const char* answer;  // to every offer
    std::vector<std::string> offered;
    std::vector<std::string> left;
    std::vector<std::string> levels;
  } cases[] = {
      {"close",
       {"newest.hlv|That run crashed in the tool crash_tool.so (message 2).", "A game|", "older.hlv|"},
       {"recovery-900001-1.hlv", "recovery-900002-1.hlv", "recovery-900003-1.hlv", "recovery.hlv"},
       {}},
      {"open",
       {"newest.hlv|That run crashed in the tool crash_tool.so (message 2)."},
       {"recovery-900001-1.hlv", "recovery-900002-1.hlv", "recovery-900003-1.hlv", "recovery.hlv"},
       {"Other"}},
      {"discard",
       {"A game|", "older.hlv|"},  // the opened one is this editor's now: not offered again
       {"recovery-900002-1.hlv", "recovery-900003-1.hlv"},
       {"Other"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    recovery = c.answer;
    offers.clear();
    MAINWINDOW::OFFERRECOVERY();
    std::vector<std::string> shown;
    for (const std::string& o : offers) shown.push_back(o.substr(0, o.find(", last changed")) + "|" + o.substr(o.find('|') + 1));
    EXPECT_EQ(shown, c.offered);
    EXPECT_EQ(copiesLeft(), c.left);
    EXPECT_THAT(DOCUMENT::LEVELS(), ::testing::ElementsAreArray(c.levels));
  }
  // The running editor's copy and note are as they were.
  EXPECT_EQ(testsupport::readFile((stateFolder(dir) / "recovery-900003-1.hlv").string()), GAME_OTHER);
  EXPECT_EQ(testsupport::readFile(noteOf(stateFolder(dir) / "recovery-900003-1.hlv").string()),
            "game /home/u/running.hlv\n");
  EXPECT_EQ(log.count("[RECOVERY.OFFER]"), 6);
}

// Open Recovered keeps the copy it read until this editor's own copy holds the work: a first write
// that fails leaves it, the next one that succeeds lets it go.
TEST_F(LeftCopiesTest, AnOpenedCopyStaysUntilThisEditorsCopyIsWrittenOrTheGameSaved) {
  const fs::path opened = stateFolder(dir) / "recovery-900002-1.hlv";
  const fs::path own = RECOVERY::FILE();
  fs::create_directories(own);  // the own copy's first write cannot be made: no file replaces a folder
  recovery = "open";
  MAINWINDOW::OFFERRECOVERY();
  ASSERT_THAT(DOCUMENT::LEVELS(), ElementsAre("Other"));
  EXPECT_TRUE(HISTORY::MODIFIED());
  RECOVERY::TICK(1.0);
  EXPECT_EQ(log.count("[RECOVERY.WRITE]"), 1) << log.text();
  EXPECT_TRUE(fs::exists(opened));
  EXPECT_TRUE(fs::is_directory(own));

  fs::remove(own);
  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  RECOVERY::TICK(2.0);
  EXPECT_EQ(testsupport::readFile(own.string()), bytes());
  EXPECT_FALSE(fs::exists(opened));
  EXPECT_FALSE(fs::exists(noteOf(opened)));

  // A second start right now offers neither: ours is locked, the opened one is gone.
  recovery = "close";
  offers.clear();
  MAINWINDOW::OFFERRECOVERY();
  EXPECT_EQ(offers.size(), 2u);  // the older copy and the one without a note
  for (const std::string& o : offers) EXPECT_THAT(o, ::testing::Not(HasSubstr("newest.hlv")));

  // Saved, the work needs no copy any more.
  fileName = dir.file("rescued.hlv");
  DIALOG::USERMENU(main, CMD_SAVE);
  EXPECT_THAT(testsupport::readFile(dir.file("rescued.hlv")), HasSubstr("<MusicFile = \"c.mid\">"));
  EXPECT_FALSE(fs::exists(own));
  EXPECT_FALSE(HISTORY::MODIFIED());
}

// The crash guard in a child process that dies of the signal: the copy holds the document, its
// note and the log's last line name the tool that was running, and the next start's offer says so.
TEST_F(WorkTest, ACrashWritesTheCopyAndNamesTheToolInTheLogAndInTheNextOffer) {
  const std::string file = writeGame("abc.hlv", GAME_ABC);
  const struct {
    int signal;
    const char* tool;  // running when it crashed, or null
    long message;
    const char* logEnd;
    const char* offerCrash;
  } cases[] = {
      {SIGSEGV, "crash_tool.so", 2, "[CRASH]: Crashed (SIGSEGV) in tool \"crash_tool.so\" while it was sent message 2",
       "That run crashed in the tool crash_tool.so (message 2)."},
      {SIGABRT, "Recorder.so", 5, "[CRASH]: Crashed (SIGABRT) in tool \"Recorder.so\" while it was sent message 5",
       "That run crashed in the tool Recorder.so (message 5)."},
      {SIGFPE, nullptr, 0, "[CRASH]: Crashed (SIGFPE)", "That run crashed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logEnd);
    if (!DIALOG::ISWINDOW(main)) openWindow();
    answer = "dontsave";
    openGame(file);
    DIALOG::USERTYPE(panel(), IDC_NAME, "x");  // prepared for a crash at once, before any tick
    DIALOG::USERLEAVE(panel(), IDC_NAME);
    const fs::path copy = RECOVERY::FILE();
    ASSERT_FALSE(fs::exists(copy));
    const std::string document = bytes();

    CRASHGUARD::INSTALL(log.fileName());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const struct rlimit noCore {0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      TOOLS::running.file = c.tool;
      TOOLS::running.message = c.message;
      if (c.signal == SIGABRT) abort();
      raise(c.signal);
      _exit(0);  // the guard kept the process alive: the test sees exit status 0
    }
    CRASHGUARD::UNINSTALL();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);

    EXPECT_EQ(testsupport::readFile(copy.string()), document);
    const std::vector<std::string> lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.back(), ::testing::StartsWith("[ERROR] "));
    EXPECT_THAT(lines.back(), ::testing::EndsWith(c.logEnd));
    EXPECT_EQ(log.count("[CRASH]"), 1 + static_cast<int>(&c - cases));

    // The next start: this editor is gone (its lock with it) and its copy is offered.
    RECOVERY::RESETFORTESTS();  // lets the copy go as the dead editor's end did
    DIALOG::SEND(main, DIALOG::MSG_CLOSE);
    ASSERT_TRUE(fs::exists(copy));
    openWindow();
    recovery = "discard";
    offers.clear();
    MAINWINDOW::OFFERRECOVERY();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_THAT(offers[0], ::testing::StartsWith("abc.hlv, last changed "));
    EXPECT_THAT(offers[0], ::testing::EndsWith(std::string("|") + c.offerCrash));
    EXPECT_FALSE(fs::exists(copy));
  }
}

}  // namespace
}  // namespace editortest
