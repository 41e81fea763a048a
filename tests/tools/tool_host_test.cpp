// The tool host with real shared libraries: loading and refusing, the message protocol and its
// order, lookups by name, rebuilding a level, and the per-frame pass.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/tree.h"
#include "gl_test_context.h"
#include "platform/library.h"
#include "platform/timer.h"
#include "test_support.h"
#include "tools/particles.h"
#include "tools/tool_host.h"
#include "tools/tool_paint.h"

namespace fs = std::filesystem;

// Lets the recording tool see what the host's frame clock holds while it draws.
extern "C" __attribute__((visibility("default"))) double HOSTTEST_FRAMECLOCK() { return TOOLS::frameClock; }

namespace {

// Time as the host reads it through TIMER. It moves when a test moves it, so every frame step is
// an exact number the test has chosen.
double fakeNow = 0.0;
double fakeClock() { return fakeNow; }

using RecordingFn = const char* (*)();
using ClearFn = void (*)();

// Fetches the text from the library's own exported function. It works on a handle from hold() even
// after the host has let go, because both handles refer to one loaded copy with one set of static
// data. A library without the function gives a marker text, so the comparison fails with something
// readable.
std::string recordingOf(void* library) {
  auto fn = reinterpret_cast<RecordingFn>(dlsym(library, "RECORDING"));
  return fn != nullptr ? fn() : "<no recording>";
}

void clearRecording(void* library) {
  if (auto fn = reinterpret_cast<ClearFn>(dlsym(library, "CLEARRECORDING"))) fn();
}

// Gives each test its own tools and textures folders, configuration and empty level tree. The
// host's state is global, so whatever one test leaves in TOOLS, APP::config or the environment
// would reach the next unless SetUp and TearDown put it back.
class ToolHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TIMER::SETCLOCKFORTESTS(fakeClock);
    fakeNow = 500.0;
    TOOLS::frameClock = 0.0;
    TOOLS::viewState = VIEWSTATE{};
    unsetenv("RECORDER_TEXTURE");
    fs::create_directory(toolDir());
    fs::create_directory(textureDir());
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);  // the user's own tools folder: empty
    TREE::CLEAR(APP::config);
    APP::config = TREE::INIT();
    // The slash at the end belongs to the value: the host's folder text and file name are joined
    // as they stand, as the user's folder test does with t->folder + t->file.
    TREE::SETSTRING(APP::config, "ToolFile", toolDir() + "/");
    TREE::SETSTRING(APP::config, "TextureFile", textureDir() + "/");
    level = TREE::INIT();
  }

  void TearDown() override {
    // Also needed when a test stopped early at an ASSERT with its tools still loaded. After a test
    // that unloaded by itself this is a second call, on an empty list.
    TOOLS::UNLOAD();
    for (void* h : held) dlclose(h);
    TREE::CLEAR(level);
    TREE::CLEAR(APP::config);
    TOOLS::frameClock = 0.0;
    TIMER::SETCLOCKFORTESTS(nullptr);
    unsetenv("RECORDER_TEXTURE");
    unsetenv("XDG_DATA_HOME");
  }

  std::string toolDir() const { return dir.file("tools"); }
  std::string textureDir() const { return dir.file("textures"); }

  // Copies a built test library into the tools folder. Each copy is a file of its own, so the
  // loader gives it its own static data: two copies of the recording tool keep two recordings.
  // copy_file throws when the target exists, so a test that reuses a name has to remove the old
  // file first.
  void install(const std::string& builtName, const std::string& asName) {
    fs::copy_file(std::string(TEST_TOOL_DIR) + "/" + builtName, toolDir() + "/" + asName);
  }

  // Keeps a library loaded after the host releases it, so its recording can still be read.
  void* hold(const std::string& asName) {
    // The loader counts references per file: the host's later load of this path gets the same
    // copy, and that copy outlives the host's release until TearDown closes this handle. Opening
    // it here sends no message, so the recording still begins with the host's message 1.
    void* h = dlopen((toolDir() + "/" + asName).c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(h, nullptr) << dlerror();
    held.push_back(h);
    return h;
  }

  bool stillLoaded(const std::string& asName) const {
    // RTLD_NOLOAD gives a handle just when the library is already in memory, and loads nothing.
    // That handle counts as a reference too, so it is closed at once; otherwise asking would
    // itself keep the library loaded.
    void* h = dlopen((toolDir() + "/" + asName).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) dlclose(h);
    return h != nullptr;
  }

  static int toolCount() {
    int n = 0;
    for (TOOL* t = TOOLS::toolList; t != nullptr; t = t->next) ++n;
    return n;
  }

  // One whole frame in the order the protocol expects: the blur pass sends message 10, then FRAME
  // sends 2, 7, 8 and 9. Tests that call FRAME alone therefore see a recording that starts with
  // message 2.
  void frame() {
    TOOLS::BLURPASS();
    TOOLS::FRAME(&TOOLS::viewState);
  }

  testsupport::LogCapture log;
  testsupport::TempDir dir;
  TREE::HEADER level;
  // One reference for each hold() call, given back in TearDown after the host's own.
  std::vector<void*> held;
};

