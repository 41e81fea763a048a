// The FluidSynth audio layer with the real SoundFont and the shipped songs, rendered without an
// output device so that the test hears what the player plays.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "music/fluid_audio_layer.h"
#include "music/music_player.h"
#include "platform/timer.h"
#include "tests/music/music_test_helpers.h"

namespace {

using musictest::Clock;
using musictest::logEntries;

const std::string RUN_DIR = EDITOR_RUN_DIR;
// The length test expects this song to last exactly 20 seconds and seeks to fixed places in it,
// and the loudness limits below are set for its sound, so replacing the song means revisiting
// those numbers.
const std::string SONG = RUN_DIR + "/music/aurora.mid";
constexpr int RATE = 44100;
// 44100 / 60 is exactly 735, so a frame of samples and a clock step of 1/60 second cover the same
// time and do not drift apart.
constexpr int FRAME = RATE / 60;  // samples between two editor frames at 60 frames a second

// Root mean square over both stereo channels together, summed in double. An empty vector gives 0
// instead of a division by zero.
double rms(const std::vector<float>& samples) {
  double sum = 0.0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// Compares sample by sample, so both runs must start at the same point of the song. The length of
// a is used for both, and b must be at least as long.
double rmsOfDifference(const std::vector<float>& a, const std::vector<float>& b) {
  std::vector<float> d(a.size());
  for (size_t i = 0; i < a.size(); ++i) d[i] = a[i] - b[i];
  return rms(d);
}

// Connects the player to a layer without a device and to a clock that moves only when a test moves
// it, so nothing depends on real time.
class FluidLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The player gets a plain pointer to a member of this fixture, so TearDown has to take it away
    // again before the fixture is destroyed.
    MUSIC::SETAUDIOLAYER(&layer);
    Clock::now = 0.0;
    TIMER::SETCLOCKFORTESTS(&Clock::read);
  }
  void TearDown() override {
    while (MUSIC::HEAD() != nullptr) MUSIC::RELEASE(MUSIC::HEAD());
    // Players go first, while the layer can still be called. Tests that end without releasing
    // their player rely on the loop above, which ends only because RELEASE takes the head off the
    // list.
    MUSIC::SHUTDOWN();
    MUSIC::SETAUDIOLAYER(nullptr);
    TIMER::SETCLOCKFORTESTS(nullptr);
  }

  // The run folder's SoundFont link, named from the program directory as the editor names it.
  static std::string soundFontName() {
    return std::filesystem::relative(RUN_DIR + "/TimGM6mb.sf2", APP::PROGRAMDIR()).string();
  }

