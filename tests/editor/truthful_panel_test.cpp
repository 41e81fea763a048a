// The level panel shows what the game holds: names and links stay whole, values are what the tools
// hold, sizes and names the game cannot have are refused at the field, and the order of levels and
// instances survives a save and a reopen. Driven through the dialog layer in the real main window
// (hidden GL window) with the example tools of the run folder; each edit is checked against the
// saved file byte for byte, and one undo must give back the file as it was.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/document.h"
#include "editor/document_host.h"
#include "editor/edit_history.h"
#include "editor/main_window.h"
#include "editor/music_chooser.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "editor/status_line.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
#include "foundation/tree_text.h"
#include "gl_test_context.h"
#include "render/frame_renderer.h"
#include "test_support.h"
#include "tools/tool_host.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

std::string lines(std::initializer_list<std::string> all) {
  std::string text;
  for (const std::string& line : all) text += line + "\r\n";
  return text;
}

const std::string VORTEX = lines({" <Vortex>", "  <x = 320>", "  <y = 240>", "  <radius = 120>", "  <pull = 40>",
                                  "  <swirl = 60>", "  <hue = 300>", " </Vortex>"});
const std::string EMITTER =
    lines({" <Emitter>", "  <x = 200>", "  <y = 150>", "  <rate = 150>", "  <speed = 220>", "  <direction = 0>",
           "  <spread = 40>", "  <life = 25>", "  <hue = 190>", "  <huespread = 40>", " </Emitter>"});
const std::string RESONATOR = lines({" <Resonator>", "  <x = 480>", "  <y = 300>", "  <radius = 70>", "  <channel = 1>",
                                     "  <crowd = 12>", "  <release = 15>", "  <hue = 45>", " </Resonator>"});

std::string header(const std::string& start) {
  return lines({"<version = 2>", "<width = 640>", "<hight = 480>", "<StartLevel = \"" + start + "\">"});
}
std::string level(const std::string& name, const std::string& next, const std::string& inside = "") {
  return lines({"<" + name + ">", " <NextLevel = \"" + next + "\">", " <MusicFile = \"\">"}) + inside +
         lines({"</" + name + ">"});
}

// Intro -> Aurora -> Finale -> Intro, one instance of each example tool.
const std::string GAME = header("Intro") + level("Intro", "Aurora", VORTEX) + level("Aurora", "Finale", EMITTER) +
                         level("Finale", "Intro", RESONATOR);

class TruthfulPanelTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // The example tools and their textures, as the editor ships them.
    const fs::path run(RUN_EDITOR_DIR);
    TREE::SETSTRING(APP::config, "ToolFile", (run / "tools").string() + "/");
    TREE::SETSTRING(APP::config, "TextureFile", (run / "textures").string() + "/");
    MAINWINDOW::sdlWindow = gl.window().sdlWindow();
    main = MAINWINDOW::OPEN(1024, 720);
    ASSERT_NE(main, nullptr) << log.text();
    ASSERT_EQ(DIALOG::COUNT(panel(), IDC_TOOLS), 3) << log.text();
  }
  void TearDown() override {
    DIALOG::SETPUMP(nullptr);
    PANEL::pointer = nullptr;
    if (DIALOG::ISWINDOW(main)) MAINWINDOW::CLOSEATONCE();
    MAINWINDOW::sdlWindow = nullptr;
    EditorFixture::TearDown();
  }

 public:  // the table's cases act through these
  DIALOG::WINDOW* panel() { return MAINWINDOW::panelWindow; }

  void open(const std::string& text) {
    ASSERT_TRUE(MAINWINDOW::OPENGAME(writeGame("game.hlv", text))) << log.text();
  }
  // The game as a save writes it now.
  std::string saved() {
    const std::string file = dir.file("saved.hlv");
    EXPECT_TRUE(DOCUMENT::SAVE(file));
    return testsupport::readFile(file);
  }

  void selectIn(int32_t list, const std::string& text) {
    const int32_t at = DIALOG::FINDENTRY(panel(), list, text);
    ASSERT_GE(at, 0) << text << " is not in list " << list;
    DIALOG::USERSELECT(panel(), list, at);
  }
  void selectLevel(const std::string& name) { selectIn(IDC_LEVELS, name); }
  // Level, instance and parameter picked as the user would, ready for a value to be typed.
  void selectParameter(const std::string& levelName, const std::string& instance, const std::string& parameter) {
    selectLevel(levelName);
    selectIn(IDC_INSTANCES, instance);
    selectIn(IDC_PARAMS, parameter);
  }
  void addTool(const std::string& tool) {
    selectIn(IDC_TOOLS, tool);
    DIALOG::USERCLICK(panel(), IDC_ADDTOOL);
  }
  std::string statusLine() {
    std::string all;
    for (const std::string& piece : STATUSLINE::PIECES()) all += piece + " | ";
    return all;
  }

  testsupport::GlTestContext gl{320, 240};
  DIALOG::WINDOW* main = nullptr;
};