TEST_F(ToolHostTest, ProtocolRunsInItsOrderFromLoadToUnload) {
  install("recording_tool.so", "recorder.so");
  void* recorder = hold("recorder.so");
  float volumes[16] = {};

  LOADTOOLS();
  ASSERT_EQ(toolCount(), 1);
  TOOLS::SETMUSIC(volumes);
  TOOLS::RESET();
  // Entered as speed, then size, and expected back as size, then speed.
  TREE::SETINT(level, "Recorder[1].speed", 3);
  TREE::SETINT(level, "Recorder[1].size", 10);
  TREE::SETINT(level, "Recorder[2].hue", 7);
  TOOLS::LOADLEVEL(level);
  frame();
  // A quarter is exact in binary, so the second frame's dt prints as 0.25 with no rounding tail.
  // The first frame gives dt=0 although the clock already stands at 500: time before loading does
  // not count as a frame.
  fakeNow += 0.25;
  frame();
  TOOLS::UNLOAD();
  EXPECT_EQ(TOOLS::toolList, nullptr);

  // Parameters go in the subtree's own order: newest entry first.
  EXPECT_EQ(recordingOf(recorder),
            "1 recorder.so len=5;6 texture;5 toolpaint=painter;5 music;3;"
            "4;5 1 size=10;5 1 speed=3;4;5 2 hue=7;"
            "10;2 held=0 pick=0 dist=-1 list=empty;7 tex=0 dt=0;8 tex=0;9 tex=0;"
            "10;2 held=0 pick=0 dist=-1 list=empty;7 tex=0 dt=0.25;8 tex=0;9 tex=0;"
            "0");
  EXPECT_EQ(log.messages("LOADTOOLS"), std::vector<std::string>{"Tool \"recorder.so\" instalized"});
  EXPECT_EQ(LOG::HASERROR(), 0);
}

TEST_F(ToolHostTest, HandsOverThePainterTheVolumesAndTheParticleHead) {
  install("recording_tool.so", "recorder.so");
  void* recorder = hold("recorder.so");
  LOADTOOLS();
  EXPECT_NE(recordingOf(recorder).find("5 toolpaint=painter"), std::string::npos) << recordingOf(recorder);
  float volumes[16] = {};
  TOOLS::SETMUSIC(volumes);
  EXPECT_EQ(volumes[15], 0.25f);  // the tool wrote into the array it was handed

  // The tool reports whether the particle list has a head, so one zeroed record is enough to turn
  // list=empty into list=full.
  PARTICLE* p = static_cast<PARTICLE*>(std::calloc(1, sizeof(PARTICLE)));
  PARTICLES::particleList = p;
  clearRecording(recorder);
  TOOLS::FRAME(&TOOLS::viewState);
  // The head is global and SetUp does not reset it, so it must be cleared before the record is
  // freed or later frames would be handed a dangling pointer.
  PARTICLES::particleList = nullptr;
  std::free(p);
  EXPECT_NE(recordingOf(recorder).find("2 held=0 pick=0 dist=-1 list=full"), std::string::npos);
}

