/*
 * Splits a song into segments of one time signature each, then converts between seconds and bar,
 * beat and fraction through them. The constructor fills segments_ and the queries only read it. A
 * moment goes from seconds to ticks by timing_, then to the segment holding that tick; a position
 * takes the same path backwards. Empty segments_ means no song, and the public conversions then
 * count plain seconds.
 */
#include "animation/beat_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "animation/keys.h"

namespace ANIMATION {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// Ticks computed from seconds land a hair off a beat; this much counts as on it.
constexpr double TICKSLACK = 1.0e-6;

}  // namespace

BEATMAP::BEATMAP(const AUDIO::MidiTiming& timing) : timing_(timing) {
  // Without ticks per quarter no beat has a length, so segments_ stays empty and the map counts
  // seconds.
  if (timing.ticksPerQuarter == 0) return;
  songSeconds_ = timing.secondsAtTick(timing.totalTicks);
  // 4/4 until the first signature; of several at one tick the last holds.
  std::vector<AUDIO::MidiTiming::Metre> metres;
  metres.push_back({0, 4, 2});
  for (const AUDIO::MidiTiming::Metre& m : timing.metres) {
    // A signature at tick 0 replaces the 4/4 put in above instead of leaving an empty segment
    // before it.
    if (m.tick == metres.back().tick) metres.back() = m;
    else metres.push_back(m);
  }
  int32_t bar = 1;
  for (size_t i = 0; i < metres.size(); ++i) {
    SEGMENT s;
    s.startTick = metres[i].tick;
    s.endTick = i + 1 < metres.size() ? metres[i + 1].tick : INF;
    s.firstBar = bar;
    s.beats = metres[i].numerator;
    // The denominator is held as a power of two: at 480 ticks a quarter, 6/8 has power 3 and a
    // beat of 480 * 4 / 8 = 240 ticks.
    s.beatTicks = timing.ticksPerQuarter * 4.0 / std::ldexp(1.0, metres[i].denominatorPower);
    if (std::isfinite(s.endTick)) {
      const double barTicks = s.beats * s.beatTicks;
      // A cut bar still takes a number: 4800 ticks of 4/4 at 480 a quarter are 2.5 bars, counted
      // as 3, so the next segment starts at bar 4.
      const double bars = std::ceil((s.endTick - s.startTick) / barTicks - TICKSLACK);
      bar += static_cast<int32_t>(std::min(bars, 1.0e6));
    }
    segments_.push_back(s);
  }
}

// Needs at least one segment, so callers test HASSONG first. A tick a hair before a boundary
// already belongs to the later segment.
const BEATMAP::SEGMENT& BEATMAP::segmentAtTick(double tick) const {
  size_t i = 0;
  while (i + 1 < segments_.size() && segments_[i + 1].startTick <= tick + TICKSLACK) ++i;
  return segments_[i];
}

const BEATMAP::SEGMENT& BEATMAP::segmentOfBar(int32_t bar) const {
  size_t i = 0;
  while (i + 1 < segments_.size() && segments_[i + 1].firstBar <= bar) ++i;
  return segments_[i];
}

POSITION BEATMAP::AT(double seconds) const {
  seconds = std::max(0.0, seconds);
  POSITION p;
  if (!HASSONG()) {
    const double whole = std::floor(seconds + TICKSLACK);
    p.beat = static_cast<int32_t>(std::min(whole, 2.0e9)) + 1;
    p.fraction = std::max(0.0, seconds - whole);
    return p;
  }
  const double tick = timing_.ticksAt(seconds);
  const SEGMENT& s = segmentAtTick(tick);
  const double barTicks = s.beats * s.beatTicks;
  const double bars = std::floor((tick - s.startTick) / barTicks + TICKSLACK);
  // The slack can round bars up past the tick, which would leave a tiny negative remainder here.
  const double within = std::max(0.0, tick - s.startTick - bars * barTicks);
  const double beats = std::floor(within / s.beatTicks + TICKSLACK);
  p.bar = s.firstBar + static_cast<int32_t>(bars);
  p.beat = static_cast<int32_t>(beats) + 1;
  p.fraction = std::max(0.0, within / s.beatTicks - beats);
  return p;
}

