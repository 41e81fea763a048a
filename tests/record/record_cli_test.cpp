// The real halcyra-editor recording from the command line with no display and no sound device:
// every format from the example game "nebula", checked with ffprobe and with the sound decoded by
// ffmpeg and measured; the seed; and the failures, each one line and no file left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
// Both values are string macros that the build must define: the program to run, and the folder
// that holds Config.hlc and games/nebula.hlv.
const std::string EDITOR = EDITOR_EXE;
const std::string RUN = RUN_EDITOR_DIR;

using testsupport::shellQuoted;

// The outcome of one run. A code of -1 lies outside the 0 to 255 of a real exit status, so a run
// that did not end by exiting matches no expected code.
struct Result {
  int code = -1;
  std::string err;
  std::vector<std::string> errLines() const { return testsupport::splitText(err, "\n"); }
};

// The program run in dir (which has its own Config.hlc and log) with DISPLAY unset.
Result record(const fs::path& dir, const std::string& arguments) {
  // Kept in dir and not in its "out" folder, since the tests list that folder and expect only
  // recordings there.
  const std::string errFile = (dir / "stderr.txt").string();
  // The arguments are pasted in as they are, because one string carries several options; a caller
  // must put each path through shellQuoted itself. Input comes from /dev/null, so the program
  // cannot sit waiting for a terminal.
  const std::string command = "cd " + shellQuoted(dir.string()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " + shellQuoted(EDITOR) +
                              " " + arguments + " 2>" + shellQuoted(errFile) + " </dev/null";
  const int status = std::system(command.c_str());
  Result result;
  // std::system returns a wait status and not the exit code, so it has to be unpacked before it
  // can be compared with 0, 1 or 2.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = testsupport::readFile(errFile);
  fs::remove(errFile);
  return result;
}

// Only the output is kept, not the tool's exit code. A failed ffprobe or ffmpeg therefore shows as
// missing text, and the helpers below turn that into values that the tests reject.
std::string capture(const std::string& command) { return testsupport::runCommand(command).output; }

// ffprobe's view of a file: "streams.stream.0.codec_name" = "h264", "format.duration" = "2.000000".
std::map<std::string, std::string> probe(const std::string& file) {
  // With -count_frames ffprobe decodes the streams, so nb_read_frames is a count of pictures that
  // could really be read and not a number taken from the file's header.
  const std::string text = capture(
      "ffprobe -v error -count_frames -show_entries "
      "stream=codec_name,codec_type,width,height,r_frame_rate,nb_read_frames,sample_rate,channels,pix_fmt:"
      "format=duration -of flat " + shellQuoted(file));
  std::map<std::string, std::string> values;
  for (const std::string& line : testsupport::splitText(text, "\n")) {
    // Split at the first '=' only, so a value may contain one itself.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    // The flat format puts text in quotes and leaves some numbers bare. "h264" with its quotes is
    // 6 characters and becomes substr(1, 4). The size check keeps size() - 2 from wrapping round
    // on a value of one character.
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    values[line.substr(0, eq)] = value;
  }
  return values;
}

// The index of the first stream of a type ("video", "audio"), -1 when there is none.
int streamOf(const std::map<std::string, std::string>& info, const std::string& type) {
  // Looks at the first four streams, enough for a picture and a sound stream in either order. The
  // index returned is the one that field() needs for its keys.
  for (int i = 0; i < 4; ++i) {
    const auto it = info.find("streams.stream." + std::to_string(i) + ".codec_type");
    if (it != info.end() && it->second == type) return i;
  }
  return -1;
}

// A missing field gives "" instead of an exception, so the comparison in the test fails with both
// values shown. The same holds for stream -1, whose key is not in the map: the result of streamOf
// can be passed on unchecked.
std::string field(const std::map<std::string, std::string>& info, int stream, const std::string& name) {
  const auto it = info.find("streams.stream." + std::to_string(stream) + "." + name);
  return it == info.end() ? "" : it->second;
}

// -1 is outside the tolerance of every check made on it, so a file without a readable length fails
// there. Text that is no number becomes 0, which fails too.
double duration(const std::map<std::string, std::string>& info) {
  const auto it = info.find("format.duration");
  return it == info.end() ? -1.0 : std::atof(it->second.c_str());
}

// The defaults describe silence. rms stays at -200 when there are no samples or all are 0, where
// the logarithm would have no finite value. A single sample of 1 among 88200 still measures about
// -140, so the two cannot be confused.
struct Level {
  double rms = -200.0;  // dBFS
  int peak = 0;         // of 32767
  size_t samples = 0;
};

// The file's sound decoded by ffmpeg to 16-bit mono and measured.
Level soundLevel(const std::string& file) {
  // Resampling to 44100 makes samples / 44100 the length in seconds whatever rate the file itself
  // uses, and -vn leaves the pictures undecoded.
  const std::string bytes = capture("ffmpeg -v error -i " + shellQuoted(file) + " -vn -ac 1 -ar 44100 -f s16le -");
  Level level;
  level.samples = bytes.size() / 2;
  double sum = 0.0;
  // The bound i + 1 < size passes over an odd last byte instead of reading beyond the end.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Low byte first. Each byte goes through uint8_t because a plain char may be signed, and a
    // sign-extended low byte would overwrite the high one. Bytes FF FF make 65535, which as
    // int16_t is -1.
    const int16_t s = int16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    sum += double(s) * s;
    level.peak = std::max(level.peak, std::abs(int(s)));
  }
  // The mean of the squares against full scale squared is a ratio of powers, hence the factor 10
  // and not 20. The limit of -45 that the tests use corresponds to an rms of about 184 out of
  // 32768.
  if (level.samples > 0 && sum > 0.0) level.rms = 10.0 * std::log10(sum / level.samples / (32768.0 * 32768.0));
  return level;
}

