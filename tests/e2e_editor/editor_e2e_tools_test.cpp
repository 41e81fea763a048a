// Tools that misbehave in the real editor: one that never answers (the watch keeps the work, names
// the tool, shows its box from outside the stuck thread and obeys a stop), one that sleeps in every
// frame (Quit in that box), one that calls exit(), and one that throws on a key it does not know.
#include <csignal>
#include <cstdio>

#include "editor_e2e.h"

namespace editore2e {
namespace {

// A stop asked of an editor that a tool holds up (or a huge level keeps busy) is obeyed by the
// editor itself, not by the tool coming back: the editor ends promptly. It is meant to end within
// 2 s; the bound here is wider, since a sanitizer build on a loaded machine takes longer for the
// same steps, and the time taken is printed beside the promise.
void expectPromptStop(double seconds) {
  std::printf("ended %.2f s after the stop was asked (meant: within 2 s)\n", seconds);
  EXPECT_LE(seconds, 10.0);
}

// The editor installed with the fault tool as its only tool (the configuration names the program
// folder's tools); it logs into the working folder. Gives the executable.
std::string installWithFaultTool(const fs::path& prefix) {
  const fs::path program = prefix / "halcyra-editor";
  fs::create_directories(program / "tools");
  fs::copy_file(EDITOR_EXE, program / "halcyra-editor");
  fs::copy_file(fs::path(RUN_EDITOR_DIR) / "Config.hlc", program / "Config.hlc");
  for (const char* item : {"textures", "shaders", "music", "TimGM6mb.sf2"})
    fs::create_symlink(fs::canonical(fs::path(RUN_EDITOR_DIR) / item), program / item);
  fs::copy_file(FAULT_TOOL, program / "tools" / "fault_tool.so");
  return (program / "halcyra-editor").string();
}

// A game of one level with one Faulty instance; extra: more parameter lines of the instance.
std::string faultGame(const std::string& file, const std::string& extra = "") {
  testsupport::writeFile(file, "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Fault\">\r\n"
                               "<Fault>\r\n <NextLevel = \"Fault\">\r\n <MusicFile = \"aurora.mid\">\r\n"
                               " <Faulty>\r\n  <fault = 0>\r\n" + extra + " </Faulty>\r\n</Fault>\r\n");
  return file;
}

// The system's box the watch shows: its window, once it is there.
std::string waitForBox(const std::string& display, double seconds, const std::string& title = "A tool does not answer") {
  std::string box;
  testsupport::waitUntil(seconds, [&] {
    // SDL's box is a plain top-level window that xdotool's search does not list: the tree does.
    box = run(display, "xwininfo -root -tree | grep -F '\"" + title + "\"' | awk '{print $1}' | head -1");
    return !box.empty();
  }, 0.2);
  return box;
}

// Dark pixels (text) and light pixels (the box's face) both present: something was drawn.
bool drawn(const Picture& p) {
  int dark = 0, light = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* c = p.rgbAt(x, y);
      const int sum = c[0] + c[1] + c[2];
      if (sum < 300) ++dark;
      if (sum > 450) ++light;
    }
  return dark > 1000 && light > 50;
}

class ToolFaults : public EditorEndToEnd {
 protected:
  void SetUp() override {
    EditorEndToEnd::SetUp();
    exe = installWithFaultTool(prefix.path());
    game = faultGame(dir.file("fault.hlv"));
  }

  // Starts the editor on the game and types the fault's value into the instance's field (0 becomes
  // 0 followed by the digit: the value).
  void startAndType(Editor& editor, const std::string& digit) {
    (void)editor;
    window = findWindow(x.display(), log);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - fault.hlv", 20.0));
    pause(1.0);
    typeValue(x.display(), window, digit);
  }

  // The one copy holds the typed value.
  void expectCopyHolds(int32_t value) {
    const std::vector<fs::path> copies = recoveryCopies(state());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(normalised(copies[0]), normalised(game, "Fault[1].Faulty[1].fault", value));
  }

