/*
 * Builds a tempo map from a song's bytes and converts between ticks and seconds with it.
 * readMidiTiming checks the header, has readTrack gather the tempos and metres of every track into
 * shared lists, sorts those by tick and makes sure a tempo stands at tick 0. The conversions walk
 * the tempo list from the front, adding up whole stretches until they reach the one holding the
 * wanted point, so they depend on that order.
 */
#include "music/midi_timing.h"
#include "music/midi_reader.h"

#include <algorithm>
#include <cmath>

namespace AUDIO {
namespace {

constexpr uint32_t DEFAULT_TEMPO = 500000;  // 120 beats a minute

using Reader = MidiReader;

// Data bytes that follow a channel status byte.
int dataBytes(uint8_t status) { return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2; }

// Events of a plain track: every one has its status byte, tempos are well formed.
bool readTrack(Reader track, std::vector<MidiTiming::Tempo>& tempos, std::vector<MidiTiming::Metre>& metres,
               uint32_t& endTick) {
  uint64_t tick = 0;
  while (!track.atEnd()) {
    uint32_t delta;
    uint8_t status;
    if (!track.variableLength(delta) || !track.byte(status)) return false;
    tick += delta;
    // The sum is 64 bits wide so that it cannot wrap before this test; the limit makes the casts
    // to 32 bits below lossless.
    if (tick > 0x7FFFFFFF) return false;
    if (status == 0xFF) {
      uint8_t type;
      uint32_t length;
      const uint8_t* data;
      if (!track.byte(type) || !track.variableLength(length) || !track.take(length, data)) return false;
      // Highest byte first: 07 A1 20 gives 500000. Any other length gives 0 and is passed over
      // like a tempo of 0, which would make the seconds per tick 0, a divisor in tickAt and
      // ticksAt.
      const uint32_t us = length == 3 ? (uint32_t{data[0]} << 16) | (uint32_t{data[1]} << 8) | data[2] : 0;
      if (type == 0x51 && us != 0) tempos.push_back({static_cast<uint32_t>(tick), us});
      // A metre of 0 beats, or of a note shorter than a 1/256, says nothing that can be counted.
      if (type == 0x58 && length >= 2 && data[0] != 0 && data[1] <= 8)
        metres.push_back({static_cast<uint32_t>(tick), data[0], data[1]});
      // The end event's own delay is already in tick, so silence after the last note counts
      // towards the length.
      if (type == 0x2F) break;  // end of track
    } else if (status == 0xF0 || status == 0xF7) {
      uint32_t length;
      if (!track.variableLength(length) || !track.skip(length)) return false;
    } else if (status >= 0x80 && status < 0xF0) {
      if (!track.skip(dataBytes(status))) return false;
    } else {
      return false;  // not the plain form
    }
  }
  endTick = static_cast<uint32_t>(tick);
  return true;
}

}  // namespace

std::optional<MidiTiming> readMidiTiming(const std::vector<uint8_t>& song) {
  Reader file(song.data(), song.data() + song.size());
  uint32_t id = 0, headerLength = 0, format = 0, trackCount = 0, division = 0;
  if (!file.bigEndian(4, id) || id != 0x4D546864 || !file.bigEndian(4, headerLength) || headerLength != 6 ||
      !file.bigEndian(2, format) || !file.bigEndian(2, trackCount) || !file.bigEndian(2, division) ||
      division == 0 || (division & 0x8000)) {
    return std::nullopt;
  }
  MidiTiming timing;
  timing.ticksPerQuarter = division;
  for (uint32_t t = 0; t < trackCount; ++t) {
    uint32_t chunk, length;
    const uint8_t* body;
    if (!file.bigEndian(4, chunk) || chunk != 0x4D54726B || !file.bigEndian(4, length) || !file.take(length, body)) {
      return std::nullopt;  // "MTrk" chunks only, each whole
    }
    uint32_t endTick = 0;
    if (!readTrack(Reader(body, body + length), timing.tempos, timing.metres, endTick)) return std::nullopt;
    timing.totalTicks = std::max(timing.totalTicks, endTick);
  }

  // Stable, so among tempos on one tick the last one read stays last and takes effect; those
  // before it span 0 ticks and add no time.
  std::stable_sort(timing.tempos.begin(), timing.tempos.end(),
                   [](const MidiTiming::Tempo& a, const MidiTiming::Tempo& b) { return a.tick < b.tick; });
  std::stable_sort(timing.metres.begin(), timing.metres.end(),
                   [](const MidiTiming::Metre& a, const MidiTiming::Metre& b) { return a.tick < b.tick; });
  if (timing.tempos.empty() || timing.tempos.front().tick != 0) {
    timing.tempos.insert(timing.tempos.begin(), {0, DEFAULT_TEMPO});
  }
  return timing;
}

// With 480 ticks a quarter, 500000 from tick 0 and 250000 from tick 960, tick 1440 is 960 ticks at
// the first tempo (1.0 s) plus 480 at the second (0.25 s), so 1.25 s.
double MidiTiming::secondsAt(uint32_t tick) const {
  double seconds = 0.0;
  for (size_t i = 0; i < tempos.size(); ++i) {
    uint32_t from = tempos[i].tick;
    if (tick <= from) break;
    uint32_t to = (i + 1 < tempos.size()) ? std::min(tempos[i + 1].tick, tick) : tick;
    seconds += static_cast<double>(to - from) * tempos[i].microsecondsPerQuarter / 1.0e6 / ticksPerQuarter;
  }
  return seconds;
}

uint32_t MidiTiming::tickAt(double seconds) const {
  // Written as a negation so that NaN gives 0 too.
  if (!(seconds > 0.0)) return 0;
  double start = 0.0;
  for (size_t i = 0; i < tempos.size(); ++i) {
    double secondsPerTick = tempos[i].microsecondsPerQuarter / 1.0e6 / ticksPerQuarter;
    bool last = i + 1 == tempos.size();
    double end = last ? 0.0 : start + (tempos[i + 1].tick - tempos[i].tick) * secondsPerTick;
    // A time exactly on a tempo change belongs to the new tempo. The last tempo has no end, so its
    // placeholder 0.0 is never compared.
    if (last || seconds < end) {
      double tick = tempos[i].tick + std::round((seconds - start) / secondsPerTick);
      // Limited while still a double, as a time far past the end could give a tick too large for
      // the cast.
      return static_cast<uint32_t>(std::min<double>(tick, totalTicks));
    }
    start = end;
  }
  return totalTicks;
}

double MidiTiming::secondsAtTick(double tick) const {
  if (ticksPerQuarter == 0 || tempos.empty()) return 0.0;
  double seconds = 0.0;
  for (size_t i = 0; i < tempos.size(); ++i) {
    const double secondsPerTick = tempos[i].microsecondsPerQuarter / 1.0e6 / ticksPerQuarter;
    const double from = tempos[i].tick;
    // A negative tick also stops at the first tempo and gives a negative time.
    if (i + 1 == tempos.size() || tick <= tempos[i + 1].tick) return seconds + (tick - from) * secondsPerTick;
    seconds += (tempos[i + 1].tick - from) * secondsPerTick;
  }
  return seconds;
}

double MidiTiming::ticksAt(double seconds) const {
  if (ticksPerQuarter == 0 || tempos.empty()) return 0.0;
  double start = 0.0;
  for (size_t i = 0; i < tempos.size(); ++i) {
    const double secondsPerTick = tempos[i].microsecondsPerQuarter / 1.0e6 / ticksPerQuarter;
    const bool last = i + 1 == tempos.size();
    const double end = last ? 0.0 : start + (tempos[i + 1].tick - tempos[i].tick) * secondsPerTick;
    if (last || seconds < end) return tempos[i].tick + (seconds - start) / secondsPerTick;
    start = end;
  }
  return 0.0;
}

}  // namespace AUDIO
