// The level panel driven as a user's clicks and keys would, with the recording tool, the preset
// tool and the recording audio layer: no screen, no GL.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "editor/document.h"
#include "editor/edit_history.h"
#include "editor/live_view.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
#include "foundation/tree_check.h"
#include "foundation/tree_text.h"
#include "music/music_player.h"
#include "music/music_volumes.h"
#include "render/frame_renderer.h"
#include "tools/tool_host.h"

namespace editortest {
namespace {

using namespace RESOURCE;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class PanelTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    LOADTOOLS();
    ASSERT_NE(TOOLS::toolList, nullptr);
    RENDER::musicPlayer = MUSIC::CREATE();
    panel = PANEL::CREATE(nullptr);
    ASSERT_NE(panel, nullptr);
  }

  // What the Open command does to the panel once the file is read.
  void open(const std::string& text) {
    DOCUMENT::OPEN(writeGame("game.hlv", text));
    PANEL::REFRESH();
  }

  int32_t indexOf(int32_t list, const std::string& text) {
    const int32_t i = DIALOG::FINDENTRY(panel, list, text);
    EXPECT_GE(i, 0) << text << " is not in list " << list;
    return i;
  }

  // The recorded messages after the last reset ("3"), split at ";".
  std::vector<std::string> sinceLastReset() {
    std::vector<std::string> all;
    std::string r = recording();
    size_t at = 0;
    while (at <= r.size()) {
      size_t end = r.find(';', at);
      if (end == std::string::npos) end = r.size();
      all.push_back(r.substr(at, end - at));
      at = end + 1;
    }
    auto last = std::find(all.rbegin(), all.rend(), "3");
    if (last == all.rend()) {
      ADD_FAILURE() << "no reset in " << r;
      return {};
    }
    return std::vector<std::string>(last.base(), all.end());
  }

  static std::vector<std::string> only(const std::vector<std::string>& messages, const std::string& prefix) {
    std::vector<std::string> kept;
    for (const std::string& m : messages)
      if (m.rfind(prefix, 0) == 0) kept.push_back(m);
    return kept;
  }

  std::string midiOpened() {
    auto calls = audio.callsNamed("MidiStreamCreateFile");
    return calls.empty() ? "" : calls.back();
  }

  DIALOG::WINDOW* panel = nullptr;
};

TEST_F(PanelTest, OpeningListsTheLevelsInTheFilesOrderAndShowsTheFirstRebuiltWithItsMusicSilent) {
  clearRecording();
  open(GAME_ABC);

  EXPECT_THAT(entries(panel, IDC_LEVELS), ElementsAre("A", "B", "C"));
  EXPECT_EQ(DIALOG::GETSELECTION(panel, IDC_LEVELS), 0);
  ASSERT_NE(RENDER::currentLevel, nullptr);
  EXPECT_EQ(RENDER::currentLevel, DOCUMENT::FINDLEVEL("A"));
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_NAME), "A");
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_FIRSTLEVEL), "A");
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_NEXT), "B");
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_MUSIC), "a.mid");

  // The tools were reset and A's two instances made again with their stored values.
  const std::vector<std::string> rebuilt = sinceLastReset();
  EXPECT_THAT(only(rebuilt, "4"), ElementsAre("4", "4"));
  EXPECT_THAT(only(rebuilt, "5 "),
              UnorderedElementsAre("5 1 speed=3", "5 1 size=10", "5 2 speed=5", "5 2 size=2"));

  // A's music plays from the music folder with every channel at 0.
  EXPECT_THAT(midiOpened(), HasSubstr("/music/a.mid"));
  EXPECT_FALSE(audio.callsNamed("ChannelPlay").empty());
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(MUSICVOLUMES[c], 0.0f) << c;
    EXPECT_EQ(RENDER::musicPlayer->channelVolume[c], 0.0f) << c;
  }

  // The last instance listed is current, with its parameters listed and the last one shown.
  EXPECT_THAT(entries(panel, IDC_INSTANCES), ElementsAre("Recorder[1]", "Recorder[2]"));
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_INSTANCES), "Recorder[2]");
  EXPECT_EQ(PANEL::currentInstance.tool, "Recorder");
  EXPECT_EQ(PANEL::currentInstance.number, 2);
  EXPECT_EQ(PANEL::currentInstance.subtree, DOCUMENT::FINDINSTANCE(RENDER::currentLevel, "Recorder", 2));
  EXPECT_THAT(entries(panel, IDC_PARAMS), ElementsAre("hue", "size", "speed", "spin"));
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_PARAMS), "spin");
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_VALUE), "0");
}