// Each edit leaves the game exactly as expected, is one step, and one undo gives the game back.
TEST_F(TruthfulPanelTest, EachEditGivesTheExpectedFileAndOneUndoGivesBackTheOld) {
  struct CASE {
    const char* name;
    std::string game;
    std::function<void(TruthfulPanelTest&)> edit;
    std::string expected;
    std::function<void(TruthfulPanelTest&)> check;
  };
  const CASE cases[] = {
      {"rename with links: the start level and every Next follow, no count entry of the old name stays",
       GAME,
       [](TruthfulPanelTest& t) {
         DIALOG::USERBACKSPACE(t.panel(), IDC_NAME, 5);  // through "" (refused) to the new name
         DIALOG::USERTYPE(t.panel(), IDC_NAME, "Prologue");
         DIALOG::USERLEAVE(t.panel(), IDC_NAME);
       },
       header("Prologue") + level("Prologue", "Aurora", VORTEX) + level("Aurora", "Finale", EMITTER) +
           level("Finale", "Prologue", RESONATOR),
       [](TruthfulPanelTest& t) {
         EXPECT_THAT(entries(t.panel(), IDC_LEVELS), ElementsAre("Prologue", "Aurora", "Finale"));
         EXPECT_EQ(DIALOG::GETTEXT(t.panel(), IDC_FIRSTLEVEL), "Prologue");
         EXPECT_FALSE(DIALOG::ISMARKED(t.panel(), IDC_NAME));
         EXPECT_FALSE(TREE::EXISTS(APP::document, "Intro"));
         EXPECT_EQ(HISTORY::UNDOLABEL(), "Rename Level");
       }},
      {"delete with links: the Next that named it is cleared and the status line says so",
       GAME,
       [](TruthfulPanelTest& t) {
         t.selectLevel("Aurora");
         DIALOG::USERCLICK(t.panel(), IDC_DELETELEVEL);
       },
       // The reader's count entry of a deleted level stays, as it always did.
       header("Intro") + level("Intro", "", VORTEX) + lines({"<Aurora = 1>"}) + level("Finale", "Intro", RESONATOR),
       [](TruthfulPanelTest& t) {
         EXPECT_THAT(t.statusLine(), HasSubstr("Deleted Aurora; the Next of Intro named it and is now (none)"));
         EXPECT_THAT(entries(t.panel(), IDC_NEXT), ElementsAre("(none)", "Intro", "Finale"));
       }},
      {"delete the start level: the first remaining level starts the game",
       GAME,
       [](TruthfulPanelTest& t) { DIALOG::USERCLICK(t.panel(), IDC_DELETELEVEL); },
       header("Aurora") + lines({"<Intro = 1>"}) + level("Aurora", "Finale", EMITTER) + level("Finale", "", RESONATOR),
       [](TruthfulPanelTest& t) {
         EXPECT_THAT(t.statusLine(), HasSubstr("Aurora is the start level now"));
         EXPECT_THAT(t.statusLine(), HasSubstr("the Next of Finale named it"));
         EXPECT_EQ(DIALOG::GETTEXT(t.panel(), IDC_FIRSTLEVEL), "Aurora");
         EXPECT_FALSE(DIALOG::ISMARKED(t.panel(), IDC_FIRSTLEVEL));
       }},
      {"duplicate names: refused, marked, the level keeps its name; a good one after it is the one step",
       GAME,
       [](TruthfulPanelTest& t) {
         DIALOG::USERBACKSPACE(t.panel(), IDC_NAME, 5);
         DIALOG::USERTYPE(t.panel(), IDC_NAME, "aurora");  // capitals do not make it another name
         EXPECT_TRUE(DIALOG::ISMARKED(t.panel(), IDC_NAME));  // as it is typed
         EXPECT_EQ(DIALOG::GETTEXT(t.panel(), IDC_LEVELS), "Intro");
         DIALOG::USERLEAVE(t.panel(), IDC_NAME);
         // The field shows the name the level has, marked with the reason.
         EXPECT_EQ(DIALOG::GETTEXT(t.panel(), IDC_NAME), "Intro");
         EXPECT_TRUE(DIALOG::ISMARKED(t.panel(), IDC_NAME));
         EXPECT_THAT(DIALOG::TOOLTIP(t.panel(), IDC_NAME), HasSubstr("Another level is named aurora"));
         EXPECT_EQ(DIALOG::GETTEXT(t.panel(), IDC_LEVELS), "Intro");
         EXPECT_FALSE(HISTORY::CANUNDO());
         DIALOG::USERBACKSPACE(t.panel(), IDC_NAME, 5);
         DIALOG::USERTYPE(t.panel(), IDC_NAME, "Dawn");
         DIALOG::USERLEAVE(t.panel(), IDC_NAME);
       },
       header("Dawn") + level("Dawn", "Aurora", VORTEX) + level("Aurora", "Finale", EMITTER) +
           level("Finale", "Dawn", RESONATOR),
       [](TruthfulPanelTest& t) {
         EXPECT_EQ(DIALOG::GETTEXT(t.panel(), IDC_NAME), "Dawn");
         EXPECT_FALSE(DIALOG::ISMARKED(t.panel(), IDC_NAME));
         EXPECT_EQ(DIALOG::GETTEXT(t.panel(), IDC_LEVELS), "Dawn");
       }},
      {"a link to a missing level in an opened file is marked until it is fixed",
       header("Gone") + level("Intro", "Nowhere", VORTEX) + level("Aurora", "", EMITTER),
       [](TruthfulPanelTest& t) {
         EXPECT_TRUE(DIALOG::ISMARKED(t.panel(), IDC_FIRSTLEVEL));
         EXPECT_THAT(DIALOG::TOOLTIP(t.panel(), IDC_FIRSTLEVEL), HasSubstr("No level is named Gone"));
         EXPECT_EQ(DIALOG::GETTEXT(t.panel(), IDC_FIRSTLEVEL), "Gone");
         EXPECT_TRUE(DIALOG::ISMARKED(t.panel(), IDC_NEXT));
         EXPECT_EQ(DIALOG::GETTEXT(t.panel(), IDC_NEXT), "Nowhere");
         // The drop-down offers the game's levels only.
         EXPECT_THAT(entries(t.panel(), IDC_NEXT), ElementsAre("(none)", "Intro", "Aurora", "Nowhere"));
         t.selectIn(IDC_NEXT, "Aurora");
       },
       header("Gone") + level("Intro", "Aurora", VORTEX) + level("Aurora", "", EMITTER),
       [](TruthfulPanelTest& t) {
         EXPECT_FALSE(DIALOG::ISMARKED(t.panel(), IDC_NEXT));
         EXPECT_THAT(entries(t.panel(), IDC_NEXT), ElementsAre("(none)", "Intro", "Aurora"));
         EXPECT_TRUE(DIALOG::ISMARKED(t.panel(), IDC_FIRSTLEVEL));  // not fixed yet
       }},
      {"size limits: refused at the field with the reason; 16384 is the largest",
       GAME,
       [](TruthfulPanelTest& t) {
         for (const char* refused : {"999999999", "-100", "0", "16385", "12abc"}) {
           DIALOG::USEREDIT(t.panel(), IDC_WIDTH, refused);
           DIALOG::USERLEAVE(t.panel(), IDC_WIDTH);
           EXPECT_TRUE(DIALOG::ISMARKED(t.panel(), IDC_WIDTH)) << refused;
           EXPECT_THAT(DIALOG::TOOLTIP(t.panel(), IDC_WIDTH), HasSubstr("Width is a number from 1 to 16384"));
           EXPECT_EQ(TREE::GETINT(APP::document, "width"), 640) << refused;
         }
         DIALOG::USEREDIT(t.panel(), IDC_WIDTH, "16384");
         DIALOG::USERLEAVE(t.panel(), IDC_WIDTH);
       },
       lines({"<version = 2>", "<width = 16384>", "<hight = 480>", "<StartLevel = \"Intro\">"}) +
           level("Intro", "Aurora", VORTEX) + level("Aurora", "Finale", EMITTER) + level("Finale", "Intro", RESONATOR),
       [](TruthfulPanelTest& t) {
         EXPECT_FALSE(DIALOG::ISMARKED(t.panel(), IDC_WIDTH));
         EXPECT_EQ(HISTORY::UNDOLABEL(), "Set Width");
       }},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.game);
    ASSERT_EQ(saved(), c.game) << "the game as opened";
    c.edit(*this);
    EXPECT_EQ(saved(), c.expected);
    c.check(*this);
    EXPECT_EQ(HISTORY::UNDOSTEPS(), 1u);
    ASSERT_TRUE(HISTORY::UNDO());
    EXPECT_EQ(saved(), c.game) << "after one undo";
  }
}