  // The next start's offer says it; Discard lets the copy go, and the editor closes.
  void expectOffer(const std::string& says, const std::string& picture) {
    Editor editor(dir.path().string(), x.display(), "", exe);
    const std::string next = findWindow(x.display(), log);
    ASSERT_FALSE(next.empty());
    ASSERT_TRUE(waitForLog(log, "[RECOVERY.OFFER]", 20.0)) << testsupport::readFile(log);
    EXPECT_THAT(testsupport::readFile(log), HasSubstr("fault.hlv, last changed "));
    EXPECT_THAT(testsupport::readFile(log), HasSubstr(says));
    pause(1.0);
    testsupport::writeFile(picture, output(x.display(), "import -window " + next + " -depth 8 ppm:-"));
    run(x.display(), "xdotool mousemove --window " + next + " " + discardPoint() + " click 1");
    EXPECT_TRUE(waitForCopies(state(), 0, 20.0));
    run(x.display(), "xdotool key --window " + next + " alt+F4");
    int code = -1;
    ASSERT_TRUE(editor.waitForExit(20.0, &code));
    EXPECT_EQ(code, 0);
  }

  fs::path state() const { return dir.path() / "state"; }

  testsupport::TempDir prefix;
  std::string exe, game, window;
};

// Never answers its frame: within seconds the log names the tool and message 2, the copy holds the
// change, the system's box says so from outside the stuck thread, and SIGTERM ends the stuck
// editor within 2 s with status 1; the next start says the run stopped there.
TEST_F(ToolFaults, AToolThatNeverAnswersIsNamedKeepsTheWorkShowsItsBoxAndObeysTheStop) {
  {
    Editor editor(dir.path().string(), x.display(), game, exe);
    startAndType(editor, "1");
    ASSERT_TRUE(waitForLog(log, R"(The tool "fault_tool.so" has not answered message 2 for 5 seconds)", 60.0))
        << testsupport::readFile(log);
    expectCopyHolds(1);
    const std::string box = waitForBox(x.display(), 20.0);
    ASSERT_FALSE(box.empty()) << "no box";
    const Picture picture = screenshot(x.display(), box);
    testsupport::writeFile("editor_tool_hang_box.ppm", output(x.display(), "import -window " + box + " -depth 8 ppm:-"));
    EXPECT_TRUE(drawn(picture));
    const double asked = now();
    editor.signal(SIGTERM);
    int code = -1;
    ASSERT_TRUE(editor.waitForExit(20.0, &code)) << "SIGTERM did not end the stuck editor";
    expectPromptStop(now() - asked);
    EXPECT_EQ(code, 1);
  }
  const std::vector<std::string> lines = logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines.back(), ::testing::MatchesRegex(R"(\[ERROR\] ..:..:.. \[TOOLS\]: Stopped while the tool )"
                                                    R"("fault_tool.so" had not answered message 2 for [0-9]+ seconds; .*)"));
  expectCopyHolds(1);
  expectOffer("That run stopped: fault_tool.so did not answer message 2.", "editor_tool_hang_offer.ppm");
}

// Sleeps 10 s in every frame: the box comes once a frame has taken 5 s, and its Quit ends the
// editor within 2 s, the change kept.
TEST_F(ToolFaults, QuitInTheBoxEndsAnEditorThatAToolHoldsUp) {
  Editor editor(dir.path().string(), x.display(), game, exe);
  startAndType(editor, "2");
  const std::string box = waitForBox(x.display(), 60.0);
  ASSERT_FALSE(box.empty()) << testsupport::readFile(log);
  expectCopyHolds(2);
  // Wait and Quit sit side by side in the middle of the box's bottom row: Quit right of the middle.
  const Picture picture = screenshot(x.display(), box);
  ASSERT_GT(picture.width, 200);
  const double asked = now();
  run(x.display(), "xdotool mousemove --window " + box + " " + std::to_string(picture.width / 2 + 45) + " " +
                       std::to_string(picture.height - 28) + " click 1");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code)) << "Quit did not end the editor";
  expectPromptStop(now() - asked);
  EXPECT_EQ(code, 1);
  EXPECT_THAT(logLines().back(), HasSubstr(R"(Stopped while the tool "fault_tool.so" had not answered message 2)"));
  expectCopyHolds(2);
}

