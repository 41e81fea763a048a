// The real halcyra-editor end to end: files that are not games, new games, a drag right after a
// dialog, the panel and the view.
#include "editor_e2e.h"
#include "foundation/tree_check.h"

using namespace editore2e;

namespace {

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Ctrl+S on a game without a file opens the save chooser, and Escape closes it again.
void saveChooserComesAndGoes(const std::string& display, const std::string& window, const Picture& before) {
  const int cx = before.width / 2, cy = before.height / 2;
  run(display, "xdotool key --window " + window + " ctrl+s");
  ASSERT_TRUE(waitForChange(display, window, before, cx - 150, cy - 100, cx + 150, cy + 100, 20.0)) << "no save chooser";
  pause(0.5);
  const Picture chooser = screenshot(display, window);
  run(display, "xdotool key --window " + window + " Escape");
  ASSERT_TRUE(waitForChange(display, window, chooser, cx - 150, cy - 100, cx + 150, cy + 100, 20.0)) << "the chooser stays";
}

// A text file named like a game, handed to the real editor on its command line and through File >
// Open: each time a message says why it is not opened, and saving afterwards never touches it. A
// new game after an example game asks for a name and leaves the example alone.
TEST_F(EditorEndToEnd, NotesNamedLikeAGameAreRefusedWithAMessageAndNeitherCtrlSNorCtrlNAfterAGameWritesOverAFile) {
  const std::string notes = dir.file("notes.hlv");
  const std::string text = "Shopping list\r\nmilk, bread\r\n<call Anna about the trip\r\n";
  testsupport::writeFile(notes, text);
  const std::string refusal = "[DOCUMENT.OPEN]: notes.hlv is not a game the editor can read: line 1: text outside a tag";
  Editor editor(dir.path().string(), x.display(), notes);
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForLog(log, refusal, 30.0)) << testsupport::readFile(log);
  EXPECT_EQ(run(x.display(), "xdotool getwindowname " + window), "Halcyra Particle Editor - Untitled");
  pause(1.0);
  const Picture message = screenshot(x.display(), window);
  ASSERT_GT(message.width, 400);
  const int cx = message.width / 2, cy = message.height / 2;

  // Enter takes the message away; Ctrl+S then asks for a name (the game is new), Escape gives none.
  const auto dismissAndSave = [&](const Picture& shown) {
    run(x.display(), "xdotool key --window " + window + " Return");
    ASSERT_TRUE(waitForChange(x.display(), window, shown, cx - 150, cy - 30, cx + 150, cy + 30, 20.0)) << "the message stays";
    pause(0.5);
    saveChooserComesAndGoes(x.display(), window, screenshot(x.display(), window));
    EXPECT_EQ(testsupport::readFile(notes), text);
  };
  dismissAndSave(message);

  // File, then Open, the notes typed into the chooser: the same message, the same safety.
  pause(0.5);
  const Picture before = screenshot(x.display(), window);
  run(x.display(), "xdotool mousemove --window " + window + " 20 9 click 1");
  ASSERT_TRUE(waitForChange(x.display(), window, before, 0, 20, 120, 120, 20.0)) << "no File menu";
  const Picture menu = screenshot(x.display(), window);
  run(x.display(), "xdotool mousemove --window " + window + " 30 50 click 1");
  ASSERT_TRUE(waitForChange(x.display(), window, menu, cx - 150, cy - 100, cx + 150, cy + 100, 20.0)) << "no open chooser";
  pause(1.0);
  run(x.display(), "xdotool type --delay 40 '" + notes + "'");
  const Picture typed = screenshot(x.display(), window);
  run(x.display(), "xdotool key Return");
  ASSERT_TRUE(waitForChange(x.display(), window, typed, cx - 150, cy - 100, cx + 150, cy + 100, 20.0));
  const double until = now() + 20.0;
  while (now() < until && occurrences(testsupport::readFile(log), refusal) < 2) pause(0.1);
  EXPECT_EQ(occurrences(testsupport::readFile(log), refusal), 2);
  pause(1.0);
  dismissAndSave(screenshot(x.display(), window));
  EXPECT_EQ(run(x.display(), "xdotool getwindowname " + window), "Halcyra Particle Editor - Untitled");

  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testsupport::readFile(notes), text);
}

