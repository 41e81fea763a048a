// The main window in a real (hidden) GL window: its start-up, layout, File commands and close,
// driven through the dialog layer with a pump that plays the user in the file choosers.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/document.h"
#include "editor/edit_history.h"
#include "editor/live_view.h"
#include "editor/main_window.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "editor/status_line.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
#include "foundation/entry.h"
#include "foundation/log.h"
#include "foundation/tree_text.h"
#include "gl_test_context.h"
#include "test_support.h"
#include "platform/sim_clock.h"
#include "render/frame_renderer.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test here gets a live main window: SetUp opens it, the test acts as the user through the
// dialog layer's USER calls, and the results are read back from controls, globals, the log and the
// recorded audio calls. File choosers are modal, so the code that answers one must be installed as
// the pump before the command that opens it. TearDown closes whatever the test left open.
class MainWindowTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // OPEN takes only a size, so the SDL window has to be handed over through this global first.
    MAINWINDOW::sdlWindow = gl.window().sdlWindow();
    main = MAINWINDOW::OPEN(800, 600);
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_NE(main, nullptr) << log.text();
    ASSERT_NE(MAINWINDOW::panelWindow, nullptr);
  }
  void TearDown() override {
    // The pumps set below capture this fixture, so none may stay installed once the fixture goes.
    DIALOG::SETPUMP(nullptr);
    // A test may have closed the window itself, as the one for Exit does; then there is nothing
    // left to close.
    if (DIALOG::ISWINDOW(main)) DIALOG::SEND(main, DIALOG::MSG_CLOSE);
    // The SDL window belongs to the member gl, which is destroyed after TearDown, so the global
    // must not keep pointing at it.
    MAINWINDOW::sdlWindow = nullptr;
    EditorFixture::TearDown();
  }

  // The user in the next file chooser: types the name and presses Enter. Counts the choosers seen.
  void answerChooserWith(const std::string& name, const std::string& expectedTitle) {
    // Name and title are captured by value because the pump runs later, from inside the modal
    // chooser. It stays installed until another pump replaces it.
    DIALOG::SETPUMP([this, name, expectedTitle] {
      DIALOG::WINDOW* chooser = DIALOG::ACTIVEMODAL();
      ASSERT_NE(chooser, nullptr);
      ++choosers;
      EXPECT_EQ(chooser->def->caption, expectedTitle);
      DIALOG::USERTYPE(chooser, IDC_FILENAME, name);
      DIALOG::USERENTER(chooser);
      // A chooser that refuses the name stays open, and without this Escape the pump would go on
      // typing the same name into it.
      if (DIALOG::ISWINDOW(chooser)) DIALOG::USERESCAPE(chooser);  // refused: give up
    });
  }
  // No chooser may open.
  void noChooser() {
    // An unexpected chooser is counted rather than reported here, so the test has to compare the
    // count afterwards. Escape closes it, which lets the command that opened it return.
    DIALOG::SETPUMP([this] {
      ++choosers;
      DIALOG::USERESCAPE(DIALOG::ACTIVEMODAL());
    });
  }

  void openGame(const std::string& file) {
    // This adds one to the chooser count, which is why tests that open a game this way expect 1
    // before any save chooser.
    answerChooserWith(file, "Open File");
    DIALOG::USERMENU(main, CMD_OPEN);
  }

  DIALOG::WINDOW* panel() { return MAINWINDOW::panelWindow; }

  // Made before SetUp and destroyed after TearDown, so the GL context outlives the main window on
  // both ends.
  testsupport::GlTestContext gl{320, 240};
  DIALOG::WINDOW* main = nullptr;
  // Choosers seen by either pump since the test began; it is never reset within a test.
  int choosers = 0;
};

// Whether a song was opened from exactly this path, whichever way the path was spelt.
bool openedSong(const AUDIO::RecordingLayer& audio, const std::string& file) {
  for (const std::string& call : audio.calls()) {
    // The path is what stands between the first and the last quote: in f("ab") they are at 2 and
    // 5, so two characters are taken from 3. Equal positions mean one quote or none, and the call
    // is skipped.
    const size_t open = call.find('"'), close = call.rfind('"');
    if (call.find("MidiStreamCreateFile") == std::string::npos || open == close) continue;
    std::error_code ec;
    // Compares the files themselves and not the spelling, so a relative and an absolute path to
    // one file match. With the error code, a path that does not exist counts as no match instead
    // of throwing.
    if (fs::equivalent(call.substr(open + 1, close - open - 1), file, ec)) return true;
  }
  return false;
}

TEST_F(MainWindowTest, StartsGlShadersToolsAndMusicInOrderAndShowsNoLevel) {
  const std::string text = log.text();
  // The offset of a line's first appearance in the log stands for its moment in the start-up.
  const size_t glDone = text.find("GL Init finished");
  const size_t tools = text.find("\"recording_tool.so\" instalized");
  const size_t music = text.find("[MUSIC.INIT]");
  // A missing line gives npos, the greatest value, which would pass as the later one in the order
  // checks below, so presence is asserted first.
  ASSERT_NE(glDone, std::string::npos) << text;
  ASSERT_NE(tools, std::string::npos) << text;
  ASSERT_NE(music, std::string::npos) << text;
  EXPECT_LT(glDone, tools);
  EXPECT_LT(tools, music);
  EXPECT_NE(text.find("\"preset_tool.so\" instalized"), std::string::npos);
  // GL never gives 0 to a program it has made, so a nonzero number shows that both programs exist.
  EXPECT_NE(RENDER::blurProgram.program, 0u);
  EXPECT_NE(RENDER::trailProgram.program, 0u);

  EXPECT_NE(RENDER::musicPlayer, nullptr);
  EXPECT_THAT(recording(), HasSubstr("5 music"));  // the tools got the channel volumes
  EXPECT_EQ(RENDER::currentLevel, nullptr);
  // The two entries are the recording and the preset tool whose load lines were looked for above.
  EXPECT_EQ(DIALOG::COUNT(panel(), IDC_TOOLS), 2);
  EXPECT_EQ(DIALOG::COUNT(panel(), IDC_LEVELS), 0);
}

