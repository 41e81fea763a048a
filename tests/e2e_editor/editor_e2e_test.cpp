// The real halcyra-editor end to end: starting, closing on signals and Alt+F4, songs, changes
// kept and recovered, crashes.
#include "editor_e2e.h"

using namespace editore2e;

namespace {
TEST_F(EditorEndToEnd, OpensAnExampleGameThroughTheFileMenuShowsItRunningAndClosesOnAltF4) {
  Editor editor(dir.path().string(), x.display());
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());

  const std::string text = testsupport::readFile(log);
  EXPECT_THAT(text, HasSubstr("[INIT_GL]: GL Init finished"));
  int tools = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(RUN_EDITOR_DIR) / "tools"))
    if (entry.path().extension() == ".so") {
      ++tools;
      EXPECT_THAT(text, HasSubstr("Tool \"" + entry.path().filename().string() + "\" instalized"));
    }
  EXPECT_EQ(tools, 3);
  for (const double until = now() + 20.0; now() < until;) {  // the caption follows the start-up's last step
    if (run(x.display(), "xdotool getwindowname " + window) == "Halcyra Particle Editor - Untitled") break;
    pause(0.1);
  }
  EXPECT_EQ(run(x.display(), "xdotool getwindowname " + window), "Halcyra Particle Editor - Untitled");

  pause(1.0);
  const Picture before = screenshot(x.display(), window);
  ASSERT_GT(before.width, 400);

  // File, then Open: the open chooser takes the typed path and Enter.
  ASSERT_TRUE(openTheChooser(window)) << "no File menu or open chooser";
  pause(1.0);  // the chooser's name field takes the keyboard
  const std::string game = std::string(RUN_EDITOR_DIR) + "/games/nebula.hlv";
  // A slip put right with BackSpace, keys sent faster than frames come: each must count.
  run(x.display(), "xdotool type --delay 40 '" + game + "xy'");
  run(x.display(), "xdotool key --delay 5 BackSpace BackSpace Return");
  ASSERT_TRUE(waitForLog(log, "aurora.mid", 30.0)) << testsupport::readFile(log);

  // The level runs: the view fills with coloured particles and keeps moving.
  pause(4.0);
  const Picture running = screenshot(x.display(), window);
  pause(1.0);
  const Picture later = screenshot(x.display(), window);
  ASSERT_EQ(running.width, before.width);
  ASSERT_EQ(later.width, before.width);
  // The view: below the menu bar and the live view's toolbar (whose check box and slider are coloured).
  const int viewRight = before.width - 200, top = BAR + unitsY(14) + 2, bottom = before.height - 30;
  EXPECT_GT(changedPixels(before, running, 0, top, viewRight, bottom), 2000);
  EXPECT_GT(colouredPixels(running, 0, top, viewRight, bottom), 300);
  EXPECT_EQ(colouredPixels(before, 0, top, viewRight, bottom), 0);
  EXPECT_GT(changedPixels(running, later, 0, top, viewRight, bottom), 200);

  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  const std::vector<std::string> lines = logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), END_BANNER);
  EXPECT_EQ(lines.front(), "======== Start Halcyra Particle Editor ========");
}

TEST_F(EditorEndToEnd, SigtermAndSigintCloseTheEditorWithItsEndBannerAlsoFromAnOpenChooser) {
  const struct {
    int number;
    bool chooserOpen;
  } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGTERM, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + (c.chooserOpen ? " with the open chooser up" : ""));
    fs::remove(log);  // the last run's log would say this one had started, and name its window
    Editor editor(dir.path().string(), x.display());
    const std::string window = startAndFindWindow(editor);
    ASSERT_FALSE(window.empty());
    if (c.chooserOpen) {
      pause(1.0);
      ASSERT_TRUE(openTheChooser(window)) << "no File menu or open chooser";
    }
    editor.signal(c.number);
    int code = -1;
    ASSERT_TRUE(editor.waitForExit(20.0, &code));
    EXPECT_EQ(code, 0);
    const std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), END_BANNER);
  }
}

