// The length and tempo map of songs as the audio layer reads them: normalised first, then timed;
// damaged files are refused on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/midi_normalise.h"
#include "music/midi_timing.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes be(uint32_t v, int n) {
  Bytes out;
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes header(uint16_t format, uint16_t tracks, uint16_t division) {
  return Bytes{'M', 'T', 'h', 'd'} + be(6, 4) + be(format, 2) + be(tracks, 2) + be(division, 2);
}

Bytes chunk(const char* id, const Bytes& body) {
  return Bytes(id, id + 4) + be(static_cast<uint32_t>(body.size()), 4) + body;
}

Bytes track(const Bytes& events) { return chunk("MTrk", events); }

const Bytes END = {0x00, 0xFF, 0x2F, 0x00};

std::optional<AUDIO::MidiTiming> timingOf(const Bytes& file) {
  std::optional<Bytes> song = AUDIO::normaliseMidi(file);
  if (!song) return std::nullopt;
  return AUDIO::readMidiTiming(*song);
}

// A note of 480 ticks on channel 0 and end of track.
Bytes oneNote() { return track(Bytes{0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0} + END); }

TEST(MidiTimingTest, LengthIsTheLatestTrackEnd) {
  Bytes file = header(1, 3, 480) + oneNote() +
               track(Bytes{0x8F, 0x00, 0x99, 36, 100} + END) +  // delta 1920 as two bytes
               chunk("XFIH", Bytes{1, 2, 3}) +                   // a foreign chunk is skipped
               track(Bytes{0x81, 0x00, 0xFF, 0x2F, 0x00});       // an empty track ending at 128
  auto timing = timingOf(file);
  ASSERT_TRUE(timing.has_value());
  EXPECT_EQ(timing->ticksPerQuarter, 480u);
  EXPECT_EQ(timing->totalTicks, 1920u);
  EXPECT_DOUBLE_EQ(timing->secondsAt(1920), 2.0) << "120 beats a minute unless the file says otherwise";
}

TEST(MidiTimingTest, RunningStatusSysexAndMetaEventsAreRead) {
  Bytes events = {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7,          // sysex
                  0x00, 0xFF, 0x03, 0x02, 'h', 'i',            // track name
                  0x00, 0x90, 60, 100, 0x60, 64, 100,          // running status
                  0x60, 0xC1, 5,                               // program change: one data byte
                  0x60, 0x90, 60, 0, 0x00, 64, 0};             // note-ons of velocity 0
  auto timing = timingOf(header(0, 1, 96) + track(events + END));
  ASSERT_TRUE(timing.has_value());
  EXPECT_EQ(timing->totalTicks, 3u * 0x60);
}

TEST(MidiTimingTest, TempoChangesMapTicksToSecondsBothWays) {
  // 100 ticks a quarter; 0.5 s a quarter, from tick 200 on 1 s a quarter.
  Bytes tempoTrack = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                      0x81, 0x48, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,
                      0x83, 0x10, 0xFF, 0x2F, 0x00};  // ends at 200 + 400
  auto timing = timingOf(header(1, 1, 100) + track(tempoTrack));
  ASSERT_TRUE(timing.has_value());
  EXPECT_EQ(timing->totalTicks, 600u);
  struct { uint32_t tick; double seconds; } points[] = {{0, 0.0}, {100, 0.5}, {200, 1.0}, {300, 2.0}, {600, 5.0}};
  for (auto p : points) {
    EXPECT_DOUBLE_EQ(timing->secondsAt(p.tick), p.seconds) << p.tick;
    EXPECT_EQ(timing->tickAt(p.seconds), p.tick) << p.seconds;
  }
  EXPECT_EQ(timing->tickAt(1.5), 250u);
  EXPECT_EQ(timing->tickAt(-1.0), 0u);
  EXPECT_EQ(timing->tickAt(99.0), 600u) << "limited to the end";

  // A tempo of zero would stop time: it is left out, and the song keeps the tempo it had.
  auto zero = timingOf(header(0, 1, 480) + track(Bytes{0x00, 0xFF, 0x51, 0x03, 0, 0, 0, 0x83, 0x60, 0xFF, 0x2F, 0x00}));
  ASSERT_TRUE(zero.has_value());
  EXPECT_DOUBLE_EQ(zero->secondsAt(480), 0.5);
}

struct Damaged {
  const char* name;
  Bytes bytes;
};

TEST(MidiTimingTest, DamagedFilesAreRefused) {
  const Bytes good = header(1, 1, 480) + oneNote();
  ASSERT_TRUE(timingOf(good).has_value());
  Bytes cutShort(good.begin(), good.end() - 5);
  Bytes longChunk = good;
  longChunk[14 + 7] += 1;  // the track claims one byte more than the file has
  const Damaged cases[] = {
      {"empty", {}},
      {"not a MIDI file", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}},
      {"header cut short", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}},
      {"header length too small", Bytes{'M', 'T', 'h', 'd'} + be(4, 4) + be(0, 2) + be(1, 2) + oneNote()},
      {"track cut short", cutShort},
      {"chunk longer than the file", longChunk},
      {"fewer tracks than the header says", header(1, 2, 480) + oneNote()},
      {"no tracks", header(0, 0, 480)},
      {"format 3", header(3, 1, 480) + oneNote()},
      {"frame-based timing of 23 frames a second", header(0, 1, 0xE928) + oneNote()},
      {"division 0", header(0, 1, 0) + oneNote()},
      {"data byte with no status", header(0, 1, 480) + track(Bytes{0x00, 60, 100} + END)},
      {"status byte inside a note", header(0, 1, 480) + track(Bytes{0x00, 0x90, 60, 0x90} + END)},
      {"variable length of five bytes", header(0, 1, 480) + track(Bytes{0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0})},
      {"meta event past the track", header(0, 1, 480) + track(Bytes{0x00, 0xFF, 0x03, 0x10, 'a'})},
      {"system message in a track", header(0, 1, 480) + track(Bytes{0x00, 0xF8} + END)},
  };
  for (const Damaged& c : cases) {
    EXPECT_FALSE(timingOf(c.bytes).has_value()) << c.name;
  }
}

}  // namespace