TEST_F(MainWindowTest, ThePanelKeepsItsWidthAtTheRightEdgeAndTheViewTakesTheRest) {
  // The expected sizes come from the dialog templates through the current font units, so the test
  // holds for whatever font is in use.
  const int32_t P = DIALOG::DLUTOPIXELX(PANELDIALOG().width);
  const int32_t T = DIALOG::DLUTOPIXELY(TOOLBARDIALOG().height);
  ASSERT_GT(T, 0);
  // One size is wider and lower than the opened window and one is narrow and tall, so width and
  // height are seen to work independently. At 300 the panel still keeps P and the view gets 300 -
  // P.
  const struct {
    int32_t width, height;
  } sizes[] = {{800, 600}, {1200, 500}, {300, 900}};
  for (const auto& size : sizes) {
    DIALOG::MOVE(main, 0, 0, size.width, size.height);
    const DIALOG::RECT p = DIALOG::WINDOWRECT(panel());
    const DIALOG::RECT v = DIALOG::CONTROLRECT(main, IDC_VIEW);
    const DIALOG::RECT t = DIALOG::WINDOWRECT(LIVEVIEW::toolbar);
    EXPECT_EQ(p.left, size.width - P);
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.width(), P);
    EXPECT_EQ(p.height(), size.height);
    // The slim toolbar of the live view over the view, as wide as it.
    EXPECT_EQ(t.left, 0);
    EXPECT_EQ(t.top, 0);
    EXPECT_EQ(t.width(), size.width - P);
    EXPECT_EQ(t.height(), T);
    EXPECT_EQ(v.left, 0);
    EXPECT_EQ(v.top, T);
    EXPECT_EQ(v.width(), size.width - P);
    EXPECT_EQ(v.height(), size.height - T);
  }
}

// The panel's left edge dragged with the mouse: the panel, the view and the toolbar over it take
// their widths from it, and the panel's controls follow.
class PanelEdgeTest : public MainWindowTest {
 protected:
  // A control of the panel by its kind and text (frames and labels have no number).
  DIALOG::RECT rectOf(DIALOG::KIND kind, const std::string& text) {
    for (const DIALOG::CONTROL& c : panel()->controls)
      if (c.def.kind == kind && c.def.text == text) return c.rect;
    ADD_FAILURE() << text;
    return {};
  }
  // Everything laid out for a panel this many pixels wide in a client area this wide.
  void expectLaidOut(int32_t W, int32_t P, const std::string& name) {
    const int32_t extra = P - DIALOG::DLUTOPIXELX(PANELDIALOG().width);
    const DIALOG::RECT p = DIALOG::WINDOWRECT(panel());
    EXPECT_EQ(p.left, W - P) << name;
    EXPECT_EQ(p.width(), P) << name;
    EXPECT_EQ(DIALOG::CONTROLRECT(main, IDC_VIEW).width(), W - P) << name;
    EXPECT_EQ(DIALOG::WINDOWRECT(LIVEVIEW::toolbar).width(), W - P) << name;
    using DIALOG::DLUTOPIXELX;
    // Lists, fields and frames stretch; buttons and labels keep their size and place.
    EXPECT_EQ(DIALOG::CONTROLRECT(panel(), IDC_LEVELS).width(), DLUTOPIXELX(80) + extra) << name;
    EXPECT_EQ(DIALOG::CONTROLRECT(panel(), IDC_TOOLS).width(), DLUTOPIXELX(93) - DLUTOPIXELX(12) + extra) << name;
    EXPECT_EQ(DIALOG::CONTROLRECT(panel(), IDC_VALUE).right, DLUTOPIXELX(92) + extra) << name;
    EXPECT_EQ(rectOf(DIALOG::KIND::GROUPBOX, "Level").right, DLUTOPIXELX(100) + extra) << name;
    const DIALOG::RECT add = DIALOG::CONTROLRECT(panel(), IDC_ADDLEVEL);
    EXPECT_EQ(add.left, DLUTOPIXELX(12)) << name;
    EXPECT_EQ(add.right, DLUTOPIXELX(92)) << name;
    EXPECT_EQ(DIALOG::CONTROLRECT(panel(), IDC_HIGHTLABEL).right, DLUTOPIXELX(36)) << name;
    // The music's "..." stays right of its field, which takes the room.
    const DIALOG::RECT music = DIALOG::CONTROLRECT(panel(), IDC_MUSIC), choose = DIALOG::CONTROLRECT(panel(), IDC_CHOOSEMUSIC);
    EXPECT_EQ(music.right, choose.left) << name;
    EXPECT_EQ(choose.left, DLUTOPIXELX(80) + extra) << name;
    EXPECT_EQ(choose.width(), DLUTOPIXELX(92) - DLUTOPIXELX(80)) << name;
    // An inspector row shares it between the name and the value.
    const DIALOG::RECT name0 = DIALOG::CONTROLRECT(panel(), IDC_INSPECTNAME), value0 = DIALOG::CONTROLRECT(panel(), IDC_INSPECTVALUE);
    EXPECT_EQ(name0.left, DLUTOPIXELX(12)) << name;
    EXPECT_EQ(name0.right, value0.left) << name;
    EXPECT_NEAR(name0.width() - DLUTOPIXELX(40), extra / 2.0, 1.0) << name;
    // Its key button keeps its size at the row's right end.
    const DIALOG::RECT key0 = DIALOG::CONTROLRECT(panel(), IDC_INSPECTKEY);
    EXPECT_EQ(value0.right, key0.left) << name;
    EXPECT_EQ(key0.right, DLUTOPIXELX(92) + extra) << name;
    EXPECT_EQ(key0.width(), DLUTOPIXELX(92) - DLUTOPIXELX(84)) << name;
  }
};