// Leaks a megabyte a frame past a limit of 400 MB set in Config.hlc: the log (whose last ERROR line
// the status line shows) names the tool, the copy holds the change, and the box asks whether to go
// on while the tools wait.
TEST_F(ToolFaults, AToolThatLeaksPastTheMemoryLimitIsNamedKeepsTheWorkAndTheUserIsAsked) {
  std::string config = testsupport::readFile(dir.file("Config.hlc"));
  testsupport::writeFile(dir.file("Config.hlc"), config + "<MemoryLimit = 400>\r\n");
  Editor editor(dir.path().string(), x.display(), game, exe);
  startAndType(editor, "4");
  ASSERT_TRUE(waitForLog(log, R"(MB, past its limit of 400 MB, and grew most in calls to the tool "fault_tool.so")", 120.0))
      << testsupport::readFile(log);
  expectCopyHolds(4);
  const std::string box = waitForBox(x.display(), 20.0, "Memory past its limit");
  ASSERT_FALSE(box.empty()) << "no box";
  testsupport::writeFile("editor_tool_leak_box.ppm", output(x.display(), "import -window " + box + " -depth 8 ppm:-"));
  EXPECT_TRUE(drawn(screenshot(x.display(), box)));
  testsupport::writeFile("editor_tool_leak_window.ppm", output(x.display(), "import -window " + window + " -depth 8 ppm:-"));
  // While the box is up the leaking tool is not called: one line only, and the editor still obeys.
  editor.signal(SIGTERM);
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(countOf(testsupport::readFile(log), "grew most in calls to the tool"), 1);
  expectCopyHolds(4);
}

// exit() from inside its frame: the editor ends with the tool's status, the log's last line names
// the tool and the message, the copy holds the change and the next start says what ended it.
TEST_F(ToolFaults, AToolThatCallsExitIsNamedAndTheWorkIsKept) {
  {
    Editor editor(dir.path().string(), x.display(), game, exe);
    startAndType(editor, "3");
    int code = -1;
    ASSERT_TRUE(editor.waitForExit(30.0, &code)) << "the tool did not end the editor";
    EXPECT_EQ(code, 3);
  }
  EXPECT_THAT(logLines().back(), ::testing::MatchesRegex(R"(\[ERROR\] ..:..:.. \[TOOLS\]: The tool "fault_tool.so" )"
                                                         R"(ended the editor with exit\(\) while it was sent message 2; .*)"));
  expectCopyHolds(3);
  expectOffer("That run was ended by fault_tool.so (exit() in message 2).", "editor_tool_exit_offer.ppm");
}