TEST_F(ToolHostTest, TheShapePainterGoesOnlyToToolsThatAskForIt) {
  // A tool without WantsKey is asked nothing and sees no new key; one with it is asked about
  // "toolshape" right after the painter, and gets the shape painter only when it answers 1.
  struct Case {
    const char* what;
    const char* library;
    const char* wanted;  // RECORDER_WANTS, or null
    const char* expected;
  } cases[] = {
      {"an old tool", "recording_tool.so", nullptr, "5 toolpaint=painter"},
      {"a tool that wants nothing", "wanting_tool.so", nullptr, "5 toolpaint=painter;wants toolshape"},
      {"a tool that wants other keys", "wanting_tool.so", "music2", "5 toolpaint=painter;wants toolshape"},
      {"a tool that wants the shapes", "wanting_tool.so", "toolshape",
       "5 toolpaint=painter;wants toolshape;5 toolshape=shape"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before LOADTOOLS, because the tool is asked what it wants while it is being loaded.
    if (c.wanted != nullptr) setenv("RECORDER_WANTS", c.wanted, 1); else unsetenv("RECORDER_WANTS");
    const std::string asName = "recorder" + std::to_string(++n) + ".so";  // a library of its own each
    install(c.library, asName);
    void* recorder = hold(asName);
    LOADTOOLS();
    const std::string seen = recordingOf(recorder);
    // The messages before the painter carry the file name, which differs from case to case.
    // Comparing from here to the end also shows that nothing further was sent, such as a shape
    // painter nobody asked for.
    const size_t from = seen.find("5 toolpaint");
    ASSERT_NE(from, std::string::npos) << seen;
    EXPECT_EQ(seen.substr(from), c.expected);
    TOOLS::UNLOAD();
    // Without this the next round's LOADTOOLS would find two libraries in the folder.
    fs::remove(toolDir() + "/" + asName);
  }
  unsetenv("RECORDER_WANTS");
}

TEST_F(ToolHostTest, LibraryPathsAreFilesNeverSystemLibraryNames) {
  // A bare name means a file in the working directory; the system's folders are not searched.
  EXPECT_EQ(LIBRARY::LOAD("libm.so.6"), nullptr);
  EXPECT_EQ(LIBRARY::LOAD(""), nullptr);
  // The path of the maths library differs between systems, so it is asked of the loader through
  // the address of cos. The cast picks the double version among the overloads of std::cos.
  Dl_info where{};  // the same library by its full path loads
  ASSERT_NE(dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&std::cos)), &where), 0);
  // The file name itself must begin with libm: in "/lib/libm.so.6" the name is found at 5 and the
  // last slash at 4. If cos came from somewhere else, the test stops here instead of loading the
  // wrong file.
  ASSERT_EQ(std::string(where.dli_fname).find("libm"), std::string(where.dli_fname).rfind('/') + 1);
  void* system = LIBRARY::LOAD(where.dli_fname);
  ASSERT_NE(system, nullptr);
  EXPECT_NE(LIBRARY::SYMBOL(system, "cos"), nullptr);
  EXPECT_EQ(LIBRARY::SYMBOL(system, "no_such_symbol_here"), nullptr);
  LIBRARY::RELEASE(system);
}

TEST_F(ToolHostTest, BrokenFilesAreLoggedReleasedAndLeftOut) {
  install("recording_tool.so", "recorder.so");
  install("refusing_tool.so", "refusing.so");
  install("mainless_tool.so", "mainless.so");
  testsupport::writeFile(toolDir() + "/notalibrary.so", "this is plain text, not a shared library\n");
  install("recording_tool.so", ".hidden.so");                  // hidden: never listed
  fs::create_directory(toolDir() + "/folder.so");              // a folder: never listed
  install("refusing_tool.so", "refusing.so.txt");              // does not match *.so

  LOADTOOLS();

  // Each failure with why: the loader's own words for a file that is no library.
  auto messages = log.messages("LOADTOOLS");
  // The order in which the folder is listed is not fixed. Sorted, the three "Load Tool" lines come
  // first by file name, and "Tool" follows because L sorts before T.
  std::sort(messages.begin(), messages.end());
  // Seven entries lie in the folder but four lines are logged: the hidden file, the folder and the
  // .txt are passed over without a word.
  ASSERT_EQ(messages.size(), 4u) << log.text();
  EXPECT_EQ(messages[0], "Load Tool \"mainless.so\" failed: it has no Main");
  // rfind with position 0 tests for a prefix. The rest of the line is the loader's own wording.
  EXPECT_EQ(messages[1].rfind("Load Tool \"notalibrary.so\" failed: " + toolDir() + "/notalibrary.so: ", 0), 0u)
      << messages[1];
  EXPECT_THAT(messages[1], ::testing::HasSubstr("file too short"));
  EXPECT_EQ(messages[2], "Load Tool \"refusing.so\" failed: its Main answered 0 to message 1");
  EXPECT_EQ(messages[3], "Tool \"recorder.so\" instalized");
  EXPECT_EQ(log.count("[ERROR]"), 3);
  EXPECT_EQ(LOG::HASERROR(), -1);
  ASSERT_EQ(toolCount(), 1);
  // The name is the one the tool gives itself, not its file name recorder.so.
  EXPECT_EQ(TOOLS::NAMES(), std::vector<std::string>{"Recorder"});
  // A file that loaded but was turned down must be released as well, or its library would stay in
  // memory with no record in the list to free it by.
  EXPECT_FALSE(stillLoaded("refusing.so"));
  EXPECT_FALSE(stillLoaded("mainless.so"));
  EXPECT_FALSE(stillLoaded(".hidden.so"));
  EXPECT_TRUE(stillLoaded("recorder.so"));
}