TEST_F(PanelEdgeTest, DraggingTheEdgeWidensThePanelByTheDistanceBetweenItsLeastAndTheViewsRoom) {
  const int32_t W = 800;
  // The panel may shrink to its template width and grow until the view is down to VIEWLEAST.
  const int32_t least = DIALOG::DLUTOPIXELX(PANELDIALOG().width), greatest = W - MAINWINDOW::VIEWLEAST;
  expectLaidOut(W, least, "at the start");
  // 0 stands for a panel that was never dragged and has its template width.
  EXPECT_EQ(MAINWINDOW::PANELWIDTH(), 0.0);
  // Negative moves go left and widen the panel. The rows build on each other: 60 wider, then 25
  // back gives 35, then -3 - 4 - 5 + 2 = -10 gives 45. The two after that run into the limits.
  const struct {
    const char* name;
    std::vector<double> moves;  // of one drag, each from where the last left the pointer
    int32_t width;
  } drags[] = {
      {"60 to the left", {-60}, least + 60},
      {"25 back to the right", {25}, least + 35},
      {"in small moves", {-3, -4, -5, 2}, least + 45},
      {"far to the right stops at the least", {1000}, least},
      {"far to the left leaves the view its room", {-1000}, greatest},
      {"past the end the edge waits for the pointer", {-200, 300}, greatest - 100},
  };
  for (const auto& d : drags) {
    DIALOG::USEREDGEBEGIN(panel());
    // The edge must follow the pointer and not the clamped steps. In the last row the panel starts
    // at its greatest width; -200 changes nothing, and 300 back puts the pointer 100 right of its
    // start, so the panel loses 100 and not 300.
    for (double pixels : d.moves) DIALOG::USEREDGEBY(panel(), pixels);
    DIALOG::USEREDGEEND(panel());
    expectLaidOut(W, d.width, d.name);
    // The width is kept in units, and converting it back must give exactly the pixels the drag
    // ended on.
    EXPECT_EQ(DIALOG::WIDTHTOPIXELS(MAINWINDOW::PANELWIDTH()), d.width) << d.name;
  }
}

TEST_F(PanelEdgeTest, TheWidthWaitsOutANarrowWindowAndFollowsTheInterfaceScale) {
  const int32_t least = DIALOG::DLUTOPIXELX(PANELDIALOG().width);
  DIALOG::USEREDGE(panel(), -200);
  // At 500 the panel yields so that the view keeps VIEWLEAST; at 300 the panel's own least width
  // wins over the view's. The return to 800 shows that narrow windows did not overwrite the
  // dragged width, and 1400 that a wide one does not stretch it.
  const struct {
    int32_t W, P;
  } windows[] = {{800, least + 200}, {500, 500 - MAINWINDOW::VIEWLEAST}, {300, least}, {800, least + 200}, {1400, least + 200}};
  for (const auto& w : windows) {
    DIALOG::MOVE(main, 0, 0, w.W, 600);
    expectLaidOut(w.W, w.P, "window " + std::to_string(w.W));
  }
  // At twice the font the panel is twice as wide, as its controls are.
  const double units = MAINWINDOW::PANELWIDTH();
  DIALOG::RESCALE(14, 26);
  EXPECT_EQ(MAINWINDOW::PANELWIDTH(), units);
  EXPECT_EQ(DIALOG::WINDOWRECT(panel()).width(), 2 * (least + 200));
  // The window is still 1400 wide from the last row above. The least width is converted anew
  // inside the check, so the surplus doubles along with it.
  expectLaidOut(1400, 2 * (least + 200), "twice the font");
}

TEST_F(PanelEdgeTest, AWidthGivenInUnitsIsClampedToTheWindowAndOneThatIsNoWidthIsTheOwn) {
  const int32_t least = DIALOG::DLUTOPIXELX(PANELDIALOG().width), greatest = 800 - MAINWINDOW::VIEWLEAST;
  // The kept width and the shown one are separate: 10 and 1e6 are remembered as given and only the
  // layout limits them. A negative width and NaN are not remembered at all and become 0, the
  // panel's own width.
  const struct {
    double units;
    double kept;
    int32_t P;
  } cases[] = {{150.0, 150.0, DIALOG::WIDTHTOPIXELS(150.0)}, {10.0, 10.0, least},         {0.0, 0.0, least},
               {-3.0, 0.0, least},                         {std::nan(""), 0.0, least},  {1e6, 1e6, greatest}};
  for (const auto& c : cases) {
    MAINWINDOW::SETPANELWIDTH(c.units);
    EXPECT_EQ(MAINWINDOW::PANELWIDTH(), c.kept) << c.units;
    expectLaidOut(800, c.P, std::to_string(c.units));
  }
}

TEST_F(MainWindowTest, SaveRightAfterTheStartAsksForANameAndThenSavesThereWithoutAsking) {
  DIALOG::USERMENU(main, CMD_NEW);
  answerChooserWith(dir.file("first"), "Save File");
  DIALOG::USERMENU(main, CMD_SAVE);
  EXPECT_EQ(choosers, 1);
  ASSERT_TRUE(fs::exists(dir.file("first.hlv")));  // the name had no ".hlv": added
  EXPECT_EQ(APP::documentPath, dir.file("first.hlv"));
  EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - first.hlv");

  // Gives the second save something new to write, so the file's text can prove that it took place.
  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  noChooser();
  DIALOG::USERMENU(main, CMD_SAVE);
  // Still 1 from the first save; the pump would have raised it had a second chooser opened.
  EXPECT_EQ(choosers, 1);
  EXPECT_EQ(APP::documentPath, dir.file("first.hlv"));
  EXPECT_THAT(testsupport::readFile(dir.file("first.hlv")), HasSubstr("<New Level>"));
}