// Songs that once froze the editor for good when chosen as a level's song (the looping player spun
// inside the mixing): a format 1 file with SysEx in the F7 form, and one with a karaoke chunk
// between its header and first track. Each plays, the view keeps drawing, and Alt+F4 still closes.
TEST_F(EditorEndToEnd, SongsThatOnceFrozeTheEditorPlayWhileItKeepsDrawingAndClosesOnAltF4) {
  auto bytes = [](std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out += char(b);
    return out;
  };
  const std::string header = bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0});
  auto track = [&](const std::string& events) {
    const size_t n = events.size() + 4;
    return "MTrk" + bytes({0, 0, int(n >> 8), int(n & 0xFF)}) + events + bytes({0x00, 0xFF, 0x2F, 0x00});
  };
  // A melody on four channels for four seconds, quarter notes with running status.
  std::string melody = bytes({0x00, 0xC0, 0x00, 0x00, 0xC1, 0x30});
  for (int beat = 0; beat < 8; ++beat) {
    const int note = 60 + (beat * 5) % 12;
    melody += bytes({0x00, 0x90, note, 100, 0x00, 0x91, note - 12, 90, 0x83, 0x60, 0x80, note, 0, 0x00, 0x81, note - 12, 0});
  }
  const std::string conductor = bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
  const struct {
    const char* song;
    std::string bytes;
  } songs[] = {
      {"escape.mid", header + track(conductor + bytes({0x00, 0xF7, 0x06, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7})) +
                         track(melody)},
      {"karaoke.mid", header + "XFIH" + bytes({0, 0, 0, 4}) + "karo" + track(conductor) + track(melody)},
  };
  fs::create_directory(dir.path() / "music");
  for (const auto& s : songs) testsupport::writeFile(dir.file("music/" + std::string(s.song)), s.bytes);
  // The songs are found from the program's folder, as the configuration's music folder says.
  std::string config = testsupport::readFile(dir.file("Config.hlc"));
  const std::string musicKey = "<MusicFile = \"music/\">";
  ASSERT_NE(config.find(musicKey), std::string::npos);
  const std::string musicFolder = fs::relative(dir.path() / "music", fs::canonical(EDITOR_EXE).parent_path()).string();
  config.replace(config.find(musicKey), musicKey.size(), "<MusicFile = \"" + musicFolder + "/\">");
  testsupport::writeFile(dir.file("Config.hlc"), config);
  // One game per song: a level of one emitter that plays it.
  for (const auto& s : songs) {
    testsupport::writeFile(dir.file(std::string(s.song) + ".hlv"),
                           "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Song\">\r\n<Song>\r\n"
                           " <NextLevel = \"Song\">\r\n <MusicFile = \"" + std::string(s.song) + "\">\r\n"
                           " <Emitter>\r\n  <x = 400>\r\n  <y = 100>\r\n  <rate = 145>\r\n  <speed = 260>\r\n"
                           "  <direction = 0>\r\n  <spread = 26>\r\n  <life = 45>\r\n  <hue = 170>\r\n"
                           "  <huespread = 30>\r\n </Emitter>\r\n</Song>\r\n");
  }

  Editor editor(dir.path().string(), x.display());
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  pause(1.0);
  const Picture start = screenshot(x.display(), window);
  ASSERT_GT(start.width, 400);
  const int viewRight = start.width - 200, top = 30, bottom = start.height - 30;

  for (const auto& s : songs) {
    SCOPED_TRACE(s.song);
    // File, then Open, the game's path typed into the chooser: its level takes the song.
    ASSERT_TRUE(openTheChooser(window)) << "no File menu or open chooser";
    pause(1.0);
    run(x.display(), "xdotool type --delay 40 '" + dir.file(std::string(s.song) + ".hlv") + "'");
    run(x.display(), "xdotool key Return");
    ASSERT_TRUE(waitForLog(log, std::string(s.song) + "\"", 30.0)) << testsupport::readFile(log);

    // The view keeps drawing: the emitter's sparks show and move (a frozen editor never changes its
    // picture again).
    pause(2.0);
    const Picture a = screenshot(x.display(), window);
    ASSERT_EQ(a.width, start.width);
    EXPECT_GT(colouredPixels(a, 0, top, viewRight, bottom), 100);
    EXPECT_TRUE(waitForChange(x.display(), window, a, 0, top, viewRight, bottom, 30.0)) << "the view stopped";
  }
  // Both songs opened, neither was refused.
  const std::string text = testsupport::readFile(log);
  for (const auto& s : songs) {
    EXPECT_THAT(text, HasSubstr("[MUSIC.LOAD]: Midi opened\"" + fs::canonical(EDITOR_EXE).parent_path().string() + "/" +
                                musicFolder + "/" + s.song + "\""));
  }
  EXPECT_THAT(text, ::testing::Not(HasSubstr("Midi opened failed")));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("[ERROR]")));

  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code)) << "the editor did not close";
  EXPECT_EQ(code, 0);
  const std::vector<std::string> lines = logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), END_BANNER);
}

}  // namespace


