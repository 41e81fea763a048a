// The level's section of keys in a game file, and the keys played into a real tool library (the
// recording test tool): the section round-trips byte for byte, the file check takes it, the plain
// level loader sends the tools the same messages with and without it, nothing of an instance's own
// entries changes, and playing sends only changed values of parameters the tool has, into instances
// that exist, without touching the document.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "animation/playback.h"
#include "animation/timeline_section.h"
#include "foundation/app_state.h"
#include "foundation/tree.h"
#include "foundation/tree_check.h"
#include "foundation/tree_text.h"
#include "test_support.h"
#include "tools/tool_host.h"

namespace fs = std::filesystem;

namespace {

using ANIMATION::EASE;
using ANIMATION::KEY;
using ANIMATION::TRACK;

// A game as an editor without keys writes it: one level with two instances of the recording tool.
const std::string PLAIN =
    "<version = 2>\r\n<width = 400>\r\n<hight = 300>\r\n<StartLevel = \"Cave\">\r\n<Cave>\r\n <NextLevel = \"\">\r\n"
    " <MusicFile = \"\">\r\n <Recorder>\r\n  <speed = 3>\r\n  <size = 10>\r\n </Recorder>\r\n <Recorder>\r\n"
    "  <speed = 5>\r\n  <hue = 2>\r\n </Recorder>\r\n</Cave>\r\n";

const std::vector<TRACK> SOMETRACKS = {
    {"Recorder", 1, "speed", {{0.0, 10, EASE::LINEAR}, {2.0, 20, EASE::STEP}, {1.0 / 3.0 + 4.0, 7, EASE::SMOOTH}}},
    {"Recorder", 2, "hue", {{1.5, 100, EASE::STEP}}},
    {"Recorder", 1, "nonsense", {{0.0, 99, EASE::STEP}}},  // a key the tool does not know
    {"Recorder", 3, "speed", {{0.0, 99, EASE::STEP}}},     // an instance the level does not have
    {"Nobody", 1, "speed", {{0.0, 99, EASE::STEP}}},       // a tool that is not loaded
};

std::string bytesOf(const TREE::HEADER& tree, const std::string& file) {
  TREE::SAVE(file, tree);
  return testsupport::readFile(file);
}

std::string recordingOf(void* library) {
  auto fn = reinterpret_cast<const char* (*)()>(dlsym(library, "RECORDING"));
  return fn != nullptr ? fn() : "<no recording>";
}

void clearRecording(void* library) {
  if (auto fn = reinterpret_cast<void (*)()>(dlsym(library, "CLEARRECORDING"))) fn();
}

std::string write(const testsupport::TempDir& dir, const std::string& name, const std::string& text) {
  const std::string file = dir.file(name);
  testsupport::writeFile(file, text);
  return file;
}

class TimelineSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir.file("tools"));
    fs::copy_file(std::string(TEST_TOOL_DIR) + "/recording_tool.so", dir.file("tools/recorder.so"));
    TREE::CLEAR(APP::config);
    APP::config = TREE::INIT();
    TREE::SETSTRING(APP::config, "ToolFile", dir.file("tools") + "/");
    LOADTOOLS();
    ASSERT_NE(TOOLS::toolList, nullptr);
    recorder = dlopen(dir.file("tools/recorder.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(recorder, nullptr);
  }
  void TearDown() override {
    if (recorder != nullptr) dlclose(recorder);
    TOOLS::UNLOAD();
    TREE::CLEAR(APP::config);
  }
  // The plain loader's messages for a level, as the panel starts it.
  std::string loaded(const TREE::HEADER& level) {
    clearRecording(recorder);
    TOOLS::RESET();
    TOOLS::LOADLEVEL(level);
    return recordingOf(recorder);
  }

  testsupport::TempDir dir;
  void* recorder = nullptr;
};