TEST_F(MainWindowTest, OpenShowsTheGameAndSaveThenWritesToTheOpenedFileWithoutAsking) {
  const std::string file = writeGame("abc.hlv", GAME_ABC);
  openGame(file);
  EXPECT_EQ(choosers, 1);
  EXPECT_EQ(APP::documentPath, file);
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_WIDTH), "640");
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_HIGHT), "480");
  EXPECT_THAT(entries(panel(), IDC_LEVELS), ElementsAre("A", "B", "C"));
  // Opening also selects a level, here the first one in the file.
  EXPECT_EQ(RENDER::currentLevel, DOCUMENT::FINDLEVEL("A"));

  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  noChooser();
  DIALOG::USERMENU(main, CMD_SAVE);
  EXPECT_EQ(choosers, 1);
  EXPECT_THAT(testsupport::readFile(file), HasSubstr("<New Level>"));
  // The level that was there before must still be in the file next to the added one, so the save
  // wrote the whole game.
  EXPECT_THAT(testsupport::readFile(file), HasSubstr("<A>"));
}

TEST_F(MainWindowTest, NewAfterOpenIsUntitledEveryFieldShowsItAndSaveAsksForANameLeavingTheOpenedFileAlone) {
  const std::string file = writeGame("abc.hlv", GAME_ABC);
  openGame(file);
  // Read before New, so that the later comparison would catch a write to the opened file at either
  // step.
  const std::string before = testsupport::readFile(file);
  DIALOG::USERMENU(main, CMD_NEW);
  EXPECT_EQ(APP::documentPath, "");
  EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - Untitled");
  EXPECT_EQ(STATUSLINE::PIECES().front(), "Untitled");
  EXPECT_EQ(RENDER::currentLevel, nullptr);
  EXPECT_EQ(DIALOG::COUNT(panel(), IDC_LEVELS), 0);
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_WIDTH), std::to_string(MAINWINDOW::NEWGAMEWIDTH));
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_HIGHT), std::to_string(MAINWINDOW::NEWGAMEHEIGHT));
  for (int32_t field : {IDC_NAME, IDC_NEXT, IDC_MUSIC, IDC_FIRSTLEVEL}) EXPECT_EQ(DIALOG::GETTEXT(panel(), field), "") << field;

  noChooser();  // the save chooser opens, and Escape leaves it
  DIALOG::USERMENU(main, CMD_SAVE);
  // One chooser came from opening the game and one from this save.
  EXPECT_EQ(choosers, 2);
  EXPECT_EQ(testsupport::readFile(file), before);
  EXPECT_EQ(APP::documentPath, "");
}

// A new game has a size, so its first level shows at once: the frame fits the game into the view
// and makes its pictures. Both for the game the editor starts with and for File > New.
TEST_F(MainWindowTest, ANewGamesFirstLevelShowsAtOnce) {
  const struct {
    const char* name;
    bool fileNew;
  } cases[] = {{"the start-up game", false}, {"File > New after a game", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fileNew) {
      // Opened directly, without a chooser, as no pump is set here. The other game comes first so
      // that New has a loaded document to replace.
      ASSERT_TRUE(MAINWINDOW::OPENGAME(writeGame("other.hlv", GAME_OTHER)));
      DIALOG::USERMENU(main, CMD_NEW);
    }
    EXPECT_EQ(TREE::GETINT(APP::document, "width"), MAINWINDOW::NEWGAMEWIDTH);
    EXPECT_EQ(TREE::GETINT(APP::document, "hight"), MAINWINDOW::NEWGAMEHEIGHT);
    EXPECT_FALSE(HISTORY::MODIFIED()) << "a new game is no change";
    DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
    // Asserted before the frame is drawn, because the checks after it mean nothing without a level
    // on show.
    ASSERT_NE(RENDER::currentLevel, nullptr);
    RENDER::FRAME(0, 0, 400, 300);
    const VIEWSTATE& view = TOOLS::viewState;
    EXPECT_EQ(view.viewWidth, 400);
    EXPECT_EQ(view.viewHeight, 300);
    // The buffers are sized by the game's own width and height, not by the 400 by 300 view it is
    // fitted into.
    EXPECT_EQ(RENDER::CURRENTSIDE(), RENDER::BUFFERSIDE(MAINWINDOW::NEWGAMEWIDTH, MAINWINDOW::NEWGAMEHEIGHT));
    // Saved as it stands, the size is in the file as whole numbers.
    const std::string file = dir.file(std::string(c.fileNew ? "new" : "start") + ".hlv");
    ASSERT_TRUE(DOCUMENT::SAVE(file));
    EXPECT_THAT(testsupport::readFile(file), HasSubstr("<width = 800>\r\n<hight = 600>"));
  }
}

TEST_F(MainWindowTest, OpenAddsTheExtensionOnlyWhenThePathHasNoDotAtAll) {
  fs::create_directories(dir.file("my.games"));
  writeGame("abc.hlv", GAME_ABC);
  // This file and its neighbour with the extension hold different levels, so the level shown tells
  // which of the two was read.
  writeGame("my.games/abc", "<Typed>\r\n <NextLevel = \"\">\r\n</Typed>\r\n");
  writeGame("my.games/abc.hlv", GAME_ABC);
  // In the second path the only dot is in the folder's name, and that is enough to leave the path
  // as typed. The first case therefore also needs a temporary folder without a dot in its path.
  const struct {
    std::string typed;
    std::string opened;  // the game's file afterwards
    const char* level;   // the level shown afterwards
  } cases[] = {{dir.file("abc"), dir.file("abc.hlv"), "A"}, {dir.file("my.games/abc"), dir.file("my.games/abc"), "Typed"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    openGame(c.typed);
    EXPECT_EQ(APP::documentPath, c.opened);
    EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_NAME), c.level);
  }
}