  // Plays the editor's frames for a while: channel factors, step, then the frame's samples.
  std::vector<float> play(MUSIC::PLAYER* p, double seconds, const std::vector<float>& factors) {
    std::vector<float> out;
    // The fraction of a frame is dropped: 1.0 second gives 60 frames and 60 * 2 * 735 = 88200
    // floats, and 0.1 second gives 6 frames.
    int frames = static_cast<int>(seconds * 60.0);
    std::vector<float> block(2 * FRAME);
    for (int f = 0; f < frames; ++f) {
      // factors must hold 16 entries, one for each MIDI channel. They are set again in each frame,
      // before the step.
      for (int c = 0; c < 16; ++c) MUSIC::SETCHANNELVOLUME(p, c, factors[static_cast<size_t>(c)]);
      MUSIC::UPDATE(p);
      // The clock moves by the same 1/60 second that the next RENDER call produces, which keeps
      // the player's time and the stream's position together.
      Clock::now += 1.0 / 60.0;
      layer.RENDER(block.data(), FRAME);
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }

  // One run of a song from its start, as the level panel starts it, with the given factors.
  std::vector<float> runSong(const std::string& path, double seconds, const std::vector<float>& factors) {
    // EXPECT and not ASSERT, because a GoogleTest ASSERT returns without a value and cannot be
    // used in a function that returns samples. After a failure the run therefore goes on.
    EXPECT_TRUE(MUSIC::INIT(soundFontName()));
    MUSIC::PLAYER* p = MUSIC::CREATE();
    MUSIC::LOAD(p, path, true);
    EXPECT_NE(p->stream, 0u) << path;
    MUSIC::PLAY(p);
    std::vector<float> out = play(p, seconds, factors);
    // Each run ends with the player released and the music shut down, so the next INIT starts
    // afresh and runs of equal length can be compared sample by sample.
    MUSIC::RELEASE(p);
    MUSIC::SHUTDOWN();
    return out;
  }

  // Factor 1 for one channel and 0 for the other fifteen; channel counts from 0 and must be below
  // 16.
  static std::vector<float> only(int channel) {
    std::vector<float> f(16, 0.0f);
    f[static_cast<size_t>(channel)] = 1.0f;
    return f;
  }

  testsupport::LogCapture log;
  // With no output device nothing else pulls samples: the song advances only when a test calls
  // RENDER.
  AUDIO::FluidLayer layer{AUDIO::FluidLayer::Output::None};
};

TEST_F(FluidLayerTest, ChannelVolumesDecideWhatIsHeard) {
  std::vector<float> silent = runSong(SONG, 1.0, std::vector<float>(16, 0.0f));
  std::vector<float> loud = runSong(SONG, 1.0, std::vector<float>(16, 1.0f));
  // Channel 9, counted from 0, is the percussion channel of General MIDI.
  std::vector<float> drums = runSong(SONG, 1.0, only(9));
  EXPECT_LT(rms(silent), 1e-4);
  EXPECT_GT(rms(loud), 0.03);
  EXPECT_GT(rms(drums), 0.008) << "the drums alone are heard";
  // The difference is what the drums-only run leaves out. If the other channels leaked into it,
  // the two runs would be nearly alike and the difference would fall below the limit; with a loud
  // rms of 0.1 it must exceed 0.03.
  EXPECT_GT(rmsOfDifference(loud, drums), 0.3 * rms(loud)) << "and only the drums";
  EXPECT_FALSE(LOG::HASERROR());
}

TEST_F(FluidLayerTest, EveryInstrumentOfEveryShippedSongIsHeardAlone) {
  for (const char* song : {"aurora.mid", "pulse.mid", "tide.mid"}) {
    for (int channel : {0, 1, 2, 3, 9}) {
      SCOPED_TRACE(std::string(song) + " channel " + std::to_string(channel));
      std::vector<float> out = runSong(RUN_DIR + "/music/" + song, 2.0, only(channel));
      EXPECT_GT(rms(out), 0.006);
    }
  }
}

TEST_F(FluidLayerTest, PlayerVolumeScalesTheLoudness) {
  EXPECT_TRUE(MUSIC::INIT(soundFontName()));
  MUSIC::PLAYER* p = MUSIC::CREATE();
  MUSIC::LOAD(p, SONG, true);
  MUSIC::PLAY(p);
  MUSIC::SETVOLUME(p, 0.3f);
  double quiet = rms(play(p, 1.0, std::vector<float>(16, 1.0f)));
  // Back to the start, so that both measurements cover the same second of the song and differ only
  // in volume.
  MUSIC::SETPOSITION(p, 0.0f);
  MUSIC::SETVOLUME(p, 1.0f);
  double full = rms(play(p, 1.0, std::vector<float>(16, 1.0f)));
  EXPECT_GT(quiet, 0.0);
  EXPECT_LT(quiet, 0.5 * full);
}

TEST_F(FluidLayerTest, LengthAndPositionFollowPlayingTime) {
  ASSERT_TRUE(layer.Init(AUDIO::DEFAULT_DEVICE, RATE, 0));
  uint32_t s = layer.MidiStreamCreateFile(SONG, 0, 0, AUDIO::STREAM_LOOP, 0);
  ASSERT_NE(s, 0u);
  // Two channels of two bytes make 4 bytes a sample frame, so a second is 176400 bytes and the
  // 20-second song 3528000. Lengths, positions and seeks of the layer are all in this unit,
  // although RENDER delivers floats.
  const uint64_t second = 4ull * RATE;  // bytes of 16-bit stereo a second
  // Eight bars of four beats at 96 beats a minute: 20 seconds.
  EXPECT_EQ(layer.ChannelGetLength(s), 20 * second);
  EXPECT_EQ(layer.ChannelGetPosition(s), 0u);

  // Room for one second of stereo, so render below must not be asked for more than 1.0.
  std::vector<float> buffer(2 * RATE);
  auto render = [&](double seconds) { layer.RENDER(buffer.data(), static_cast<int>(seconds * RATE)); };
  // Allows 0.01 second either way, which is 1764 bytes or 441 sample frames.
  auto near = [&](uint64_t bytes, double seconds) {
    return std::abs(static_cast<double>(bytes) / second - seconds) < 0.01;
  };

  render(0.5);
  EXPECT_EQ(layer.ChannelGetPosition(s), 0u) << "not playing yet";
  ASSERT_TRUE(layer.ChannelPlay(s, false));
  render(0.5);
  EXPECT_TRUE(near(layer.ChannelGetPosition(s), 0.5)) << layer.ChannelGetPosition(s);

  ASSERT_TRUE(layer.ChannelStop(s));
  render(0.5);
  EXPECT_TRUE(near(layer.ChannelGetPosition(s), 0.5)) << "a stopped stream stays where it is";
  // The first RATE floats are the half second just rendered. The render before it left music in
  // the same buffer, so exactly 0.0 shows that a stopped stream has silence written over it.
  EXPECT_EQ(rms(std::vector<float>(buffer.begin(), buffer.begin() + RATE)), 0.0);
  ASSERT_TRUE(layer.ChannelPlay(s, false));
  render(0.25);
  EXPECT_TRUE(near(layer.ChannelGetPosition(s), 0.75)) << "and resumes from there";

  ASSERT_TRUE(layer.ChannelSetPosition(s, 10 * second));
  EXPECT_TRUE(near(layer.ChannelGetPosition(s), 10.0)) << "a seek shows at once";
  render(0.5);
  EXPECT_TRUE(near(layer.ChannelGetPosition(s), 10.5));

  // From 19.5 seconds, one second more reaches 20.5, which is 0.5 after the wrap at 20.
  ASSERT_TRUE(layer.ChannelSetPosition(s, 19 * second + second / 2));
  render(1.0);
  EXPECT_TRUE(near(layer.ChannelGetPosition(s), 0.5)) << "the loop wraps to the start: "
                                                       << layer.ChannelGetPosition(s);
  EXPECT_FALSE(layer.ChannelSetPosition(s, 21 * second)) << "past the end";
  // Freeing works once: the second call reports failure, and the freed handle then has length 0.
  EXPECT_TRUE(layer.MusicFree(s));
  EXPECT_FALSE(layer.MusicFree(s));
  EXPECT_EQ(layer.ChannelGetLength(s), 0u);
}

TEST_F(FluidLayerTest, StreamWithoutLoopStopsAtItsEnd) {
  ASSERT_TRUE(layer.Init(AUDIO::DEFAULT_DEVICE, RATE, 0));
  uint32_t s = layer.MidiStreamCreateFile(SONG, 0, 0, 0, 0);
  ASSERT_NE(s, 0u);
  uint64_t length = layer.ChannelGetLength(s);
  // Starts half a second before the end (88200 bytes) and renders a whole second. The position
  // must finish within the last 0.1 second (17640 bytes); a looping stream would be back near 0.5
  // second.
  ASSERT_TRUE(layer.ChannelSetPosition(s, length - 4 * RATE / 2));
  ASSERT_TRUE(layer.ChannelPlay(s, false));
  std::vector<float> buffer(2 * RATE);
  layer.RENDER(buffer.data(), RATE);
  EXPECT_GT(layer.ChannelGetPosition(s), length - 4 * RATE / 10);
}

TEST_F(FluidLayerTest, VolumeEventIsControllerSevenLimitedTo127) {
  auto render = [&](uint32_t value) {
    // A new layer for each value, so no playing state carries over and the outputs for 127 and
    // 1000 can be compared for exact equality.
    AUDIO::FluidLayer own(AUDIO::FluidLayer::Output::None);
    EXPECT_TRUE(own.Init(AUDIO::DEFAULT_DEVICE, RATE, 0));
    uint32_t font = own.FontInit(RUN_DIR + "/TimGM6mb.sf2", 0);
    uint32_t s = own.MidiStreamCreateFile(SONG, 0, 0, AUDIO::STREAM_LOOP, 0);
    AUDIO::FONTENTRY entry{font, -1, 0};
    EXPECT_TRUE(own.MidiStreamSetFonts(s, &entry, 1));
    for (uint32_t c = 0; c < 16; ++c) EXPECT_TRUE(own.MidiStreamEvent(s, c, AUDIO::EVENT_VOLUME, value));
    EXPECT_FALSE(own.MidiStreamEvent(s, 16, AUDIO::EVENT_VOLUME, value));
    EXPECT_FALSE(own.MidiStreamEvent(s, 0, 11, value)) << "only the volume event is offered";
    own.ChannelPlay(s, false);
    std::vector<float> out(2 * RATE / 2);
    own.RENDER(out.data(), RATE / 2);
    return out;
  };
  std::vector<float> full = render(127);
  EXPECT_GT(rms(full), 0.01);
  EXPECT_EQ(render(1000), full);
  // 40 of 127 is about 0.31, so even a plain linear scale would stay under half.
  EXPECT_LT(rms(render(40)), 0.5 * rms(full));
}

// A song stopped while notes sound, that keeps getting the frames' volume changes (a paused view),
// fills FluidSynth's queue of voice changes, which nothing mixes away: what FluidSynth says of it
// reaches the log once, and nothing of it the standard error.
TEST_F(FluidLayerTest, FluidSynthsMessagesGoToTheLogOnceNotToTheStandardError) {
  testsupport::TempDir dir;
  const std::string errors = dir.file("stderr.txt");
  // Text still buffered belongs to the real standard error and must leave before descriptor 2 is
  // switched.
  std::fflush(stderr);
  const int kept = dup(2);
  FILE* file = std::fopen(errors.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // Replacing descriptor 2 itself also catches what the library writes, not only what this test
  // prints.
  dup2(fileno(file), 2);
  {
    // The layer lives in an inner block, so messages from its destruction also land in the file.
    AUDIO::FluidLayer own(AUDIO::FluidLayer::Output::None);
    EXPECT_TRUE(own.Init(AUDIO::DEFAULT_DEVICE, RATE, 0));
    const uint32_t font = own.FontInit(RUN_DIR + "/TimGM6mb.sf2", 0);
    const uint32_t s = own.MidiStreamCreateFile(SONG, 0, 0, AUDIO::STREAM_LOOP, 0);
    AUDIO::FONTENTRY entry{font, -1, 0};
    EXPECT_TRUE(own.MidiStreamSetFonts(s, &entry, 1));
    own.ChannelPlay(s, false);
    std::vector<float> out(2 * RATE);
    own.RENDER(out.data(), RATE);  // notes sounding
    own.ChannelStop(s);
    // 6000 frames of 16 channels send 96000 volume events while nothing is rendered.
    for (int frame = 0; frame < 6000; ++frame)  // a hundred seconds of paused frames
      for (uint32_t c = 0; c < 16; ++c) own.MidiStreamEvent(s, c, AUDIO::EVENT_VOLUME, static_cast<uint32_t>(frame % 100));
  }
  // Flushed while descriptor 2 still points at the file; otherwise late text would escape to the
  // real standard error and the searches below would miss it.
  std::fflush(stderr);
  dup2(kept, 2);
  close(kept);
  std::fclose(file);
  const std::string said = testsupport::readFile(errors);
  EXPECT_EQ(said.find("fluidsynth"), std::string::npos) << said.substr(0, 400);
  EXPECT_EQ(said.find("Ringbuffer"), std::string::npos) << said.substr(0, 400);
  // Exactly one line is wanted: none would mean the message was lost, more that it floods the log.
  int told = 0;
  for (const std::string& line : logEntries(log))
    if (line.find("AUDIO.FLUIDSYNTH") != std::string::npos && line.find("Ringbuffer full") != std::string::npos) ++told;
  EXPECT_EQ(told, 1) << log.text();
}

struct BadSong {
  const char* name;
  std::string bytes;  // written to a file; empty name for a missing file
  // Decides whether the file is written. The cases "missing" and "empty" both have no bytes and
  // differ only here.
  bool exists;
};

TEST_F(FluidLayerTest, DamagedOrMissingSongLogsBothLinesAndPlaysNothing) {
  testsupport::TempDir dir;
  std::string song = testsupport::readFile(SONG);
  const BadSong cases[] = {
      {"missing", "", false},
      {"text", "this is not a song\n", true},
      {"cut in half", song.substr(0, song.size() / 2), true},
      {"empty", "", true},
  };
  ASSERT_TRUE(MUSIC::INIT(soundFontName()));
  // One player serves all the cases, so a failed load must also leave it fit for the next one.
  MUSIC::PLAYER* p = MUSIC::CREATE();
  for (const BadSong& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file(std::string(c.name) + ".mid");
    if (c.exists) testsupport::writeFile(path, c.bytes);
    size_t before = logEntries(log).size();
    MUSIC::LOAD(p, path, true);
    EXPECT_EQ(p->stream, 0u);
    std::vector<std::string> lines = logEntries(log);
    // An ASSERT, since the lines below index two entries past the old end of the log.
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before], "INFO MUSIC.LOAD: Midi opened\"" + path + "\"");
    EXPECT_EQ(lines[before + 1], "ERROR MUSIC.LOAD: Midi opened failed \"" + path + "\"");
    MUSIC::PLAY(p);
    EXPECT_EQ(rms(play(p, 0.1, std::vector<float>(16, 1.0f))), 0.0);
  }
  // A level without music names the music folder itself.
  const std::string folder = dir.path().string() + "/";
  size_t before = logEntries(log).size();
  MUSIC::LOAD(p, folder, true);
  EXPECT_EQ(p->stream, 0u);
  ASSERT_EQ(logEntries(log).size(), before + 2);
  EXPECT_EQ(logEntries(log)[before + 1], "ERROR MUSIC.LOAD: Midi opened failed \"" + folder + "\"");
  // A good song loads into the same player afterwards.
  MUSIC::LOAD(p, SONG, true);
  EXPECT_NE(p->stream, 0u);
}

