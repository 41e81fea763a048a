// The dialog layer on its own: a small table, a procedure that writes down what it receives, and
// the user's actions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog_layer.h"

namespace {

using namespace DIALOG;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the dialog layer without a screen. Each fixture test gets a fresh dialog built from one
// table, then acts on it either as the program would (SETTEXT, ADDENTRY, MOVE) or as a user would
// (the USER calls). The layer reports to a recording procedure, which turns each message into a
// short line in one shared list, and the tests compare that list with the lines they expect, order
// included. Because the list is shared, it has to be emptied after any set-up step that itself
// sends messages. Modal tests do their acting inside the pump callback, since MODAL does not
// return until the dialog has ended.
constexpr int32_t EDIT = 11, DIGITS = 12, LIST = 13, SORTEDLIST = 14, DROP = 15, BUTTON = 16, QUIET = 17, NUMBER = 18,
                  CHECK = 19, TRACK = 20;

// Built once and handed out by const reference, so a test that needs other styles or another id
// copies it first and changes the copy. Positions and sizes are in dialog units, not pixels.
const DIALOGDEF& table() {
  static const DIALOGDEF def{
      500, "Test", 0, 0, 100, 80, 0, "", 8, DS_CAPTION | DS_SYSMENU,
      {
          {EDIT, KIND::EDIT, "start", 4, 4, 40, 12, 0},
          {DIGITS, KIND::EDIT, "", 4, 20, 40, 12, STYLE_DIGITS},
          {LIST, KIND::LISTBOX, "", 50, 4, 40, 40, STYLE_NOTIFY},
          {SORTEDLIST, KIND::LISTBOX, "", 50, 44, 40, 30, STYLE_NOTIFY | STYLE_SORTED},
          {DROP, KIND::DROPDOWN, "", 4, 36, 40, 60, 0},
          {BUTTON, KIND::BUTTON, "Go", 4, 52, 40, 12, 0},
          {QUIET, KIND::LISTBOX, "", 4, 66, 40, 12, 0},  // no notify style
          {NUMBER, KIND::EDIT, "10", 50, 66, 40, 12, STYLE_DIGITS | STYLE_DRAG},
          {CHECK, KIND::CHECKBOX, "Tick", 4, 80, 40, 12, 0},
          {TRACK, KIND::TRACKBAR, "", 50, 80, 40, 12, 0},
      }};
  return def;
}

// Filled by recordingProc for whichever window it serves, so messages of a parent, a child and a
// modal dialog stand here in one sequence.
std::vector<std::string> received;

// Gives "11 change" for id 11 with code 2. Init, close and size drop the id and the code, so their
// lines do not tell which window they came from.
std::string describe(int32_t message, int32_t id, int32_t code) {
  switch (message) {
    case MSG_INIT: return "init";
    case MSG_CLOSE: return "close";
    case MSG_SIZE: return "size";
    case MSG_EDGE: return "edge " + std::to_string(id) + " " + std::to_string(code);
    default: break;
  }
  // The place in this array is the notification's numeric code, 0 for menu up to 6 for dblclk.
  // Reordering the names would mislabel what the tests read.
  const char* codes[] = {"menu", "clicked", "change", "setfocus", "killfocus", "selchange", "dblclk"};
  return std::to_string(id) + " " + codes[code];
}

// Writes the message down before acting on it, so the close is on record even though the dialog
// ends in the same call. The 7 is what MODAL then returns, which lets a test tell an end by
// closing from an end by its own ENDDIALOG.
bool recordingProc(WINDOW* dialog, int32_t message, int32_t id, int32_t code) {
  received.push_back(describe(message, id, code));
  if (message == MSG_CLOSE) ENDDIALOG(dialog, 7);
  return true;
}

class DialogLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before CREATE so that no window, pump or setting of an earlier test is left
    // to influence this dialog.
    RESETFORTESTS();
    received.clear();
    dialog = CREATE(table(), recordingProc, nullptr);
    ASSERT_NE(dialog, nullptr);
    // CREATE has already sent init to the procedure; without this second clearing every expected
    // list would have to begin with it.
    received.clear();
  }
  void TearDown() override { RESETFORTESTS(); }
  std::vector<std::string> list(int32_t id) {
    std::vector<std::string> all;
    for (int32_t i = 0; i < COUNT(dialog, id); ++i) all.push_back(GETENTRY(dialog, id, i));
    return all;
  }
  WINDOW* dialog = nullptr;
};