// The nebula example is opened from the command line; the last parameter of the last instance of
// its first level (the fourth Resonator's hue, 40) shows in the panel's value field.
TEST_F(EditorEndToEnd, AChangeAsksBeforeAltF4ClosesCancelKeepsItCtrlZUndoesItAndThenNothingIsAsked) {
  fs::copy_file(fs::path(RUN_EDITOR_DIR) / "games" / "nebula.hlv", dir.path() / "nebula.hlv");
  const fs::path state = dir.path() / "state";
  Editor editor(dir.path().string(), x.display(), dir.file("nebula.hlv"));
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - nebula.hlv", 20.0));
  pause(1.0);
  const Picture before = screenshot(x.display(), window);
  ASSERT_EQ(before.width, WINDOW_WIDTH);
  ASSERT_EQ(before.height, WINDOW_HEIGHT);

  // A digit typed into the value field: the game is modified, and a recovery copy is kept.
  run(x.display(), "xdotool mousemove --window " + window + " " + panelPoint(12, 387, 80, 12) + " click 1");
  pause(1.0);
  run(x.display(), "xdotool type --delay 100 5");
  ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - nebula.hlv *", 20.0));
  EXPECT_TRUE(waitForCopies(state, 1, 20.0));

  // The field's old value, and then the typed digit's, in window pixels.
  const int fx0 = WINDOW_WIDTH - unitsX(105) + unitsX(12), fy0 = BAR + unitsY(387);
  const int fx1 = WINDOW_WIDTH - unitsX(105) + unitsX(92), fy1 = BAR + unitsY(399);
  const Picture modified = waitForPicture(x.display(), window, [&](const Picture& p) {
    return changedPixels(before, p, fx0, fy0, fx1, fy1) > 10;
  });

  // Alt+F4 asks first.
  run(x.display(), "xdotool key --window " + window + " alt+F4");
  const int qx0 = (WINDOW_WIDTH - unitsX(220)) / 2, qy0 = WINDOW_HEIGHT / 2 - 40;
  ASSERT_TRUE(waitForChange(x.display(), window, modified, qx0, qy0, qx0 + unitsX(220), qy0 + 80, 20.0))
      << "no question";
  pause(1.0);
  const std::string question = output(x.display(), "import -window " + window + " -depth 8 ppm:-");
  testsupport::writeFile("editor_question.ppm", question);  // beside the test, to look at
  int exitCode = -1;
  EXPECT_FALSE(editor.waitForExit(1.0, &exitCode)) << "closed without asking";

  // Cancel: the editor runs on with the change.
  const Picture asked = screenshot(x.display(), window);
  run(x.display(), "xdotool mousemove --window " + window + " " + dialogPoint(158, 32, 54, 14) + " click 1");
  ASSERT_TRUE(waitForChange(x.display(), window, asked, qx0, qy0, qx0 + unitsX(220), qy0 + 80, 20.0))
      << "the question stayed";
  EXPECT_FALSE(editor.waitForExit(1.0, &exitCode));
  EXPECT_EQ(run(x.display(), "xdotool getwindowname " + window), "Halcyra Particle Editor - nebula.hlv *");

  // Ctrl+Z: the panel shows the old value again, and the copy goes with the last change.
  run(x.display(), "xdotool key --window " + window + " ctrl+z");
  ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - nebula.hlv", 20.0));
  EXPECT_TRUE(waitForCopies(state, 0, 20.0));
  const Picture undone = waitForPicture(x.display(), window, [&](const Picture& p) {
    return changedPixels(before, p, fx0, fy0, fx1, fy1) < 10;
  });
  EXPECT_GT(changedPixels(before, modified, fx0, fy0, fx1, fy1), 10) << "the typed digit never showed";
  EXPECT_LT(changedPixels(before, undone, fx0, fy0, fx1, fy1), 10) << "the field does not show the old value";

  // Nothing unsaved: Alt+F4 closes at once, and no copy is left.
  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(logLines().back(), END_BANNER);
  EXPECT_TRUE(recoveryCopies(state).empty());
  EXPECT_EQ(testsupport::readFile(dir.file("nebula.hlv")),
            testsupport::readFile((fs::path(RUN_EDITOR_DIR) / "games" / "nebula.hlv").string()));
}

