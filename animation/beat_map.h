#pragma once
// The level's time in its song's bars and beats: from the song's tempo map and time signatures
// (music/midi_timing.h), where a bar and each beat of it fall in seconds, which bar and beat a moment
// is in, and the nearest beat or subdivision of a beat to snap a key to. A bar is as long as its time
// signature says; a signature that changes within a bar starts a new bar there. Past the song's end
// the last tempo and signature go on. Without a song the map counts seconds: one "beat" a second.
#include <cstdint>
#include <string>
#include <vector>

#include "music/midi_timing.h"

namespace ANIMATION {

struct POSITION {
  int32_t bar = 1;        // from 1
  int32_t beat = 1;       // from 1, within the bar
  double fraction = 0.0;  // of the beat, 0 to below 1
};

class BEATMAP {
 public:
  BEATMAP() = default;  // no song: seconds
  explicit BEATMAP(const AUDIO::MidiTiming& timing);

  bool HASSONG() const { return !segments_.empty(); }
  // The song's length in seconds (its latest track end); 0 without a song.
  double SONGSECONDS() const { return songSeconds_; }

  // Where a moment falls (times before 0 count as 0). Without a song: bar 1, beat = whole seconds + 1.
  POSITION AT(double seconds) const;
  // The moment of a bar, beat and fraction of a beat.
  double SECONDSOF(int32_t bar, int32_t beat, double fraction = 0.0) const;
  // The nearest beat (subdivisions 1) or 1 / subdivisions of a beat, as a key's time (QUANTISE).
  double SNAP(double seconds, int32_t subdivisions = 1) const;
  // "3.1" for bar 3 beat 1, "3.2+0.50" between beats; "2.25 s" without a song.
  std::string LABEL(double seconds) const;

  // The ruler's marks between two moments: every beat, with its bar and whether it starts one
  // (without a song every whole second, bar 0). At most limit marks.
  struct MARK {
    double seconds;
    int32_t bar;
    int32_t beat;
  };
  std::vector<MARK> MARKS(double from, double to, size_t limit = 4096) const;

 private:
  // A stretch of one time signature: bars of beats x beatTicks from startTick, numbered from firstBar,
  // up to the next stretch (which may cut the last bar short).
  struct SEGMENT {
    double startTick;
    double endTick;  // the next stretch's start; infinity for the last
    int32_t firstBar;
    int32_t beats;
    double beatTicks;
  };
  const SEGMENT& segmentAtTick(double tick) const;
  const SEGMENT& segmentOfBar(int32_t bar) const;
  AUDIO::MidiTiming timing_;
  std::vector<SEGMENT> segments_;
  double songSeconds_ = 0.0;
};

}  // namespace ANIMATION
