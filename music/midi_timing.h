#pragma once
// What the audio layer needs to know of a Standard MIDI File before it hands the file to the
// synthesizer's player: whether the file is well formed, how long it is in ticks, and how ticks
// map to seconds through its tempo changes.
#include <cstdint>
#include <optional>
#include <vector>

namespace AUDIO {

struct MidiTiming {
  struct Tempo {
    uint32_t tick;
    uint32_t microsecondsPerQuarter;
  };
  uint32_t ticksPerQuarter = 0;
  uint32_t totalTicks = 0;      // the latest track end
  std::vector<Tempo> tempos;    // sorted by tick, starting at tick 0

  double secondsAt(uint32_t tick) const;
  // The tick that plays at a time (rounded to the nearest tick, limited to 0..totalTicks).
  uint32_t tickAt(double seconds) const;
};

// Reads the header and every track of a file's bytes. Empty when the file is not a well-formed
// format 0, 1 or 2 file with tick-based timing (a chunk or event running past its end, a missing
// track, a broken variable-length number, data bytes where a status belongs).
std::optional<MidiTiming> readMidiTiming(const std::vector<uint8_t>& bytes);

}  // namespace AUDIO