TEST_F(DialogLayerTest, SettingAnEditsTextNotifiesAtOnceEvenWhenUnchanged) {
  // The first call sets the text the field already holds and still counts as a change. USEREDIT
  // differs: typing in the same text sends none.
  SETTEXT(dialog, EDIT, "start");
  SETTEXT(dialog, EDIT, "next");
  EXPECT_THAT(received, ElementsAre("11 change", "11 change"));
  EXPECT_EQ(GETTEXT(dialog, EDIT), "next");
  // The program's own list changes notify nobody.
  ADDENTRY(dialog, LIST, "a");
  SETSELECTION(dialog, LIST, 0);
  DELETEENTRY(dialog, LIST, 0);
  RESETCONTENT(dialog, DROP);
  EXPECT_EQ(received.size(), 2u);
}

TEST_F(DialogLayerTest, SortedListsKeepCaseBlindOrderAndInsertPutsEntriesWhereAsked) {
  for (const char* e : {"pear", "Apple", "banana"}) ADDENTRY(dialog, SORTEDLIST, e);
  EXPECT_THAT(list(SORTEDLIST), ElementsAre("Apple", "banana", "pear"));
  // INSERTENTRY does not sort, even in a sorted list: "zebra" goes to 0 as asked, and -1 means the
  // end, which is index 4 after the four entries already there.
  EXPECT_EQ(INSERTENTRY(dialog, SORTEDLIST, 0, "zebra"), 0);
  EXPECT_EQ(INSERTENTRY(dialog, SORTEDLIST, -1, "aardvark"), 4);
  EXPECT_THAT(list(SORTEDLIST), ElementsAre("zebra", "Apple", "banana", "pear", "aardvark"));
  // The search ignores case and gives the index in the list as it now stands: zebra 0, Apple 1,
  // banana 2.
  EXPECT_EQ(FINDENTRY(dialog, SORTEDLIST, "BANANA"), 2);
  for (const char* e : {"c", "a", "b"}) ADDENTRY(dialog, LIST, e);
  EXPECT_THAT(list(LIST), ElementsAre("c", "a", "b"));
}

TEST_F(DialogLayerTest, TheSelectionFollowsItsEntryWhenOthersComeAndGo) {
  for (const char* e : {"a", "b", "c", "d"}) ADDENTRY(dialog, LIST, e);
  // The selection is on "c" at 2. Inserting at 0 moves it to 3, and deleting index 1, the "a",
  // brings it back to 2. A selection kept as a bare number would name "b" after the insertion.
  SETSELECTION(dialog, LIST, 2);
  INSERTENTRY(dialog, LIST, 0, "first");
  EXPECT_EQ(GETTEXT(dialog, LIST), "c");
  DELETEENTRY(dialog, LIST, 1);
  EXPECT_EQ(GETTEXT(dialog, LIST), "c");
  // Deleting the selected entry leaves no selection instead of passing it to a neighbour; an index
  // beyond the end, such as 99, selects nothing either.
  DELETEENTRY(dialog, LIST, GETSELECTION(dialog, LIST));
  EXPECT_EQ(GETSELECTION(dialog, LIST), -1);
  EXPECT_EQ(GETTEXT(dialog, LIST), "");
  SETSELECTION(dialog, LIST, 99);
  EXPECT_EQ(GETSELECTION(dialog, LIST), -1);
}

TEST_F(DialogLayerTest, TypingNotifiesPerCharacterAndDigitFieldsDropOtherCharacters) {
  // Of the five characters the "a" and the "." are dropped without a notification, so three
  // changes follow the one setfocus that typing brings with it.
  USERTYPE(dialog, DIGITS, "-1a2.");
  EXPECT_EQ(GETTEXT(dialog, DIGITS), "-12");
  EXPECT_THAT(received, ElementsAre("12 setfocus", "12 change", "12 change", "12 change"));
  received.clear();
  USERBACKSPACE(dialog, DIGITS, 5);  // stops when the field is empty
  EXPECT_EQ(GETTEXT(dialog, DIGITS), "");
  EXPECT_THAT(received, ElementsAre("12 change", "12 change", "12 change"));
  received.clear();
  // Although the text stays the same, the focus still moves here from DIGITS; that is why
  // killfocus and setfocus come before the one change.
  USEREDIT(dialog, EDIT, "start");  // the same text in one step: no change
  USEREDIT(dialog, EDIT, "pasted");
  EXPECT_THAT(received, ElementsAre("12 killfocus", "11 setfocus", "11 change"));
}