TEST_F(FluidLayerTest, MissingOrDamagedSoundFontFailsInitAndLeavesTheEditorWithoutSound) {
  testsupport::TempDir dir;
  std::string damaged = dir.file("damaged.sf2");
  testsupport::writeFile(damaged, "RIFF\x10\0\0\0sfbkLIST\x04\0\0\0INFO");
  for (const std::string& font : {std::string("no-such-font.sf2"),
                                  std::filesystem::relative(damaged, APP::PROGRAMDIR()).string()}) {
    SCOPED_TRACE(font);
    // A capture for this font alone, so that back() is the last line its INIT logged.
    testsupport::LogCapture caseLog;
    EXPECT_FALSE(MUSIC::INIT(font));
    EXPECT_EQ(logEntries(caseLog).back(), "ERROR MUSIC.INIT: Bassmidi Font load failed");
    MUSIC::PLAYER* p = MUSIC::CREATE();
    MUSIC::LOAD(p, SONG, true);
    EXPECT_NE(p->stream, 0u) << "songs still open";
    MUSIC::PLAY(p);
    EXPECT_LT(rms(play(p, 0.5, std::vector<float>(16, 1.0f))), 1e-6) << "but nothing sounds";
    MUSIC::RELEASE(p);
    MUSIC::SHUTDOWN();
  }
}