TEST_F(ToolHostTest, EmptyOrMissingToolFolderLoadsNothingAndLogsNothing) {
  LOADTOOLS();
  EXPECT_EQ(TOOLS::toolList, nullptr);
  // The first load met a folder that exists but is empty, this one a folder that does not exist.
  // Both count as having no tools, not as an error.
  TREE::SETSTRING(APP::config, "ToolFile", dir.file("nowhere") + "/");
  LOADTOOLS();
  EXPECT_EQ(TOOLS::toolList, nullptr);
  TOOLS::FRAME(&TOOLS::viewState);
  TOOLS::RESET();
  EXPECT_EQ(TOOLS::CREATEINSTANCE("Recorder"), 0);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ToolHostTest, OfTwoToolsWithOneNameTheOneLoadedLaterAnswers) {
  install("recording_tool.so", "first.so");
  install("recording_tool.so", "second.so");
  void* libraries[2] = {hold("first.so"), hold("second.so")};
  LOADTOOLS();
  ASSERT_EQ(toolCount(), 2);

  // The listing decides the order; the log tells which came last.
  auto messages = log.messages("LOADTOOLS");
  ASSERT_EQ(messages.size(), 2u);
  // One line is logged per tool as it loads, so the second line names the later one.
  const bool secondLoadedLast = messages[1] == "Tool \"second.so\" instalized";
  void* later = secondLoadedLast ? libraries[1] : libraries[0];
  void* earlier = secondLoadedLast ? libraries[0] : libraries[1];
  // New records go to the head of the list and lookups start there, which is why the later tool
  // answers.
  EXPECT_EQ(TOOLS::toolList->library, later);
  clearRecording(later);
  clearRecording(earlier);

  EXPECT_EQ(TOOLS::CREATEINSTANCE("Recorder"), 1);
  TOOLS::SETPARAM("Recorder", 1, "size", 12);
  EXPECT_EQ(TOOLS::GETPARAM("Recorder", 1, "size"), 12);
  // The GETPARAM above leaves no entry in the recording.
  EXPECT_EQ(recordingOf(later), "4;5 1 size=12");
  EXPECT_EQ(recordingOf(earlier), "");

  // Rebuilding a level passes both records and so creates the instances twice, both in the later.
  clearRecording(later);
  TREE::SETINT(level, "Recorder[1].size", 4);
  TOOLS::LOADLEVEL(level);
  // Instance 1 is still there from CREATEINSTANCE, as no reset came between. The level's single
  // Recorder[1] therefore becomes instances 2 and 3, one for each of the two records, and each
  // gets its size under its own new number.
  EXPECT_EQ(recordingOf(later), "4;5 2 size=4;4;5 3 size=4");
  EXPECT_EQ(recordingOf(earlier), "");
}