// A value beyond what the tool takes: the tool's value is stored, shown in the inspector at once and
// in the field when the typing ends, and the status line says so; undo names the parameter.
TEST_F(TruthfulPanelTest, ValuesOutOfRangeAreStoredAndShownAsEachToolHoldsThem) {
  const struct {
    const char* level;
    const char* instance;
    const char* parameter;
    const char* typed;
    int32_t held;  // what the tool's range makes of it (plugins/*.cpp)
    const char* stored;
  } cases[] = {
      {"Intro", "Vortex[1]", "swirl", "500", 100, "  <swirl = 60>"},
      {"Intro", "Vortex[1]", "radius", "5", 10, "  <radius = 120>"},
      {"Intro", "Vortex[1]", "hue", "-1", 0, "  <hue = 300>"},
      // Beyond what an integer holds: the end of the range it is beyond, which the tool gives.
      {"Aurora", "Emitter[1]", "rate", "99999999999", 5000, "  <rate = 150>"},
      {"Aurora", "Emitter[1]", "spread", "361", 360, "  <spread = 40>"},
      {"Aurora", "Emitter[1]", "life", "0", 1, "  <life = 25>"},
      {"Finale", "Resonator[1]", "channel", "17", 16, "  <channel = 1>"},
      {"Finale", "Resonator[1]", "crowd", "-5", 1, "  <crowd = 12>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.parameter) + " " + c.typed);
    open(GAME);
    selectParameter(c.level, c.instance, c.parameter);
    DIALOG::USEREDIT(panel(), IDC_VALUE, c.typed);

    const std::string held = std::to_string(c.held);
    const std::string storedLine = "  <" + std::string(c.parameter) + " = " + held + ">";
    std::string expected = GAME;
    expected.replace(expected.find(c.stored), std::string(c.stored).size(), storedLine);
    EXPECT_EQ(saved(), expected);
    EXPECT_EQ(TOOLS::GETPARAM(c.instance == std::string("Vortex[1]")    ? "Vortex"
                              : c.instance == std::string("Emitter[1]") ? "Emitter"
                                                                        : "Resonator",
                              1, c.parameter),
              c.held);
    EXPECT_THAT(statusLine(), HasSubstr(std::string(c.parameter) + ": " + c.typed +
                                        " is out of range; the tool keeps " + held));
    // The inspector's row shows the tool's value at once; the field being typed is marked.
    bool rowShown = false;
    for (int32_t i = 0; i < INSPECTROWS; ++i)
      if (DIALOG::GETTEXT(panel(), IDC_INSPECTNAME + i) == c.parameter) {
        EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_INSPECTVALUE + i), held);
        rowShown = true;
      }
    EXPECT_TRUE(rowShown);
    EXPECT_TRUE(DIALOG::ISMARKED(panel(), IDC_VALUE));
    // Leaving the field (Enter, a click elsewhere) shows what the tool holds.
    DIALOG::USERLEAVE(panel(), IDC_VALUE);
    EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_VALUE), held);
    EXPECT_FALSE(DIALOG::ISMARKED(panel(), IDC_VALUE));
    EXPECT_EQ(saved(), expected);

    EXPECT_EQ(HISTORY::UNDOSTEPS(), 1u);
    EXPECT_EQ(DIALOG::MENUITEMTEXT(main, CMD_UNDO), "Undo Set " + std::string(c.parameter) + "\tCtrl+Z");
    ASSERT_TRUE(HISTORY::UNDO());
    EXPECT_EQ(saved(), GAME);
  }
}