// The hidden temporaries of recordings under way in a folder (".NAME.XXXXXX.part").
std::vector<std::string> temporaries(const fs::path& dir) {
  // Besides finding leftovers, this is how the tests see from outside that a background recording
  // has begun to write: they poll until one such name appears.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // The length is checked first, since size() - 5 would wrap round for a shorter name and
    // compare would throw.
    if (name.size() > 5 && name[0] == '.' && name.compare(name.size() - 5, 5, ".part") == 0) names.push_back(name);
  }
  return names;
}

// A directory is read in no particular order, so the names are sorted and expected lists must be
// written in byte order. Hidden names are included, which makes a leftover temporary fail those
// comparisons as well.
std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test a folder of its own. Recordings go to out(), while the configuration, log,
// stderr, pid and exit code files stay one level above, so a test can demand that out() is empty
// or holds exact names.
class RecordCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shipped configuration in a folder of the test's own: the log goes there.
    fs::copy_file(RUN + "/Config.hlc", dir.path() / "Config.hlc");
    fs::create_directory(out());
    game = RUN + "/games/nebula.hlv";
    // nebula's first level without its song.
    std::string text = testsupport::readFile(game);
    const std::string song = "<MusicFile = \"aurora.mid\">";
    const size_t at = text.find(song);
    // Without this check a changed example game would lead to erase at npos, which throws. As a
    // fatal failure in SetUp it also keeps the test body from running with a "silent" game that
    // was never written.
    ASSERT_NE(std::string::npos, at);
    text.erase(at, song.size());
    silentGame = dir.file("silent.hlv");
    testsupport::writeFile(silentGame, text);
  }
  fs::path out() const { return dir.path() / "out"; }
  std::string outFile(const std::string& name) const { return (out() / name).string(); }

  testsupport::TempDir dir;
  std::string game;
  std::string silentGame;
};

TEST_F(RecordCommandLine, VideoAndGifHaveTheCodecSizeRateFrameCountAndDurationAskedAndVideoHearsTheSong) {
  // The GIF is asked for at 50 fps because its delays are whole hundredths of a second: at 2
  // hundredths each, every recorded frame can still be shown and the count below holds for it too.
  const struct {
    const char* file;
    int fps;
    const char* video;
    const char* audio;  // "" for no sound stream
  } cases[] = {
      {"clip.mp4", 30, "h264", "aac"},
      {"clip.webm", 50, "vp9", "opus"},
      {"clip.gif", 50, "gif", ""},
  };
  // Must agree with the "--seconds 2" written out in the command below; the expected frame count,
  // length and sample count are derived from it.
  constexpr double SECONDS = 2.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = outFile(c.file);
    // From 3 s on the tools have raised the song's channels.
    const Result result = record(dir.path(), "--record " + shellQuoted(file) + " --start 3 --seconds 2 --fps " +
                                                 std::to_string(c.fps) + " --size 320x240 " + shellQuoted(game));
    ASSERT_EQ(0, result.code) << result.err;
    const auto info = probe(file);
    const int video = streamOf(info, "video");
    ASSERT_GE(video, 0);
    EXPECT_EQ(c.video, field(info, video, "codec_name"));
    EXPECT_EQ("320", field(info, video, "width"));
    EXPECT_EQ("240", field(info, video, "height"));
    EXPECT_EQ(std::to_string(c.fps) + "/1", field(info, video, "r_frame_rate"));
    // 2 s at 30 fps gives 60 frames, at 50 fps 100.
    EXPECT_EQ(std::to_string(int(SECONDS * c.fps)), field(info, video, "nb_read_frames"));
    // Not exact, because compressed sound is stored in whole packets and may run a little past the
    // last picture. An AAC packet of 1024 samples is about 23 ms at 44100.
    EXPECT_NEAR(SECONDS, duration(info), 0.1);
    const int audio = streamOf(info, "audio");
    // A GIF must have no sound stream at all; the remaining checks are for the two video formats.
    if (std::string(c.audio).empty()) {
      EXPECT_EQ(-1, audio);
      continue;
    }
    if (std::string(c.video) != "gif") {
      EXPECT_EQ("yuv420p", field(info, video, "pix_fmt"));
    }
    ASSERT_GE(audio, 0);
    EXPECT_EQ(c.audio, field(info, audio, "codec_name"));
    EXPECT_EQ("2", field(info, audio, "channels"));
    const Level level = soundLevel(file);
    EXPECT_NEAR(SECONDS * 44100, double(level.samples), 0.1 * 44100);
    EXPECT_GT(level.rms, -45.0) << "the song is heard while the level plays";
  }
}