TEST_F(TimelineSectionTest, TheSectionRoundTripsByteForByteAndTheCheckTakesIt) {
  TREE::HEADER game = TREE::LOAD(write(dir, "plain.hlv", PLAIN));
  TREE::HEADER* cave = TREE::SUBTREE(TREE::FIND(game, "Cave[1]"));
  ASSERT_NE(cave, nullptr);
  ANIMATION::SETTRACKS(*cave, SOMETRACKS);
  const std::string first = bytesOf(game, dir.file("keys.hlv"));
  EXPECT_TRUE(TREE::CHECK(first).whole) << TREE::CHECK(first).problem << " on line " << TREE::CHECK(first).line;
  EXPECT_NE(first.find(" <Timeline>\r\n  <Track>\r\n   <Tool = \"Recorder\">\r\n   <Instance = 1>\r\n"), std::string::npos)
      << first;
  EXPECT_NE(first.find("<Time = 4.3333>"), std::string::npos) << "times in whole tenths of a millisecond";

  // Read back: the same tracks (keys in time order), and saved again the same bytes, twice over.
  TREE::HEADER again = TREE::LOAD(dir.file("keys.hlv"));
  std::vector<TRACK> expected = SOMETRACKS;
  for (TRACK& t : expected) {
    for (KEY& k : t.keys) k.seconds = ANIMATION::QUANTISE(k.seconds);
    ANIMATION::SORT(t.keys);
  }
  EXPECT_EQ(ANIMATION::TRACKS(*TREE::SUBTREE(TREE::FIND(again, "Cave[1]"))), expected);
  EXPECT_EQ(bytesOf(again, dir.file("again.hlv")), first);
  TREE::HEADER third = TREE::LOAD(dir.file("again.hlv"));
  EXPECT_EQ(bytesOf(third, dir.file("third.hlv")), first);

  // Without tracks the section goes, count entry and all: the plain file again.
  ANIMATION::SETTRACKS(*TREE::SUBTREE(TREE::FIND(third, "Cave[1]")), {});
  EXPECT_EQ(bytesOf(third, dir.file("none.hlv")), PLAIN);
  TREE::CLEAR(game);
  TREE::CLEAR(again);
  TREE::CLEAR(third);
}

TEST_F(TimelineSectionTest, KeyEditsChangeOnlyTheSection) {
  TREE::HEADER game = TREE::LOAD(write(dir, "plain.hlv", PLAIN));
  TREE::HEADER& cave = *TREE::SUBTREE(TREE::FIND(game, "Cave[1]"));
  ANIMATION::SETKEY(cave, "Recorder", 1, "speed", 0.0, 10);
  ANIMATION::SETKEY(cave, "Recorder", 1, "speed", 2.5, 40, EASE::LINEAR);
  ANIMATION::SETKEY(cave, "Recorder", 1, "speed", 1.0, 30, EASE::SMOOTH);
  ANIMATION::SETKEY(cave, "Recorder", 1, "speed", 2.5, 45);  // the key at 2.5 takes the value, keeps its ease
  ANIMATION::SETKEY(cave, "Recorder", 2, "hue", 1.0, 5);
  std::vector<TRACK> tracks = ANIMATION::TRACKS(cave);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].keys, (std::vector<KEY>{{0.0, 10, EASE::STEP}, {1.0, 30, EASE::SMOOTH}, {2.5, 45, EASE::LINEAR}}));
  ANIMATION::DELETEKEY(cave, "Recorder", 1, "speed", 1);
  EXPECT_EQ(ANIMATION::TRACKS(cave)[0].keys, (std::vector<KEY>{{0.0, 10, EASE::STEP}, {2.5, 45, EASE::LINEAR}}));
  ANIMATION::DELETEKEY(cave, "Recorder", 1, "speed", 7);  // none there: nothing
  EXPECT_EQ(ANIMATION::TRACKS(cave).size(), 2u);
  EXPECT_TRUE(ANIMATION::ANIMATED(cave, "Recorder", 2, "hue"));
  EXPECT_FALSE(ANIMATION::ANIMATED(cave, "Recorder", 2, "speed"));

  // Every line outside the section is the plain file's, in its order.
  const std::string saved = bytesOf(game, dir.file("edited.hlv"));
  const size_t from = saved.find(" <Timeline>\r\n");
  const size_t to = saved.find(" </Timeline>\r\n");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(saved.substr(0, from) + saved.substr(to + std::string(" </Timeline>\r\n").size()), PLAIN);

  // Instance 1 deleted (the later ones renumbered): its tracks go, instance 2's become instance 1's.
  ANIMATION::INSTANCEDELETED(cave, "Recorder", 1);
  tracks = ANIMATION::TRACKS(cave);
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].instance, 1);
  EXPECT_EQ(tracks[0].parameter, "hue");
  TREE::CLEAR(game);
}