TEST_F(TruthfulPanelTest, ValuesTheToolTakesAsTypedLeaveNoMarkAndNoReport) {
  open(GAME);
  selectParameter("Aurora", "Emitter[1]", "rate");
  DIALOG::USERTYPE(panel(), IDC_VALUE, "9");  // appended: "1509", beyond 5000 nothing yet
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_VALUE), "1509");
  EXPECT_FALSE(DIALOG::ISMARKED(panel(), IDC_VALUE));
  EXPECT_EQ(PANEL::NOTICE(), "");
  DIALOG::USERTYPE(panel(), IDC_VALUE, "9");  // "15099": the tool keeps 5000, the typing goes on
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_VALUE), "15099");
  EXPECT_EQ(TREE::GETINT(*DOCUMENT::FINDINSTANCE(RENDER::currentLevel, "Emitter", 1), "rate"), 5000);
  DIALOG::USERBACKSPACE(panel(), IDC_VALUE, 2);  // "150" again: the report is gone
  EXPECT_EQ(PANEL::NOTICE(), "");
  EXPECT_FALSE(DIALOG::ISMARKED(panel(), IDC_VALUE));
  EXPECT_EQ(saved(), GAME);
}

TEST_F(TruthfulPanelTest, AddToolIsGreyedWithoutALevelAndMakesNoInstance) {
  DIALOG::USERMENU(main, CMD_NEW);
  const std::string before = saved();
  EXPECT_FALSE(DIALOG::ISENABLED(panel(), IDC_ADDTOOL));
  EXPECT_THAT(DIALOG::TOOLTIP(panel(), IDC_ADDTOOL), HasSubstr("Add a level first"));
  addTool("Emitter");
  EXPECT_EQ(DIALOG::COUNT(panel(), IDC_INSTANCES), 0);
  EXPECT_EQ(TOOLS::GETPARAM("Emitter", 1, "rate"), 0);  // the tool made no instance
  EXPECT_EQ(saved(), before);
  EXPECT_EQ(HISTORY::UNDOSTEPS(), 0u);

  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  EXPECT_TRUE(DIALOG::ISENABLED(panel(), IDC_ADDTOOL));
  addTool("Emitter");
  EXPECT_THAT(entries(panel(), IDC_INSTANCES), ElementsAre("Emitter[1]"));
}