// Mean distance between two pictures of one byte per pixel, 0 to 255. A missing picture or one of
// another size gives 1e9, far above any real mean. That value also satisfies the lower limits set
// for neighbouring frames, so it is the upper limit on the frame's own picture that catches a
// failed decode.
double meanDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
  return sum / double(a.size());
}

// One picture's brightness at half size (each value the mean of 2 x 2 pixels), decoded by ffmpeg:
// what a viewer sees of it, without the colour detail that 4:2:0 video and a palette may lose.
std::string brightness(const std::string& file, int frame) {
  // Frames count from 0. The comma inside eq() is escaped because a bare one would end the filter,
  // and the single quotes keep the shell from touching the expression. The result is raw grey, one
  // byte per pixel: 160 x 120 gives 80 x 60 = 4800 bytes.
  return capture("ffmpeg -v error -i " + shellQuoted(file) + " -vf 'select=eq(n\\," + std::to_string(frame) +
                 "),scale=iw/2:ih/2:flags=area' -frames:v 1 -f rawvideo -pix_fmt gray -");
}

TEST_F(RecordCommandLine, EveryFormatsFramesAreThePicturesOfTheFramesTheyNameAndAFrameOneStepOffIsNot) {
  // The exact pictures of every frame, as rendered, from a sequence; then each lossy or paletted
  // format's frames compared with the picture of the same number and with its neighbours'. At 10
  // fps with the song's channels up, one step is a tenth of a second of the particles' motion.
  const std::string arguments = " --start 3 --seconds 1 --fps 10 --size 160x120 " + shellQuoted(game);
  fs::create_directory(out() / "seq");
  ASSERT_EQ(0, record(dir.path(), "--quiet --record " + shellQuoted(outFile("seq/f-%d.png")) + arguments).code);
  // Sequence files are numbered from 1 and frames from 0, so frame 5 is f-6.png. Each file holds
  // one picture, hence the 0 passed to brightness.
  const auto exact = [&](int frame) { return brightness(outFile("seq/f-" + std::to_string(frame + 1) + ".png"), 0); };
  // Shows that the reference pictures really decode before anything is compared with them.
  ASSERT_EQ(80u * 60, exact(0).size());
  // Each limit works both ways: the frame's own picture must lie below it and both neighbours at
  // or above it. Raising one to tolerate more loss therefore also demands more motion between
  // frames. At 10 fps a GIF can show every frame, so picture n of each file is frame n.
  const struct {
    const char* file;
    double most;  // mean difference (of 255) to the picture of the frame named
  } cases[] = {{"f.gif", 2.0}, {"f.mp4", 2.8}, {"f.webm", 2.8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(0, record(dir.path(), "--quiet --record " + shellQuoted(outFile(c.file)) + arguments).code);
    // One second at 10 fps has frames 0 to 9. Frames 0 and 9 cannot be used here, since a
    // neighbour of theirs would have no picture in the sequence.
    for (int frame : {1, 5, 8}) {
      SCOPED_TRACE(frame);
      const std::string decoded = brightness(outFile(c.file), frame);
      const double named = meanDifference(decoded, exact(frame));
      const double before = meanDifference(decoded, exact(frame - 1)), after = meanDifference(decoded, exact(frame + 1));
      // Printed on success too, so the distance to the limits can be seen before one is changed.
      std::printf("%s frame %d: %.2f to its own picture, %.2f and %.2f to its neighbours'\n", c.file, frame, named, before, after);
      EXPECT_LT(named, c.most);
      // The same check fails a frame one step off.
      EXPECT_GE(before, c.most);
      EXPECT_GE(after, c.most);
    }
  }
}

// A number from play_video.mjs's line of JSON ("duration":2.008); NaN when it is not there.
double jsonNumber(const std::string& json, const std::string& key) {
  // The key is searched with its quotes and colon and no space between, and the 3 skips those
  // three characters: for "duration" the number starts 11 characters on. atof stops at the comma
  // or brace after it. NaN fails every comparison, so an absent key cannot pass a check.
  const size_t at = json.find("\"" + key + "\":");
  return at == std::string::npos ? std::nan("") : std::atof(json.c_str() + at + key.size() + 3);
}

// The videos as a web page plays them: a <video> in Debian's Chromium reads the length and size
// asked for, plays, and its middle frame shows the lit particles.
TEST_F(RecordCommandLine, VideosPlayInChromiumWithTheirLengthSizeAndALitMiddleFrame) {
  ASSERT_TRUE(fs::exists(std::string(WEB_TEST_DIR) + "/node_modules/puppeteer-core"))
      << "puppeteer-core is missing: run npm ci in tests/web (scripts/setup does)";
  ASSERT_TRUE(fs::exists("/usr/bin/chromium")) << "Chromium is missing; scripts/setup installs it";
  for (const char* name : {"play.mp4", "play.webm"}) {
    SCOPED_TRACE(name);
    const std::string file = outFile(name);
    ASSERT_EQ(0, record(dir.path(), "--quiet --record " + shellQuoted(file) + " --start 3 --seconds 2 --size 320x240 " +
                                        shellQuoted(game)).code);
    // Errors from node and the script are merged into the output, and the trace below prints them
    // with whichever expectation fails.
    const std::string seen =
        capture("node " + shellQuoted(std::string(WEB_TEST_DIR) + "/play_video.mjs") + " " + shellQuoted(file) + " 2>&1");
    SCOPED_TRACE(seen);
    ASSERT_EQ(std::string::npos, seen.find("\"error\""));
    EXPECT_NEAR(2.0, jsonNumber(seen, "duration"), 0.05);
    EXPECT_EQ(320, jsonNumber(seen, "width"));
    EXPECT_EQ(240, jsonNumber(seen, "height"));
    EXPECT_NE(std::string::npos, seen.find("\"played\":true"));
    EXPECT_GT(jsonNumber(seen, "lit"), 0.1) << "a tenth of the picture or more is lit";
    EXPECT_GT(jsonNumber(seen, "mean"), 20.0);
  }
}

TEST_F(RecordCommandLine, MP4StartsWithItsIndexForPlayersThatStreamIt) {
  const std::string file = outFile("fast.mp4");
  ASSERT_EQ(0, record(dir.path(), "--quiet --record " + shellQuoted(file) + " --seconds 0.5 --size 160x120 " + shellQuoted(game)).code);
  const std::string bytes = testsupport::readFile(file);
  // These are the type names of two MP4 boxes, found as plain bytes: moov is the index, mdat the
  // sound and pictures. A player can start before the whole file has arrived only when the index
  // comes first.
  const size_t moov = bytes.find("moov"), mdat = bytes.find("mdat");
  ASSERT_NE(std::string::npos, moov);
  ASSERT_NE(std::string::npos, mdat);
  EXPECT_LT(moov, mdat);
}

TEST_F(RecordCommandLine, PicturesAreTheFrameAtTheEndOrOneAFrameWithTheSongBesideThemAsWav) {
  // The still is one picture, but its sound file covers the whole length asked for, which is why
  // the WAV is expected to last 1 s.
  ASSERT_EQ(0, record(dir.path(), "--quiet --record " + shellQuoted(outFile("still.png")) +
                                      " --start 3 --seconds 1 --size 200x150 " + shellQuoted(game)).code);
  auto info = probe(outFile("still.png"));
  EXPECT_EQ("png", field(info, 0, "codec_name"));
  EXPECT_EQ("200", field(info, 0, "width"));
  EXPECT_EQ("150", field(info, 0, "height"));
  info = probe(outFile("still.wav"));
  EXPECT_EQ("pcm_s16le", field(info, 0, "codec_name"));
  EXPECT_EQ("44100", field(info, 0, "sample_rate"));
  EXPECT_NEAR(1.0, duration(info), 0.01);
  EXPECT_GT(soundLevel(outFile("still.wav")).rms, -45.0);

  fs::create_directory(out() / "seq");
  ASSERT_EQ(0, record(dir.path(), "--quiet --record " + shellQuoted(outFile("seq/shot-%03d.png")) +
                                      " --seconds 0.5 --fps 30 --size 64x48 " + shellQuoted(game)).code);
  std::vector<std::string> expected;
  // 0.5 s at 30 fps is 15 pictures, numbered from 1.
  for (int i = 1; i <= 15; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "shot-%03d.png", i);
    expected.push_back(name);
  }
  // The sound's name drops the number and the dash before it. It belongs last in the sorted list
  // because '-' comes before '.' in byte order.
  expected.push_back("shot.wav");
  EXPECT_EQ(expected, filesIn(out() / "seq"));
  info = probe(outFile("seq/shot-015.png"));
  EXPECT_EQ("64", field(info, 0, "width"));
  EXPECT_NEAR(0.5, duration(probe(outFile("seq/shot.wav"))), 0.01);
}