TEST_F(PanelTest, PickingALevelShowsItAndClickingIntoTheMusicFieldRestartsTheMusic) {
  open(GAME_ABC);
  clearRecording();
  DIALOG::USERSELECT(panel, IDC_LEVELS, indexOf(IDC_LEVELS, "B"));

  EXPECT_EQ(RENDER::currentLevel, DOCUMENT::FINDLEVEL("B"));
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_NAME), "B");
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_NEXT), "C");
  EXPECT_THAT(midiOpened(), HasSubstr("/music/b.mid"));
  EXPECT_THAT(entries(panel, IDC_INSTANCES), ElementsAre("Preset[1]"));
  EXPECT_THAT(only(sinceLastReset(), "4"), IsEmpty());  // the recorder has no instance in B

  const size_t loads = audio.callsNamed("MidiStreamCreateFile").size();
  DIALOG::USERFOCUS(panel, IDC_MUSIC);
  EXPECT_EQ(audio.callsNamed("MidiStreamCreateFile").size(), loads + 1);
}

// A typed name or size reaches the game only when the typing ends (Enter, or leaving the field): at
// every keystroke before, the game, the level list and the links keep the last good value. A
// refused value (a taken name, one the file cannot hold, a size too large or too small) leaves the
// last good value, shown in the field again, which stays marked with its reason; nothing is
// recorded. Escape gives the field its value back and records nothing either.
TEST_F(PanelTest, TypedNamesAndSizesReachTheGameWhenWholeAndARefusedOneLeavesTheLastGoodValue) {
  const std::string game =
      "<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Storm\">\r\n"
      "<Storm>\r\n <NextLevel = \"intro\">\r\n</Storm>\r\n<intro>\r\n <NextLevel = \"Storm\">\r\n</intro>\r\n";
  const struct {
    const char* name;
    int32_t field;
    const char* typed;
    const char* after;  // the field's text, and the name or size the game has, after the typing
    bool refused;
    bool escaped = false;
  } cases[] = {
      {"a free name", IDC_NAME, "Tempest", "Tempest", false},
      {"a taken name", IDC_NAME, "intro", "Storm", true},
      {"a taken name in other capitals", IDC_NAME, "INTRO", "Storm", true},
      {"a name the file cannot hold", IDC_NAME, "Storm.2", "Storm", true},
      {"a name of the file's own words", IDC_NAME, "version", "Storm", true},
      {"a name typed and taken back with Escape", IDC_NAME, "Tempest", "Storm", false, true},
      {"a size", IDC_WIDTH, "1024", "1024", false},
      {"a size too large", IDC_WIDTH, "20000", "800", true},
      {"a size too small", IDC_HIGHT, "0", "600", true},
      {"a size that is no number", IDC_HIGHT, "6x", "600", true},
      {"a size typed and taken back with Escape", IDC_WIDTH, "640", "800", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(game);
    HISTORY::RESET();
    // A step undone, to be redone: a value refused or taken back leaves it so.
    DIALOG::USERSELECT(panel, IDC_FIRSTLEVEL, indexOf(IDC_FIRSTLEVEL, "intro"));
    ASSERT_TRUE(HISTORY::UNDO());
    ASSERT_TRUE(HISTORY::CANREDO());
    const std::string old = DIALOG::GETTEXT(panel, c.field);
    const auto unchanged = [&](const std::string& when) {
      SCOPED_TRACE(when);
      EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_LEVELS), "Storm");
      EXPECT_THAT(entries(panel, IDC_LEVELS), ElementsAre("Storm", "intro"));
      EXPECT_EQ(TREE::GETSTRING(APP::document, "intro[1].NextLevel"), "Storm");
      EXPECT_EQ(TREE::GETINT(APP::document, "width"), 800);
      EXPECT_EQ(TREE::GETINT(APP::document, "hight"), 600);
      EXPECT_EQ(TREE::GETSTRING(APP::document, "StartLevel"), "Storm");
      EXPECT_FALSE(HISTORY::MODIFIED());
    };
    DIALOG::USERBACKSPACE(panel, c.field, static_cast<int32_t>(old.size()));
    unchanged("emptied");
    for (const char letter : std::string(c.typed)) {
      DIALOG::USERTYPE(panel, c.field, std::string(1, letter));
      unchanged("typed " + DIALOG::GETTEXT(panel, c.field));
    }
    if (c.escaped) DIALOG::USERREVERT(panel, c.field); else DIALOG::USERLEAVE(panel, c.field);
    EXPECT_EQ(DIALOG::GETTEXT(panel, c.field), c.after);
    EXPECT_EQ(DIALOG::ISMARKED(panel, c.field), c.refused);
    const bool taken = !c.refused && !c.escaped;
    EXPECT_EQ(HISTORY::MODIFIED(), taken);
    EXPECT_EQ(HISTORY::UNDOSTEPS(), taken ? 1u : 0u);
    EXPECT_EQ(HISTORY::CANREDO(), !taken);
    if (!taken) {
      unchanged("done");
      continue;
    }
    if (c.field == IDC_NAME) {
      EXPECT_THAT(entries(panel, IDC_LEVELS), ElementsAre(c.after, "intro"));
      EXPECT_EQ(TREE::GETSTRING(APP::document, "intro[1].NextLevel"), c.after);  // the link followed
      EXPECT_EQ(TREE::GETSTRING(APP::document, "StartLevel"), c.after);
      EXPECT_EQ(RENDER::currentLevel, DOCUMENT::FINDLEVEL(c.after));
    } else {
      EXPECT_EQ(TREE::GETSTRING(APP::document, c.field == IDC_WIDTH ? "width" : "hight"), c.after);
    }
  }
}