// Levels and instances in the order of the file and of their adding, through a save and a reopen;
// new instances at the middle of the game, each stepped aside from the others.
TEST_F(TruthfulPanelTest, OrderIsKeptThroughSaveAndReopenAndNewInstancesStandApart) {
  open(header("Zeta") + level("Zeta", "Alpha") + level("Alpha", "Mid") + level("Mid", ""));
  EXPECT_THAT(entries(panel(), IDC_LEVELS), ElementsAre("Zeta", "Alpha", "Mid"));
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_LEVELS), "Zeta");
  DIALOG::USERCLICK(panel(), IDC_ADDLEVEL);
  for (const char* tool : {"Vortex", "Emitter", "Vortex", "Resonator"}) addTool(tool);
  const std::vector<std::string> instances{"Vortex[1]", "Emitter[1]", "Vortex[2]", "Resonator[1]"};
  EXPECT_THAT(entries(panel(), IDC_INSTANCES), ElementsAreArray(instances));
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_INSTANCES), "Resonator[1]");

  // The first at the middle of the 640 x 480 game, no two on one spot.
  TREE::HEADER* added = DOCUMENT::FINDLEVEL("New Level");
  ASSERT_NE(added, nullptr);
  std::vector<std::pair<int32_t, int32_t>> spots;
  for (const DOCUMENT::INSTANCE& in : DOCUMENT::INSTANCES(DOCUMENT::LOADEDTOOLS(), added))
    spots.emplace_back(TREE::GETINT(*in.subtree, "x"), TREE::GETINT(*in.subtree, "y"));
  ASSERT_EQ(spots.size(), 4u);
  EXPECT_EQ(spots[0], std::make_pair(320, 240));
  for (size_t i = 0; i < spots.size(); ++i)
    for (size_t j = i + 1; j < spots.size(); ++j) EXPECT_NE(spots[i], spots[j]) << i << " " << j;
  // The tools hold the same places.
  EXPECT_EQ(TOOLS::GETPARAM("Vortex", 2, "x"), spots[2].first);

  const std::string first = saved();
  ASSERT_TRUE(MAINWINDOW::OPENGAME(dir.file("saved.hlv")));
  EXPECT_THAT(entries(panel(), IDC_LEVELS), ElementsAre("Zeta", "Alpha", "Mid", "New Level"));
  selectLevel("New Level");
  EXPECT_THAT(entries(panel(), IDC_INSTANCES), ElementsAreArray(instances));
  EXPECT_EQ(saved(), first);
}