TEST_F(DialogLayerTest, FocusMovesBetweenControlsWithLostAndGainedNotifications) {
  USERFOCUS(dialog, EDIT);
  USERFOCUS(dialog, EDIT);  // already there: nothing
  ADDENTRY(dialog, LIST, "x");
  // Picking in a list takes the focus from the edit field but sends no setfocus for the list. The
  // button click reports no focus change either, so DIGITS later gains the focus with no killfocus
  // before it.
  USERSELECT(dialog, LIST, 0);
  USERCLICK(dialog, BUTTON);
  USERFOCUS(dialog, DIGITS);
  EXPECT_THAT(received, ElementsAre("11 setfocus", "11 killfocus", "13 selchange", "16 clicked", "12 setfocus"));
}

TEST_F(DialogLayerTest, ListsNotifyTheUsersPicksAsTheirStylesSay) {
  for (int32_t id : {LIST, DROP, QUIET}) ADDENTRY(dialog, id, "x");
  USERSELECT(dialog, LIST, 0);
  // A double click reports the pick again before the dblclk, though entry 0 is already selected.
  // This accounts for the second "13 selchange".
  USERDOUBLECLICK(dialog, LIST, 0);
  USERSELECT(dialog, DROP, 0);   // drop-down lists always tell
  USERSELECT(dialog, QUIET, 0);  // a list without the notify style selects silently
  USERDOUBLECLICK(dialog, QUIET, 0);
  USERSELECT(dialog, LIST, 5);   // no such entry
  EXPECT_THAT(received, ElementsAre("13 selchange", "13 selchange", "13 dblclk", "15 selchange"));
  EXPECT_EQ(GETSELECTION(dialog, QUIET), 0);
}

TEST_F(DialogLayerTest, ACheckBoxTicksAndClearsOnClicksAndTheProgramSetsItSilently) {
  EXPECT_FALSE(ISCHECKED(dialog, CHECK));
  USERCLICK(dialog, CHECK);
  EXPECT_TRUE(ISCHECKED(dialog, CHECK));
  USERCLICK(dialog, CHECK);
  EXPECT_FALSE(ISCHECKED(dialog, CHECK));
  SETCHECK(dialog, CHECK, true);
  EXPECT_TRUE(ISCHECKED(dialog, CHECK));
  ENABLE(dialog, CHECK, false);
  USERCLICK(dialog, CHECK);  // greyed: nothing
  EXPECT_TRUE(ISCHECKED(dialog, CHECK));
  EXPECT_THAT(received, ElementsAre("19 clicked", "19 clicked"));
  // Other controls are not check boxes.
  SETCHECK(dialog, BUTTON, true);
  EXPECT_FALSE(ISCHECKED(dialog, BUTTON));
}

TEST_F(DialogLayerTest, ATrackbarKeepsItsPositionInItsRangeAndTellsMovesThenTheLetGo) {
  EXPECT_EQ(GETPOS(dialog, TRACK), 0);
  // The program's SETMAXIMUM and SETPOS send nothing, unlike SETTEXT on an edit field; the check
  // for an empty list below depends on it.
  SETMAXIMUM(dialog, TRACK, 100);
  const struct {
    int32_t set, position;
  } cases[] = {{40, 40}, {150, 100}, {-3, 0}, {100, 100}};
  for (const auto& c : cases) {
    SETPOS(dialog, TRACK, c.set);
    EXPECT_EQ(GETPOS(dialog, TRACK), c.position) << c.set;
  }
  SETMAXIMUM(dialog, TRACK, 60);  // a shorter range takes the position along
  EXPECT_EQ(GETPOS(dialog, TRACK), 60);
  EXPECT_THAT(received, IsEmpty());

  // The false means the user is still holding the slider: one change and no selchange. The next
  // call uses the default, lets go, and so sends both, with 90 held to the maximum of 60.
  USERSLIDE(dialog, TRACK, 20, false);
  EXPECT_EQ(GETPOS(dialog, TRACK), 20);
  USERSLIDE(dialog, TRACK, 90);
  EXPECT_EQ(GETPOS(dialog, TRACK), 60);
  EXPECT_THAT(received, ElementsAre("20 change", "20 change", "20 selchange"));
  ENABLE(dialog, TRACK, false);
  USERSLIDE(dialog, TRACK, 10);
  EXPECT_EQ(GETPOS(dialog, TRACK), 60);
  EXPECT_EQ(received.size(), 3u);
}

TEST_F(DialogLayerTest, MenuKeysAndCloseReachTheProcedure) {
  USERMENU(dialog, 10002);
  // Enter and Escape arrive as menu commands with the ids 1 and 2, so a procedure handles them in
  // the same place as its menu items.
  USERENTER(dialog);
  USERESCAPE(dialog);
  USERCLOSE(dialog);
  EXPECT_THAT(received, ElementsAre("10002 menu", "1 menu", "2 menu", "close"));
}