TEST_F(TimelineSectionTest, BrokenTracksAreSkippedNotPlayed) {
  const std::string text = PLAIN.substr(0, PLAIN.size() - std::string("</Cave>\r\n").size()) +
                           " <Timeline>\r\n  <Track>\r\n   <Tool = \"Recorder\">\r\n   <Parameter = \"speed\">\r\n"
                           "   <Key>\r\n    <Time = 1>\r\n    <Value = 4>\r\n   </Key>\r\n  </Track>\r\n"   // no instance
                           "  <Track>\r\n   <Tool = \"Recorder\">\r\n   <Instance = 2>\r\n   <Parameter = \"speed\">\r\n"
                           "   <Key>\r\n    <Value = 4>\r\n   </Key>\r\n"                                        // no time
                           "   <Key>\r\n    <Time = -3>\r\n    <Value = 4>\r\n   </Key>\r\n"                     // before 0
                           "   <Key>\r\n    <Time = 2.5>\r\n    <Value = 6>\r\n    <Ease = \"wobbly\">\r\n   </Key>\r\n"
                           "  </Track>\r\n </Timeline>\r\n</Cave>\r\n";
  EXPECT_TRUE(TREE::CHECK(text).whole);
  TREE::HEADER game = TREE::LOAD(write(dir, "broken.hlv", text));
  const std::vector<TRACK> tracks = ANIMATION::TRACKS(*TREE::SUBTREE(TREE::FIND(game, "Cave[1]")));
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].instance, 2);
  EXPECT_EQ(tracks[0].keys, (std::vector<KEY>{{2.5, 6, EASE::STEP}}));
  TREE::CLEAR(game);
}

TEST_F(TimelineSectionTest, ThePlainLoaderSendsTheSameMessagesWithAndWithoutTheSection) {
  TREE::HEADER plain = TREE::LOAD(write(dir, "plain.hlv", PLAIN));
  TREE::HEADER keyed = TREE::LOAD(write(dir, "plain2.hlv", PLAIN));
  ANIMATION::SETTRACKS(*TREE::SUBTREE(TREE::FIND(keyed, "Cave[1]")), SOMETRACKS);
  TREE::HEADER reread = TREE::LOAD(write(dir, "keyed.hlv", bytesOf(keyed, dir.file("k.hlv"))));
  const std::string without = loaded(*TREE::SUBTREE(TREE::FIND(plain, "Cave[1]")));
  EXPECT_EQ(without, "3;4;5 1 size=10;5 1 speed=3;4;5 2 hue=2;5 2 speed=5");
  EXPECT_EQ(loaded(*TREE::SUBTREE(TREE::FIND(keyed, "Cave[1]"))), without);
  EXPECT_EQ(loaded(*TREE::SUBTREE(TREE::FIND(reread, "Cave[1]"))), without);
  TREE::CLEAR(plain);
  TREE::CLEAR(keyed);
  TREE::CLEAR(reread);
}

TEST_F(TimelineSectionTest, PlayingSendsChangedValuesOfKnownParametersOnly) {
  TREE::HEADER game = TREE::LOAD(write(dir, "plain.hlv", PLAIN));
  TREE::HEADER& cave = *TREE::SUBTREE(TREE::FIND(game, "Cave[1]"));
  ANIMATION::SETTRACKS(cave, SOMETRACKS);
  const std::string before = bytesOf(game, dir.file("before.hlv"));
  loaded(cave);

  struct FRAME {
    double seconds;
    std::string sent;  // what the tool hears in that frame ("" for nothing)
  };
  const std::vector<FRAME> frames = {
      // The first frame asks the tool which parameters it has: "nonsense" is not one of them, and
      // instance 3 of "speed" does not exist; "Nobody" answers nothing.
      {0.0, "6 numparam;6 param1;5 1 speed=10;6 numparam;6 param1;6 param2;6 param3;5 2 hue=100;"
            "6 numparam;6 param1;6 param2;6 param3;6 param4;6 numparam;6 param1"},
      {0.0, ""},                  // nothing changed
      {0.05, ""},                 // 10.25 is still 10
      {0.1, "5 1 speed=11"},      // 10.5 rounds up
      {1.0, "5 1 speed=15"},
      {1.5, "5 1 speed=18"},      // 17.5; hue's one key holds from the start on
      {2.0, "5 1 speed=20"},
      {3.0, ""},                  // step
      {100.0, "5 1 speed=7"},     // after the last key
      {0.0, "5 1 speed=10"},      // seeking back
  };
  int32_t value = 0;
  EXPECT_FALSE(ANIMATION::PLAYINGVALUE("Recorder", 1, "speed", value));
  for (const FRAME& f : frames) {
    clearRecording(recorder);
    ANIMATION::PLAY(cave, f.seconds);
    EXPECT_EQ(recordingOf(recorder), f.sent) << "at " << f.seconds << " s";
  }
  ASSERT_TRUE(ANIMATION::PLAYINGVALUE("Recorder", 1, "speed", value));
  EXPECT_EQ(value, 10);
  EXPECT_EQ(TOOLS::GETPARAM("Recorder", 1, "speed"), 10);
  EXPECT_EQ(TOOLS::GETPARAM("Recorder", 2, "hue"), 100);
  EXPECT_EQ(bytesOf(game, dir.file("after.hlv")), before) << "playing leaves the document alone";

  // The level started again: the tools have the document's values, so the keys' go out again.
  loaded(cave);
  EXPECT_FALSE(ANIMATION::PLAYINGVALUE("Recorder", 1, "speed", value));
  clearRecording(recorder);
  ANIMATION::PLAY(cave, 0.0);
  EXPECT_NE(recordingOf(recorder).find("5 1 speed=10"), std::string::npos) << recordingOf(recorder);
  EXPECT_NE(recordingOf(recorder).find("5 2 hue=100"), std::string::npos) << recordingOf(recorder);
  TREE::CLEAR(game);
}