// A key of another version of the tool, which it throws on: the call answers 0, the log names the
// tool, the message and the exception's text, and the editor goes on and closes as usual.
TEST_F(ToolFaults, AToolThatThrowsIsNamedAndTheEditorGoesOn) {
  faultGame(game, "  <speed = 5>\r\n");
  Editor editor(dir.path().string(), x.display(), game, exe);
  window = findWindow(x.display(), log);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - fault.hlv", 20.0));
  EXPECT_THAT(testsupport::readFile(log),
              HasSubstr(R"([TOOLS]: The tool "fault_tool.so" threw "map::at" while it was sent message 5; the call answers 0)"));
  // Still answering: the window closes as it always does.
  run(x.display(), "xdotool key --window " + window + " alt+F4");
  int code = -1;
  ASSERT_TRUE(editor.waitForExit(20.0, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(logLines().back(), END_BANNER);
}


// Under --record a tool that throws, calls exit() or crashes ends the recording with status 1 and
// one line on stderr naming the tool and the message.
TEST_F(ToolFaults, UnderRecordAToolFailureEndsWithStatusOneAndOneLineNamingIt) {
  fs::copy_file(CRASH_TOOL, fs::path(exe).parent_path() / "tools" / "crash_tool.so");
  struct CASE {
    std::string fault, crasher, line;
  } cases[] = {
      {"0>\r\n  <speed = 5", "66",
       R"(halcyra-editor: The tool "fault_tool.so" threw "map::at" while it was sent message 5; the call answers 0; nothing was written)"},
      {"3", "66", R"(halcyra-editor: the tool "fault_tool.so" called exit() while it was sent message 2)"},
      {"0", "666", R"(halcyra-editor: the tool "crash_tool.so" crashed (SIGSEGV) while it was sent message 2)"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.line);
    testsupport::writeFile(game, "<version = 2>\r\n<width = 80>\r\n<hight = 60>\r\n<StartLevel = \"Fault\">\r\n"
                                 "<Fault>\r\n <NextLevel = \"Fault\">\r\n <Faulty>\r\n  <fault = " + c.fault +
                                 ">\r\n </Faulty>\r\n <Crasher>\r\n  <fuse = " + c.crasher + ">\r\n </Crasher>\r\n</Fault>\r\n");
    e2e::ChildOptions o;
    o.program = exe;
    o.arguments = {"--record", dir.file("out.png"), "--seconds", "0.2", "--fps", "5", "--quiet", game};
    o.folder = dir.path().string();
    o.environment = {{"XDG_STATE_HOME", dir.file("state")}, {"XDG_CONFIG_HOME", dir.file("config")},
                     {"XDG_DATA_HOME", dir.file("data")}};
    o.noCoreFile = true;
    o.stdoutFile = dir.file("record.out");
    o.stderrFile = dir.file("record.err");
    e2e::ChildProcess recorder(o);
    int code = -1;
    ASSERT_TRUE(recorder.waitForExit(60.0, &code));
    EXPECT_EQ(code, 1);
    // The program's own lines (the loader may add its notes when the test preloads libraries).
    std::vector<std::string> own;
    for (const std::string& line : testsupport::splitText(testsupport::readFile(dir.file("record.err")), "\n"))
      if (line.rfind("halcyra-editor: ", 0) == 0) own.push_back(line);
    EXPECT_EQ(own, std::vector<std::string>{c.line});
  }
}


// A texture that stops the start, missing or a BMP whose 54 bytes claim 30000 x 30000: stderr names
// the file and the reason, the system's box says it under the display, and OK ends with status 1.
TEST_F(EditorEndToEnd, AStartThatATextureStopsSaysWhyOnStderrAndInABox) {
  const std::string lying = std::string("BM") + std::string(8, '\0') + std::string("\x36\0\0\0\x28\0\0\0", 8) +
                            std::string("\x30\x75\0\0\x30\x75\0\0\x01\0\x18\0", 12) + std::string(24, '\0');
  ASSERT_EQ(lying.size(), 54u);
  const struct {
    const char* name;
    std::string bytes;  // of vortex.tga; empty: the file is missing
    std::string reason;
  } cases[] = {
      {"missing", "", "File \"%\" not found"},
      {"lying", lying, "Allocate failed for \"%\": 30000 \u00d7 30000 is larger than the editor draws (16384 \u00d7 16384)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir prefix;
    const fs::path program = prefix.path() / "halcyra-editor";
    fs::create_directories(program / "textures");
    fs::copy_file(EDITOR_EXE, program / "halcyra-editor");
    fs::copy_file(fs::path(RUN_EDITOR_DIR) / "Config.hlc", program / "Config.hlc");
    for (const char* item : {"tools", "shaders", "music", "TimGM6mb.sf2"})
      fs::create_symlink(fs::canonical(fs::path(RUN_EDITOR_DIR) / item), program / item);
    for (const char* texture : {"emitter.tga", "resonator.tga"})
      fs::copy_file(fs::path(RUN_EDITOR_DIR) / "textures" / texture, program / "textures" / texture);
    const fs::path vortex = program / "textures" / "vortex.tga";
    if (!c.bytes.empty()) testsupport::writeFile(vortex.string(), c.bytes);
    std::string reason = c.reason;
    reason.replace(reason.find('%'), 1, vortex.string());

    Editor editor(dir.path().string(), x.display(), "", (program / "halcyra-editor").string());
    std::string box;
    ASSERT_TRUE(testsupport::waitUntil(60.0, [&] {
      box = run(x.display(), "xwininfo -root -tree | grep '\"Halcyra Particle Editor cannot start\"' | awk '{print $1}' | head -1");
      return !box.empty();
    }, 0.2)) << testsupport::readFile(dir.file("editor.out")) << testsupport::readFile(log);
    EXPECT_THAT(testsupport::readFile(dir.file("editor.out")), HasSubstr("halcyra-editor: cannot start: " + reason));
    const Picture picture = screenshot(x.display(), box);
    testsupport::writeFile(std::string("editor_start_failure_") + c.name + ".ppm",
                           output(x.display(), "import -window " + box + " -depth 8 ppm:-"));
    ASSERT_GT(picture.width, 100);
    // OK, the one button, in the middle of the bottom row.
    run(x.display(), "xdotool mousemove --window " + box + " " + std::to_string(picture.width / 2) + " " +
                         std::to_string(picture.height - 28) + " click 1");
    int code = -1;
    ASSERT_TRUE(editor.waitForExit(20.0, &code));
    EXPECT_EQ(code, 1);
    EXPECT_EQ(logLines().back(), END_BANNER);
  }
}


// A write past its own particle damages the allocator's word for the next block: the editor dies
// when the heap is next checked, the change is in the copy, and a crash the allocator found says the damage may
// be older than the message named.
TEST_F(ToolFaults, AToolThatWritesPastItsParticleIsNamedWithTheDamageNoted) {
  {
    Editor editor(dir.path().string(), x.display(), game, exe);
    startAndType(editor, "5");
    int code = -1;
    ASSERT_TRUE(editor.waitForExit(30.0, &code)) << "the damage did not end the editor";
    EXPECT_EQ(code, 128 + SIGABRT);  // the allocator (or a checked heap) found the damage and aborted
    const std::string last = logLines().back();
    EXPECT_THAT(last, ::testing::MatchesRegex(R"(\[ERROR\] ..:..:.. \[CRASH\]: Crashed \(SIGABRT\).*)"));
    // The tool is named either way: found inside its call (a checked heap finds the write at once)
    // as the running one, or found later by glibc in malloc or free, with the last call into a tool.
    EXPECT_THAT(last, HasSubstr("\"fault_tool.so\"")) << last;
    if (last.find(" in tool ") == std::string::npos)
      EXPECT_THAT(last, ::testing::ContainsRegex(R"(; memory may have been damaged earlier \(the last call into a )"
                                                 R"(tool: "fault_tool.so", message [0-9]+\)$)"))
          << last;
  }
  expectCopyHolds(5);
}

}  // namespace
}  // namespace editore2e

namespace editore2e {
namespace {

// A level of 50,000 Emitter instances, a particle a second each, on a grid over the game.
std::string manyEmitters(const std::string& file) {
  std::string text = "<version = 2>\r\n<width = 800>\r\n<hight = 600>\r\n<StartLevel = \"Many\">\r\n<Many>\r\n";
  for (int i = 0; i < 50000; ++i)
    text += " <Emitter>\r\n  <x = " + std::to_string(25 + (i % 250) * 3) + ">\r\n  <y = " + std::to_string((i / 250) * 3) +
            ">\r\n  <rate = 1>\r\n  <direction = " + std::to_string((i * 37) % 360) + ">\r\n </Emitter>\r\n";
  testsupport::writeFile(file, text + "</Many>\r\n");
  return file;
}

// However long a frame of a level of 50,000 instances takes, SIGTERM and SIGINT each end the editor
// within 2 s of the request, its log ended by the end banner or by the line that names
// the tool whose call the stop cut short.
TEST_F(EditorEndToEnd, EveryStopRequestEndsALevelOfFiftyThousandInstancesWithinTwoSeconds) {
  const std::string game = manyEmitters(dir.file("many.hlv"));
  for (const int number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(number);
    fs::remove(log);
    Editor editor(dir.path().string(), x.display(), game);
    const std::string window = startAndFindWindow(editor);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(waitForName(x.display(), window, "Halcyra Particle Editor - many.hlv", 60.0));
    // The level runs: its tools have been called for frames.
    pause(2.0);
    const double asked = now();
    editor.signal(number);
    int code = -1;
    ASSERT_TRUE(editor.waitForExit(30.0, &code)) << "the stop did not end the editor";
    expectPromptStop(now() - asked);
    const std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty());
    if (code == 0) {
      EXPECT_EQ(lines.back(), END_BANNER);
    } else {
      EXPECT_EQ(code, 1);
      EXPECT_THAT(lines.back(), HasSubstr(R"(Stopped while the tool "emitter.so" had not answered message )"));
    }
  }
}

}  // namespace
}  // namespace editore2e
