// The song's bars and beats against songs written here with the project's MIDI writer, with tempo
// and time signature changes (one of them inside a bar): where each beat falls, which bar and beat a
// moment is in, the ruler's marks, and snapping to beats and their subdivisions.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "animation/beat_map.h"
#include "assets/music/smf_writer.h"
#include "music/midi_normalise.h"
#include "music/midi_timing.h"

namespace {

using ANIMATION::BEATMAP;

constexpr uint32_t Q = 480;  // ticks per quarter

// Bars 1-2: 3/4 at 120 (a beat 0.5 s); bars 3-4: 6/8 at 100 (an eighth 0.3 s); bar 5: 4/4 at 150 (a
// beat 0.4 s), cut short after two beats by 2/4, in which bars 6 to 8 follow; 9 s long.
BEATMAP changingSong() {
  songs::File file(Q, 120);
  file.metre(0, 3, 2);
  file.metre(6 * Q, 6, 3);
  file.tempo(6 * Q, 100);
  file.metre(12 * Q, 4, 2);
  file.tempo(12 * Q, 150);
  file.metre(14 * Q, 2, 2);
  songs::Track& piano = file.addTrack("Piano");
  piano.note(0, 0, 60, 90, Q);
  const std::optional<std::vector<uint8_t>> plain = AUDIO::normaliseMidi(file.bytes(18 * Q));
  EXPECT_TRUE(plain.has_value());
  const std::optional<AUDIO::MidiTiming> timing = AUDIO::readMidiTiming(*plain);
  EXPECT_TRUE(timing.has_value());
  return timing ? BEATMAP(*timing) : BEATMAP();
}

struct BEAT {
  int32_t bar;
  int32_t beat;
  double seconds;
};

const std::vector<BEAT> BEATS = {
    {1, 1, 0.0}, {1, 2, 0.5}, {1, 3, 1.0}, {2, 1, 1.5}, {2, 3, 2.5},                   // 3/4 at 120
    {3, 1, 3.0}, {3, 2, 3.3}, {3, 6, 4.5}, {4, 1, 4.8}, {4, 4, 5.7},                   // 6/8 at 100
    {5, 1, 6.6}, {5, 2, 7.0},                                                          // 4/4 at 150, cut
    {6, 1, 7.4}, {6, 2, 7.8}, {7, 1, 8.2}, {8, 1, 9.0}, {9, 1, 9.8}, {20, 2, 19.0}};  // 2/4, past the end

TEST(BeatMapTest, BarsAndBeatsFollowTempoAndMetreChanges) {
  const BEATMAP map = changingSong();
  ASSERT_TRUE(map.HASSONG());
  EXPECT_NEAR(map.SONGSECONDS(), 9.0, 1e-9);
  for (const BEAT& b : BEATS) {
    EXPECT_NEAR(map.SECONDSOF(b.bar, b.beat), b.seconds, 1e-6) << b.bar << "." << b.beat;
    const ANIMATION::POSITION p = map.AT(b.seconds);
    EXPECT_EQ(p.bar, b.bar) << b.seconds << " s";
    EXPECT_EQ(p.beat, b.beat) << b.seconds << " s";
    EXPECT_NEAR(p.fraction, 0.0, 1e-6) << b.seconds << " s";
    // Half way to the next eighth of a beat is still this beat.
    EXPECT_EQ(map.AT(b.seconds + 0.01).beat, b.beat) << b.seconds << " s";
  }
  const ANIMATION::POSITION between = map.AT(3.45);  // half way through bar 3's second eighth
  EXPECT_EQ(between.bar, 3);
  EXPECT_EQ(between.beat, 2);
  EXPECT_NEAR(between.fraction, 0.5, 1e-9);
  EXPECT_EQ(map.LABEL(3.0), "3.1");
  EXPECT_EQ(map.LABEL(3.45), "3.2+0.50");
  EXPECT_EQ(map.LABEL(6.99999999), "5.2");
}

TEST(BeatMapTest, TheRulerMarksEveryBeatWithItsBar) {
  const BEATMAP map = changingSong();
  std::vector<std::string> marks;
  for (const BEATMAP::MARK& m : map.MARKS(0.0, 8.2)) marks.push_back(std::to_string(m.bar) + "." + std::to_string(m.beat));
  const std::vector<std::string> expected = {"1.1", "1.2", "1.3", "2.1", "2.2", "2.3", "3.1", "3.2", "3.3", "3.4", "3.5", "3.6",
                                             "4.1", "4.2", "4.3", "4.4", "4.5", "4.6", "5.1", "5.2", "6.1", "6.2", "7.1"};
  EXPECT_EQ(marks, expected);
  const std::vector<BEATMAP::MARK> inside = map.MARKS(4.7, 6.7);
  ASSERT_EQ(inside.size(), 7u);  // 4.1 at 4.8 up to 5.1 at 6.6
  EXPECT_NEAR(inside.front().seconds, 4.8, 1e-6);
  EXPECT_NEAR(inside.back().seconds, 6.6, 1e-6);
  EXPECT_EQ(map.MARKS(0.0, 1000.0, 10).size(), 10u);
  EXPECT_TRUE(map.MARKS(5.0, 4.0).empty());
}

TEST(BeatMapTest, SnappingFindsTheNearestBeatOrSubdivision) {
  const BEATMAP map = changingSong();
  struct SNAPCASE {
    double seconds;
    int32_t subdivisions;
    double snapped;
  };
  const std::vector<SNAPCASE> cases = {
      {0.2, 1, 0.0},  {0.3, 1, 0.5},   {1.6, 1, 1.5},     // 3/4 beats of 0.5 s
      {0.2, 4, 0.25}, {0.3, 4, 0.25},  {0.06, 4, 0.0},    // sixteenths of 0.125 s
      {3.14, 1, 3.0}, {3.16, 1, 3.3},  {3.14, 4, 3.15},   // eighths of 0.3 s, their quarters 0.075 s
      {2.95, 1, 3.0}, {7.3, 1, 7.4},   {7.15, 1, 7.0},    // into the next bar; the cut bar ends at 7.4
      {-1.0, 1, 0.0}, {20.1, 1, 20.2}, {9.85, 2, 9.8},    // before the start, past the song's end
  };
  for (const SNAPCASE& c : cases)
    EXPECT_NEAR(map.SNAP(c.seconds, c.subdivisions), c.snapped, 1e-6) << c.seconds << " s by " << c.subdivisions;
  // A snapped time is a key's time: whole tenths of a millisecond, and snapping it again leaves it.
  for (const SNAPCASE& c : cases) EXPECT_EQ(map.SNAP(map.SNAP(c.seconds, c.subdivisions), c.subdivisions), map.SNAP(c.seconds, c.subdivisions));
}

TEST(BeatMapTest, WithoutASongTheMapCountsSeconds) {
  const BEATMAP map;
  EXPECT_FALSE(map.HASSONG());
  EXPECT_EQ(map.SONGSECONDS(), 0.0);
  EXPECT_EQ(map.SNAP(2.4), 2.0);
  EXPECT_EQ(map.SNAP(2.6), 3.0);
  EXPECT_EQ(map.SNAP(2.4, 4), 2.5);
  EXPECT_EQ(map.AT(2.5).beat, 3);
  EXPECT_EQ(map.LABEL(2.25), "2.25 s");
  EXPECT_EQ(map.MARKS(0.5, 3.0).size(), 3u);
}

TEST(BeatMapTest, ASongWithoutSignaturesIsInFourFour) {
  songs::File file(96, 120);  // the writer's own 4/4, one tempo
  songs::Track& t = file.addTrack("Bass");
  t.note(0, 1, 40, 100, 96);
  const std::optional<std::vector<uint8_t>> plain = AUDIO::normaliseMidi(file.bytes(96 * 8));
  ASSERT_TRUE(plain.has_value());
  const std::optional<AUDIO::MidiTiming> timing = AUDIO::readMidiTiming(*plain);
  ASSERT_TRUE(timing.has_value());
  const BEATMAP map(*timing);
  EXPECT_NEAR(map.SECONDSOF(2, 1), 2.0, 1e-9);
  EXPECT_NEAR(map.SECONDSOF(2, 3), 3.0, 1e-9);
  EXPECT_NEAR(map.SONGSECONDS(), 4.0, 1e-9);
}

}  // namespace
