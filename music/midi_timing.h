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
  // A time signature: numerator beats of a 1 / 2^denominatorPower note (3 and 3 for 3/8).
  struct Metre {
    uint32_t tick;
    uint8_t numerator;
    uint8_t denominatorPower;
  };
  uint32_t ticksPerQuarter = 0;
  uint32_t totalTicks = 0;      // the latest track end
  std::vector<Tempo> tempos;    // sorted by tick, starting at tick 0
  std::vector<Metre> metres;    // sorted by tick, as the file has them (4/4 until the first)

  double secondsAt(uint32_t tick) const;
  // The tick that plays at a time (rounded to the nearest tick, limited to 0..totalTicks).
  uint32_t tickAt(double seconds) const;
  // The same both ways in fractions of a tick, not limited to the song: past its end the last tempo
  // goes on, before 0 the first.
  double secondsAtTick(double tick) const;
  double ticksAt(double seconds) const;
};

// Reads the header and every track of normaliseMidi's output; empty for bytes that are plainly not.
std::optional<MidiTiming> readMidiTiming(const std::vector<uint8_t>& song);

}  // namespace AUDIO