TEST_F(MainWindowTest, AGameMadeRightAfterStartUpIsWholeItsFirstLevelStartsItAndNoSongIsNoError) {
  // No New: the game the editor starts with.
  DIALOG::USEREDIT(panel(), IDC_WIDTH, "800");
  DIALOG::USERLEAVE(panel(), IDC_WIDTH);
  DIALOG::USEREDIT(panel(), IDC_HIGHT, "600");
  DIALOG::USERLEAVE(panel(), IDC_HIGHT);
  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_FIRSTLEVEL), "New Level");
  for (const char* tool : {"Recorder", "Preset"}) {
    DIALOG::USERSELECT(panel(), IDC_TOOLS, DIALOG::FINDENTRY(panel(), IDC_TOOLS, tool));
    DIALOG::USERCLICK(panel(), IDC_ADDTOOL);
  }
  // A second level leaves the start level alone.
  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_FIRSTLEVEL), "New Level");
  answerChooserWith(dir.file("made.hlv"), "Save File");
  DIALOG::USERMENU(main, CMD_SAVEAS);

  TREE::HEADER saved = TREE::LOAD(dir.file("made.hlv"));
  EXPECT_EQ(TREE::GETINT(saved, "version"), 2);
  EXPECT_EQ(TREE::GETINT(saved, "width"), 800);
  EXPECT_EQ(TREE::GETINT(saved, "hight"), 600);
  EXPECT_EQ(TREE::GETSTRING(saved, "StartLevel"), "New Level");
  EXPECT_TRUE(TREE::EXISTS(saved, "New Level[1].Recorder[1]"));
  EXPECT_TRUE(TREE::EXISTS(saved, "New Level[1].Preset[1]"));
  EXPECT_TRUE(TREE::EXISTS(saved, "New Level1[1]"));
  TREE::CLEAR(saved);

  // Levels without a song open nothing and log no ERROR.
  EXPECT_EQ(LOG::HASERROR(), 0) << log.text();
  EXPECT_FALSE(log.contains("Midi opened")) << log.text();
  EXPECT_TRUE(log.contains("[MUSIC.UNLOAD]"));
}

TEST_F(MainWindowTest, ALevelWithoutASongStopsTheLastSongAndAMissingSongStillGivesItsTwoLines) {
  openGame(writeGame("abc.hlv", GAME_ABC));  // A plays a.mid
  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_FIRSTLEVEL), "A");  // the game had its start level
  // Drops the calls made while opening, so the recording starts with the switch to C.
  audio.clear();
  DIALOG::USERSELECT(panel(), IDC_LEVELS, DIALOG::FINDENTRY(panel(), IDC_LEVELS, "C"));  // c.mid
  // A snapshot of the calls up to C's song; its length marks where the calls for the next level
  // begin.
  const std::vector<std::string> playing = audio.calls();
  DIALOG::USERSELECT(panel(), IDC_LEVELS, DIALOG::FINDENTRY(panel(), IDC_LEVELS, "New Level"));
  EXPECT_EQ(LOG::HASERROR(), 0) << log.text();
  EXPECT_EQ(RENDER::musicPlayer->stream, 0u);
  EXPECT_THAT(audio.calls(), Contains(HasSubstr("MusicFree")));
  // C's own song was rightly created within the cleared recording, so those calls are skipped and
  // only the ones for the level without a song are searched.
  EXPECT_THAT(std::vector<std::string>(audio.calls().begin() + static_cast<long>(playing.size()), audio.calls().end()),
              Not(Contains(HasSubstr("MidiStreamCreateFile"))));

  audio.failing.insert("MidiStreamCreateFile");  // as the audio layer answers for a file that is not there
  DIALOG::USEREDIT(panel(), IDC_MUSIC, "nothing.mid");
  const std::vector<std::string> lines = log.messages("MUSIC.LOAD");
  // Ensures two lines exist before the index size - 2 is used, which would wrap round on a shorter
  // list.
  ASSERT_GE(lines.size(), 2u);
  // The attempt is logged first and its failure after it, so the last two lines must come in this
  // order.
  EXPECT_THAT(lines[lines.size() - 2], HasSubstr("Midi opened\""));
  EXPECT_THAT(lines.back(), HasSubstr("Midi opened failed \""));
  EXPECT_NE(LOG::HASERROR(), 0);
}

