#pragma once
// The example songs shipped with the editor: short loops with a lead, a pad, a bass, an
// arpeggio and drums, each on a channel of its own, so that a tool raising one channel's volume
// brings in one instrument.
#include <cstdint>
#include <string>
#include <vector>

namespace songs {

// The channels every song uses (drums on MIDI channel 10, index 9).
constexpr int LEAD = 0;
constexpr int PAD = 1;
constexpr int BASS = 2;
constexpr int ARPEGGIO = 3;
constexpr int DRUMS = 9;

struct Song {
  std::string fileName;  // e.g. "aurora.mid"
  uint32_t loopTicks;    // the whole loop, a whole number of bars
  std::vector<uint8_t> bytes;
};

std::vector<Song> makeSongs();

}  // namespace songs