TEST(DialogLayerMenuTest, ItemsTakeNewTextsAndGreyedOnesCannotBeChosen) {
  RESETFORTESTS();
  received.clear();
  static const MENUDEF menu{900,
                            {{MENUITEMDEF::POPUP,
                              0,
                              "Edit",
                              {{MENUITEMDEF::ITEM, 10101, "Undo\tCtrl+Z", {}}, {MENUITEMDEF::ITEM, 10102, "Redo", {}}}}}};
  // This window needs a menu, which the fixture's dialog lacks, so the test stands outside the
  // fixture and does its own reset before and after.
  WINDOW* w = CREATE(table(), recordingProc, nullptr, &menu);
  ASSERT_NE(w, nullptr);
  received.clear();
  EXPECT_EQ(MENUITEMTEXT(w, 10101), "Undo\tCtrl+Z");  // the table's until set
  EXPECT_TRUE(MENUITEMENABLED(w, 10102));

  // Replaces the text and the enabled state together. The table is const and shared, so the new
  // values belong to the window.
  SETMENUITEM(w, 10101, "Undo Add Level\tCtrl+Z", true);
  SETMENUITEM(w, 10102, "Redo", false);
  EXPECT_EQ(MENUITEMTEXT(w, 10101), "Undo Add Level\tCtrl+Z");
  USERMENU(w, 10102);  // greyed
  USERMENU(w, 10101);
  SETMENUITEM(w, 10102, "Redo Rename Level", true);
  USERMENU(w, 10102);
  EXPECT_THAT(received, ElementsAre("10101 menu", "10102 menu"));
  EXPECT_EQ(MENUITEMTEXT(w, 10102), "Redo Rename Level");
  RESETFORTESTS();
}

TEST_F(DialogLayerTest, MovingSendsSizeOnlyWhenTheSizeChanges) {
  // The first call changes the size and the second only the place; the third is one pixel wider.
  // That makes two size messages from three moves.
  MOVE(dialog, 0, 0, 300, 200);
  MOVE(dialog, 10, 10, 300, 200);
  MOVE(dialog, 10, 10, 301, 200);
  EXPECT_THAT(received, ElementsAre("size", "size"));
  EXPECT_EQ(CLIENTRECT(dialog).width(), 301);
  EXPECT_EQ(WINDOWRECT(dialog).left, 10);
}

TEST_F(DialogLayerTest, DialogUnitsScaleWithTheFontsBaseUnits) {
  // Horizontal units are a quarter of the base width and vertical ones an eighth of the base
  // height: 4 * 8 / 4 = 8 pixels and 8 * 16 / 8 = 16. For the button, 52 * 16 / 8 = 104 and 40 * 8
  // / 4 = 80.
  SETBASEUNITS(8, 16);
  EXPECT_EQ(DLUTOPIXELX(4), 8);
  EXPECT_EQ(DLUTOPIXELY(8), 16);
  // Created after the new base units are set, since the fixture's dialog was laid out with the
  // earlier ones.
  WINDOW* scaled = CREATE(table(), recordingProc, nullptr);
  EXPECT_EQ(CONTROLRECT(scaled, BUTTON).top, 104);       // 52 units
  EXPECT_EQ(CONTROLRECT(scaled, BUTTON).width(), 80);    // 40 units
}

TEST_F(DialogLayerTest, AModalDialogRunsThePumpUntilEndedAndOnlyItTakesInput) {
  int passes = 0;
  WINDOW* seen = nullptr;
  // Runs once per pass of the modal loop. The clicks on the owner leave no "16 clicked" in the
  // record, and the close in the third pass ends the loop, so there is no fourth.
  SETPUMP([&] {
    ++passes;
    seen = ACTIVEMODAL();
    USERCLICK(dialog, BUTTON);  // the owner is behind the modal dialog: ignored
    EXPECT_FALSE(TAKESINPUT(dialog));
    EXPECT_TRUE(TAKESINPUT(seen));
    if (passes == 3) USERCLOSE(seen);  // the procedure ends it with 7
  });
  EXPECT_EQ(MODAL(table(), recordingProc, dialog), 7);
  EXPECT_EQ(passes, 3);
  // By the time MODAL returns, the window is gone; the pointer kept from the pump may be asked
  // about with ISWINDOW but no longer names a window.
  EXPECT_FALSE(ISWINDOW(seen));
  EXPECT_EQ(ACTIVEMODAL(), nullptr);
  EXPECT_TRUE(TAKESINPUT(dialog));
  EXPECT_THAT(received, ElementsAre("init", "close"));
}