TEST_F(MainWindowTest, TheToolbarPausesStepsRestartsAndSetsTheSpeed) {
  openGame(writeGame("abc.hlv", GAME_ABC));  // level A: two Recorder instances and a.mid
  DIALOG::WINDOW* bar = LIVEVIEW::toolbar;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(DIALOG::GETTEXT(bar, IDC_PAUSE), "Pause");
  EXPECT_EQ(DIALOG::GETTEXT(bar, IDC_SPEED), "1x");

  audio.clear();
  DIALOG::USERCLICK(bar, IDC_PAUSE);
  EXPECT_TRUE(SIMCLOCK::PAUSED());
  EXPECT_EQ(DIALOG::GETTEXT(bar, IDC_PAUSE), "Resume");
  EXPECT_THAT(audio.calls(), Contains(HasSubstr("ChannelStop")));
  EXPECT_THAT(STATUSLINE::PIECES(), Contains("paused"));

  // Restart while paused: no particle left, the tools got the level again, the song is loaded
  // from its start but waits for the view to run.
  for (int k = 0; k < 3; ++k) {
    // The list takes over each particle: it is linked in at the head with the old head as its
    // next, and the test does not free it. calloc leaves the remaining fields zero.
    auto* p = static_cast<PARTICLE*>(std::calloc(1, sizeof(PARTICLE)));
    p->life = 5.0f;
    p->next = PARTICLES::particleList;
    PARTICLES::particleList = p;
  }
  // Both recordings are emptied right before the click, so the exact counts below belong to the
  // restart alone.
  clearRecording();
  audio.clear();
  DIALOG::USERCLICK(bar, IDC_RESTART);
  EXPECT_EQ(PARTICLES::particleList, nullptr);
  // Split into whole messages, so that "3" and "4" are counted only where they are the entire
  // message and not a digit inside another.
  const std::vector<std::string> messages = testsupport::splitText(recording(), ";");
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "3"), 1);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "4"), 2);  // Recorder[1] and Recorder[2]
  EXPECT_THAT(messages, Contains("5 2 size=2"));
  EXPECT_TRUE(openedSong(audio, musicFolder() + "/a.mid"));
  EXPECT_THAT(audio.calls(), Not(Contains(HasSubstr("ChannelPlay"))));
  EXPECT_TRUE(SIMCLOCK::PAUSED());
  EXPECT_EQ(RENDER::currentLevel, DOCUMENT::FINDLEVEL("A"));

  // Step: one frame is let through.
  DIALOG::USERCLICK(bar, IDC_STEP);
  // Taking a step uses it up: the first call gets the one the button granted, and the second finds
  // none.
  EXPECT_TRUE(SIMCLOCK::TAKESTEP());
  EXPECT_FALSE(SIMCLOCK::TAKESTEP());

  audio.clear();
  DIALOG::USERCLICK(bar, IDC_PAUSE);
  EXPECT_FALSE(SIMCLOCK::PAUSED());
  EXPECT_EQ(DIALOG::GETTEXT(bar, IDC_PAUSE), "Pause");
  EXPECT_THAT(audio.calls(), Contains(HasSubstr("ChannelPlay")));
  EXPECT_THAT(STATUSLINE::PIECES(), Not(Contains("paused")));

  // Running, a step does nothing.
  DIALOG::USERCLICK(bar, IDC_STEP);
  EXPECT_FALSE(SIMCLOCK::TAKESTEP());

  const struct {
    const char* entry;
    double speed;
    const char* status;  // "" when the status line names no speed
  } speeds[] = {{"0.5x", 0.5, "0.5x"}, {"2x", 2.0, "2x"}, {"0.25x", 0.25, "0.25x"}, {"1x", 1.0, ""}};
  for (const auto& c : speeds) {
    SCOPED_TRACE(c.entry);
    DIALOG::USERSELECT(bar, IDC_SPEED, DIALOG::FINDENTRY(bar, IDC_SPEED, c.entry));
    EXPECT_EQ(SIMCLOCK::SPEED(), c.speed);
    const std::vector<std::string> pieces = STATUSLINE::PIECES();
    if (*c.status != '\0') {
      EXPECT_THAT(pieces, Contains(c.status));
    }
    // At normal speed the expected text is empty, so no name is passed over and all four must be
    // absent. For the other speeds only the chosen one is left out of this check.
    for (const char* other : {"0.25x", "0.5x", "2x", "1x"}) {
      // One side is made a string so that the texts are compared and not the addresses of two
      // literals.
      if (std::string(other) != c.status) {
        EXPECT_THAT(pieces, Not(Contains(other)));
      }
    }
  }
}

// New and Open start clean: the last game's particles are gone, and the status line counts none.
TEST_F(MainWindowTest, NewAndOpenLeaveNoParticleOfTheLastGame) {
  const struct {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"New", [&] { DIALOG::USERMENU(main, CMD_NEW); }},
      {"Open", [&] { ASSERT_TRUE(MAINWINDOW::OPENGAME(writeGame("other.hlv", GAME_OTHER))) << log.text(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int k = 0; k < 5; ++k) {
      auto* p = static_cast<PARTICLE*>(std::calloc(1, sizeof(PARTICLE)));
      p->life = 5.0f;
      p->next = PARTICLES::particleList;
      PARTICLES::particleList = p;
    }
    ASSERT_EQ(STATUSLINE::PARTICLECOUNT(), 5);
    c.act();
    EXPECT_EQ(PARTICLES::particleList, nullptr);
    EXPECT_THAT(STATUSLINE::PIECES(), Contains("0 particles"));
  }
}

TEST_F(MainWindowTest, AFailedSaveShowsItsErrorInTheStatusLineAndWritesNothing) {
  DIALOG::USERMENU(main, CMD_NEW);
  const std::string name = dir.file(std::string(300, 'x') + ".hlv");  // longer than a file name may be
  // The chooser takes the name; then a message says why the save failed, and OK closes it.
  std::string message;
  DIALOG::SETPUMP([&] {
    DIALOG::WINDOW* modal = DIALOG::ACTIVEMODAL();
    ASSERT_NE(modal, nullptr);
    if (modal->def->caption == "Save File") {
      ++choosers;
      DIALOG::USERTYPE(modal, IDC_FILENAME, name);
      DIALOG::USERENTER(modal);
      if (DIALOG::ISWINDOW(modal)) DIALOG::USERESCAPE(modal);
      return;
    }
    message = DIALOG::GETTEXT(modal, IDC_MESSAGETEXT);
    DIALOG::USERCLICK(modal, DIALOG::IDOK);
  });
  DIALOG::USERMENU(main, CMD_SAVEAS);
  EXPECT_EQ(choosers, 1);
  EXPECT_EQ(message, std::string(300, 'x') + ".hlv could not be saved: File name too long. The game stays open here, not saved.");
  EXPECT_NE(LOG::HASERROR(), 0);
  const std::vector<std::string> pieces = STATUSLINE::PIECES();
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces.back(), LOG::LASTERROR().substr(LOG::LASTERROR().find("]: ") + 3));
  EXPECT_THAT(pieces.back(), Not(HasSubstr("[ERROR]")));  // the message, not the log's line
  EXPECT_THAT(pieces.back(), HasSubstr("File name too long"));
  EXPECT_EQ(pieces.front(), "Untitled");  // the game still has no file
  EXPECT_EQ(APP::documentPath, "");
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("xxxx")));
}

TEST_F(MainWindowTest, EnterAndEscapeDoNothing) {
  const std::string file = writeGame("abc.hlv", GAME_ABC);
  openGame(file);
  noChooser();
  DIALOG::USERENTER(main);
  DIALOG::USERESCAPE(main);
  // The one chooser is the one that opened the game; neither key brought up another.
  EXPECT_EQ(choosers, 1);
  EXPECT_TRUE(DIALOG::ISWINDOW(main));
  EXPECT_EQ(RENDER::currentLevel, DOCUMENT::FINDLEVEL("A"));
  EXPECT_EQ(DOCUMENT::LEVELS().size(), 3u);
}