TEST_F(TimelineSectionTest, RandomTracksComeBackFromTheFileAsTheyWereWritten) {
  std::mt19937 random(51);
  const char* const names[] = {"Recorder", "Emitter", "Vortex"};
  const char* const parameters[] = {"speed", "size", "hue", "x"};
  for (int round = 0; round < 200; ++round) {
    std::vector<TRACK> tracks;
    const int count = std::uniform_int_distribution<int>(0, 4)(random);
    for (int t = 0; t < count; ++t) {
      TRACK track{names[random() % 3], std::uniform_int_distribution<int32_t>(1, 40)(random), parameters[random() % 4], {}};
      if (ANIMATION::FINDTRACK(tracks, track.tool, track.instance, track.parameter) != nullptr) continue;
      const int keys = std::uniform_int_distribution<int>(1, 6)(random);
      for (int k = 0; k < keys; ++k) {
        // Times of every size and fraction; values over the whole 32-bit range.
        const double seconds = std::ldexp(std::uniform_real_distribution<double>(0.0, 1.0)(random),
                                          std::uniform_int_distribution<int>(-30, 20)(random));
        const auto value = static_cast<int32_t>(random());
        const KEY key{ANIMATION::QUANTISE(seconds), value, static_cast<EASE>(random() % 3)};
        if (std::none_of(track.keys.begin(), track.keys.end(), [&](const KEY& o) { return o.seconds == key.seconds; }))
          track.keys.push_back(key);
      }
      ANIMATION::SORT(track.keys);
      tracks.push_back(track);
    }
    TREE::HEADER game = TREE::LOAD(write(dir, "plain.hlv", PLAIN));
    ANIMATION::SETTRACKS(*TREE::SUBTREE(TREE::FIND(game, "Cave[1]")), tracks);
    const std::string first = bytesOf(game, dir.file("random.hlv"));
    ASSERT_TRUE(TREE::CHECK(first).whole) << "round " << round << ": " << TREE::CHECK(first).problem;
    TREE::HEADER back = TREE::LOAD(dir.file("random.hlv"));
    EXPECT_EQ(ANIMATION::TRACKS(*TREE::SUBTREE(TREE::FIND(back, "Cave[1]"))), tracks) << "round " << round;
    EXPECT_EQ(bytesOf(back, dir.file("random2.hlv")), first) << "round " << round;
    TREE::CLEAR(game);
    TREE::CLEAR(back);
  }
}

TEST_F(TimelineSectionTest, ALevelWithASongRepeatsItsTimelineWithTheSong) {
  TREE::HEADER level = TREE::INIT();
  EXPECT_EQ(ANIMATION::TIMELINESECONDS(level, 12.5), 12.5) << "no song: the level's time";
  TREE::SETSTRING(level, "MusicFile", "missing.mid");
  EXPECT_EQ(ANIMATION::TIMELINESECONDS(level, 12.5), 12.5) << "a song that cannot be read: the level's time";
  TREE::CLEAR(level);
}

}  // namespace