TEST_F(DialogLayerTest, AnEndedModalDialogTakesNoMoreInputSoItsResultStands) {
  SETPUMP([&] {
    WINDOW* modal = ACTIVEMODAL();
    // ENDDIALOG only marks the end while the pump is still running. The close that follows is
    // ignored, so the procedure never sees it and 5 is not replaced by 7.
    ENDDIALOG(modal, 5);
    USERCLOSE(modal);  // would end it with 7
  });
  EXPECT_EQ(MODAL(table(), recordingProc, dialog), 5);
  EXPECT_THAT(received, ElementsAre("init"));
}

TEST_F(DialogLayerTest, AModalDialogOwnedByAChildIsCentredOverTheTopLevelDialog) {
  MOVE(dialog, 0, 0, 1000, 600);
  DIALOGDEF childTable = table();
  childTable.styles = DS_CHILD;
  WINDOW* child = CREATE(childTable, recordingProc, dialog);
  // Puts the child off-centre, so that centring over it and centring over the top-level dialog
  // give different places.
  MOVE(child, 800, 50, 200, 500);
  DIALOGDEF small = table();  // 100 x 80 units: 175 x 130 pixels with the default base units
  RECT placed;
  SETPUMP([&] {
    // Read inside the pump, while the modal window still exists. With 175 x 130 pixels the screen
    // place is 412, 235, which relative to the child at 800, 50 is -388, 185.
    placed = WINDOWRECT(ACTIVEMODAL());
    ENDDIALOG(ACTIVEMODAL(), 0);
  });
  MODAL(small, recordingProc, child);
  // Relative to the child's client area, so that on the screen it sits in the middle.
  EXPECT_EQ(placed.left + 800, (1000 - placed.width()) / 2);
  EXPECT_EQ(placed.top + 50, (600 - placed.height()) / 2);
}

// A child with a draggable left edge in the test dialog, and one without.
class DialogEdgeTest : public DialogLayerTest {
 protected:
  void SetUp() override {
    // The base set-up must run first: it resets the layer and creates the dialog that becomes the
    // parent of both children.
    DialogLayerTest::SetUp();
    MOVE(dialog, 0, 0, 1000, 600);
    edged = table();
    edged.id = 600;
    edged.styles = DS_CHILD | DS_LEFTEDGE;
    plain = edged;
    plain.id = 601;
    plain.styles = DS_CHILD;
    side = CREATE(edged, recordingProc, dialog);
    other = CREATE(plain, recordingProc, dialog);
    // Starts the side child 300 pixels wide with its right edge at 1000, the parent's width. The
    // widths expected by the edge tests are counted from this 300.
    MOVE(side, 700, 0, 300, 600);
    received.clear();
  }
  DIALOGDEF edged, plain;
  WINDOW* side = nullptr;
  WINDOW* other = nullptr;
};

TEST_F(DialogEdgeTest, EachMoveAsksTheParentForTheStartingWidthLessTheWholeDistanceDragged) {
  // Each asked width is 300 less the sum of the moves so far, not below 0. With -900 and then 880
  // the sum is -20, hence 320: the overshoot is remembered, whereas a dragged number field forgets
  // it. NaN adds nothing to the sum, so -3 after it gives 303.
  const struct {
    const char* name;
    std::vector<double> moves;
    std::vector<std::string> asked;
  } cases[] = {
      {"to the left: wider", {-40}, {"edge 600 340"}},
      {"to the right: narrower", {25}, {"edge 600 275"}},
      {"moves add up", {-10, -10, 5}, {"edge 600 310", "edge 600 320", "edge 600 315"}},
      {"past where the parent would stop it and back", {-900, 880}, {"edge 600 1200", "edge 600 320"}},
      {"further right than the width", {500}, {"edge 600 0"}},
      {"a move that is no number is lost", {std::nan(""), -3}, {"edge 600 303"}},
  };
  for (const auto& c : cases) {
    received.clear();
    USEREDGEBEGIN(side);
    for (double pixels : c.moves) USEREDGEBY(side, pixels);
    USEREDGEEND(side);
    EXPECT_EQ(received, c.asked) << c.name;
    // The layer asks; only the parent places the child.
    EXPECT_EQ(WINDOWRECT(side).width(), 300) << c.name;
  }
}

TEST_F(DialogEdgeTest, ADragStartsFromTheWidthTheParentGaveAndEndsWithTheRelease) {
  USEREDGEBEGIN(side);
  USEREDGEBY(side, -50);
  // The new width of 350 does not disturb the drag under way, but the next one starts from it: 350
  // + 20 = 370.
  MOVE(side, 650, 0, 350, 600);  // as the parent would
  USEREDGEEND(side);
  received.clear();
  USEREDGEBY(side, -20);  // no press: nothing
  EXPECT_THAT(received, IsEmpty());
  USEREDGE(side, -20);
  EXPECT_THAT(received, ElementsAre("edge 600 370"));
}

