// The level panel driven as a user's clicks and keys would, with the recording tool, the preset
// tool and the recording audio layer: no screen, no GL.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/document.h"
#include "editor/live_view.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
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

TEST_F(PanelTest, TypingANameRenamesTheLevelAtEveryLetterAndStopsAtATakenOrBadName) {
  open("<X>\r\n <NextLevel = \"\">\r\n</X>\r\n<Lake>\r\n <NextLevel = \"X\">\r\n</Lake>\r\n");
  ASSERT_EQ(DIALOG::GETTEXT(panel, IDC_LEVELS), "X");

  DIALOG::USERBACKSPACE(panel, IDC_NAME);  // an empty field renames nothing
  EXPECT_TRUE(TREE::EXISTS(APP::document, "X[1]"));

  const struct {
    char typed;
    const char* level;  // the name the level has afterwards
  } steps[] = {{'L', "L"}, {'a', "La"}, {'k', "Lak"}, {'e', "Lak"}, {'.', "Lak"}};
  for (const auto& step : steps) {
    DIALOG::USERTYPE(panel, IDC_NAME, std::string(1, step.typed));
    SCOPED_TRACE(DIALOG::GETTEXT(panel, IDC_NAME));
    EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_LEVELS), step.level);
    EXPECT_TRUE(TREE::EXISTS(APP::document, std::string(step.level) + "[1]"));
    EXPECT_EQ(DOCUMENT::LEVELS().size(), 2u);
  }
  EXPECT_THAT(entries(panel, IDC_LEVELS), ElementsAre("Lak", "Lake"));
  // The taken name is refused at the field, which says why; the level keeps its last good name.
  EXPECT_EQ(DIALOG::GETTEXT(panel, IDC_NAME), "Lake.");
  EXPECT_TRUE(DIALOG::ISMARKED(panel, IDC_NAME));
  EXPECT_EQ(TREE::GETSTRING(APP::document, "Lake[1].NextLevel"), "Lak");  // the link followed the name
  EXPECT_EQ(RENDER::currentLevel, DOCUMENT::FINDLEVEL("Lak"));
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
  DIALOG::USEREDIT(panel, IDC_HIGHT, "300.5");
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