// Picking an instance selects it in the list and the inspector; the list's selection is the one the
// view marks.
TEST_F(TruthfulPanelTest, AnInstancePickedSelectsItAndTheListsSelectionIsMarkedInTheView) {
  open(header("Intro") + level("Intro", "", VORTEX + EMITTER));
  ASSERT_EQ(DIALOG::GETTEXT(panel(), IDC_INSTANCES), "Emitter[1]");
  ASSERT_TRUE(PANEL::PICK("Vortex", 1));
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_INSTANCES), "Vortex[1]");
  EXPECT_EQ(PANEL::currentInstance.tool, "Vortex");
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_INSPECTNAME + 4), "swirl");
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_INSPECTVALUE + 4), "60");
  EXPECT_FALSE(PANEL::PICK("Vortex", 2));  // not in the level
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_INSTANCES), "Vortex[1]");
}

// The music chooser: one click selects, a double-click or Open takes it; "(no song)" is there and
// the current song is marked and selected.
TEST_F(TruthfulPanelTest, TheMusicChooserMarksTheCurrentSongAndOpensWithTheButton) {
  const fs::path songs = fs::path(RUN_EDITOR_DIR) / "music";
  TREE::SETSTRING(APP::config, "MusicFile", fs::relative(songs, APP::PROGRAMDIR()).string() + "/");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(songs))
    if (entry.path().extension() == ".mid") files.push_back(entry.path().filename().string());
  ASSERT_GE(files.size(), 2u);
  std::sort(files.begin(), files.end());
  std::string game = header("Intro") + level("Intro", "");
  game.replace(game.find("<MusicFile = \"\">"), 16, "<MusicFile = \"" + files[1] + "\">");
  open(game);

  int passes = 0;
  DIALOG::SETPUMP([&] {
    DIALOG::WINDOW* chooser = DIALOG::ACTIVEMODAL();
    ASSERT_NE(chooser, nullptr);
    if (++passes > 1) return DIALOG::ENDDIALOG(chooser, -1);
    const std::vector<std::string> shown = entries(chooser, IDC_SONGS);
    ASSERT_EQ(shown.size(), files.size() + 1);
    EXPECT_EQ(shown[0], MUSICCHOOSER::NOSONG);
    EXPECT_EQ(shown[2], files[1] + MUSICCHOOSER::CURRENTMARK);
    EXPECT_EQ(DIALOG::GETSELECTION(chooser, IDC_SONGS), 2);
    DIALOG::USERSELECT(chooser, IDC_SONGS, 0);  // one click: selected, nothing taken yet
    EXPECT_TRUE(DIALOG::ISWINDOW(chooser));
    EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_MUSIC), files[1]);
    DIALOG::USERCLICK(chooser, IDC_SONGOPEN);
  });
  DIALOG::USERCLICK(panel(), IDC_CHOOSEMUSIC);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(DIALOG::GETTEXT(panel(), IDC_MUSIC), "");
  EXPECT_EQ(saved(), header("Intro") + level("Intro", ""));
}

}  // namespace
}  // namespace editortest
