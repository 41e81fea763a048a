// Songs as sequencers and notation programs write them, opened through the audio layer on
// FluidSynth with the shipped SoundFont and heard; damaged ones refused with stream 0 and the two
// log lines; songs of no length loop without hanging the mixing. The files are laid out byte by
// byte here as the Standard MIDI File and RIFF formats define them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "music/fluid_audio_layer.h"
#include "music/midi_normalise.h"
#include "music/music_player.h"
#include "platform/timer.h"
#include "tests/music/music_test_helpers.h"

namespace {

using Bytes = std::vector<uint8_t>;
using musictest::Clock;
using musictest::logEntries;

const std::string RUN_DIR = EDITOR_RUN_DIR;
constexpr int RATE = 44100;

// Lets the songs be written as sums of their parts in file order. The left side is taken by value
// and extended, so the named constants stay unchanged. Both sides must be Bytes, which is why
// loose byte lists are spelled Bytes{...} in the sums.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Writes the lowest n bytes of v, highest first, as MIDI files store numbers: be(480, 2) gives
// 0x01 0xE0. Higher bytes that don't fit are dropped.
Bytes be(uint32_t v, int n) {
  Bytes out;
  for (int i = n - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}
// RIFF stores its sizes lowest byte first, the reverse of MIDI, so the wrapper needs its own
// writer.
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// The length is taken from the body and so matches what follows. A chunk that claims more than it
// holds is made by cutting bytes off the finished song.
Bytes chunk(const char* id, const Bytes& body) { return text(id) + be(uint32_t(body.size()), 4) + body; }
// tracks is written as given and not compared with the tracks that follow, so a case can announce
// three and supply two. extra lengthens the header chunk beyond its six bytes. A division with its
// top bit set means SMPTE time: 0xE728 is -25 frames in the high byte and 40 ticks a frame in the
// low one.
Bytes header(uint16_t format, uint16_t tracks, uint16_t division, const Bytes& extra = {}) {
  return chunk("MThd", be(format, 2) + be(tracks, 2) + be(division, 2) + extra);
}
// Adds no end-of-track event: callers append END themselves, so tracks without one can be built
// too.
Bytes track(const Bytes& events) { return chunk("MTrk", events); }
// A RIFF "RMID" file: an INFO list first, as some programs write, then the song in "data".
Bytes rmid(const Bytes& song) {
  // The size says 5 but six bytes follow, because RIFF pads odd chunks to an even length without
  // counting the pad. A reader that forgets the pad looks for "data" one byte too early.
  const Bytes info = text("LIST") + le32(5) + text("INFOx") + Bytes{0};  // odd length, padded
  const Bytes data = text("data") + le32(uint32_t(song.size())) + song;
  return text("RIFF") + le32(uint32_t(4 + info.size() + data.size())) + text("RMID") + info + data;
}

// Delta 0, then meta type 0x2F with length 0.
const Bytes END = {0x00, 0xFF, 0x2F, 0x00};
// 0x07A120 is 500000 microseconds a quarter. That is also the MIDI default, so the songs without
// this event last just as long.
const Bytes TEMPO_120 = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
// A piano chord for two quarter notes at 480 ticks a quarter, with running status: delta 960 is
// 0x87 0x40.
const Bytes CHORD = {0x00, 0xC0, 0x00, 0x00, 0x90, 60, 100, 0x00, 64, 100, 0x00, 67, 100,
                     0x87, 0x40, 0x80, 60, 0, 0x00, 64, 0, 0x00, 67, 0};
// The General MIDI reset message. The length 5 counts the bytes after it including the closing
// 0xF7, but not the leading 0xF0.
const Bytes GM_ON = {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

// Each event stands at delta 0, so the whole collection adds no playing time. Tempo and end of
// track are left out because they have constants of their own and would change the length or end
// the track early.
std::vector<Bytes> allMetaEvents() {
  std::vector<Bytes> out;
  const std::vector<std::pair<uint8_t, Bytes>> metas = {
      {0x00, {0, 1}},       {0x01, text("text")}, {0x02, text("(c)")},  {0x03, text("name")},
      {0x04, text("piano")}, {0x05, text("la")},   {0x06, text("mark")}, {0x07, text("cue")},
      {0x08, text("prog")}, {0x09, text("port")}, {0x20, {0}},          {0x21, {0}},
      {0x54, {0x60, 0, 0, 0, 0}}, {0x58, {4, 2, 24, 8}}, {0x59, {0xFE, 0}}, {0x7F, {0x43, 0x7B, 0}}};
  // One byte is enough for the length, since the data stay far below 128 bytes.
  for (const auto& [type, data] : metas) out.push_back(Bytes{0x00, 0xFF, type, uint8_t(data.size())} + data);
  return out;
}

struct Song {
  const char* name;
  Bytes bytes;
  // Compared with the length that the layer reports, so it must follow from the ticks: CHORD lasts
  // 960 ticks, at 480 a quarter two quarters, at half a second each 1.0.
  double seconds;  // how long the song plays
};

std::vector<Song> songsFromOtherPrograms() {
  Bytes metas;
  for (const Bytes& m : allMetaEvents()) metas = metas + m;
  const Bytes f0Song = header(0, 1, 480) + track(TEMPO_120 + CHORD + END);
  // Deltas of two bytes carry seven bits each: 0x83 0x60 is 3 * 128 + 96 = 480 ticks, one quarter
  // in the tempo case. 0x8F 0x50 is 15 * 128 + 80 = 2000 ticks, two seconds at 1000 a second. 0xAE
  // 0x6A is 46 * 128 + 106 = 5994, two seconds at 2997.
  return {
      {"format 0, running status", f0Song, 1.0},
      {"format 1, SysEx in the F0 form", header(1, 2, 480) + track(TEMPO_120 + GM_ON + END) + track(CHORD + END), 1.0},
      // F7 escapes: a whole SysEx message, and a reset split into an F0 packet and a continuation.
      {"format 1, SysEx in the F7 form",
       header(1, 2, 480) + track(TEMPO_120 + Bytes{0x00, 0xF7, 0x06, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7} + END) +
           track(CHORD + END),
       1.0},
      {"SysEx split into packets",
       header(1, 2, 480) +
           track(TEMPO_120 + Bytes{0x00, 0xF0, 0x03, 0x7E, 0x7F, 0x09, 0x0A, 0xF7, 0x02, 0x01, 0xF7} + END) +
           track(CHORD + END),
       1.0},
      // Escaped channel messages and real-time bytes in the middle of the notes.
      {"F7 escapes inside the notes",
       header(0, 1, 480) + track(Bytes{0x00, 0xC0, 0x00, 0x00, 0xF7, 0x03, 0x90, 62, 100, 0x00, 0xF7, 0x01, 0xF8} +
                                 CHORD + END),
       1.0},
      {"every meta event", header(0, 1, 480) + track(metas + CHORD + END), 1.0},
      // Tempo 60 after the first quarter and a time signature change: 0.5 + 1.0 seconds.
      {"tempo and time signature changes",
       header(0, 1, 480) + track(TEMPO_120 + Bytes{0x00, 0xC0, 0x00, 0x00, 0x90, 60, 100, 0x83, 0x60, 0xFF, 0x51,
                                                  0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18,
                                                  0x08, 0x83, 0x60, 0x80, 60, 0} +
                                 END),
       1.5},
      {"unknown chunk before the first track",
       header(1, 2, 480) + chunk("XFIH", text("karaoke!")) + track(TEMPO_120 + END) + track(CHORD + END), 1.0},
      {"unknown chunk between the tracks",
       header(1, 2, 480) + track(TEMPO_120 + END) + chunk("XFKM", text("lyrics")) + track(CHORD + END), 1.0},
      {"unknown chunk after the tracks", f0Song + chunk("XFKM", text("lyrics")), 1.0},
      {"trailing bytes after the last track", f0Song + Bytes{0, 0, 0x0A, 0x1A, 0x1A}, 1.0},
      {"RIFF RMID", rmid(f0Song), 1.0},
      {"header longer than six bytes", header(0, 1, 480, {0, 0}) + track(TEMPO_120 + CHORD + END), 1.0},
      {"running status across a meta event",
       header(0, 1, 480) + track(Bytes{0x00, 0xC0, 0x00, 0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x01, 'a',
                                      0x87, 0x40, 60, 0} + END),
       1.0},
      {"end of track with a length", header(0, 1, 480) + track(TEMPO_120 + CHORD + Bytes{0x00, 0xFF, 0x2F, 0x01, 0x00}), 1.0},
      // 25 frames of 40 ticks: 1000 ticks a second, whatever the tempo events say.
      {"SMPTE timing, 25 frames", header(0, 1, 0xE728) + track(TEMPO_120 + Bytes{0x00, 0xC0, 0x00, 0x00, 0x90, 60, 100,
                                                                                 0x8F, 0x50, 0x80, 60, 0} + END),
       2.0},
      // 29.97 frames of 100 ticks: 2997 ticks a second, a song of 5994 ticks (0xAE 0x6A).
      {"SMPTE timing, 29.97 frames",
       header(0, 1, 0xE364) + track(Bytes{0x00, 0xC0, 0x00, 0x00, 0x90, 60, 100, 0xAE, 0x6A, 0x80, 60, 0} + END), 2.0},
  };
}

double rms(const std::vector<float>& samples) {
  double sum = 0.0;
  for (float s : samples) sum += double(s) * s;
  return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

// Drives the same path as the editor, from MUSIC::LOAD through the layer to rendered samples, with
// one player that takes every song of a test in turn. Channel volumes are never set here, so what
// is heard depends on the song and the defaults.
class MidiSongsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MUSIC::SETAUDIOLAYER(&layer);
    Clock::now = 0.0;
    TIMER::SETCLOCKFORTESTS(&Clock::read);
    // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs with the null
    // player. TearDown still runs.
    ASSERT_TRUE(MUSIC::INIT(std::filesystem::relative(RUN_DIR + "/TimGM6mb.sf2", APP::PROGRAMDIR()).string()));
    player = MUSIC::CREATE();
  }
  void TearDown() override {
    while (MUSIC::HEAD() != nullptr) MUSIC::RELEASE(MUSIC::HEAD());
    MUSIC::SHUTDOWN();
    // The layer dies with the fixture, so it is detached only after the players are released and
    // the system is shut down.
    MUSIC::SETAUDIOLAYER(nullptr);
    TIMER::SETCLOCKFORTESTS(nullptr);
  }

  // Loads a song as the level panel does (looped) and plays it for a while at full volume.
  std::vector<float> loadAndPlay(const std::string& path, double seconds) {
    // The result isn't checked here: after a refused song the rest still runs and gives silence,
    // which the damaged cases rely on. Callers look at player->stream themselves.
    MUSIC::LOAD(player, path, true);
    MUSIC::PLAY(player);
    std::vector<float> out;
    std::vector<float> block(2 * (RATE / 60));
    // The fake clock stays at 0 all the while, so the song advances through the rendered samples
    // alone. Half a second is 30 blocks of 735 frames.
    for (int f = 0; f < int(seconds * 60); ++f) {
      MUSIC::UPDATE(player);
      layer.RENDER(block.data(), RATE / 60);
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }

  // Members are destroyed in reverse order, so the layer goes before the log capture and before
  // the folder that holds the songs it opened.
  testsupport::TempDir dir;
  testsupport::LogCapture log;
  AUDIO::FluidLayer layer{AUDIO::FluidLayer::Output::None};
  MUSIC::PLAYER* player = nullptr;
};

TEST_F(MidiSongsTest, SongsFromOtherProgramsOpenAndAreHeard) {
  for (const Song& song : songsFromOtherPrograms()) {
    SCOPED_TRACE(song.name);
    // Every song is written to the same path, so each LOAD must read the file anew; a song
    // remembered by its name would show up as a wrong length.
    const std::string path = dir.file("song.mid");
    testsupport::writeFile(path, std::string(song.bytes.begin(), song.bytes.end()));
    // Half a second is shorter than the shortest song in the list, so the loop isn't reached and
    // the sound comes from the first pass.
    const std::vector<float> heard = loadAndPlay(path, 0.5);
    ASSERT_NE(player->stream, 0u);
    EXPECT_GT(rms(heard), 0.005);
    // Length in the layer's bytes: 16-bit stereo frames of playing time.
    const double seconds = double(layer.ChannelGetLength(player->stream)) / 4.0 / RATE;
    EXPECT_NEAR(song.seconds, seconds, 0.01);
  }
  // Checked once after all the songs, so an error line from any of them fails the test and the
  // whole log is printed.
  EXPECT_FALSE(LOG::HASERROR()) << log.text();
}

// These files are well formed but have no playing time, so they must open like any other song. The
// looped loading is the point: the end is reached at once, and each restart would reach it again
// without producing a sample.
TEST_F(MidiSongsTest, SongsOfNoLengthPlaySilentlyWithoutHangingTheMixing) {
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"an empty track", header(0, 1, 480) + track(END)},
      {"notes after the end of track", header(0, 1, 480) + track(END + CHORD)},
      {"a conductor track alone", header(1, 1, 480) + track(TEMPO_120 + END)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("empty.mid");
    testsupport::writeFile(path, std::string(c.bytes.begin(), c.bytes.end()));
    // Would never return if the looping player restarted the song for ever.
    EXPECT_EQ(0.0, rms(loadAndPlay(path, 0.5)));
    // An empty song counts as opened, unlike a damaged one, which gives stream 0.
    EXPECT_NE(player->stream, 0u);
  }
  // The good song after them still plays.
  const std::vector<float> heard = loadAndPlay(RUN_DIR + "/music/aurora.mid", 1.0);
  EXPECT_NE(player->stream, 0u);
  EXPECT_GT(rms(heard), 0.005);
  EXPECT_FALSE(LOG::HASERROR()) << log.text();
}

TEST_F(MidiSongsTest, DamagedSongsGiveStreamZeroAndTheTwoLines) {
  // The good song from which several cases are made. Cutting three bytes takes 0xFF 0x2F 0x00 off
  // the end, so the track's length promises more than the file holds.
  const Bytes song = header(0, 1, 480) + track(TEMPO_120 + CHORD + END);
  // Each case breaks one rule. The broken number has four bytes in a row with the continuation bit
  // set, while MIDI allows four bytes in all. 0xE928 is -23 in its high byte, a frame rate that
  // MIDI doesn't know. The RMID without data has a correct size of 12: its type, a chunk id and a
  // zero length.
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"data byte with no status", header(0, 1, 480) + track(Bytes{0x00, 60, 100} + END)},
      {"system common status in a track", header(0, 1, 480) + track(Bytes{0x00, 0xF2, 0x00, 0x00} + END)},
      {"event past the track's end", header(0, 1, 480) + track(Bytes{0x00, 0x90, 60})},
      {"meta event past the track's end", header(0, 1, 480) + track(Bytes{0x00, 0xFF, 0x01, 0x10, 'a'})},
      {"broken variable-length number", header(0, 1, 480) + track(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1})},
      {"track missing", header(1, 3, 480) + track(CHORD + END) + track(CHORD + END)},
      {"track cut short", Bytes(song.begin(), song.end() - 3)},
      {"format 3", header(3, 1, 480) + track(CHORD + END)},
      {"division 0", header(0, 1, 0) + track(CHORD + END)},
      {"SMPTE of 23 frames", header(0, 1, 0xE928) + track(CHORD + END)},
      {"RIFF of another kind", text("RIFF") + le32(4 + uint32_t(song.size())) + text("WAVE") + song},
      {"RMID without data", text("RIFF") + le32(12) + text("RMID") + text("LIST") + le32(0)},
      {"RMID around a damaged song", rmid(Bytes(song.begin(), song.end() - 3))},
      {"short header", chunk("MThd", Bytes{0, 0, 0, 1}) + track(CHORD + END)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("damaged.mid");
    testsupport::writeFile(path, std::string(c.bytes.begin(), c.bytes.end()));
    const size_t before = logEntries(log).size();
    // Playing goes on after the refusal and must give exact zeros; since the player is reused,
    // this also shows that nothing of an earlier song is left.
    EXPECT_EQ(0.0, rms(loadAndPlay(path, 0.2)));
    EXPECT_EQ(player->stream, 0u);
    const std::vector<std::string> lines = logEntries(log);
    // The exact count matters: a further message from the layer or the synthesizer would fail
    // here. It also guards the two lookups below.
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before], "INFO MUSIC.LOAD: Midi opened\"" + path + "\"");
    EXPECT_EQ(lines[before + 1], "ERROR MUSIC.LOAD: Midi opened failed \"" + path + "\"");
  }
}