// Any bytes typed as a level name: either the field refuses them, saying why, or the game saves and
// opens back with that level name, the links following it; never a game the open check refuses.
TEST_F(PanelTest, EveryTypedLevelNameIsRefusedAtTheFieldOrSavedAndOpenedBackTheSame) {
  std::mt19937 random(43);
  const std::string special = "<>[]=./\"\t \r\n&";
  const std::string file = writeGame("typed.hlv", "");
  for (int round = 0; round < 300; ++round) {
    open("<StartLevel = \"X\">\r\n<X>\r\n <NextLevel = \"Lake\">\r\n</X>\r\n<Lake>\r\n <NextLevel = \"X\">\r\n</Lake>\r\n");
    DIALOG::USERSELECT(panel, IDC_LEVELS, indexOf(IDC_LEVELS, "X"));
    std::string typed;
    const size_t length = 1 + random() % 10;
    for (size_t i = 0; i < length; ++i)
      typed += random() % 3 == 0 ? special[random() % special.size()] : static_cast<char>(1 + random() % 255);
    DIALOG::USERBACKSPACE(panel, IDC_NAME, 1);
    DIALOG::USERTYPE(panel, IDC_NAME, typed);
    const std::string name = DIALOG::GETTEXT(panel, IDC_NAME);  // what the field took of it
    SCOPED_TRACE(::testing::PrintToString(name));
    // Asked of the level as it is named now (the name may have followed the letters typed so far).
    const std::string problem = DOCUMENT::LEVELNAMEPROBLEM(DOCUMENT::LEVELS()[0], name, PANEL::TEXTLIMIT);
    if (!problem.empty()) {
      EXPECT_TRUE(DIALOG::ISMARKED(panel, IDC_NAME));
      EXPECT_THAT(DIALOG::TOOLTIP(panel, IDC_NAME), HasSubstr(problem));
    }
    DIALOG::USERLEAVE(panel, IDC_NAME);
    const std::vector<std::string> levels = DOCUMENT::LEVELS();
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0] == name, problem.empty());
    EXPECT_EQ(TREE::GETSTRING(APP::document, "Lake[1].NextLevel"), levels[0]);

    ASSERT_TRUE(DOCUMENT::SAVE(file));
    std::string bytes;
    ASSERT_TRUE(TREE::READFILE(file, bytes));
    const TREE::CHECKRESULT check = TREE::CHECK(bytes);
    ASSERT_TRUE(check.whole) << check.line << ": " << check.problem;
    DOCUMENT::OPEN(file);
    EXPECT_EQ(DOCUMENT::LEVELS(), levels);
    EXPECT_EQ(TREE::GETSTRING(APP::document, "StartLevel"), levels[0]);
  }
}

