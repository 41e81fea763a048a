// The interface's scale: what the display asks for, the dialogs laid out again at another font size,
// and the window's settings as they are kept between runs.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "editor/window_settings.h"
#include "platform/dialog_layer.h"
#include "platform/display_scale.h"
#include "test_support.h"

namespace {

// Sources are asked in the order of the arguments: the GDK_SCALE text, then Xft's dpi, then the
// display's dpi. An empty text or a 0 stands for a source that is not known, and a text that is
// not a whole number above 0 is passed over the same way. A dpi counts against 96 and goes to the
// nearest quarter: 192.4 / 96 is 2.004, so 2.0, and 100 / 96 is 1.04, so 1.0. The ends hold
// whatever the source: 72 dpi would give 0.75 and stays at 1, 1000 dpi would give over 10 and
// stops at 4.
TEST(DisplayScaleTest, FirstKnownSourceWinsInQuarterStepsFromOneToFour) {
  const struct {
    const char* name;
    const char* gdk;
    double xft, display, scale;
  } cases[] = {
      {"nothing known", "", 0, 0, 1.0},
      {"Xvfb's own 100 dpi stays at 1", "", 0, 100, 1.0},
      {"display 192 dpi", "", 0, 192.4, 2.0},
      {"display 144 dpi", "", 0, 144, 1.5},
      {"display 120 dpi", "", 0, 120, 1.25},
      {"Xft.dpi before the display", "", 144, 96, 1.5},
      {"GDK_SCALE before both", "2", 96, 96, 2.0},
      {"GDK_SCALE not a whole number", "1.5", 120, 0, 1.25},
      {"GDK_SCALE of 0", "0", 0, 192, 2.0},
      {"GDK_SCALE with text after it", "2x", 0, 0, 1.0},
      {"small display never shrinks", "", 72, 0, 1.0},
      {"huge display capped", "", 0, 1000, 4.0},
      {"GDK_SCALE capped", "9", 0, 0, 4.0},
  };
  // Exact comparison is sound here because quarter steps have exact double values.
  for (const auto& c : cases) EXPECT_EQ(c.scale, DISPLAYSCALE::FROM(c.gdk, c.xft, c.display)) << c.name;
}

// Captions of the windows told of a new size, in order. It is shared by all windows made with
// recordSize, so a test clears it just before the call it wants to watch.
std::vector<std::string> sizes;

std::array<int32_t, 4> box(const DIALOG::RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

bool recordSize(DIALOG::WINDOW* dialog, int32_t message, int32_t, int32_t) {
  if (message == DIALOG::MSG_SIZE) sizes.push_back(dialog->def->caption);
  return true;
}

// Twice the font, twice every rectangle the tables give: controls, child dialogs and the place of
// a modal dialog; the top-level dialog keeps its rectangle (the window's) and is told to lay out.
TEST(DialogRescaleTest, EveryTableRectangleFollowsTheNewBaseUnits) {
  using namespace DIALOG;
  static const DIALOGDEF top{1, "top", 0, 0, 200, 100, 0, "", 8, 0, {{11, KIND::BUTTON, "Go", 8, 8, 40, 12, 0}}};
  static const DIALOGDEF child{2, "child", 10, 20, 60, 40, 0, "", 8, DS_CHILD,
                               {{21, KIND::EDIT, "", 4, 4, 50, 12, 0}}};
  RESETFORTESTS();
  SETBASEUNITS(6, 13);
  const RECT client{0, 0, 900, 700};
  // The client rectangle is given, so the window is 900 x 700 pixels and not the table's 200 x 100
  // units.
  WINDOW* main = CREATE(top, recordSize, nullptr, nullptr, &client);
  WINDOW* inner = CREATE(child, recordSize, main);
  // The odd place also tells two ways of rescaling apart: doubling the present rectangle would put
  // the button at 1000, working from the table puts it at 24.
  MOVECONTROL(main, 11, 500, 500, 10, 10);  // placed by its dialog: its layout places it again
  sizes.clear();

  RESCALE(12, 26);
  EXPECT_EQ((std::array<int32_t, 4>{0, 0, 900, 700}), box(WINDOWRECT(main)));
  // 8 units across of 12 / 4 pixels, 8 down of 26 / 8; 40 x 12 units: 120 x 39 pixels.
  EXPECT_EQ((std::array<int32_t, 4>{24, 26, 144, 65}), box(CONTROLRECT(main, 11)));
  // From the child's table entry: 10 x 3 = 30 and 20 x 3.25 = 65 for the corner, then 60 x 3 = 180
  // wide and 40 x 3.25 = 130 high.
  EXPECT_EQ((std::array<int32_t, 4>{30, 65, 210, 195}), box(WINDOWRECT(inner)));
  EXPECT_EQ(150, CONTROLRECT(inner, 21).width());
  // The child has the same handler, so its absence here shows that only the top-level dialog got
  // the message.
  EXPECT_EQ(std::vector<std::string>{"top"}, sizes);
  RESETFORTESTS();
}

// ---- The window's settings -----------------------------------------------------------------------

TEST(WindowSettingsTest, WhatIsStoredReadsBackAndWhatDoesNotReadIsLeftOut) {
  // Each field gets a value of its own, a negative x among them, so that one lost or swapped on
  // the way through the text shows up in the comparison.
  WINDOWSETTINGS::STATE kept;
  kept.placed = true;
  kept.x = -40;
  kept.y = 25;
  kept.width = 1300;
  kept.height = 820;
  kept.maximised = true;
  kept.interfaceZoom = 1.5;
  kept.panelWidth = 163.25;
  EXPECT_EQ(kept, WINDOWSETTINGS::PARSE(WINDOWSETTINGS::TEXT(kept)));
  EXPECT_EQ(WINDOWSETTINGS::STATE{}, WINDOWSETTINGS::PARSE(WINDOWSETTINGS::TEXT(WINDOWSETTINGS::STATE{})));

  // A line that does not read leaves its setting alone, at the default or at what an earlier line
  // gave. x counts only with y, and width only with height.
  const struct {
    const char* name;
    const char* text;
    // Fields in order: placed, x, y, width, height, maximised, interfaceZoom, panelWidth. Those
    // left off keep their defaults.
    WINDOWSETTINGS::STATE expected;
  } cases[] = {
      {"empty", "", {}},
      {"place without y", "x 10\n", {}},
      {"size without height", "width 900\n", {}},
      {"too small", "width 20\nheight 20\n", {}},
      {"not a number", "width wide\nheight 600\n", {}},
      {"zoom between steps", "zoom 1.3\n", {}},
      {"zoom beyond the steps", "zoom 4\n", {}},
      {"fraction of a pixel", "x 1.5\ny 2\n", {}},
      {"maximised 2", "maximised 2\n", {}},
      {"unknown names", "colour 3\nwidth 900 600\n", {}},
      {"last line wins", "zoom 2\nzoom 0.75\n", {false, 0, 0, 0, 0, false, 0.75}},
      {"a whole record", "x 5\ny 6\nwidth 640\nheight 480\nmaximised 0\nzoom 2.5\npanel 140.5\n",
       {true, 5, 6, 640, 480, false, 2.5, 140.5}},
      {"panel narrower than the window can take it: the window clamps it", "panel 3\n",
       {false, 0, 0, 0, 0, false, 1.0, 3.0}},
      {"panel of no width", "panel 0\n", {}},
      {"panel of less than none", "panel -120\n", {}},
      {"panel wider than any window", "panel 40000\n", {}},
      {"panel not a number", "panel wide\n", {}},
      {"panel with more after it", "panel 140 12\n", {}},
      {"a bad panel line leaves the good one before it", "panel 150\npanel -1\n", {false, 0, 0, 0, 0, false, 1.0, 150.0}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, WINDOWSETTINGS::PARSE(c.text)) << c.name;
}

// A width of 0 means not known yet and writes no line. 18000.994 needs seven digits to keep its
// hundredths, which a default six-digit format would lose.
TEST(WindowSettingsTest, ThePanelsWidthIsWrittenToAHundredthOfAUnitAndOnlyOnceKnown) {
  const struct {
    double width;
    const char* line;  // "" for none
  } cases[] = {{0.0, ""}, {105.0, "panel 105\n"}, {137.142857, "panel 137.14\n"}, {18000.994, "panel 18000.99\n"}};
  for (const auto& c : cases) {
    WINDOWSETTINGS::STATE state;
    state.panelWidth = c.width;
    const std::string text = WINDOWSETTINGS::TEXT(state);
    if (*c.line == '\0') {
      EXPECT_EQ(text.find("panel"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find(c.line), std::string::npos) << text;
      // Half of a hundredth is the most that rounding can take away: 137.142857 comes back as
      // 137.14, off by 0.0029.
      EXPECT_NEAR(WINDOWSETTINGS::PARSE(text).panelWidth, c.width, 0.005) << text;
    }
  }
}

// Steps are places in a list of zooms, not a fixed amount: up from 1.0 is 1.1, up from 2.0 is 2.5.
// Steps past either end stop there, and 1.3, which is not in the list, still moves up to 1.5.
TEST(WindowSettingsTest, ZoomStepsStayWithinSeventyFiveAndTwoHundredFiftyPercent) {
  const struct {
    double from;
    int32_t steps;
    double to;
  } cases[] = {{1.0, 1, 1.1}, {1.0, -1, 0.9}, {1.0, -5, 0.75}, {2.0, 1, 2.5}, {2.5, 1, 2.5},
               {0.75, -1, 0.75}, {1.0, 3, 1.5}, {1.3, 1, 1.5}};
  for (const auto& c : cases) EXPECT_EQ(c.to, WINDOWSETTINGS::STEPZOOM(c.from, c.steps)) << c.from << " " << c.steps;
}

TEST(WindowSettingsTest, SavedInTheSettingsFolderAndLoadedFromThere) {
  testsupport::TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
  // Nothing has been saved yet, and a missing file reads as the defaults.
  EXPECT_EQ(WINDOWSETTINGS::STATE{}, WINDOWSETTINGS::LOAD());
  WINDOWSETTINGS::STATE state;
  state.width = 1000;
  state.height = 700;
  state.interfaceZoom = 2.0;
  ASSERT_TRUE(WINDOWSETTINGS::SAVE(state));
  EXPECT_EQ(state, WINDOWSETTINGS::LOAD());
  EXPECT_NE(std::string::npos, testsupport::readFile(dir.file("config/halcyra-editor/window")).find("zoom 2\n"));
  // The variable belongs to the whole process, so later tests must not inherit this test's folder.
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