// What the loader is handed, event by event.
TEST(MidiNormalise, TracksAreRewrittenIntoTheFormsTheLoaderTakes) {
  // Every time must survive the rewriting. The split SysEx starts at 3 and its second packet comes
  // 7 ticks later; the joined message goes out at 3, and the 7 ticks move to the end event. The
  // dropped real-time byte at 2 makes the next note's delay 2 + 3 = 5, and the two dropped metas
  // make the last one's 1 + 1 + 1 = 3. A track without an end event gets one at delta 0.
  const struct {
    const char* name;
    Bytes events;    // of the one track of a format 0 file, 96 ticks a quarter
    Bytes expected;  // the track as handed on
  } cases[] = {
      {"running status gets its status bytes", {0x00, 0x90, 60, 100, 0x10, 60, 0, 0x00, 0xFF, 0x2F, 0x00},
       {0x00, 0x90, 60, 100, 0x10, 0x90, 60, 0, 0x00, 0xFF, 0x2F, 0x00}},
      {"escaped SysEx becomes an F0 event", {0x05, 0xF7, 0x04, 0xF0, 0x41, 0x10, 0xF7},
       {0x05, 0xF0, 0x03, 0x41, 0x10, 0xF7, 0x00, 0xFF, 0x2F, 0x00}},
      {"packets join at the first one", {0x03, 0xF0, 0x02, 0x43, 0x10, 0x07, 0xF7, 0x02, 0x4C, 0xF7, 0x00, 0xFF, 0x2F, 0x00},
       {0x03, 0xF0, 0x04, 0x43, 0x10, 0x4C, 0xF7, 0x07, 0xFF, 0x2F, 0x00}},
      {"escaped channel messages become events, real time dropped",
       {0x03, 0xF7, 0x06, 0xF8, 0xB0, 0x07, 0x64, 0x0A, 0x40, 0x04, 0x90, 60, 1},
       {0x03, 0xB0, 0x07, 0x64, 0x00, 0xB0, 0x0A, 0x40, 0x04, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00}},
      {"a dropped event's delay goes to the next", {0x02, 0xF7, 0x01, 0xFA, 0x03, 0x90, 60, 1},
       {0x05, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00}},
      {"metas of the wrong length and tempo 0 dropped",
       {0x01, 0xFF, 0x58, 0x02, 4, 2, 0x01, 0xFF, 0x51, 0x03, 0, 0, 0, 0x01, 0xFF, 0x01, 0x01, 'x'},
       {0x03, 0xFF, 0x01, 0x01, 'x', 0x00, 0xFF, 0x2F, 0x00}},
      {"an unfinished SysEx goes out at its time", {0x01, 0xF0, 0x01, 0x43, 0x02, 0x90, 60, 1},
       {0x01, 0xF0, 0x01, 0x43, 0x02, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00}},
      {"events after the end dropped, end without its length",
       {0x00, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x01, 0x00, 0x00, 0x90, 61, 1},
       {0x00, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = AUDIO::normaliseMidi(header(0, 1, 96) + track(c.events));
    ASSERT_TRUE(out.has_value());
    // The whole file is compared, so the track's length field must also be written anew for the
    // changed events.
    EXPECT_EQ(header(0, 1, 96) + track(c.expected), *out);
  }
}

TEST(MidiNormalise, WrappersHeadersAndForeignChunksGoFrameTimeBecomesTicks) {
  const Bytes events = Bytes{0x00, 0x90, 60, 1} + END;
  // The target form for the first two cases, with a six-byte header and nothing but tracks. Since
  // its events are already in the form handed on, any difference comes from the wrapping.
  const Bytes plain = header(1, 2, 96) + track(events) + track(events);
  // In the frame time case 0xE208 is -30 frames of 8 ticks, 240 ticks a second. A division of 240
  // with 0x0F4240 = 1000000 microseconds a quarter gives the same rate, so the deltas stay as they
  // are. TEMPO_120 has to go, as it would make the song run twice as fast.
  const struct {
    const char* name;
    Bytes in;
    Bytes expected;
  } cases[] = {
      {"RMID", rmid(plain), plain},
      {"long header and chunks of other kinds",
       header(1, 2, 96, {1, 2, 3}) + chunk("XFIH", {1}) + track(events) + chunk("XFKM", {}) + track(events) +
           chunk("XFKM", {2}) + Bytes{0, 0},
       plain},
      // 30 frames of 8 ticks: 240 ticks a quarter at one quarter a second; its tempo events go.
      {"frame time", header(0, 1, 0xE208) + track(TEMPO_120 + events),
       header(0, 1, 240) + track(Bytes{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40} + events)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = AUDIO::normaliseMidi(c.in);
    // Stops before the result is dereferenced: a refused file comes back as an empty optional.
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(c.expected, *out);
  }
}

}  // namespace