double BEATMAP::SECONDSOF(int32_t bar, int32_t beat, double fraction) const {
  const double beats = (beat - 1) + fraction;
  if (!HASSONG()) return QUANTISE(std::max(0.0, beats));
  const SEGMENT& s = segmentOfBar(bar);
  // Beats may run past the bar. At 480 ticks a quarter in 4/4, bar 2, beat 2, fraction 0.5 is 1920
  // + 1.5 * 480 = tick 2640.
  const double tick = s.startTick + (bar - s.firstBar) * s.beats * s.beatTicks + beats * s.beatTicks;
  return QUANTISE(timing_.secondsAtTick(std::max(0.0, tick)));
}

double BEATMAP::SNAP(double seconds, int32_t subdivisions) const {
  seconds = std::max(0.0, seconds);
  subdivisions = std::max(1, subdivisions);
  if (!HASSONG()) return QUANTISE(std::round(seconds * subdivisions) / subdivisions);
  const double tick = timing_.ticksAt(seconds);
  const SEGMENT& s = segmentAtTick(tick);
  const double unit = s.beatTicks / subdivisions;
  const double steps = std::floor((tick - s.startTick) / unit + TICKSLACK);
  const double below = s.startTick + steps * unit;
  const double above = std::min(s.startTick + (steps + 1) * unit, s.endTick);  // a cut bar ends at the next
  const double a = timing_.secondsAtTick(below);
  const double b = timing_.secondsAtTick(above);
  // The nearer side is chosen in seconds, not ticks, as the tempo may change between the two; a
  // tie goes to the earlier.
  return QUANTISE(seconds - a <= b - seconds ? a : b);
}

std::string BEATMAP::LABEL(double seconds) const {
  char text[48];
  if (!HASSONG()) {
    std::snprintf(text, sizeof text, "%.2f s", std::max(0.0, seconds));
    return text;
  }
  const POSITION p = AT(seconds);
  // Two decimals would show these fractions as +0.00 or +1.00, so both ends print without one.
  if (p.fraction < 0.005 || p.fraction > 0.995) {
    const POSITION q = p.fraction > 0.995 ? AT(SNAP(seconds)) : p;
    std::snprintf(text, sizeof text, "%d.%d", q.bar, q.beat);
  } else {
    std::snprintf(text, sizeof text, "%d.%d+%.2f", p.bar, p.beat, p.fraction);
  }
  return text;
}

std::vector<BEATMAP::MARK> BEATMAP::MARKS(double from, double to, size_t limit) const {
  std::vector<MARK> marks;
  from = std::max(0.0, from);
  // Written this way round so that a NaN end also gives no marks.
  if (!(to >= from)) return marks;
  if (!HASSONG()) {
    for (double s = std::ceil(from); s <= to && marks.size() < limit; s += 1.0)
      marks.push_back({s, 0, static_cast<int32_t>(s) + 1});
    return marks;
  }
  const double fromTick = timing_.ticksAt(from);
  const double toTick = timing_.ticksAt(to);
  for (const SEGMENT& s : segments_) {
    if (s.startTick > toTick + TICKSLACK) break;
    if (s.endTick < fromTick) continue;
    const double barTicks = s.beats * s.beatTicks;
    // Index of the first beat at or after from: tick 1000 with beats of 480 gives 2.08, so k = 3
    // and tick 1440.
    double k = std::max(0.0, std::ceil((fromTick - s.startTick) / s.beatTicks - TICKSLACK));
    for (;; k += 1.0) {
      const double tick = s.startTick + k * s.beatTicks;
      // A beat on the segment's end is left to the next segment, which lists it as its own beat 1.
      if (tick > toTick + TICKSLACK || tick >= s.endTick - TICKSLACK || marks.size() >= limit) break;
      const double bars = std::floor(k * s.beatTicks / barTicks + TICKSLACK);
      const int32_t beat = static_cast<int32_t>(k - bars * s.beats) + 1;
      marks.push_back({QUANTISE(timing_.secondsAtTick(tick)), s.firstBar + static_cast<int32_t>(bars), beat});
    }
  }
  return marks;
}

}  // namespace ANIMATION