TEST_F(MainWindowTest, ExitReleasesMusicRendererAndToolsAndDestroysTheWindowWithItsPanel) {
  openGame(writeGame("abc.hlv", GAME_ABC));
  audio.clear();
  DIALOG::USERMENU(main, CMD_EXIT);
  // main still holds the old address here; ISWINDOW only tells whether it is still a window, and
  // TearDown relies on the same answer.
  EXPECT_FALSE(DIALOG::ISWINDOW(main));
  EXPECT_FALSE(DIALOG::ISWINDOW(panel()));
  EXPECT_EQ(MAINWINDOW::mainWindow, nullptr);
  EXPECT_EQ(RENDER::musicPlayer, nullptr);
  EXPECT_EQ(RENDER::currentLevel, nullptr);
  EXPECT_EQ(RENDER::blurProgram.program, 0u);
  EXPECT_EQ(RENDER::trailProgram.program, 0u);
  EXPECT_EQ(TOOLS::toolList, nullptr);
  EXPECT_THAT(audio.calls(), Contains(HasSubstr("MusicFree")));
  EXPECT_THAT(audio.calls(), Contains(HasSubstr("Free()")));
}

// The main window opened as the program opens it, after the command line and the configuration.
class StartUpTest : public EditorFixture {
 protected:
  void TearDown() override {
    if (DIALOG::ISWINDOW(main)) DIALOG::SEND(main, DIALOG::MSG_CLOSE);
    MAINWINDOW::sdlWindow = nullptr;
    // A global that would otherwise make the next window open this test's game.
    APP::startGame.clear();
    // The stored path is absolute, so the way back works even when the current folder was a
    // temporary one already removed at the end of the test body.
    if (!oldFolder.empty()) fs::current_path(oldFolder);
    EditorFixture::TearDown();
  }
  void open() {
    MAINWINDOW::sdlWindow = gl.window().sdlWindow();
    main = MAINWINDOW::OPEN(800, 600);
    ASSERT_NE(main, nullptr) << log.text();
  }
  DIALOG::WINDOW* panel() { return MAINWINDOW::panelWindow; }
  bool loaded(const std::string& file) { return openedSong(audio, file); }

  testsupport::GlTestContext gl{320, 240};
  DIALOG::WINDOW* main = nullptr;
  // Empty as long as the test has not changed the current folder; TearDown then leaves it alone.
  std::string oldFolder;
};

TEST_F(StartUpTest, AGameNamedOnTheCommandLineOpensAtStartAsOpenWould) {
  APP::startGame = writeGame("abc.hlv", GAME_ABC);
  open();
  EXPECT_EQ(APP::documentPath, APP::startGame);
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_WIDTH), "640");
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_FIRSTLEVEL), "A");
  EXPECT_THAT(entries(panel(), IDC_LEVELS), ElementsAre("A", "B", "C"));
  EXPECT_EQ(RENDER::currentLevel, DOCUMENT::FINDLEVEL("A"));
  EXPECT_THAT(entries(panel(), IDC_INSTANCES), ElementsAre("Recorder[1]", "Recorder[2]"));
  // The music plays for a game opened at start too, so its level went through the same selection
  // as one opened from the menu.
  EXPECT_TRUE(loaded(musicFolder() + "/a.mid"));
  EXPECT_EQ(LOG::HASERROR(), 0) << log.text();
}

TEST_F(StartUpTest, AGameThatCannotBeReadShowsItsErrorAndLeavesTheNewUntitledGame) {
  APP::startGame = dir.file("missing.hlv");
  std::vector<std::string> messages;
  DIALOG::SETPUMP([&] {
    DIALOG::WINDOW* modal = DIALOG::ACTIVEMODAL();
    ASSERT_NE(modal, nullptr);
    messages.push_back(DIALOG::GETTEXT(modal, IDC_MESSAGETEXT));
    DIALOG::USERENTER(modal);
  });
  open();
  DIALOG::SETPUMP(nullptr);
  EXPECT_THAT(messages, ElementsAre("missing.hlv cannot be opened: No such file or directory"));
  EXPECT_EQ(APP::documentPath, "");
  EXPECT_EQ(MAINWINDOW::CAPTION(), "Halcyra Particle Editor - Untitled");
  const std::vector<std::string> pieces = STATUSLINE::PIECES();
  ASSERT_FALSE(pieces.empty());
  EXPECT_THAT(pieces.back(), Not(HasSubstr("[ERROR]")));  // the message, not the log's line
  EXPECT_THAT(pieces.back(), HasSubstr("missing.hlv"));
  EXPECT_EQ(RENDER::currentLevel, nullptr);
  EXPECT_EQ(DIALOG::COUNT(panel(), IDC_LEVELS), 0);
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_WIDTH), std::to_string(MAINWINDOW::NEWGAMEWIDTH));
  EXPECT_EQ(TREE::GETSTRING(APP::document, "version"), "2");
  EXPECT_TRUE(TREE::EXISTS(APP::document, "hight"));
}

TEST_F(StartUpTest, RelativeFoldersAreTakenFromTheProgramFolderAbsoluteOnesAsTheyAre) {
  // Tools and shaders named relative to the program folder, the music by an absolute folder; the
  // editor started from a folder that has none of them.
  TREE::SETSTRING(APP::config, "ToolFile", fs::relative(dir.path() / "tools", APP::PROGRAMDIR()).string() + "/");
  TREE::SETSTRING(APP::config, "ShaderFile", fs::relative(SHADER_DIR, APP::PROGRAMDIR()).string() + "/");
  TREE::SETSTRING(APP::config, "MusicFile", musicFolder() + "/");
  testsupport::TempDir elsewhere;
  oldFolder = fs::current_path().string();
  // From this folder the relative names lead nowhere, so the tools and shaders can load only if
  // they are taken from the program folder.
  fs::current_path(elsewhere.path());
  APP::startGame = writeGame("abc.hlv", GAME_ABC);
  open();
  EXPECT_EQ(LOG::HASERROR(), 0) << log.text();
  EXPECT_TRUE(log.contains("\"recording_tool.so\" instalized"));
  EXPECT_TRUE(log.contains("\"preset_tool.so\" instalized"));
  EXPECT_NE(RENDER::trailProgram.program, 0u);
  EXPECT_TRUE(loaded(musicFolder() + "/a.mid")) << ::testing::PrintToString(audio.calls());
}

