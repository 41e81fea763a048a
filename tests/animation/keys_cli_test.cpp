// The real halcyra-editor recording a game file whose level keeps keys in its Timeline section, from
// the command line with no display: the Emitter's rate steps from 0 to 5000 on bar 3 beat 1 of the
// level's song (written here: a bar of 3/4 at 120, then 6/8 at 96, so bar 3 starts at 3.375 s).
// At 30 frames a second frame k runs at (k + 1) / 30, so frame 101 is the first at the step; its
// particles show from their first move, two frames on. The same game without the section records no
// particle at all, and one seed gives the same files twice.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/music/smf_writer.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::shellQuoted;
const std::string EDITOR = EDITOR_EXE;
const std::string RUN = RUN_EDITOR_DIR;
constexpr uint32_t Q = 480;
constexpr int FIRST = 101;   // the first frame at or after 3.375 s
constexpr int FRAMES = 110;

std::string steppingSong() {
  songs::File file(Q, 120);
  file.metre(0, 3, 2);
  file.metre(3 * Q, 6, 3);
  file.tempo(3 * Q, 96);
  file.metre(6 * Q, 4, 2);
  songs::Track& piano = file.addTrack("Piano");
  for (uint32_t beat = 0; beat < 14; ++beat) piano.note(beat * Q, 0, 60 + static_cast<int>(beat % 5), 90, Q / 2);
  const std::vector<uint8_t> bytes = file.bytes(14 * Q);
  return std::string(bytes.begin(), bytes.end());
}

const std::string LEVEL_START =
    "<version = 2>\r\n<width = 200>\r\n<hight = 150>\r\n<StartLevel = \"Song\">\r\n<Song>\r\n <NextLevel = \"\">\r\n"
    " <MusicFile = \"steps.mid\">\r\n <Emitter>\r\n  <x = 100>\r\n  <y = 75>\r\n  <rate = 0>\r\n </Emitter>\r\n";
const std::string SECTION =
    " <Timeline>\r\n  <Track>\r\n   <Tool = \"Emitter\">\r\n   <Instance = 1>\r\n   <Parameter = \"rate\">\r\n"
    "   <Key>\r\n    <Time = 0>\r\n    <Value = 0>\r\n    <Ease = \"step\">\r\n   </Key>\r\n"
    "   <Key>\r\n    <Time = 3.375>\r\n    <Value = 5000>\r\n    <Ease = \"step\">\r\n   </Key>\r\n"
    "  </Track>\r\n </Timeline>\r\n";
const std::string LEVEL_END = "</Song>\r\n";

class KeysCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shipped configuration, its songs taken from this test's folder.
    std::string config = testsupport::readFile(RUN + "/Config.hlc");
    const std::string music = "<MusicFile = \"music/\">";
    const size_t at = config.find(music);
    ASSERT_NE(at, std::string::npos);
    config.replace(at, music.size(), "<MusicFile = \"" + dir.path().string() + "/\">");
    testsupport::writeFile(dir.file("Config.hlc"), config);
    testsupport::writeFile(dir.file("steps.mid"), steppingSong());
  }
  // Records the game into a folder of its own; the status and the pictures' bytes by frame.
  std::vector<std::string> record(const std::string& game, const std::string& folder) {
    fs::create_directory(dir.file(folder));
    const std::string command = "cd " + shellQuoted(dir.path().string()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                shellQuoted(EDITOR) + " --record " + shellQuoted(dir.file(folder + "/f%04d.png")) +
                                " --seconds " + std::to_string(FRAMES / 30.0) + " --fps 30 --seed 3 --quiet " +
                                shellQuoted(game) + " 2>" + shellQuoted(dir.file(folder + ".err")) + " </dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testsupport::readFile(dir.file(folder + ".err"));
    std::vector<std::string> frames;
    for (int k = 1; k <= FRAMES; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "/f%04d.png", k);
      frames.push_back(testsupport::readFile(dir.file(folder + name)));
    }
    return frames;
  }
  testsupport::TempDir dir;
};

TEST_F(KeysCommandLine, TheRecordedRateStepsOnBarThreeAndOnlyWithTheSection) {
  testsupport::writeFile(dir.file("keys.hlv"), LEVEL_START + SECTION + LEVEL_END);
  testsupport::writeFile(dir.file("plain.hlv"), LEVEL_START + LEVEL_END);
  const std::vector<std::string> keyed = record(dir.file("keys.hlv"), "keyed");
  ASSERT_FALSE(keyed.front().empty());
  for (int k = 0; k < FRAMES; ++k) {
    ASSERT_FALSE(keyed[k].empty()) << "frame " << k;
    if (k < FIRST + 2) EXPECT_EQ(keyed[k], keyed.front()) << "frame " << k << " differs before the step's particles";
    else EXPECT_NE(keyed[k], keyed.front()) << "frame " << k << " shows no particles after the step";
  }
  EXPECT_EQ(record(dir.file("keys.hlv"), "again"), keyed) << "one seed, one recording";
  const std::vector<std::string> plain = record(dir.file("plain.hlv"), "plain");
  for (int k = 0; k < FRAMES; ++k) EXPECT_EQ(plain[k], keyed.front()) << "frame " << k << " of the game without keys";
  EXPECT_EQ(testsupport::readFile(dir.file("keys.hlv")), LEVEL_START + SECTION + LEVEL_END) << "recording writes nothing";
}

}  // namespace