TEST_F(EditorEndToEnd, CtrlNAfterAnExampleGameIsUntitledAndCtrlSAsksForANameLeavingTheExampleAsItWas) {
  const std::string game = dir.file("nebula.hlv");
  fs::copy_file(std::string(RUN_EDITOR_DIR) + "/games/nebula.hlv", game);
  const std::string bytes = testsupport::readFile(game);
  Editor editor(dir.path().string(), x.display(), game);
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForLog(log, "aurora.mid", 30.0)) << testsupport::readFile(log);
  const auto waitForCaption = [&](const std::string& caption) {
    for (const double until = now() + 20.0; now() < until; pause(0.1))
      if (run(x.display(), "xdotool getwindowname " + window) == caption) return;
  };
  waitForCaption("Halcyra Particle Editor - nebula.hlv");
  EXPECT_EQ(run(x.display(), "xdotool getwindowname " + window), "Halcyra Particle Editor - nebula.hlv");

  run(x.display(), "xdotool key --window " + window + " ctrl+n");
  waitForCaption("Halcyra Particle Editor - Untitled");
  EXPECT_EQ(run(x.display(), "xdotool getwindowname " + window), "Halcyra Particle Editor - Untitled");
  pause(1.0);
  const Picture empty = screenshot(x.display(), window);
  ASSERT_GT(empty.width, 400);
  saveChooserComesAndGoes(x.display(), window, empty);
  EXPECT_EQ(testsupport::readFile(game), bytes);

  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testsupport::readFile(game), bytes);
}

// The first press after a dialog counts: a game opened through File > Open, and at once the hand
// goes to its instance and drags it, with no click in the view before.
TEST_F(EditorEndToEnd, AnInstanceDraggedRightAfterFileOpenMoves) {
  const std::string game = dir.file("one.hlv");
  const std::string bytes =
      "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Field\">\r\n<Field>\r\n"
      " <NextLevel = \"\">\r\n <MusicFile = \"aurora.mid\">\r\n"
      " <Emitter>\r\n  <x = 400>\r\n  <y = 300>\r\n  <rate = 0>\r\n </Emitter>\r\n</Field>\r\n";
  testsupport::writeFile(game, bytes);
  Editor editor(dir.path().string(), x.display());
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  pause(1.0);
  ASSERT_TRUE(openTheChooser(window)) << "no File menu or open chooser";
  pause(1.0);
  run(x.display(), "xdotool type --delay 40 '" + game + "'");
  run(x.display(), "xdotool key Return");
  ASSERT_TRUE(waitForLog(log, "aurora.mid", 30.0)) << testsupport::readFile(log);
  pause(2.0);

  // The game area is the black rectangle of the view (no particles: the rate is 0); the instance
  // is at its centre.
  const Picture shown = screenshot(x.display(), window);
  int left = shown.width, right = -1, top = shown.height, bottom = -1;
  for (int y = 30; y < shown.height - 25; ++y)
    for (int x = 0; x < shown.width - 190; ++x) {
      const uint8_t* c = shown.rgbAt(x, y);
      if (c[0] + c[1] + c[2] < 10) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  ASSERT_GT(right - left, 300);
  ASSERT_GT(bottom - top, 200);
  const int cx = (left + right) / 2, cy = (top + bottom) / 2;

  // Straight there and down, as a hand does: no frame between the move and the press.
  run(x.display(), "xdotool mousemove --window " + window + " " + std::to_string(cx) + " " + std::to_string(cy) + " mousedown 1");
  for (int i = 0; i < 10; ++i) {
    run(x.display(), "xdotool mousemove_relative 10 0");
    pause(0.05);
  }
  run(x.display(), "xdotool mouseup 1");
  pause(1.0);
  run(x.display(), "xdotool key --window " + window + " ctrl+s");
  for (const double until = now() + 20.0; now() < until && testsupport::readFile(game) == bytes;) pause(0.1);
  const std::string saved = testsupport::readFile(game);
  const size_t at = saved.find("<x = ");
  ASSERT_NE(at, std::string::npos) << saved;
  const int movedTo = std::atoi(saved.c_str() + at + 5);
  EXPECT_GT(movedTo, 450) << saved;  // 100 pixels to the right of 400 in a view about as wide as the game
  const size_t yAt = saved.find("<y = ");
  ASSERT_NE(yAt, std::string::npos) << saved;
  EXPECT_NEAR(std::atoi(saved.c_str() + yAt + 5), 300, 2) << saved;

  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
}

}  // namespace