// The whole editor, from its entry, in a folder of its own.
class EditorRunTest : public EditorFixture {
 protected:
  void TearDown() override {
    if (!oldFolder.empty()) fs::current_path(oldFolder);
    EditorFixture::TearDown();
  }
  // Writes the configuration, makes the test's folder the current one and runs the editor to its
  // end; the result is the exit status the program would give. The old folder is remembered first
  // for TearDown.
  int runIn(const std::string& configText) {
    testsupport::writeFile(dir.file("Config.hlc"), configText);
    oldFolder = fs::current_path().string();
    fs::current_path(dir.path());
    return ENTRY::RUN(MAINWINDOW::RUN);
  }
  std::string oldFolder;
};

// A command's first line of output.
std::string firstLine(const std::string& command) {
  std::string line;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char text[512];
    if (std::fgets(text, sizeof text, p) != nullptr) line = text;
    pclose(p);
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

TEST_F(EditorRunTest, AToolLibraryThatFailsToLoadEndsTheEditorAfterItsStartUpWithStatusOne) {
  fs::create_directories(dir.file("badtools"));
  fs::copy_file(REFUSING_TOOL, dir.path() / "badtools" / "refusing_tool.so");
  // The failed start waits on the system's box, drawn on the display: OK, its one button, once it shows.
  bool answered = false;
  std::thread user([&] {
    std::string box;
    if (!testsupport::waitUntil(60.0, [&] {
          box = firstLine("xwininfo -root -tree | grep '\"Halcyra Particle Editor cannot start\"' | awk '{print $1}'");
          return !box.empty();
        }, 0.2))
      return;
    const int width = std::atoi(firstLine("xwininfo -id " + box + " | awk '/Width:/ {print $2}'").c_str());
    const int height = std::atoi(firstLine("xwininfo -id " + box + " | awk '/Height:/ {print $2}'").c_str());
    answered = std::system(("xdotool mousemove --window " + box + " " + std::to_string(width / 2) + " " +
                            std::to_string(height - 28) + " click 1").c_str()) == 0;
  });
  const int code = runIn("<LogFile = \"editor.log\">\r\n<ToolFile = \"" + dir.file("badtools") + "/\">\r\n<ShaderFile = \"" +
                         std::string(SHADER_DIR) + "\">\r\n<Screen>\r\n <Width = 640>\r\n <Hight = 480>\r\n</Screen>\r\n");
  user.join();
  EXPECT_TRUE(answered) << "no box showed why the start failed";
  EXPECT_EQ(code, 1);  // a failed start is no success
  const std::string text = testsupport::readFile(dir.file("editor.log"));
  EXPECT_THAT(text, HasSubstr("GL Init finished"));
  EXPECT_THAT(text, HasSubstr("[LOADTOOLS]: Load Tool \"refusing_tool.so\" failed"));
  EXPECT_THAT(text, Not(HasSubstr("MUSIC.INIT")));  // the rest of the start-up never ran
  const std::string end = "========= End Halcyra Particle Editor =========\r\n";
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  EXPECT_EQ(MAINWINDOW::mainWindow, nullptr);
}

// Pages freed below memory still in use stay with the process until the loop hands them back, at
// most twice a minute of the program clock.
TEST(ReturnFreedMemory, FreedPagesGoBackToTheSystemAtMostTwiceAMinute) {
  if (HALCYRA_UNDER_ASAN) GTEST_SKIP() << "the sanitizer's allocator holds freed memory in its quarantine";
  // Starts the waiting time at 1000 s and hands back what earlier tests freed, so the base
  // measured next is not inflated. The calls after it come 10 s and 30.5 s later, on either side
  // of the half minute.
  MAINWINDOW::RETURNFREEDMEMORY(1000.0);
  const double base = testsupport::residentMegabytes();
  std::vector<char*> pieces;
  for (int i = 0; i < 4096; ++i) {  // 32 MB in pieces the allocator keeps in its heap
    pieces.push_back(static_cast<char*>(std::malloc(8192)));
    // Writing to each piece makes its pages resident; memory that is only allocated would not show
    // in the measurement.
    std::memset(pieces.back(), 1, 8192);
  }
  char* held = static_cast<char*>(std::malloc(64));  // above them, so freeing them cannot shrink the heap
  for (char* piece : pieces) std::free(piece);
  const double freed = testsupport::residentMegabytes();
  MAINWINDOW::RETURNFREEDMEMORY(1010.0);
  const double tooSoon = testsupport::residentMegabytes();
  MAINWINDOW::RETURNFREEDMEMORY(1030.5);
  const double returned = testsupport::residentMegabytes();
  // Released only after the last measurement, since the heap could shrink by itself once nothing
  // lies above the freed pieces.
  std::free(held);
  // The test can show something only if at least 8 of the 32 MB stayed with the process after
  // freeing; otherwise it ends here instead of passing for no reason.
  ASSERT_GT(freed - base, 8.0) << "freeing alone gave the pages back: " << base << " MB before, " << freed << " after";
  // The early call must leave the memory nearly as it was; 4 MB allows for other changes in the
  // process.
  EXPECT_LT(freed - tooSoon, 4.0) << freed << " MB resident, " << tooSoon << " MB after a call 10 s later";
  EXPECT_LT(returned - base, 4.0) << base << " MB before, " << freed << " MB with the pieces freed, " << returned
                                  << " MB after a call 30.5 s later";
}

}  // namespace
}  // namespace editortest