TEST_F(DialogEdgeTest, OnlyAChildWithTheEdgeStyleOutsideAModalDialogCanBeDragged) {
  USEREDGE(other, -30);
  USEREDGE(dialog, -30);  // a top-level dialog has no parent to ask
  EXPECT_THAT(received, IsEmpty());
  // While the modal dialog runs, the child of its owner takes no input either. The modal's own
  // init is in the record, so the check below looks for edge lines instead of an empty list.
  // Afterwards the same drag works again.
  SETPUMP([&] {
    USEREDGE(side, -30);
    ENDDIALOG(ACTIVEMODAL(), 0);
  });
  MODAL(table(), recordingProc, dialog);
  EXPECT_THAT(received, ::testing::Not(::testing::Contains(::testing::StartsWith("edge"))));
  USEREDGE(side, -30);
  EXPECT_EQ(received.back(), "edge 600 330");
}

// Base units of 8 and 16: two pixels a unit both ways.
TEST_F(DialogLayerTest, ControlsFollowTheWidthBeyondTheTableByTheirShares) {
  SETBASEUNITS(8, 16);
  WINDOW* w = CREATE(table(), recordingProc, nullptr);  // 100 units: 200 pixels
  // The two numbers are the shares of the extra width taken by the left and the right edge. 0 and
  // 1 stretch a control, 1 and 1 move it whole, and the empty result leaves it at the table's
  // place, as with DROP.
  auto rule = [](const CONTROL& c) -> FOLLOW {
    if (c.def.id == LIST) return {0.0, 1.0};
    if (c.def.id == BUTTON) return {1.0, 1.0};
    if (c.def.id == EDIT) return {0.0, 0.5};
    if (c.def.id == DIGITS) return {0.5, 1.0};
    return {};
  };
  // The extra is the width beyond the table's 200 pixels, and 0 when narrower, so controls never
  // shrink below the table. At 241 half of 41 is 20.5 and rounds to 21, giving an edit right edge
  // of 109. The repeated 260 shows that nothing adds up from one layout to the next.
  const struct {
    int32_t width;
    int32_t extra;  // what the controls get of it
  } cases[] = {{200, 0}, {260, 60}, {241, 41}, {150, 0}, {260, 60}};
  for (const auto& c : cases) {
    MOVECONTROL(w, LIST, 1, 1, 1, 1);  // where it was is no matter: the table is
    MOVE(w, 0, 0, c.width, 300);
    FOLLOWWIDTH(w, rule);
    const RECT list = CONTROLRECT(w, LIST), button = CONTROLRECT(w, BUTTON), edit = CONTROLRECT(w, EDIT),
               digits = CONTROLRECT(w, DIGITS), drop = CONTROLRECT(w, DROP);
    // The table's places: LIST 50,4 40x40; BUTTON 4,52 40x12; EDIT 4,4 40x12; DIGITS 4,20 40x12.
    EXPECT_EQ((std::vector<int32_t>{100, 8, 180 + c.extra, 88}), (std::vector<int32_t>{list.left, list.top, list.right, list.bottom}))
        << c.width;
    EXPECT_EQ(button.left, 8 + c.extra) << c.width;
    EXPECT_EQ(button.width(), 80) << c.width;
    EXPECT_EQ(edit.left, 8) << c.width;
    EXPECT_EQ(edit.right, 88 + static_cast<int32_t>(std::lround(c.extra * 0.5))) << c.width;
    EXPECT_EQ(digits.left, 8 + static_cast<int32_t>(std::lround(c.extra * 0.5))) << c.width;
    EXPECT_EQ(digits.right, 88 + c.extra) << c.width;
    EXPECT_EQ((std::vector<int32_t>{8, 72, 88}), (std::vector<int32_t>{drop.left, drop.top, drop.right})) << c.width;
  }
}

TEST_F(DialogLayerTest, AWidthInUnitsThatNeedNotBeWholeGivesBackItsPixels) {
  // At a base width of 6, 7 pixels are about 4.67 units; rounding that to 5 would not lead back to
  // 7. The fraction has to be kept for the round trip to hold.
  for (const int32_t charWidth : {6, 7, 8, 13, 15}) {
    SETBASEUNITS(charWidth, 16);
    for (int32_t pixels = 0; pixels < 2000; pixels += 7) EXPECT_EQ(WIDTHTOPIXELS(WIDTHTODLU(pixels)), pixels) << charWidth;
    EXPECT_EQ(WIDTHTOPIXELS(105.0), DLUTOPIXELX(105)) << charWidth;
  }
}