TEST_F(PanelTest, AddLevelOnANewDocumentNamesSelectsAndShowsEachNewLevel) {
  DOCUMENT::NEW();
  PANEL::REFRESH();
  EXPECT_THAT(entries(panel, IDC_LEVELS), IsEmpty());
  EXPECT_EQ(RENDER::currentLevel, nullptr);

  clearRecording();
  DIALOG::USERCLICK(panel, IDC_ADDLEVEL);
  EXPECT_THAT(entries(panel, IDC_LEVELS), ElementsAre("New Level"));
  EXPECT_EQ(DIALOG::GETSELECTION(panel, IDC_LEVELS), 0);
  ASSERT_NE(RENDER::currentLevel, nullptr);
  EXPECT_EQ(RENDER::currentLevel, DOCUMENT::FINDLEVEL("New Level"));
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_NAME), "New Level");
  EXPECT_THAT(recording(), HasSubstr("3"));  // the tools were reset for the empty level

  DIALOG::USERCLICK(panel, IDC_ADDLEVEL);
  EXPECT_THAT(entries(panel, IDC_LEVELS), ElementsAre("New Level", "New Level1"));
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_LEVELS), "New Level1");
  EXPECT_EQ(RENDER::currentLevel, DOCUMENT::FINDLEVEL("New Level1"));
}

TEST_F(PanelTest, DeleteLevelSelectsTheEntryBeforeItOrTheFirst) {
  const struct {
    const char* deleted;
    std::vector<std::string> left;
    const char* shown;
  } cases[] = {
      {"C", {"A", "B"}, "B"},  // the last entry: the one before it
      {"A", {"B", "C"}, "B"},  // the first entry: the new first
      {"B", {"A", "C"}, "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deleted);
    open(GAME_ABC);
    DIALOG::USERSELECT(panel, IDC_LEVELS, indexOf(IDC_LEVELS, c.deleted));
    DIALOG::USERCLICK(panel, IDC_DELETELEVEL);
    EXPECT_EQ(entries(panel, IDC_LEVELS), c.left);
    EXPECT_FALSE(TREE::EXISTS(APP::document, std::string(c.deleted) + "[1]"));
    EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_LEVELS), c.shown);
    EXPECT_EQ(RENDER::currentLevel, DOCUMENT::FINDLEVEL(c.shown));
    EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_NAME), c.shown);
  }
  // With the list empty, Delete Level does nothing.
  DOCUMENT::NEW();
  PANEL::REFRESH();
  DIALOG::USERCLICK(panel, IDC_DELETELEVEL);
  EXPECT_EQ(RENDER::currentLevel, nullptr);
}

TEST_F(PanelTest, AddToolStoresTheToolsOwnStartingValuesUnderTheNewInstance) {
  open(GAME_ABC);
  DIALOG::USERSELECT(panel, IDC_TOOLS, indexOf(IDC_TOOLS, "Preset"));
  DIALOG::USERCLICK(panel, IDC_ADDTOOL);

  EXPECT_EQ(TREE::GETINT(*RENDER::currentLevel, "Preset[1].a"), 7);
  EXPECT_EQ(TREE::GETINT(*RENDER::currentLevel, "Preset[1].b"), -3);
  EXPECT_THAT(entries(panel, IDC_INSTANCES), ElementsAre("Recorder[1]", "Recorder[2]", "Preset[1]"));
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_INSTANCES), "Preset[1]");
  EXPECT_EQ(PANEL::currentInstance.tool, "Preset");
  EXPECT_EQ(PANEL::currentInstance.number, 1);
  EXPECT_EQ(PANEL::currentInstance.subtree, DOCUMENT::FINDINSTANCE(RENDER::currentLevel, "Preset", 1));
  EXPECT_THAT(entries(panel, IDC_PARAMS), ElementsAre("a", "b"));
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_VALUE), "-3");
}

TEST_F(PanelTest, AddToolWithoutAToolPickedCreatesNothing) {
  open(GAME_ABC);
  clearRecording();
  DIALOG::USERCLICK(panel, IDC_ADDTOOL);
  EXPECT_EQ(recording(), "");  // no tool was asked for anything
  EXPECT_THAT(entries(panel, IDC_INSTANCES), ElementsAre("Recorder[1]", "Recorder[2]"));
  EXPECT_EQ(PANEL::currentInstance.tool, "");
  EXPECT_EQ(PANEL::currentInstance.number, 0);
  EXPECT_THAT(entries(panel, IDC_PARAMS), IsEmpty());
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_VALUE), "0");
}