TEST(FluidDeviceTest, OutputStartsWithOrWithoutASoundCardAndTimeRuns) {
  // No fixture, player or test clock here: the layer's own output has to pull the samples, and the
  // test never calls RENDER.
  AUDIO::FluidLayer layer(AUDIO::FluidLayer::Output::Device);
  ASSERT_TRUE(layer.Init(AUDIO::DEFAULT_DEVICE, RATE, 0));
  EXPECT_FALSE(layer.Init(AUDIO::DEFAULT_DEVICE, RATE, 0)) << "already started";
  uint32_t s = layer.MidiStreamCreateFile(SONG, 0, 0, AUDIO::STREAM_LOOP, 0);
  ASSERT_NE(s, 0u);
  // Volume 0 on all channels keeps the test run quiet while the position still advances.
  for (uint32_t c = 0; c < 16; ++c) layer.MidiStreamEvent(s, c, AUDIO::EVENT_VOLUME, 0);
  ASSERT_TRUE(layer.ChannelPlay(s, false));
  auto start = std::chrono::steady_clock::now();
  // Polls every 20 milliseconds and gives up after 5 seconds, so an output that never pulls fails
  // the check below instead of hanging the test.
  while (layer.ChannelGetPosition(s) == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GT(layer.ChannelGetPosition(s), 0u) << "the output pulls samples, so the song advances";
  EXPECT_TRUE(layer.Stop());
  EXPECT_TRUE(layer.Free());
  EXPECT_FALSE(layer.Free());
  EXPECT_TRUE(layer.Init(AUDIO::DEFAULT_DEVICE, RATE, 0)) << "and starts again after being freed";
}

}  // namespace
