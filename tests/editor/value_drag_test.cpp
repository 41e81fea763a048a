// Values dragged and typed in the level panel: a drag reaches the tool at every step and lands in
// the game as the same value typed would, one drag is one undo step, and a tool that gives its
// parameters' ranges (the ranged test tool, which itself keeps whatever it is sent) has typed and
// dragged values kept within them; a tool without ranges (the preset tool) works as before. Driven
// through the dialog layer in the real main window (hidden GL window).
#include <filesystem>
#include <functional>
#include <string>

#include "editor/document.h"
#include "editor/edit_history.h"
#include "editor/main_window.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "editor_fixture.h"
#include "foundation/app_state.h"
#include "gl_test_context.h"
#include "test_support.h"
#include "tools/tool_host.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;
using ::testing::HasSubstr;
using ::testing::Not;

const char* const GAME =
    "<version = 2>\r\n<width = 640>\r\n<hight = 480>\r\n<StartLevel = \"Field\">\r\n"
    "<Field>\r\n <NextLevel = \"\">\r\n <MusicFile = \"\">\r\n"
    " <Ranged>\r\n  <level = 50>\r\n  <hue = 120>\r\n  <notch = 0>\r\n  <free = 3>\r\n </Ranged>\r\n"
    " <Preset>\r\n  <a = 1>\r\n  <b = 2>\r\n </Preset>\r\n</Field>\r\n";

// The inspector row of each parameter, in the order the tools list them.
int32_t rowOf(const std::string& parameter) {
  const char* order[] = {"level", "hue", "notch", "free", "a", "b"};
  for (int32_t i = 0; i < 6; ++i)
    if (parameter == order[i]) return IDC_INSPECTVALUE + (i < 4 ? i : i - 4);
  return 0;
}

class ValueDragTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    fs::copy_file(RANGED_TOOL, dir.path() / "tools" / "ranged_tool.so");
    MAINWINDOW::sdlWindow = gl.window().sdlWindow();
    main = MAINWINDOW::OPEN(1024, 720);
    ASSERT_NE(main, nullptr) << log.text();
    ASSERT_TRUE(MAINWINDOW::OPENGAME(writeGame("game.hlv", GAME))) << log.text();
  }
  void TearDown() override {
    DIALOG::SETPUMP(nullptr);
    if (DIALOG::ISWINDOW(main)) MAINWINDOW::CLOSEATONCE();
    MAINWINDOW::sdlWindow = nullptr;
    EditorFixture::TearDown();
  }

 public:
  DIALOG::WINDOW* panel() { return MAINWINDOW::panelWindow; }
  void select(const std::string& instance, const std::string& parameter) {
    for (const auto& [list, text] : {std::pair{IDC_INSTANCES, instance}, std::pair{IDC_PARAMS, parameter}}) {
      const int32_t at = DIALOG::FINDENTRY(panel(), list, text);
      ASSERT_GE(at, 0) << text;
      DIALOG::USERSELECT(panel(), list, at);
    }
  }
  int32_t stored(const std::string& instance, const std::string& parameter) {
    return TREE::GETINT(APP::document, "Field[1]." + instance + "." + parameter);
  }
  int32_t live(const std::string& tool, const std::string& parameter) {
    return static_cast<int32_t>(TOOLS::GETPARAM(tool, 1, parameter));
  }
  std::string saved() {
    const std::string file = dir.file("saved.hlv");
    EXPECT_TRUE(DOCUMENT::SAVE(file));
    return testsupport::readFile(file);
  }

  testsupport::GlTestContext gl{320, 240};
  DIALOG::WINDOW* main = nullptr;
};

