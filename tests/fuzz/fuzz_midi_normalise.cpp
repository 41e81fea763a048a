// Any bytes as a song file: the copy handed to the synthesizer's loader, when there is one, is
// already in the plain form (normalising it again changes nothing) and the timing reader never
// reads past it.
#include <cstdlib>
#include <vector>

#include "music/midi_normalise.h"
#include "music/midi_timing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  std::optional<std::vector<uint8_t>> song = AUDIO::normaliseMidi(bytes);
  if (!song) return 0;
  std::optional<std::vector<uint8_t>> again = AUDIO::normaliseMidi(*song);
  if (!again || *again != *song) std::abort();
  AUDIO::readMidiTiming(*song);
  return 0;
}