TEST_F(DialogLayerTest, WithoutAPumpAModalDialogFailsAtOnce) {
  // The -1 comes without an init message, so the procedure must not count on having been called
  // when MODAL fails.
  EXPECT_EQ(MODAL(table(), recordingProc, dialog), -1);
  EXPECT_THAT(received, IsEmpty());
}

TEST_F(DialogLayerTest, DestroyingADialogTakesItsChildrenAndLeavesSafeHandles) {
  DIALOGDEF childTable = table();
  childTable.styles = DS_CHILD;
  WINDOW* child = CREATE(childTable, recordingProc, dialog);
  received.clear();
  DESTROY(dialog);
  EXPECT_FALSE(ISWINDOW(dialog));
  EXPECT_FALSE(ISWINDOW(child));
  EXPECT_THAT(ALL(), IsEmpty());
  // Both pointers are stale from here on, the child's too, since it went with its parent. Calls on
  // them change nothing, reach no procedure, and answer with an empty text, 0 or false.
  SETTEXT(child, EDIT, "x");
  USERCLICK(dialog, BUTTON);
  EXPECT_EQ(GETTEXT(child, EDIT), "");
  EXPECT_EQ(COUNT(dialog, LIST), 0);
  EXPECT_FALSE(SEND(dialog, MSG_CLOSE));
  EXPECT_THAT(received, IsEmpty());
}

// Destroys the window while CREATE is still sending it init, so CREATE has to look whether the
// window survived before returning it.
bool destroyOnInit(WINDOW* dialog, int32_t message, int32_t, int32_t) {
  if (message == MSG_INIT) DESTROY(dialog);
  return true;
}

TEST_F(DialogLayerTest, ADialogDestroyedDuringItsInitIsNotHandedOut) {
  EXPECT_EQ(CREATE(table(), destroyOnInit, nullptr), nullptr);
}