TEST_F(RecordCommandLine, ALevelWithoutASongRecordsSilenceInVideoAndNoSoundBesidePictures) {
  ASSERT_EQ(0, record(dir.path(), "--quiet --record " + shellQuoted(outFile("quiet.mp4")) +
                                      " --start 3 --seconds 1 --size 160x120 " + shellQuoted(silentGame)).code);
  const auto info = probe(outFile("quiet.mp4"));
  // The sound stream is there even though the level has no song; only its samples are silent.
  ASSERT_GE(streamOf(info, "audio"), 0);
  const Level level = soundLevel(outFile("quiet.mp4"));
  // One second is about 44100 samples. This also gives the next line its meaning, as a decode that
  // failed would have a peak of 0 and pass it.
  EXPECT_GT(level.samples, 40000u);
  // Not exactly 0, to leave room for rounding in the lossy codec and the mix to mono.
  EXPECT_LE(level.peak, 2);

  ASSERT_EQ(0, record(dir.path(), "--quiet --record " + shellQuoted(outFile("quiet.png")) + " --seconds 0.2 " +
                                      shellQuoted(silentGame)).code);
  // The video from the first half is still in the folder and so is listed. What matters is that
  // there is no quiet.wav.
  EXPECT_EQ((std::vector<std::string>{"quiet.mp4", "quiet.png"}), filesIn(out()));
}