// The user's tools folder beside the configured one: its files load after the configured ones (so
// they answer first), a file of the same name is loaded from the user's folder only, and the log
// says which one was left out. A configuration that names the user's folder itself loads it once.
// (docs/tools.md, "1. Where tools live".)
TEST_F(ToolHostTest, TheUsersToolsLoadBesideTheConfiguredOnesAndWinOverOnesOfTheSameName) {
  // Lies under the folder SetUp put into XDG_DATA_HOME. The other tests leave it uncreated.
  const std::string users = dir.file("data/halcyra-editor/tools");
  fs::create_directories(users);
  install("recording_tool.so", "recorder.so");
  install("recording_tool.so", "shared.so");
  fs::copy_file(std::string(TEST_TOOL_DIR) + "/recording_tool.so", users + "/shared.so");
  fs::copy_file(std::string(TEST_TOOL_DIR) + "/recording_tool.so", users + "/mine.so");
  LOADTOOLS();

  std::vector<std::string> loaded;
  for (const TOOL* t = TOOLS::toolList; t != nullptr; t = t->next) loaded.push_back(t->folder + t->file);
  // Four files but three records: shared.so of the configured folder is left out.
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[2], toolDir() + "/recorder.so");
  // The two files of the user's folder may be listed in either order, so just those are sorted.
  // The configured tool's place at the tail has been checked before this.
  std::sort(loaded.begin(), loaded.begin() + 2);
  EXPECT_EQ(loaded[0], users + "/mine.so") << "the user's come last, at the head";
  EXPECT_EQ(loaded[1], users + "/shared.so");
  EXPECT_EQ(log.count("[LOADTOOLS]: Tool \"shared.so\" of the user's folder \"" + users + "/\" is used in place of the one in \"" +
                      toolDir() + "/\""),
            1);
  EXPECT_EQ(log.count("is used in place"), 1) << "only for the name both folders hold";
  EXPECT_EQ(log.count("instalized"), 3);

  TOOLS::UNLOAD();
  TREE::SETSTRING(APP::config, "ToolFile", users + "/");
  // A fresh capture, so the counts below cover the second load alone: 2 tools, not these added to
  // the earlier 3.
  testsupport::LogCapture again;
  LOADTOOLS();
  EXPECT_EQ(again.count("instalized"), 2) << "one folder named twice";
  EXPECT_EQ(again.count("is used in place"), 0);
}

TEST_F(ToolHostTest, LoadLevelStopsAtTheFirstMissingNumberAndRoundsHalfToEven) {
  install("recording_tool.so", "recorder.so");
  void* recorder = hold("recorder.so");
  LOADTOOLS();
  TOOLS::RESET();
  // Drops the load messages and the reset's 3, so the expected text starts with the first
  // instance.
  clearRecording(recorder);

  TREE::SETSTRING(level, "Recorder[1].speed", "7.5");  // text: converted as a number
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and the text 7.5
  // gives 8. Rounding halves away from zero would give 3 and -3 for the first and third.
  TREE::SETDOUBLE(level, "Recorder[1].size", 2.5);
  TREE::SETDOUBLE(level, "Recorder[1].hue", 3.5);
  TREE::SETDOUBLE(level, "Recorder[1].spin", -2.5);
  TREE::SETINT(level, "Recorder[2]", 5);               // not a subtree: an instance without parameters
  TREE::SETINT(level, "Recorder[4].speed", 9);         // after the gap at 3: never created
  TREE::SETINT(level, "Other[1].speed", 1);            // no tool has this name
  TOOLS::LOADLEVEL(level);

  // Instance 1 gets its four parameters newest first; the last 4 is instance 2, which has none.
  // Nothing follows for Recorder[4] or Other.
  EXPECT_EQ(recordingOf(recorder), "4;5 1 spin=-2;5 1 hue=4;5 1 size=2;5 1 speed=8;4");
  EXPECT_EQ(TOOLS::GETPARAM("Recorder", 1, "speed"), 8);
  EXPECT_EQ(TOOLS::GETPARAM("Recorder", 2, "speed"), 0);
}