// Each value, dragged or typed, in an inspector row or the value field: what the tool then holds is
// what the game stores and the field shows, it is one undo step, and undo gives back the old value.
TEST_F(ValueDragTest, DraggedAndTypedValuesReachToolAndGameWithinTheToolsRangeAsOneStep) {
  using DIALOG::DRAGPACE;
  const auto drag = [](double pixels, DRAGPACE pace = DRAGPACE::PLAIN) {
    return [pixels, pace](DIALOG::WINDOW* w, int32_t field) { DIALOG::USERDRAG(w, field, pixels, pace); };
  };
  const auto type = [](const std::string& text) {
    return [text](DIALOG::WINDOW* w, int32_t field) {
      DIALOG::USEREDIT(w, field, text);
      DIALOG::USERLEAVE(w, field);
    };
  };
  const struct {
    const char* name;
    std::string tool, parameter;
    bool inValueField;  // else its inspector row
    std::function<void(DIALOG::WINDOW*, int32_t)> act;
    int32_t before, after;
  } cases[] = {
      {"a row dragged right by 30 pixels", "Ranged", "level", false, drag(30), 50, 80},
      {"dragged past the greatest: kept at it", "Ranged", "level", false, drag(80), 50, 100},
      {"the value field dragged past the least", "Ranged", "level", true, drag(-200), 50, 0},
      {"a step of 5: 3 pixels are 3 steps", "Ranged", "notch", false, drag(3), 0, 15},
      {"Shift: fine", "Ranged", "hue", false, drag(25, DRAGPACE::FINE), 120, 122},
      {"Alt: coarse, kept within the hue's range", "Ranged", "hue", true, drag(30, DRAGPACE::COARSE), 120, 359},
      {"a parameter without a range is dragged as far as it goes", "Ranged", "free", false, drag(1000), 3, 1003},
      {"typed beyond the greatest: the tool is sent the greatest", "Ranged", "level", true, type("150"), 50, 100},
      {"typed below the least", "Ranged", "hue", false, type("-20"), 120, 0},
      {"typed far beyond what an integer holds: the greatest", "Ranged", "notch", true, type("99999999999"), 0, 50},
      {"a tool without ranges: dragged", "Preset", "a", false, drag(10), 1, 11},
      {"a tool without ranges: dragged left as far as wanted", "Preset", "b", true, drag(-1000), 2, -998},
      {"a tool without ranges: typed as before", "Preset", "a", true, type("99999"), 1, 99999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(MAINWINDOW::OPENGAME(writeGame("game.hlv", GAME))) << log.text();
    const std::string instance = c.tool + "[1]";
    select(instance, c.parameter);
    const int32_t field = c.inValueField ? IDC_VALUE : rowOf(c.parameter);
    ASSERT_EQ(DIALOG::GETTEXT(panel(), field), std::to_string(c.before));
    const size_t steps = HISTORY::UNDOSTEPS();

    c.act(panel(), field);
    EXPECT_EQ(live(c.tool, c.parameter), c.after);
    EXPECT_EQ(stored(instance, c.parameter), c.after);
    EXPECT_EQ(DIALOG::GETTEXT(panel(), field), std::to_string(c.after));
    EXPECT_FALSE(DIALOG::ISMARKED(panel(), field)) << DIALOG::TOOLTIP(panel(), field);
    // The row and the value field show each other's value.
    EXPECT_EQ(DIALOG::GETTEXT(panel(), c.inValueField ? rowOf(c.parameter) : IDC_VALUE), std::to_string(c.after));
    EXPECT_EQ(HISTORY::UNDOSTEPS(), steps + 1);
    EXPECT_EQ(HISTORY::UNDOLABEL(), "Set " + c.parameter);

    ASSERT_TRUE(HISTORY::UNDO());
    EXPECT_EQ(stored(instance, c.parameter), c.before);
    EXPECT_EQ(live(c.tool, c.parameter), c.before);
  }
}

// A drag reaches the tool at every step (the view follows it), and where it ends the game is what
// typing the same value gives, byte for byte.
TEST_F(ValueDragTest, ADragReachesTheToolAsItGoesAndLandsAsTheSameValueTyped) {
  select("Ranged[1]", "level");
  const int32_t row = rowOf("level");
  const size_t steps = HISTORY::UNDOSTEPS();
  DIALOG::USERDRAGBEGIN(panel(), row);
  for (int32_t moved = 1; moved <= 12; ++moved) {
    DIALOG::USERDRAGBY(panel(), row, 1);
    EXPECT_EQ(live("Ranged", "level"), 50 + moved);
    EXPECT_EQ(stored("Ranged[1]", "level"), 50 + moved);
  }
  DIALOG::USERDRAGBY(panel(), row, -5);
  DIALOG::USERDRAGEND(panel(), row);
  EXPECT_EQ(HISTORY::UNDOSTEPS(), steps + 1) << "a drag of 13 moves is one step";
  const std::string dragged = saved();

  ASSERT_TRUE(MAINWINDOW::OPENGAME(writeGame("game.hlv", GAME))) << log.text();
  select("Ranged[1]", "level");
  DIALOG::USEREDIT(panel(), IDC_VALUE, "57");
  DIALOG::USERLEAVE(panel(), IDC_VALUE);
  EXPECT_EQ(saved(), dragged);

  // Two drags are two steps, and the game's size is dragged like a value.
  const size_t before = HISTORY::UNDOSTEPS();
  DIALOG::USERDRAG(panel(), IDC_WIDTH, 10);
  DIALOG::USERDRAG(panel(), IDC_WIDTH, 5);
  EXPECT_EQ(TREE::GETINT(APP::document, "width"), 655);
  EXPECT_EQ(HISTORY::UNDOSTEPS(), before + 2);
  DIALOG::USERDRAG(panel(), IDC_HIGHT, -1000, DIALOG::DRAGPACE::COARSE);
  EXPECT_EQ(TREE::GETINT(APP::document, "hight"), 1) << "a game is at least 1 unit high";
}

// The ranges a tool gives shape the fields: limits, look and the tooltip with the tool's help; a
// typed value the range does not hold marks the field while it is typed, and leaving it shows the
// help again. A tool without ranges gets plain fields.
TEST_F(ValueDragTest, TheToolsRangesShapeTheFieldsAndTheirTooltips) {
  select("Ranged[1]", "hue");
  const DIALOG::NUMBERRANGE level = DIALOG::GETRANGE(panel(), rowOf("level"));
  EXPECT_TRUE(level.limited);
  EXPECT_EQ(level.least, 0);
  EXPECT_EQ(level.greatest, 100);
  EXPECT_TRUE(level.slider);
  EXPECT_FALSE(level.hue);
  EXPECT_THAT(DIALOG::TOOLTIP(panel(), rowOf("level")), HasSubstr("How full, in percent"));
  EXPECT_THAT(DIALOG::TOOLTIP(panel(), rowOf("level")), HasSubstr("0 to 100; a new one has 50"));
  const DIALOG::NUMBERRANGE hue = DIALOG::GETRANGE(panel(), rowOf("hue"));
  EXPECT_TRUE(hue.hue);
  EXPECT_FALSE(hue.slider);
  // The value field takes the range of the parameter it shows.
  EXPECT_TRUE(DIALOG::GETRANGE(panel(), IDC_VALUE).hue);
  EXPECT_EQ(DIALOG::GETRANGE(panel(), IDC_VALUE).greatest, 359);
  EXPECT_EQ(DIALOG::GETRANGE(panel(), rowOf("notch")).step, 5);
  EXPECT_THAT(DIALOG::TOOLTIP(panel(), rowOf("notch")), HasSubstr("-50 to 50 in steps of 5"));
  EXPECT_FALSE(DIALOG::GETRANGE(panel(), rowOf("free")).limited);

  const int32_t row = rowOf("level");
  DIALOG::USEREDIT(panel(), row, "150");
  EXPECT_TRUE(DIALOG::ISMARKED(panel(), row));
  EXPECT_EQ(DIALOG::GETTEXT(panel(), row), "150") << "the field being typed keeps the typed text";
  EXPECT_THAT(DIALOG::TOOLTIP(panel(), row), HasSubstr("The tool keeps 100"));
  DIALOG::USERLEAVE(panel(), row);
  EXPECT_FALSE(DIALOG::ISMARKED(panel(), row));
  EXPECT_THAT(DIALOG::TOOLTIP(panel(), row), HasSubstr("How full, in percent"));

  select("Preset[1]", "a");
  for (const std::string parameter : {"a", "b"}) {
    SCOPED_TRACE(parameter);
    const DIALOG::NUMBERRANGE plain = DIALOG::GETRANGE(panel(), rowOf(parameter));
    EXPECT_FALSE(plain.limited);
    EXPECT_FALSE(plain.slider);
    EXPECT_FALSE(plain.hue);
    EXPECT_THAT(DIALOG::TOOLTIP(panel(), rowOf(parameter)), Not(HasSubstr("a new one has")));
    EXPECT_THAT(DIALOG::TOOLTIP(panel(), rowOf(parameter)), HasSubstr("Drag sideways"));
  }
  EXPECT_FALSE(DIALOG::GETRANGE(panel(), IDC_VALUE).limited);
  // The rows past the tool's parameters take no drag and say nothing.
  EXPECT_FALSE(DIALOG::DRAGGABLE(panel(), IDC_INSPECTVALUE + 2));
  EXPECT_EQ(DIALOG::TOOLTIP(panel(), IDC_INSPECTVALUE + 2), "");
}

// The host asks ParamRange only of the tools that export it, and takes only answers it can use.
TEST_F(ValueDragTest, TheHostAsksOnlyToolsWithTheExportAndKeepsUsableAnswers) {
  const TOOLS::PARAMRANGE level = TOOLS::RANGEOF("Ranged", "level");
  EXPECT_TRUE(level.known);
  EXPECT_EQ(level.initial, 50);
  EXPECT_EQ(level.help, "How full, in percent");
  EXPECT_FALSE(TOOLS::RANGEOF("Ranged", "free").known);
  EXPECT_FALSE(TOOLS::RANGEOF("Preset", "a").known);
  EXPECT_FALSE(TOOLS::RANGEOF("Recorder", "speed").known);
  EXPECT_FALSE(TOOLS::RANGEOF("Nobody", "level").known);
  for (const TOOL* t = TOOLS::toolList; t != nullptr; t = t->next)
    EXPECT_EQ(t->paramRange != nullptr, t->file == "ranged_tool.so") << t->file;

  const struct {
    const char* text;
    bool readable;
  } helps[] = {
      {"Sparks per second", true},
      {"Farbe \xc3\xa4 in Grad", true},  // UTF-8 is readable
      {"", true},
      {"two\nlines", false},
      {"a tab\there", false},
      {"cut \xc3", false},
      {"not \xff UTF-8", false},
      {"overlong \xc0\xaf", false},
  };
  for (const auto& h : helps) EXPECT_EQ(TOOLS::READABLE(h.text), h.readable) << h.text;
  EXPECT_FALSE(TOOLS::READABLE(nullptr));
  EXPECT_TRUE(TOOLS::READABLE(std::string(TOOL_HELP_LIMIT, 'x').c_str()));
  EXPECT_FALSE(TOOLS::READABLE(std::string(TOOL_HELP_LIMIT + 1, 'x').c_str()));
}

}  // namespace
}  // namespace editortest