// SIGTERM ends a modified editor at once but keeps the work in the recovery copy, which opens to the
// same game; the next start offers it.
TEST_F(EditorEndToEnd, SigtermKeepsUnsavedWorkInARecoveryCopyThatTheNextStartOffers) {
  fs::copy_file(fs::path(RUN_EDITOR_DIR) / "games" / "nebula.hlv", dir.path() / "nebula.hlv");
  const fs::path state = dir.path() / "state";
  {
    Editor editor(dir.path().string(), x.display(), dir.file("nebula.hlv"));
    const std::string window = startAndFindWindow(editor);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - nebula.hlv", 20.0));
    pause(1.0);
    run(x.display(), "xdotool mousemove --window " + window + " " + panelPoint(12, 387, 80, 12) + " click 1");
    pause(1.0);
    run(x.display(), "xdotool type --delay 100 5");
    ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - nebula.hlv *", 20.0));
    editor.signal(SIGTERM);
    int code = -1;
    ASSERT_TRUE(editor.waitForExit(20.0, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(logLines().back(), END_BANNER);
  }
  const std::vector<fs::path> copies = recoveryCopies(state);
  ASSERT_EQ(copies.size(), 1u);
  // The copy is the game with the one change: the hue typed as 405 is kept by the tool as 359.
  const std::string game = testsupport::readFile(dir.file("nebula.hlv"));
  EXPECT_EQ(normalised(copies[0]), normalised(dir.file("nebula.hlv"), "Aurora[1].Resonator[4].hue", 359));
  EXPECT_EQ(testsupport::readFile(dir.file("nebula.hlv")), game);  // the user's file untouched

  // The next start offers the copy; opened, it is a modified game without a file of its own.
  Editor editor(dir.path().string(), x.display());
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  pause(1.0);
  const int qx0 = (WINDOW_WIDTH - unitsX(220)) / 2, qy0 = WINDOW_HEIGHT / 2 - 40;
  const Picture offered = screenshot(x.display(), window);
  run(x.display(), "xdotool mousemove --window " + window + " " + openRecoveredPoint() + " click 1");
  ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - nebula.hlv (recovered) *", 20.0))
      << run(x.display(), "xdotool getwindowname " + window);
  ASSERT_TRUE(waitForChange(x.display(), window, offered, qx0, qy0, qx0 + unitsX(220), qy0 + 80, 20.0));

  // Closing asks; Don't Save closes, and the copy goes.
  const Picture shown = screenshot(x.display(), window);
  run(x.display(), "xdotool key --window " + window + " alt+F4");
  ASSERT_TRUE(waitForChange(x.display(), window, shown, qx0, qy0, qx0 + unitsX(220), qy0 + 80, 20.0))
      << "no question";
  pause(1.0);
  run(x.display(), "xdotool mousemove --window " + window + " " + dialogPoint(98, 32, 54, 14) + " click 1");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(recoveryCopies(state).empty());
}

namespace {

// Waits until two screenshots a second apart compare as wanted in the rectangle (equal: no pixel
// differs; different: many do).
bool waitForPair(const std::string& display, const std::string& window, bool equal, int x0, int y0, int x1, int y1,
                 double seconds) {
  const double end = now() + seconds;
  while (now() < end) {
    const Picture a = screenshot(display, window);
    pause(1.0);
    const Picture b = screenshot(display, window);
    if (a.width == 0 || a.width != b.width || a.height != b.height) continue;
    const int changed = changedPixels(a, b, x0, y0, x1, y1);
    if (equal ? changed == 0 : changed > 200) return true;
  }
  return false;
}

TEST_F(EditorEndToEnd, StartedFromElsewhereWithAGameOnItsCommandLineShowsItAndSpacePausesAndResumes) {
  // The editor installed as a folder of its own, started through a link in bin/ from a folder that
  // has no configuration: it finds its configuration, tools and songs in its own folder.
  testsupport::TempDir prefix, elsewhere;
  const fs::path program = prefix.path() / "lib" / "halcyra-editor";
  fs::create_directories(program);
  fs::create_directories(prefix.path() / "bin");
  fs::copy_file(EDITOR_EXE, program / "halcyra-editor");
  fs::copy_file(fs::path(RUN_EDITOR_DIR) / "Config.hlc", program / "Config.hlc");
  for (const char* item : {"tools", "textures", "shaders", "music", "TimGM6mb.sf2"})
    fs::create_symlink(fs::canonical(fs::path(RUN_EDITOR_DIR) / item), program / item);
  fs::create_symlink("../lib/halcyra-editor/halcyra-editor", prefix.path() / "bin" / "halcyra-editor");
  const std::string game = std::string(RUN_EDITOR_DIR) + "/games/nebula.hlv";
  log = (program / "halcyra.log").string();

  Editor editor(elsewhere.path().string(), x.display(), game, (prefix.path() / "bin" / "halcyra-editor").string());
  const std::string window = startAndFindWindow(editor);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForLog(log, "aurora.mid", 30.0)) << testsupport::readFile(log);
  EXPECT_FALSE(fs::exists(elsewhere.path() / "halcyra.log"));

  // The game runs: coloured particles in the view, moving.
  pause(4.0);
  const Picture running = screenshot(x.display(), window);
  ASSERT_GT(running.width, 400);
  const int viewRight = running.width - 200, top = 50, bottom = running.height - 30;
  EXPECT_GT(colouredPixels(running, 0, top, viewRight, bottom), 300);
  EXPECT_TRUE(waitForPair(x.display(), window, false, 0, top, viewRight, bottom, 30.0)) << "the view does not run";

  // Space pauses: the picture stands still.
  run(x.display(), "xdotool key --window " + window + " space");
  EXPECT_TRUE(waitForPair(x.display(), window, true, 0, top, viewRight, bottom, 30.0)) << "the view did not pause";
  EXPECT_GT(colouredPixels(screenshot(x.display(), window), 0, top, viewRight, bottom), 300)
      << "the paused picture still shows the particles";

  // Space again resumes it.
  run(x.display(), "xdotool key --window " + window + " space");
  EXPECT_TRUE(waitForPair(x.display(), window, false, 0, top, viewRight, bottom, 30.0)) << "the view did not resume";

  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  EXPECT_THAT(testsupport::readFile(log), HasSubstr(END_BANNER));
}

// Two editors at once, each on a display and in a folder of its own, with one state folder: each
// keeps a copy of its own; one is killed, the other saves and closes; the next start offers exactly
// the killed one's copy, with its last change.
TEST_F(EditorEndToEnd, TwoEditorsKeepCopiesOfTheirOwnAndTheNextStartOffersOnlyTheKilledOnes) {
  XServer secondX;
  ASSERT_FALSE(secondX.display().empty());
  testsupport::TempDir other;
  fs::copy_file(fs::path(RUN_EDITOR_DIR) / "Config.hlc", other.path() / "Config.hlc");
  const fs::path nebula = fs::path(RUN_EDITOR_DIR) / "games" / "nebula.hlv";
  fs::copy_file(nebula, dir.path() / "killed.hlv");
  fs::copy_file(nebula, other.path() / "closed.hlv");
  const fs::path state = dir.path() / "state";
  const std::string otherLog = other.file("halcyra.log");
  {
    Editor killed(dir.path().string(), x.display(), dir.file("killed.hlv"), EDITOR_EXE, state.string());
    Editor closed(other.path().string(), secondX.display(), other.file("closed.hlv"), EDITOR_EXE, state.string());
    const std::string killedWindow = findWindow(x.display(), log);
    const std::string closedWindow = findWindow(secondX.display(), otherLog);
    ASSERT_FALSE(killedWindow.empty());
    ASSERT_FALSE(closedWindow.empty());
    ASSERT_TRUE(waitForName(x.display(), killedWindow, "Halcyra Particle Editor - killed.hlv", 20.0));
    ASSERT_TRUE(waitForName(secondX.display(), closedWindow, "Halcyra Particle Editor - closed.hlv", 20.0));
    pause(1.0);

    typeValue(secondX.display(), closedWindow, "1");
    ASSERT_TRUE(waitForName(secondX.display(), closedWindow, "Halcyra Particle Editor - closed.hlv *", 20.0));
    typeValue(x.display(), killedWindow, "5");
    ASSERT_TRUE(waitForName(x.display(), killedWindow, "Halcyra Particle Editor - killed.hlv *", 20.0));
    EXPECT_TRUE(waitForCopies(state, 2, 20.0)) << "each editor keeps a copy of its own";
    // The killed editor's last change, 3 seconds before the kill: the hue (405, kept as 359) becomes 4.
    run(x.display(), "xdotool key --delay 100 BackSpace BackSpace");
    pause(3.0);
    killed.signal(SIGKILL);
    int code = -1;
    ASSERT_TRUE(killed.waitForExit(20.0, &code));
    EXPECT_EQ(code, 128 + SIGKILL);

    // The other saves and closes cleanly: its copy goes, the killed one's stays.
    run(secondX.display(), "xdotool key --window " + closedWindow + " ctrl+s");
    ASSERT_TRUE(waitForName(secondX.display(), closedWindow, "Halcyra Particle Editor - closed.hlv", 20.0));
    run(secondX.display(), "xdotool key --window " + closedWindow + " alt+F4");
    ASSERT_TRUE(closed.waitForExit(20.0, &code));
    EXPECT_EQ(code, 0);
  }
  EXPECT_EQ(normalised(other.file("closed.hlv")), normalised(nebula, "Aurora[1].Resonator[4].hue", 359));
  const std::vector<fs::path> copies = recoveryCopies(state);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(normalised(copies[0]), normalised(nebula, "Aurora[1].Resonator[4].hue", 4));
  EXPECT_EQ(testsupport::readFile(dir.file("killed.hlv")), testsupport::readFile(nebula.string()));

  // The next start offers that one copy, naming its game; opened, it holds the last change.
  Editor next(dir.path().string(), x.display(), "", EDITOR_EXE, state.string());
  const std::string window = findWindow(x.display(), log);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForLog(log, "[RECOVERY.OFFER]", 20.0)) << testsupport::readFile(log);
  pause(1.0);
  testsupport::writeFile("editor_recovery_offer.ppm", output(x.display(), "import -window " + window + " -depth 8 ppm:-"));
  const std::string text = testsupport::readFile(log);
  EXPECT_EQ(countOf(text, "[RECOVERY.OFFER]"), 1) << text;
  EXPECT_THAT(text, HasSubstr("[RECOVERY.OFFER]: Offer \"" + copies[0].string() + "\": killed.hlv, last changed "));
  run(x.display(), "xdotool mousemove --window " + window + " " + openRecoveredPoint() + " click 1");
  ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - killed.hlv (recovered) *", 20.0))
      << run(x.display(), "xdotool getwindowname " + window);
  // The editor's own copy takes the work over; the copy it opened then goes.
  ASSERT_TRUE(waitForCopies(state, 1, 20.0));
  const double end = now() + 20.0;
  while (now() < end && fs::exists(copies[0])) pause(0.1);
  EXPECT_FALSE(fs::exists(copies[0]));
  const std::vector<fs::path> own = recoveryCopies(state);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(normalised(own[0]), normalised(nebula, "Aurora[1].Resonator[4].hue", 4));

  const int qx0 = (WINDOW_WIDTH - unitsX(220)) / 2, qy0 = WINDOW_HEIGHT / 2 - 40;
  const Picture shown = screenshot(x.display(), window);
  run(x.display(), "xdotool key --window " + window + " alt+F4");
  ASSERT_TRUE(waitForChange(x.display(), window, shown, qx0, qy0, qx0 + unitsX(220), qy0 + 80, 20.0)) << "no question";
  pause(1.0);
  run(x.display(), "xdotool mousemove --window " + window + " " + dialogPoint(98, 32, 54, 14) + " click 1");
  int code = -1;
  ASSERT_TRUE(next.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(recoveryCopies(state).empty());
}

// A tool that crashes in its frame message once its parameter is 666: the value typed into the
// panel ends the editor with SIGSEGV, the copy holds the typed value, the log ends with one ERROR
// line naming the tool and the message, and the next start's offer names them too.
TEST_F(EditorEndToEnd, AToolThatCrashesLeavesTheChangeInTheCopyAndIsNamedInTheLogAndTheNextOffer) {
  // The editor installed with the crashing tool as its only tool (the configuration names the
  // program folder's tools); it logs into the working folder.
  testsupport::TempDir prefix;
  const fs::path program = prefix.path() / "halcyra-editor";
  fs::create_directories(program / "tools");
  fs::copy_file(EDITOR_EXE, program / "halcyra-editor");
  fs::copy_file(fs::path(RUN_EDITOR_DIR) / "Config.hlc", program / "Config.hlc");
  for (const char* item : {"textures", "shaders", "music", "TimGM6mb.sf2"})
    fs::create_symlink(fs::canonical(fs::path(RUN_EDITOR_DIR) / item), program / item);
  fs::copy_file(CRASH_TOOL, program / "tools" / "crash_tool.so");
  const std::string game = dir.file("fuse.hlv");
  testsupport::writeFile(game, "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Fuse\">\r\n"
                               "<Fuse>\r\n <NextLevel = \"Fuse\">\r\n <MusicFile = \"aurora.mid\">\r\n"
                               " <Crasher>\r\n  <fuse = 66>\r\n </Crasher>\r\n</Fuse>\r\n");
  const fs::path state = dir.path() / "state";
  {
    Editor editor(dir.path().string(), x.display(), game, (program / "halcyra-editor").string());
    const std::string window = findWindow(x.display(), log);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - fuse.hlv", 20.0));
    pause(1.0);
    typeValue(x.display(), window, "6");  // 66 becomes 666
    int code = -1;
    ASSERT_TRUE(editor.waitForExit(20.0, &code)) << "the tool did not crash the editor";
    EXPECT_EQ(code, 128 + SIGSEGV);
  }
  const std::vector<std::string> lines = logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines.back(), ::testing::MatchesRegex(R"(\[ERROR\] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] \[CRASH\]: )"
                                                    R"(Crashed \(SIGSEGV\) in tool "crash_tool.so" while it was sent message 2)"));
  EXPECT_EQ(countOf(testsupport::readFile(log), "[ERROR]"), 1) << testsupport::readFile(log);
  const std::vector<fs::path> copies = recoveryCopies(state);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(normalised(copies[0]), normalised(game, "Fuse[1].Crasher[1].fuse", 666));

  // The next start names the tool and the message in its offer; Discard lets the copy go.
  Editor editor(dir.path().string(), x.display(), "", (program / "halcyra-editor").string());
  const std::string window = findWindow(x.display(), log);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForLog(log, "[RECOVERY.OFFER]", 20.0)) << testsupport::readFile(log);
  EXPECT_THAT(testsupport::readFile(log),
              HasSubstr("fuse.hlv, last changed ")) << testsupport::readFile(log);
  EXPECT_THAT(testsupport::readFile(log), HasSubstr(". That run crashed in the tool crash_tool.so (message 2)."));
  pause(1.0);
  testsupport::writeFile("editor_crash_offer.ppm", output(x.display(), "import -window " + window + " -depth 8 ppm:-"));
  run(x.display(), "xdotool mousemove --window " + window + " " + discardPoint() + " click 1");
  EXPECT_TRUE(waitForCopies(state, 0, 20.0));
  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(logLines().back(), END_BANNER);
}

}  // namespace