TEST_F(ToolHostTest, EmptyInstanceSubtreeCreatesTheInstanceWithoutParameters) {
  install("recording_tool.so", "recorder.so");
  void* recorder = hold("recorder.so");
  LOADTOOLS();
  TREE::SETINT(level, "Recorder[1].speed", 1);
  // Deleting the one entry leaves an empty subtree behind. The ASSERT below makes sure of that,
  // since without the subtree LOADLEVEL would find no first instance at all.
  TREE::DELETE(level, "Recorder[1].speed");
  ASSERT_TRUE(TREE::EXISTS(level, "Recorder[1]"));
  clearRecording(recorder);
  TOOLS::LOADLEVEL(level);
  EXPECT_EQ(recordingOf(recorder), "4");
}

TEST_F(ToolHostTest, LookupsAnswerTheTextsAndNumbersTheLevelPanelNeeds) {
  install("recording_tool.so", "recorder.so");
  LOADTOOLS();
  EXPECT_EQ(TOOLS::NAMES(), std::vector<std::string>{"Recorder"});
  // Parameters are numbered from 1, so 4 is the last valid number and 5 is the first one past the
  // end.
  EXPECT_EQ(TOOLS::NUMPARAM("Recorder"), 4);
  EXPECT_EQ(TOOLS::PARAMNAME("Recorder", 1), "speed");
  EXPECT_EQ(TOOLS::PARAMNAME("Recorder", 4), "spin");
  EXPECT_EQ(TOOLS::PARAMNAME("Recorder", 5), "");  // answered with 0
  EXPECT_EQ(TOOLS::GETTEXT("Recorder", 0, "param2"), "size");

  TOOLS::RESET();
  EXPECT_EQ(TOOLS::CREATEINSTANCE("Recorder"), 1);
  EXPECT_EQ(TOOLS::CREATEINSTANCE("Recorder"), 2);
  TOOLS::SETPARAM("Recorder", 2, "hue", -40);
  EXPECT_EQ(TOOLS::GETPARAM("Recorder", 2, "hue"), -40);
  TOOLS::RESET();
  EXPECT_EQ(TOOLS::CREATEINSTANCE("Recorder"), 1);  // counted anew after each reset

  // Names compare byte for byte, with case.
  EXPECT_EQ(TOOLS::CREATEINSTANCE("recorder"), 0);
  EXPECT_EQ(TOOLS::GETPARAM("recorder", 1, "numparam"), 0);
  EXPECT_EQ(TOOLS::NUMPARAM(""), 0);
  EXPECT_EQ(TOOLS::GETTEXT("Nobody", 0, "param1"), "");
  // There is no result to compare: a value for an unknown tool has to be dropped without harm.
  TOOLS::SETPARAM("Nobody", 1, "hue", 3);
}