TEST_F(RecordCommandLine, TheSameSeedGivesTheSamePicturesByteForByteAndAnotherSeedOthers) {
  // Records one sequence into a folder of its own and returns its files' bytes in frame order.
  // That order relies on the %02d, since with a plain %d the sorted list would put f10 before f2.
  // It also relies on the game without a song, as a sound file would be a 31st entry.
  const auto sequence = [&](const std::string& folder, const std::string& seed) {
    fs::create_directory(out() / folder);
    const Result result = record(dir.path(), "--quiet --record " + shellQuoted(outFile(folder + "/f%02d.png")) +
                                                 " --seconds 1 --fps 30 --size 200x150 --seed " + seed + " " +
                                                 shellQuoted(silentGame));
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // lambda that returns one.
    EXPECT_EQ(0, result.code) << result.err;
    std::vector<std::string> bytes;
    for (const std::string& name : filesIn(out() / folder)) bytes.push_back(testsupport::readFile(outFile(folder + "/" + name)));
    return bytes;
  };
  const std::vector<std::string> first = sequence("a", "1");
  const std::vector<std::string> again = sequence("b", "1");
  const std::vector<std::string> other = sequence("c", "2");
  // The loops below index all three lists by the size of the first, so the sizes must be certain
  // before they run.
  ASSERT_EQ(30u, first.size());
  ASSERT_EQ(30u, again.size());
  ASSERT_EQ(30u, other.size());
  // Compared inside EXPECT_TRUE so that a difference names the frame instead of printing two PNG
  // files.
  for (size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(first[i] == again[i]) << "frame " << i + 1;
  int differing = 0;
  for (size_t i = 0; i < first.size(); ++i) differing += first[i] != other[i] ? 1 : 0;
  // Of the 30 pictures up to 9 may be alike, which allows for moments when few particles are in
  // view.
  EXPECT_GT(differing, 20) << "another seed draws other particles";
}

TEST_F(RecordCommandLine, FailuresExitOneWithTheirLineAndLeaveNoFile) {
  fs::create_directory(out() / "locked");
  // Reading stays allowed because the checks below list this folder; only writing is refused.
  fs::permissions(out() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  // Asks the system instead of trusting the permission bits: for root the write would succeed, so
  // the case that needs the lock is skipped.
  const bool lockHolds = ::access((out() / "locked").c_str(), W_OK) != 0;  // root writes anyway
  const struct {
    std::string arguments;
    std::string line;
    bool needsLock;
  } cases[] = {
      {"--record " + shellQuoted(outFile("a.mp4")) + " --level Nowhere " + shellQuoted(game), "the game has no level \"Nowhere\"", false},
      {"--record " + shellQuoted(outFile("missing/a.mp4")) + " " + shellQuoted(game), "cannot write " + outFile("missing/a.mp4"), false},
      {"--record " + shellQuoted(outFile("locked/a.gif")) + " " + shellQuoted(game), "cannot write " + outFile("locked/a.gif"), true},
      {"--record " + shellQuoted(outFile("a.avi")) + " " + shellQuoted(game), "cannot tell the format of " + outFile("a.avi"), false},
      {"--record " + shellQuoted(outFile("a.mp4")) + " --size 0x0 " + shellQuoted(game), "size 0 x 0 is outside 1 x 1 to 7680 x 4320", false},
      {"--record " + shellQuoted(outFile("a.mp4")) + " --size 7681x4320 " + shellQuoted(game), "size 7681 x 4320 is outside", false},
      {"--record " + shellQuoted(outFile("a.mp4")) + " --size 640x4321 " + shellQuoted(game), "size 640 x 4321 is outside", false},
      {"--record " + shellQuoted(outFile("a.mp4")) + " " + shellQuoted(dir.file("none.hlv")), "cannot open " + dir.file("none.hlv"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    if (c.needsLock && !lockHolds) continue;
    const Result result = record(dir.path(), c.arguments);
    EXPECT_EQ(1, result.code);
    ASSERT_EQ(1u, result.errLines().size()) << result.err;
    // Searched for within the output and not compared whole, because some messages go on after the
    // part given here, for example with the system's reason.
    EXPECT_NE(std::string::npos, result.err.find("halcyra-editor: " + c.line)) << result.err;
    // Checked after each case in the same folder, so a file left by one case also fails those that
    // follow.
    EXPECT_EQ((std::vector<std::string>{"locked"}), filesIn(out()));
    EXPECT_TRUE(fs::is_empty(out() / "locked"));
  }
}

TEST_F(RecordCommandLine, ATermSignalMidWayEndsWithItsLineAndLeavesNoFile) {
  // A long recording in the background; its exit status and stderr land in files.
  const std::string command = "cd " + shellQuoted(dir.path().string()) + " && (env -u DISPLAY " + shellQuoted(EDITOR) +
                              " --record " + shellQuoted(outFile("long.mp4")) + " --seconds 600 --size 64x48 " +
                              shellQuoted(game) + " 2>err.txt & echo $! > pid.txt; wait $!; echo $? > code.txt) &";
  ASSERT_EQ(0, std::system(command.c_str()));
  // Up to 60 s for the temporary to appear.
  for (int i = 0; i < 600 && temporaries(out()).empty(); ++i) usleep(100000);
  ASSERT_EQ(1u, temporaries(out()).size()) << "the recording started";
  // Half a second more, so that the signal arrives while frames are being recorded and not during
  // the start.
  usleep(500000);
  const pid_t pid = std::atoi(testsupport::readFile(dir.file("pid.txt")).c_str());
  // An empty or unreadable pid file gives 0, and kill with pid 0 would signal the test's own
  // process group.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(0, kill(pid, SIGTERM));
  for (int i = 0; i < 300 && !fs::exists(dir.file("code.txt")); ++i) usleep(100000);
  // The shell creates code.txt before echo writes into it, so its existence alone does not mean
  // that the number can be read.
  usleep(200000);
  // 1 means that the program handled the signal and exited by itself. Had SIGTERM killed it, the
  // shell would report 128 + 15 = 143.
  EXPECT_EQ("1\n", testsupport::readFile(dir.file("code.txt")));
  const std::string err = testsupport::readFile(dir.file("err.txt"));
  EXPECT_NE(std::string::npos, err.find("halcyra-editor: interrupted at frame ")) << err;
  EXPECT_TRUE(fs::is_empty(out()));
}

// A GIF's delays as a browser reads them: FFmpeg's GIF reader, like browsers, shows a delay under
// 2 hundredths as 10.
TEST_F(RecordCommandLine, GifsPlayForTheirLengthAtEveryFrameRateTheDialogOffers) {
  for (const int fps : {30, 50, 60}) {
    // Both lengths at one rate go to the same file name, so the second run also replaces an
    // existing recording.
    for (const char* seconds : {"2", "1.3"}) {
      SCOPED_TRACE(testing::Message() << fps << " fps, " << seconds << " s");
      const std::string file = outFile("rate-" + std::to_string(fps) + ".gif");
      const Result result = record(dir.path(), "--quiet --record " + shellQuoted(file) + " --seconds " + seconds + " --fps " +
                                                   std::to_string(fps) + " --size 96x72 " + shellQuoted(game));
      ASSERT_EQ(0, result.code) << result.err;
      double total = 0.0, shortest = 1e9;
      int packets = 0;
      // ffprobe prints one line per packet, and a GIF has one packet per picture, so the lines are
      // the delays as a reader takes them.
      for (const std::string& line : testsupport::splitText(
               capture("ffprobe -v error -show_entries packet=duration_time -of csv=p=0 " + shellQuoted(file)), "\n")) {
        if (line.empty()) continue;
        const double delay = std::atof(line.c_str());
        total += delay;
        shortest = std::min(shortest, delay);
        ++packets;
      }
      const double asked = std::atof(seconds);
      EXPECT_NEAR(asked, total, 0.03 * asked);
      // Just below 0.02 to allow for the printed decimals. A delay stored as less than 2
      // hundredths would be read as 0.1 and show in the total above, not here.
      EXPECT_GE(shortest, 0.0199);
      // At 60 fps for 1.3 s, 78 frames are recorded but only 65 pictures are stored: 65 delays of
      // 0.02 s make the 1.3 s again.
      EXPECT_EQ(std::lround(asked * std::min(fps, 50)), packets) << "60 fps plays 50 pictures a second";
    }
  }
}

// The option table: each value past its limit refused with one line naming it, names with other %
// signs written as they stand, and names up to the system's longest.
TEST_F(RecordCommandLine, OptionsOutsideTheirLimitsAreRefusedAndOddOrLongNamesAreWritten) {
  const std::string longest(251, 'n');  // 255 bytes with ".gif", the usual limit
  // Exit 1 is for values that were read and then refused, exit 2 for one that cannot be read as a
  // number in range, as 1e999. 4294967326 and 4294967936 are 2^32 + 30 and 2^32 + 640: cut to 32
  // bits they would pass as 30 fps and a width of 640. The name of 255 bytes must work although a
  // temporary made of it with a dot before and ".XXXXXX.part" behind would be 268 bytes long.
  const struct {
    std::string name;
    std::string arguments;
    int code;
    std::string line;  // on stderr; "" when the file is written
  } cases[] = {
      {"a.mp4", "--seconds 100000000", 1, "halcyra-editor: --seconds 100000000 at 30 fps is more than 2147483647 frames"},
      {"a.mp4", "--start 100000000", 1, "halcyra-editor: --start 100000000 at 30 fps puts the end past frame 2147483647"},
      {"a.mp4", "--fps 4294967326", 1, "halcyra-editor: --fps 4294967326 is outside 1 to 240"},
      {"a.mp4", "--fps 0", 1, "halcyra-editor: --fps 0 is outside 1 to 240"},
      {"a.mp4", "--size 4294967936x480", 1, "halcyra-editor: size 4294967936 x 480 is outside 1 x 1 to 7680 x 4320"},
      {"a.mp4", "--seconds 0", 1, "halcyra-editor: --seconds 0 is not more than 0 seconds"},
      {"a.mp4", "--seconds 1e999", 2, "halcyra-editor: --seconds takes a length in seconds above 0"},
      {"s-%099d.png", "", 1, "halcyra-editor: --record " + outFile("s-%099d.png") + ": the number is 99 digits wide; at most 10"},
      {"x-%s.mp4", "", 0, ""},
      {"pct-%n.gif", "", 0, ""},
      {"pct-%%.png", "", 0, ""},
      {longest + ".gif", "", 0, ""},
      {longest + "n.gif", "", 1, "halcyra-editor: cannot write " + outFile(longest + "n.gif") + ": File name too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.arguments);
    // The case's own arguments come after the short default length and size, so the table relies
    // on the later of two equal options being the one that counts.
    const Result result = record(dir.path(), "--quiet --record " + shellQuoted(outFile(c.name)) + " --seconds 0.2 --size 64x48 " +
                                                 c.arguments + " " + shellQuoted(silentGame));
    EXPECT_EQ(c.code, result.code) << result.err;
    if (c.line.empty()) {
      EXPECT_EQ("", result.err);
      EXPECT_EQ((std::vector<std::string>{c.name}), filesIn(out()));
    } else {
      ASSERT_EQ(1u, result.errLines().size()) << result.err;
      // Position 0: the line must begin with this text, while more may follow it.
      EXPECT_EQ(0u, result.err.find(c.line)) << result.err;
      EXPECT_TRUE(fs::is_empty(out()));
    }
    // Empties the folder even when an expectation failed, so that each case starts with nothing in
    // it.
    for (const std::string& name : filesIn(out())) fs::remove(out() / name);
  }
}

// Two runs to one name, the second started once the first is writing: each ends with its own
// whole file in place or with an error, and what is left is one whole recording.
TEST_F(RecordCommandLine, TwoRecordingsToOneNameNeverHandEachOtherTheirBytes) {
  const std::string file = outFile("same.mp4");
  // Starts one run in the background and returns at once. The .err and .code files have relative
  // names and land in dir because of the cd.
  const auto start = [&](const std::string& name, const std::string& seconds) {
    const std::string command = "cd " + shellQuoted(dir.path().string()) + " && (env -u DISPLAY " + shellQuoted(EDITOR) +
                                " --record " + shellQuoted(file) + " --seconds " + seconds + " --size 320x240 " +
                                shellQuoted(game) + " 2>" + name + ".err; echo $? > " + name + ".code) &";
    ASSERT_EQ(0, std::system(command.c_str()));
  };
  start("first", "3");
  for (int i = 0; i < 600 && temporaries(out()).empty(); ++i) usleep(50000);
  // Exactly one temporary proves that the first run is under way and has not finished, so the
  // second really overlaps it.
  ASSERT_EQ(1u, temporaries(out()).size()) << "the first is writing";
  start("second", "1");
  // Waits up to 120 s for both. The runs may end in either order.
  for (int i = 0; i < 1200 && !(fs::exists(dir.file("first.code")) && fs::exists(dir.file("second.code"))); ++i) usleep(100000);
  // The .code file exists for a moment before its number is in it, so this reads again for up to a
  // second until there is text. If none comes, the empty string fails the comparison with "0\n".
  const auto ended = [&](const std::string& name) {
    std::string code;
    for (int i = 0; i < 50 && (code = testsupport::readFile(dir.file(name + ".code"))).empty(); ++i) usleep(20000);
    return code;
  };
  const std::string first = ended("first"), second = ended("second");
  SCOPED_TRACE(testsupport::readFile(dir.file("first.err")) + testsupport::readFile(dir.file("second.err")));
  EXPECT_EQ("0\n", first);
  EXPECT_EQ("0\n", second);
  EXPECT_TRUE(temporaries(out()).empty());
  // Whole: ffmpeg reads every packet without a complaint, and it is one of the two recordings.
  EXPECT_EQ("", capture("ffmpeg -v error -i " + shellQuoted(file) + " -f null - 2>&1"));
  const auto info = probe(file);
  const std::string frames = field(info, streamOf(info, "video"), "nb_read_frames");
  // 3 s and 1 s at 30 fps are 90 and 30 frames. Whichever run put its file in place last decides
  // which it is; any other count would mean a mixture or a cut file.
  EXPECT_TRUE(frames == "90" || frames == "30") << frames;
  // Each exit 0 said it recorded its own length.
  EXPECT_NE(std::string::npos, testsupport::readFile(dir.file("first.err")).find("recorded 90 frames"));
  EXPECT_NE(std::string::npos, testsupport::readFile(dir.file("second.err")).find("recorded 30 frames"));
}

// A shorter sequence over a longer one to the same pattern: afterwards the folder holds the new
// recording alone, and files the pattern does not name stay.
TEST_F(RecordCommandLine, AShorterSequenceOverALongerOneLeavesOnlyItsOwnFrames) {
  fs::create_directory(out() / "s");
  // Close to the pattern but not of it: "%d" writes 3 and not 03, and x is no number. The cleanup
  // of old frames must leave both alone.
  testsupport::writeFile(outFile("s/s-03.png"), "not ours");
  testsupport::writeFile(outFile("s/s-x.png"), "not ours");
  ASSERT_EQ(0, record(dir.path(), "--quiet --record " + shellQuoted(outFile("s/s-%d.png")) + " --seconds 0.3 --size 32x24 " +
                                      shellQuoted(silentGame)).code);
  // 0.3 s at 30 fps is 9 pictures, and the two files written above make 11.
  EXPECT_EQ(11u, filesIn(out() / "s").size());
  ASSERT_EQ(0, record(dir.path(), "--quiet --record " + shellQuoted(outFile("s/s-%d.png")) + " --seconds 0.1 --size 32x24 " +
                                      shellQuoted(silentGame)).code);
  // The second run writes 3 pictures, so frames 4 to 9 of the first must be gone.
  EXPECT_EQ((std::vector<std::string>{"s-03.png", "s-1.png", "s-2.png", "s-3.png", "s-x.png"}), filesIn(out() / "s"));
}

// TERM while a large GIF finishes (its palette pass): the run ends at once, with its line, and no
// file; the finish is counted in the progress.
TEST_F(RecordCommandLine, ATermSignalDuringAGifsFinishEndsItAndLeavesNoFile) {
  const std::string command = "cd " + shellQuoted(dir.path().string()) + " && (env -u DISPLAY " + shellQuoted(EDITOR) +
                              " --record " + shellQuoted(outFile("big.gif")) + " --seconds 10 --size 1280x720 " +
                              shellQuoted(game) + " 2>err.txt & echo $! > pid.txt; wait $!; echo $? > code.txt) &";
  ASSERT_EQ(0, std::system(command.c_str()));
  // Waits up to 150 s for the finish to begin, but stops as soon as code.txt appears, since a run
  // that has already ended will not report one.
  for (int i = 0; i < 3000 && testsupport::readFile(dir.file("err.txt")).find("finishing") == std::string::npos &&
                  !fs::exists(dir.file("code.txt"));
       ++i)
    usleep(50000);
  // 10 s at 30 fps is 300 frames. With all of them recorded the progress stands at 50%, as the
  // palette pass makes up the other half.
  ASSERT_NE(std::string::npos, testsupport::readFile(dir.file("err.txt")).find("record: frame 300/300 (50%), finishing"))
      << testsupport::readFile(dir.file("err.txt"));
  const pid_t pid = std::atoi(testsupport::readFile(dir.file("pid.txt")).c_str());
  ASSERT_GT(pid, 0);
  // The time is printed for the reader and not checked, as it depends on the machine; the loop
  // below only limits the wait to about a minute.
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(0, kill(pid, SIGTERM));
  for (int i = 0; i < 6000 && testsupport::readFile(dir.file("code.txt")).empty(); ++i) usleep(10000);
  std::printf("ended %.2f s after the signal\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count());
  EXPECT_EQ("1\n", testsupport::readFile(dir.file("code.txt")));
  const std::string err = testsupport::readFile(dir.file("err.txt"));
  EXPECT_NE(std::string::npos, err.find("halcyra-editor: interrupted at frame 300 of 300 while finishing; nothing was written")) << err;
  // If the finish had completed before the signal came, the checks would say nothing about
  // interrupting it.
  EXPECT_EQ(std::string::npos, err.find("(100%)")) << "stopped before the finish's end";
  EXPECT_TRUE(fs::is_empty(out()));
}

TEST_F(RecordCommandLine, UsageErrorsExitTwo) {
  const std::string file = shellQuoted(outFile("a.mp4"));
  // In turn: no game, two games, a rate and a length that are no numbers, a size without its
  // height, a negative seed and an unknown option. All are command lines that cannot be
  // understood, which exit 2 keeps apart from the 1 of a recording that was refused or failed.
  for (const std::string& arguments :
       {"--record " + file, "--record " + file + " " + shellQuoted(game) + " " + shellQuoted(game),
        "--record " + file + " --fps x " + shellQuoted(game), "--record " + file + " --seconds x " + shellQuoted(game),
        "--record " + file + " --size 640 " + shellQuoted(game), "--record " + file + " --seed -1 " + shellQuoted(game),
        "--record " + file + " --colour red " + shellQuoted(game)}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(2, record(dir.path(), arguments).code);
  }
  // One check after the loop is enough, because nothing in it removes files.
  EXPECT_TRUE(fs::is_empty(out()));
}

TEST_F(RecordCommandLine, ProgressGoesToStderrAsPlainLinesWhenItIsNoTerminal) {
  // Run without --quiet, and record() sends stderr to a file, so the program finds no terminal
  // there.
  const Result result = record(dir.path(), "--record " + shellQuoted(outFile("p.gif")) + " --seconds 1 --fps 30 --size 64x48 " + shellQuoted(game));
  ASSERT_EQ(0, result.code) << result.err;
  EXPECT_NE(std::string::npos, result.err.find("record: frame 0/30 (0%)"));
  EXPECT_NE(std::string::npos, result.err.find("record: frame 30/30 (100%), 0 s left"));
  // A carriage return redraws a line on a terminal; in a file it would run all the progress
  // together.
  EXPECT_EQ(std::string::npos, result.err.find('\r'));
  EXPECT_NE(std::string::npos, result.err.find("halcyra-editor: recorded 30 frames of level \"Aurora\" at 64 x 48 to " + outFile("p.gif")));
  // The log has the recording too.
  EXPECT_NE(std::string::npos, testsupport::readFile(dir.file("halcyra.log")).find("[RECORD]: recorded 30 frames"));
}

}  // namespace