TEST_F(PanelTest, EnteringAValueSendsItToTheToolAndStoresItButThePanelsOwnWritingDoesNot) {
  LIVEVIEW::SETEDITRESTARTS(false);  // the values reach the running level: the tool hears the entry alone
  open(GAME_ABC);
  DIALOG::USERSELECT(panel, IDC_INSTANCES, indexOf(IDC_INSTANCES, "Recorder[1]"));
  clearRecording();
  DIALOG::USERSELECT(panel, IDC_PARAMS, indexOf(IDC_PARAMS, "size"));
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_VALUE), "10");  // the live instance's value
  EXPECT_EQ(recording().find("5 "), std::string::npos);

  DIALOG::USERBACKSPACE(panel, IDC_VALUE, 2);
  DIALOG::USERTYPE(panel, IDC_VALUE, "12");
  EXPECT_EQ(TREE::GETINT(*RENDER::currentLevel, "Recorder[1].size"), 12);
  EXPECT_EQ(TOOLS::GETPARAM("Recorder", 1, "size"), 12);
  EXPECT_THAT(recording(), HasSubstr("5 1 size=1;5 1 size=0;5 1 size=1;5 1 size=12"));
  EXPECT_EQ(TREE::GETINT(*RENDER::currentLevel, "Recorder[2].size"), 2);  // the other instance kept
}

// The inspector's rows: parameter names and value texts, and whether each value can be typed into.
struct ROW {
  std::string name, value;
  bool editable;
  bool operator==(const ROW& o) const { return name == o.name && value == o.value && editable == o.editable; }
};
void PrintTo(const ROW& r, std::ostream* os) { *os << r.name << "=" << r.value << (r.editable ? "" : " (fixed)"); }

std::vector<ROW> inspector(DIALOG::WINDOW* panel) {
  std::vector<ROW> rows;
  for (int32_t i = 0; i < INSPECTROWS; ++i) {
    const DIALOG::CONTROL* value = DIALOG::ITEM(panel, IDC_INSPECTVALUE + i);
    rows.push_back(ROW{DIALOG::GETTEXT(panel, IDC_INSPECTNAME + i), DIALOG::GETTEXT(panel, IDC_INSPECTVALUE + i),
                       value != nullptr && value->def.kind == DIALOG::KIND::EDIT});
  }
  while (!rows.empty() && rows.back() == ROW{"", "", false}) rows.pop_back();
  return rows;
}

TEST_F(PanelTest, TheInspectorShowsEveryParameterOfTheInstanceAndKeepsInStepWithTheValueField) {
  LIVEVIEW::SETEDITRESTARTS(false);  // the values reach the running level: the tool hears the entries alone
  open(GAME_ABC);  // A: Recorder[1] speed 3 size 10, Recorder[2] speed 5 size 2; [2] is current
  EXPECT_THAT(inspector(panel), ElementsAre(ROW{"speed", "5", true}, ROW{"size", "2", true}, ROW{"hue", "0", true},
                                            ROW{"spin", "0", true}));
  DIALOG::USERSELECT(panel, IDC_INSTANCES, indexOf(IDC_INSTANCES, "Recorder[1]"));
  EXPECT_THAT(inspector(panel), ElementsAre(ROW{"speed", "3", true}, ROW{"size", "10", true}, ROW{"hue", "0", true},
                                            ROW{"spin", "0", true}));
  DIALOG::USERSELECT(panel, IDC_PARAMS, indexOf(IDC_PARAMS, "size"));

  // Typed into a row: sent and stored as the value field does; the value field, showing that
  // parameter, follows. A row of another parameter leaves the value field alone.
  clearRecording();
  const int32_t speedRow = IDC_INSPECTVALUE + 0, sizeRow = IDC_INSPECTVALUE + 1;
  DIALOG::USEREDIT(panel, sizeRow, "-14");
  EXPECT_EQ(TOOLS::GETPARAM("Recorder", 1, "size"), -14);
  EXPECT_EQ(TREE::GETINT(*RENDER::currentLevel, "Recorder[1].size"), -14);
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_VALUE), "-14");
  DIALOG::USEREDIT(panel, speedRow, "8");
  EXPECT_EQ(TREE::GETINT(*RENDER::currentLevel, "Recorder[1].speed"), 8);
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_VALUE), "-14");
  EXPECT_EQ(recording(), "5 1 size=-14;5 1 speed=8");  // the panel's own writing sent nothing more

  // Typed into the value field: the row follows.
  DIALOG::USEREDIT(panel, IDC_VALUE, "33");
  EXPECT_EQ(DIALOG::GETTEXT(panel, sizeRow), "33");
  EXPECT_EQ(TREE::GETINT(*RENDER::currentLevel, "Recorder[1].size"), 33);
  EXPECT_EQ(TREE::GETINT(*RENDER::currentLevel, "Recorder[2].size"), 2);  // the other instance kept

  // The tool changes a value itself (an instance dragged in the view): the rows and the value field
  // show it at the next frame, except a field being typed into.
  DIALOG::USERFOCUS(panel, speedRow);
  TOOLS::SETPARAM("Recorder", 1, "size", 70);
  TOOLS::SETPARAM("Recorder", 1, "speed", 71);
  PANEL::SYNCVALUES();
  EXPECT_EQ(DIALOG::GETTEXT(panel, sizeRow), "70");
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_VALUE), "70");
  EXPECT_EQ(DIALOG::GETTEXT(panel, speedRow), "8");
  EXPECT_EQ(TREE::GETINT(*RENDER::currentLevel, "Recorder[1].size"), 33) << "showing a value stores nothing";
}