namespace {

// An 800 x 600 game: a Vortex at 200, 150 and an Emitter at 600, 450; the Emitter, listed last, is
// the instance the panel shows after the open.
const char* const PICK_GAME =
    "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Field\">\r\n"
    "<Field>\r\n <NextLevel = \"\">\r\n <MusicFile = \"\">\r\n"
    " <Vortex>\r\n  <x = 200>\r\n  <y = 150>\r\n  <radius = 60>\r\n  <pull = 0>\r\n  <swirl = 0>\r\n"
    "  <hue = 300>\r\n </Vortex>\r\n"
    " <Emitter>\r\n  <x = 600>\r\n  <y = 450>\r\n  <rate = 0>\r\n  <speed = 0>\r\n  <direction = 0>\r\n"
    "  <spread = 40>\r\n  <life = 25>\r\n  <hue = 190>\r\n  <huespread = 40>\r\n </Emitter>\r\n</Field>\r\n";

// Window pixel of a point of that game: the view is left of the panel, between the toolbar (14
// units) below the menu bar and the status line; the game is fitted into it keeping its shape.
std::string gamePoint(double gameX, double gameY) {
  const int top = BAR + unitsY(14);
  const int width = WINDOW_WIDTH - unitsX(105), height = WINDOW_HEIGHT - top - BAR;
  const double scale = std::min(width / 800.0, height / 600.0);
  const double left = (width - 800.0 * scale) / 2.0, above = (height - 600.0 * scale) / 2.0;
  return std::to_string(static_cast<int>(std::lround(left + gameX * scale))) + " " +
         std::to_string(static_cast<int>(std::lround(top + above + (600.0 - gameY) * scale)));
}

}  // namespace

// A click on the Vortex in the view makes it the panel's instance: the inspector and the value field
// show its parameters. A hue typed beyond what it takes (999) is kept by the tool as 359, which the
// field shows when Enter ends the typing and the saved file holds.
TEST_F(EditorEndToEnd, AnInstancePickedInTheViewIsThePanelsAndAValueBeyondItsRangeIsKeptAsTheToolHoldsIt) {
  const std::string game = dir.file("pick.hlv");
  testsupport::writeFile(game, PICK_GAME);
  // The inspector's rows and the value field, in window pixels.
  const int px0 = WINDOW_WIDTH - unitsX(105) + unitsX(12), px1 = WINDOW_WIDTH - unitsX(105) + unitsX(92);
  const int rows0 = BAR + unitsY(228), rows1 = BAR + unitsY(228 + 12 * 6);
  const int value0 = BAR + unitsY(387), value1 = BAR + unitsY(399);
  const std::string restingPoint = gamePoint(780, 20);  // an empty corner of the view

  Picture opened, typed, entered;
  {
    Editor editor(dir.path().string(), x.display(), game);
    const std::string window = startAndFindWindow(editor);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - pick.hlv", 20.0));
    run(x.display(), "xdotool mousemove --window " + window + " " + restingPoint);
    pause(1.5);
    opened = screenshot(x.display(), window);
    ASSERT_EQ(opened.width, WINDOW_WIDTH);

    // The pointer rests on the Vortex for a few frames (it is then the hovered one), and clicks.
    run(x.display(), "xdotool mousemove --window " + window + " " + gamePoint(200, 150));
    pause(1.0);
    run(x.display(), "xdotool click 1");
    pause(0.5);
    run(x.display(), "xdotool mousemove --window " + window + " " + restingPoint);
    ASSERT_TRUE(waitForChange(x.display(), window, opened, px0, rows0, px1, rows1, 20.0))
        << "the inspector still shows the Emitter";

    // 999 typed over the value field's hue: the tool keeps 359.
    run(x.display(), "xdotool mousemove --window " + window + " " + panelPoint(12, 387, 80, 12) + " click 1");
    pause(0.5);
    run(x.display(), "xdotool key --window " + window + " ctrl+a");
    run(x.display(), "xdotool type --delay 100 999");
    ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - pick.hlv *", 20.0));
    run(x.display(), "xdotool mousemove --window " + window + " " + restingPoint);
    pause(1.0);
    typed = screenshot(x.display(), window);
    run(x.display(), "xdotool key --window " + window + " Return");
    // Enter: the field gives up the typed text for what the tool keeps, unmarked (a refused text
    // stays on the refusal's red).
    entered = waitForPicture(x.display(), window, [&](const Picture& p) {
      int marked = 0;
      for (int y = value0; y < value1; ++y)
        for (int x = px0; x < px1; ++x) {
          const uint8_t* c = p.rgbAt(x, y);
          marked += c[0] > 80 && c[0] < 170 && c[1] < 50 && c[2] < 50;
        }
      return marked < 10 && changedPixels(typed, p, px0, value0, px1, value1) > 10;
    });
    EXPECT_GT(changedPixels(typed, entered, px0, value0, px1, value1), 10) << "the field still shows 999";

    run(x.display(), "xdotool key --window " + window + " ctrl+s");
    ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - pick.hlv", 20.0));
    run(x.display(), "xdotool key --window " + window + " alt+F4");
    int code = -1;
    ASSERT_TRUE(editor.waitForExit(20.0, &code));
    EXPECT_EQ(code, 0);
  }
  TREE::HEADER saved = TREE::LOAD(game);
  EXPECT_EQ(TREE::GETINT(saved, "Field[1].Vortex[1].hue"), 359);
  EXPECT_EQ(TREE::GETINT(saved, "Field[1].Emitter[1].huespread"), 40);  // the Emitter was not the one
  EXPECT_EQ(TREE::GETINT(saved, "Field[1].Emitter[1].hue"), 190);
  TREE::CLEAR(saved);

  // Started again on the saved game and the Vortex picked: the panel shows what it showed after
  // Enter, read from the tool this time.
  Editor editor(dir.path().string(), x.display(), game);
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - pick.hlv", 20.0));
  run(x.display(), "xdotool mousemove --window " + window + " " + gamePoint(200, 150));
  pause(1.0);
  run(x.display(), "xdotool click 1");
  pause(0.5);
  run(x.display(), "xdotool mousemove --window " + window + " " + restingPoint);
  const Picture again = waitForPicture(x.display(), window, [&](const Picture& p) {
    return changedPixels(entered, p, px0, rows0, px1, rows1) < 10 && changedPixels(entered, p, px0, value0, px1, value1) < 10;
  });
  EXPECT_LT(changedPixels(entered, again, px0, rows0, px1, rows1), 10) << "the inspector shows other values";
  EXPECT_LT(changedPixels(entered, again, px0, value0, px1, value1), 10) << "the field did not show 359";
  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  EXPECT_TRUE(editor.waitForExit(20.0, &code));
}