// A drag moves the value by whole steps of the distance dragged (Shift a tenth, Alt ten times),
// stops at the limits and turns at once when dragged back.
TEST_F(DialogLayerTest, ADragMovesTheValueByItsDistanceInWholeStepsWithinTheLimits) {
  // Hides the layer's MOVE function inside this test; here the name means one step of a drag.
  struct MOVE {
    double pixels;
    DRAGPACE pace;
  };
  const DRAGPACE PLAIN = DRAGPACE::PLAIN, FINE = DRAGPACE::FINE, COARSE = DRAGPACE::COARSE;
  NUMBERRANGE none;
  NUMBERRANGE percent;
  percent.limited = true;
  percent.least = 0;
  percent.greatest = 100;
  NUMBERRANGE fives = percent;
  fives.least = -50;
  fives.greatest = 50;
  fives.step = 5;
  // Steps are pixels times pace times the range's step: 35 fine pixels are 3.5 steps, cut to 3,
  // and 4 pixels by 5 are 20. At a limit the surplus is dropped, so 90 + 50 stops at 100 and -5
  // gives 95. Ten tenths added as doubles fall just short of 1, so the case of ten small moves
  // fails if such a sum is simply cut.
  const struct {
    const char* name;
    NUMBERRANGE range;
    std::string start;
    std::vector<MOVE> moves;
    std::string expected;
  } cases[] = {
      {"right, no limits", none, "10", {{30, PLAIN}}, "40"},
      {"left past zero, no limits", none, "10", {{-25, PLAIN}}, "-15"},
      {"Shift: a step per ten pixels, cut to whole steps", none, "10", {{35, FINE}}, "13"},
      {"Shift: ten small moves of a tenth make one step", none, "10",
       {{1, FINE}, {1, FINE}, {1, FINE}, {1, FINE}, {1, FINE}, {1, FINE}, {1, FINE}, {1, FINE}, {1, FINE}, {1, FINE}}, "11"},
      {"Alt: ten steps a pixel", none, "10", {{3, COARSE}}, "40"},
      {"a step of 5", fives, "10", {{4, PLAIN}}, "30"},
      {"stops at the greatest", percent, "90", {{50, PLAIN}}, "100"},
      {"turns at once when dragged back from the end", percent, "90", {{50, PLAIN}, {-5, PLAIN}}, "95"},
      {"stops at the least", fives, "0", {{-100, COARSE}}, "-50"},
      {"a start outside the limits starts at the nearer end", percent, "250", {{-1, PLAIN}}, "99"},
      {"a field without a number starts at 0", none, "", {{7, PLAIN}}, "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SETRANGE(dialog, NUMBER, c.range);
    // Written straight into the control, past SETTEXT and its notification. The drag takes its
    // starting value from this text.
    ITEM(dialog, NUMBER)->text = c.start;
    USERDRAGBEGIN(dialog, NUMBER);
    for (const MOVE& m : c.moves) USERDRAGBY(dialog, NUMBER, m.pixels, m.pace);
    USERDRAGEND(dialog, NUMBER);
    EXPECT_EQ(GETTEXT(dialog, NUMBER), c.expected);
  }
}

// What the field's procedure hears of a drag: the focus, one change per new value, and the focus
// let go at the end, so a whole drag is one edit of the field.
TEST_F(DialogLayerTest, ADragIsOneFocusedEditWithAChangePerNewValue) {
  USERDRAGBEGIN(dialog, NUMBER);
  USERDRAGBY(dialog, NUMBER, 1);
  // 0.4 fine pixels are 0.04 of a step. The text stays at 11 and no change is sent; the next 2
  // pixels bring the value to 13.
  USERDRAGBY(dialog, NUMBER, 0.4, DRAGPACE::FINE);  // less than a step: no new value
  USERDRAGBY(dialog, NUMBER, 2);
  EXPECT_EQ(dialog->focus, NUMBER);
  USERDRAGEND(dialog, NUMBER);
  EXPECT_THAT(received, ElementsAre("18 setfocus", "18 change", "18 change", "18 killfocus"));
  EXPECT_EQ(GETTEXT(dialog, NUMBER), "13");
  EXPECT_EQ(dialog->focus, 0);

  // A drag that ends where it began changes nothing.
  received.clear();
  USERDRAGBEGIN(dialog, NUMBER);
  USERDRAGBY(dialog, NUMBER, 4);
  USERDRAGBY(dialog, NUMBER, -4);
  USERDRAGEND(dialog, NUMBER);
  EXPECT_THAT(received, ElementsAre("18 setfocus", "18 change", "18 change", "18 killfocus"));
  EXPECT_EQ(GETTEXT(dialog, NUMBER), "13");
}

TEST_F(DialogLayerTest, OnlyAnEnabledDraggableFieldCanBeDragged) {
  // A refused drag does not even take the focus, so the record stays empty for all four controls.
  USERDRAG(dialog, DIGITS, 20);  // a digits field without the drag style
  USERDRAG(dialog, EDIT, 20);
  USERDRAG(dialog, BUTTON, 20);
  ENABLE(dialog, NUMBER, false);
  USERDRAG(dialog, NUMBER, 20);
  EXPECT_THAT(received, IsEmpty());
  EXPECT_EQ(GETTEXT(dialog, NUMBER), "10");
  EXPECT_EQ(GETTEXT(dialog, EDIT), "start");
  // A move without a press moves nothing either.
  ENABLE(dialog, NUMBER, true);
  USERDRAGBY(dialog, NUMBER, 20);
  EXPECT_EQ(GETTEXT(dialog, NUMBER), "10");
  EXPECT_TRUE(DRAGGABLE(dialog, NUMBER));
  EXPECT_FALSE(DRAGGABLE(dialog, DIGITS));
}

// Limits the layer cannot use are not taken: a range that runs backwards is none, a step below 1
// is 1.
TEST_F(DialogLayerTest, ARangeThatCannotBeUsedIsNotTaken) {
  NUMBERRANGE backwards;
  backwards.limited = true;
  backwards.least = 10;
  backwards.greatest = -10;
  backwards.slider = true;
  backwards.step = 0;
  // The whole range is refused, its slider wish included, and only the step is mended from 0 to 1.
  // The drag from 10 to -20 then passes both of the numbers given as limits.
  SETRANGE(dialog, NUMBER, backwards);
  const NUMBERRANGE taken = GETRANGE(dialog, NUMBER);
  EXPECT_FALSE(taken.limited);
  EXPECT_FALSE(taken.slider);
  EXPECT_EQ(taken.step, 1);
  USERDRAG(dialog, NUMBER, -30);
  EXPECT_EQ(GETTEXT(dialog, NUMBER), "-20");
  NUMBERRANGE r;
  r.limited = true;
  r.least = -3;
  r.greatest = 3;
  // The value comes in as 64 bits and leaves as 32, so a sum too large for the field is cut to the
  // limit instead of wrapping; without limits the bound is INT32_MAX.
  for (const auto& [value, kept] : std::vector<std::pair<int64_t, int32_t>>{{-4, -3}, {0, 0}, {3, 3}, {INT64_MAX, 3}})
    EXPECT_EQ(CLAMP(r, value), kept) << value;
  EXPECT_EQ(CLAMP(NUMBERRANGE{}, INT64_MAX), INT32_MAX);
}

}  // namespace