TEST_F(PanelTest, TheInspectorHasNoRowsForAnInstanceOfNoParametersAndNoneWithoutALevel) {
  open(GAME_ABC);
  DIALOG::USERSELECT(panel, IDC_LEVELS, indexOf(IDC_LEVELS, "C"));  // no instances
  EXPECT_THAT(inspector(panel), IsEmpty());
  clearRecording();
  DIALOG::USEREDIT(panel, IDC_INSPECTVALUE, "5");  // a hidden row takes nothing
  EXPECT_EQ(recording(), "");
}

TEST_F(PanelTest, DeletingTheMiddleOfThreeInstancesRenumbersThemAndRebuildsTheLevel) {
  open("<L>\r\n <NextLevel = \"\">\r\n"
       " <Recorder>\r\n  <speed = 1>\r\n </Recorder>\r\n"
       " <Recorder>\r\n  <speed = 2>\r\n </Recorder>\r\n"
       " <Recorder>\r\n  <speed = 3>\r\n </Recorder>\r\n</L>\r\n");
  DIALOG::USERSELECT(panel, IDC_INSTANCES, indexOf(IDC_INSTANCES, "Recorder[2]"));
  clearRecording();
  DIALOG::USERCLICK(panel, IDC_DELETETOOL);

  EXPECT_EQ(TREE::GETINT(*RENDER::currentLevel, "Recorder[1].speed"), 1);
  EXPECT_EQ(TREE::GETINT(*RENDER::currentLevel, "Recorder[2].speed"), 3);
  EXPECT_FALSE(TREE::EXISTS(*RENDER::currentLevel, "Recorder[3]"));
  EXPECT_THAT(entries(panel, IDC_INSTANCES), ElementsAre("Recorder[1]", "Recorder[2]"));
  const std::vector<std::string> rebuilt = sinceLastReset();
  EXPECT_THAT(only(rebuilt, "4"), ElementsAre("4", "4"));
  EXPECT_THAT(only(rebuilt, "5 "), ElementsAre("5 1 speed=1", "5 2 speed=3"));
}

TEST_F(PanelTest, GameFieldsAndLevelFieldsWriteIntoTheDocumentAsTheyAreTypedOrPicked) {
  open(GAME_ABC);
  DIALOG::USERSELECT(panel, IDC_FIRSTLEVEL, indexOf(IDC_FIRSTLEVEL, "C"));
  DIALOG::USEREDIT(panel, IDC_WIDTH, "&H100");
  DIALOG::USERLEAVE(panel, IDC_WIDTH);
  DIALOG::USEREDIT(panel, IDC_HIGHT, "300.5");
  DIALOG::USERLEAVE(panel, IDC_HIGHT);
  DIALOG::USERSELECT(panel, IDC_NEXT, indexOf(IDC_NEXT, "C"));
  EXPECT_EQ(TREE::GETSTRING(APP::document, "StartLevel"), "C");
  EXPECT_EQ(TREE::GETSTRING(APP::document, "width"), "256");
  EXPECT_EQ(TREE::GETSTRING(APP::document, "hight"), "300.5");
  EXPECT_EQ(TREE::GETSTRING(APP::document, "A[1].NextLevel"), "C");
  DIALOG::USERSELECT(panel, IDC_NEXT, indexOf(IDC_NEXT, "(none)"));
  EXPECT_EQ(TREE::GETSTRING(APP::document, "A[1].NextLevel"), "");

  DIALOG::USEREDIT(panel, IDC_MUSIC, "b.mid");
  EXPECT_EQ(TREE::GETSTRING(APP::document, "A[1].MusicFile"), "b.mid");
  EXPECT_THAT(midiOpened(), HasSubstr("/music/b.mid"));
}

}  // namespace
}  // namespace editortest