namespace {

// What the game file cannot hold, tried in the real program: games the writer could not save again
// are refused at open with their line, and a level name with "<" typed into the panel is refused at
// the field, so Ctrl+S writes a game that opens again.
TEST_F(EditorEndToEnd, WhatTheGameFileCannotHoldIsRefusedWhereItComesIn) {
  std::string deep;
  for (int i = 0; i < 1002; ++i) deep += "<Deep>\r\n";
  for (int i = 0; i < 1002; ++i) deep += "</Deep>\r\n";
  const struct {
    const char* file;
    std::string bytes;
    std::string refusal;
  } files[] = {
      {"deep.hlv", deep, "deep.hlv is not a game the editor can read: line 1001: sections nest deeper than 1000"},
      {"wide.hlv", "<version = 2>\r\n<x = 3000000000>\r\n",
       "wide.hlv is not a game the editor can read: line 2: \"3000000000\" does not fit in 32 bits"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const std::string file = dir.file(f.file);
    testsupport::writeFile(file, f.bytes);
    fs::remove(log);
    Editor editor(dir.path().string(), x.display(), file);
    const std::string window = startAndFindWindow(editor);
    ASSERT_FALSE(window.empty());
    EXPECT_TRUE(waitForLog(log, "[DOCUMENT.OPEN]: " + f.refusal, 30.0)) << testsupport::readFile(log);
    EXPECT_EQ(run(x.display(), "xdotool getwindowname " + window), "Halcyra Particle Editor - Untitled");
    run(x.display(), "xdotool key --window " + window + " Return");  // the message goes
    pause(0.5);
    run(x.display(), "xdotool key --window " + window + " alt+F4");
    int code = -1;
    ASSERT_TRUE(editor.waitForExit(20.0, &code));
    EXPECT_EQ(testsupport::readFile(file), f.bytes);
  }

  // A level "Boss" gets " <3" typed after its name: the field refuses "<", the game saves, and the
  // saved file opens again.
  const std::string game = dir.file("boss.hlv");
  const std::string text = "<version = 2>\r\n<width = 640>\r\n<hight = 480>\r\n<StartLevel = \"Boss\">\r\n"
                           "<Boss>\r\n <NextLevel = \"\">\r\n</Boss>\r\n";
  testsupport::writeFile(game, text);
  fs::remove(log);
  Editor editor(dir.path().string(), x.display(), game);
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForLog(log, "[MUSIC.INIT]", 30.0));
  pause(1.0);
  run(x.display(), "xdotool mousemove --window " + window + " " + panelPoint(36, 112, 56, 12) + " click 1");
  pause(1.0);
  run(x.display(), "xdotool key --window " + window + " End");
  run(x.display(), "xdotool type --delay 100 ' <3'");
  pause(0.5);
  run(x.display(), "xdotool key --window " + window + " Tab");  // leaving the field
  pause(0.5);
  run(x.display(), "xdotool key --window " + window + " ctrl+s");
  ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - boss.hlv", 20.0));
  const std::string saved = testsupport::readFile(game);
  const TREE::CHECKRESULT check = TREE::CHECK(saved);
  EXPECT_TRUE(check.whole) << check.line << ": " << check.problem << "\n" << saved;
  EXPECT_EQ(saved.find("<3"), std::string::npos) << saved;
  TREE::HEADER back = TREE::READ(saved);
  int levels = 0;
  for (const TREE::NODE* n = TREE::CHILD(back, 1); n != nullptr; n = TREE::NEXT(n))
    levels += TREE::NODEKIND(n) == TREE::KIND_SUBTREE;
  EXPECT_EQ(levels, 1) << saved;
  TREE::CLEAR(back);

  // The field takes what the file can hold: "II" typed after the last good name renames the level.
  run(x.display(), "xdotool mousemove --window " + window + " " + panelPoint(36, 112, 56, 12) + " click 1");
  pause(1.0);
  run(x.display(), "xdotool key --window " + window + " End");
  run(x.display(), "xdotool type --delay 100 'II'");
  pause(0.5);
  run(x.display(), "xdotool key --window " + window + " Tab");
  pause(0.5);
  run(x.display(), "xdotool key --window " + window + " ctrl+s");
  ASSERT_TRUE(testsupport::waitUntil(20.0, [&] { return testsupport::readFile(game).find("II>") != std::string::npos; }))
      << testsupport::readFile(game);
  const std::string renamed = testsupport::readFile(game);
  EXPECT_TRUE(TREE::CHECK(renamed).whole) << renamed;
  EXPECT_EQ(renamed.find("<3"), std::string::npos) << renamed;
  EXPECT_TRUE(renamed.find("<Boss II>") != std::string::npos || renamed.find("<BossII>") != std::string::npos) << renamed;
  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
}

}  // namespace

