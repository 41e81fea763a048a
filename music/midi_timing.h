#pragma once
// What the audio layer needs to know of a song before it hands it to the synthesizer's player: how
// long it is in ticks, and how ticks map to seconds through its tempo changes. It reads the plain
// form that normaliseMidi makes, which refuses damaged files.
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

// Reads the header and every track of normaliseMidi's output; empty for bytes that are plainly not.
std::optional<MidiTiming> readMidiTiming(const std::vector<uint8_t>& song);

}  // namespace AUDIO