TEST_F(ToolHostTest, FrameSetsTheHeldItemAndResetsThePickBeforeMessageTwo) {
  install("recording_tool.so", "recorder.so");
  void* recorder = hold("recorder.so");
  LOADTOOLS();
  struct Case {
    int32_t buttons;
    int32_t hover;
    const char* seen;
  } cases[] = {
      {1, 7, "2 held=7 pick=0 dist=-1"},
      {0, 7, "2 held=0 pick=0 dist=-1"},
      {2, 7, "2 held=0 pick=0 dist=-1"},  // only the left button holds
      {1, 0, "2 held=0 pick=0 dist=-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seen);
    TOOLS::viewState.mouseButtons = c.buttons;
    TOOLS::viewState.hoverItem = c.hover;
    // Stale values on purpose: the tool must see 0 and -1, or a pick from the last frame would
    // survive into this one.
    TOOLS::viewState.pickItem = 99;  // left from the previous frame
    TOOLS::viewState.pickDistance = 3.0f;
    clearRecording(recorder);
    TOOLS::FRAME(&TOOLS::viewState);
    EXPECT_EQ(recordingOf(recorder).rfind(c.seen, 0), 0u) << recordingOf(recorder);
    EXPECT_EQ(TOOLS::viewState.hoverItem, c.hover);  // never written by the host
  }
}

TEST_F(ToolHostTest, FrameClockPassesTheSecondsSinceThePreviousFrame) {
  install("recording_tool.so", "recorder.so");
  void* recorder = hold("recorder.so");
  LOADTOOLS();
  // All are sums of powers of two, so adding them to 500 and subtracting again loses nothing and
  // the printed dt matches exactly. A step of 0.1 would come back with a rounding error.
  const double steps[] = {0.0, 0.5, 0.015625, 2.0};
  const char* expected[] = {"dt=0;", "dt=0.5;", "dt=0.015625;", "dt=2;"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    fakeNow += steps[i];
    clearRecording(recorder);
    TOOLS::FRAME(&TOOLS::viewState);
    // The semicolon in the expected text matters: without it "dt=0" would also be found in
    // "dt=0.5".
    EXPECT_NE(recordingOf(recorder).find(expected[i]), std::string::npos) << recordingOf(recorder);
    // One variable serves two purposes: while the tools draw it holds the seconds since the last
    // frame, and afterwards the time read, from which the next frame's difference is taken.
    EXPECT_DOUBLE_EQ(TOOLS::frameClock, fakeNow);  // between frames: the time read
  }
}

// 2 × 2 uncompressed 32-bit TGA.
std::string tinyTga() {
  // Built from a list of bytes because a string literal would end at its first zero.
  std::string bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
  for (int i = 0; i < 4; ++i) bytes += std::string{char(40), char(80), char(120), char(255)};
  return bytes;
}

TEST_F(ToolHostTest, TextureAnswerIsLoadedFromTheTextureFolder) {
  // Making a texture needs a current context. It lives until the end of the test body, and the
  // UNLOAD in each round comes before that.
  testsupport::GlTestContext gl;
  testsupport::writeFile(textureDir() + "/badge.tga", tinyTga());
  struct Case {
    const char* answer;  // nullptr: the tool answers 0
    bool made;
    int errors;
  } cases[] = {{"badge.tga", true, 0}, {nullptr, false, 0}, {"missing.bmp", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer != nullptr ? c.answer : "(none)");
    // A capture per round, so an error logged for one answer is not counted again for the next.
    testsupport::LogCapture caseLog;
    if (c.answer != nullptr) {
      setenv("RECORDER_TEXTURE", c.answer, 1);
    } else {
      unsetenv("RECORDER_TEXTURE");
    }
    install("recording_tool.so", "recorder.so");
    void* recorder = hold("recorder.so");
    LOADTOOLS();
    ASSERT_EQ(toolCount(), 1);
    // Copied now because the record is gone after UNLOAD.
    const uint32_t texture = TOOLS::toolList->texture;
    auto messages = caseLog.messages("LOADTOOLS");
    if (c.answer == nullptr) {
      EXPECT_EQ(messages, std::vector<std::string>{"Tool \"recorder.so\" instalized"});
    } else {
      // The line is logged for a failed load too, then with ID 0. The error itself comes under
      // another heading, which is why it shows in the [ERROR] count but not among these messages.
      EXPECT_EQ(messages, (std::vector<std::string>{"Create Texture con ID " + std::to_string(texture),
                                                    "Tool \"recorder.so\" instalized"}));
    }
    EXPECT_EQ(texture != 0, c.made);
    EXPECT_EQ(caseLog.count("[ERROR]"), c.errors);

    clearRecording(recorder);
    TOOLS::FRAME(&TOOLS::viewState);
    const std::string tex = "tex=" + std::to_string(texture);
    EXPECT_NE(recordingOf(recorder).find("7 " + tex), std::string::npos);
    EXPECT_NE(recordingOf(recorder).find("9 " + tex), std::string::npos);

    TOOLS::UNLOAD();
    // The next round installs a new file under the same path. With the old library still held, the
    // loader could hand back that copy, with its old recording, instead of opening the new file.
    for (void* h : held) dlclose(h);
    // Keeps TearDown from closing the same handles a second time.
    held.clear();
    fs::remove(toolDir() + "/recorder.so");
  }
}

TEST_F(ToolHostTest, UnloadSendsZeroAndReleasesEveryLibrary) {
  // Neither library is held here: an extra reference would keep it in memory after UNLOAD, and the
  // checks below could not tell whether the host released its own.
  install("recording_tool.so", "a.so");
  install("recording_tool.so", "b.so");
  LOADTOOLS();
  ASSERT_EQ(toolCount(), 2);
  EXPECT_TRUE(stillLoaded("a.so"));
  TOOLS::UNLOAD();
  EXPECT_EQ(TOOLS::toolList, nullptr);
  EXPECT_FALSE(stillLoaded("a.so"));
  EXPECT_FALSE(stillLoaded("b.so"));
}

}  // namespace