// The open Level list lies over Add Level and Delete Level. A double-click on the entry over Delete
// Level picks that level; the list's first click closes it, and the second must not press the
// button that was hidden under it: the game keeps its five levels and closes without a question.
TEST_F(EditorEndToEnd, ADoubleClickOnTheOpenLevelListPicksALevelAndPressesNothingUnderIt) {
  const std::string game = dir.file("five.hlv");
  std::string text = "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"L1\">\r\n";
  for (int i = 1; i <= 5; ++i)
    text += "<L" + std::to_string(i) + ">\r\n <NextLevel = \"\">\r\n <MusicFile = \"\">\r\n</L" + std::to_string(i) + ">\r\n";
  testsupport::writeFile(game, text);
  Editor editor(dir.path().string(), x.display(), game);
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - five.hlv", 20.0));
  // The list, the combo's own line and the two buttons under it, in window pixels.
  const int x0 = WINDOW_WIDTH - unitsX(105) + unitsX(12), x1 = WINDOW_WIDTH - unitsX(105) + unitsX(92);
  const int combo0 = BAR + unitsY(68), combo1 = BAR + unitsY(80);
  const int buttons0 = BAR + unitsY(84), buttons1 = BAR + unitsY(108);
  const Picture closed = waitForPicture(x.display(), window, [](const Picture&) { return true; });
  run(x.display(), "xdotool mousemove --window " + window + " " + panelPoint(12, 68, 80, 12) + " click 1");
  const Picture open = waitForPicture(x.display(), window, [&](const Picture& p) {
    return changedPixels(closed, p, x0, buttons0, x1, buttons1) > 40;
  });
  ASSERT_GT(changedPixels(closed, open, x0, buttons0, x1, buttons1), 40) << "the list did not open over the buttons";

  run(x.display(), "xdotool mousemove --window " + window + " " + panelPoint(12, 96, 80, 12) +
                       " click --repeat 2 --delay 80 1 mousemove --window " + window + " " + gamePoint(780, 20));
  // The list closes, and the combo names the level picked.
  const Picture picked = waitForPicture(x.display(), window, [&](const Picture& p) {
    return changedPixels(closed, p, x0, buttons0, x1, buttons1) < 10 && changedPixels(closed, p, x0, combo0, x1, combo1) > 10;
  });
  EXPECT_GT(changedPixels(closed, picked, x0, combo0, x1, combo1), 10) << "no level picked";

  // Alt+F4 comes after the double-click: nothing was changed, so the editor ends at once.
  EXPECT_EQ(run(x.display(), "xdotool getwindowname " + window), "Halcyra Particle Editor - five.hlv");
  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code)) << "a question came: a level was deleted";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testsupport::readFile(game), text);
}
