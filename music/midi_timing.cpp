#include "music/midi_timing.h"
#include "music/midi_reader.h"

#include <algorithm>
#include <cmath>

namespace AUDIO {
namespace {

constexpr uint32_t DEFAULT_TEMPO = 500000;  // 120 beats a minute
constexpr uint32_t MAX_TRACKS = 128;        // the most the synthesizer's player takes

using Reader = MidiReader;

// Data bytes that follow a channel status byte.
int dataBytes(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    default:
      return 2;
  }
}

bool readTrack(Reader track, std::vector<MidiTiming::Tempo>& tempos, uint32_t& endTick) {
  uint64_t tick = 0;
  uint8_t running = 0;
  while (!track.atEnd()) {
    uint32_t delta;
    if (!track.variableLength(delta)) return false;
    tick += delta;
    if (tick > 0x7FFFFFFF) return false;
    uint8_t status;
    if (!track.peek(status)) return false;
    if (status & 0x80) {
      track.byte(status);
    } else if (running != 0) {
      status = running;
    } else {
      return false;  // data byte with no status to run on
    }
    if (status == 0xFF) {
      uint8_t type;
      uint32_t length;
      if (!track.byte(type) || !track.variableLength(length)) return false;
      const uint8_t* data = track.here();
      if (!track.skip(length)) return false;
      if (type == 0x51) {
        if (length != 3) return false;
        uint32_t us = (uint32_t{data[0]} << 16) | (uint32_t{data[1]} << 8) | data[2];
        if (us == 0) return false;
        tempos.push_back({static_cast<uint32_t>(tick), us});
      }
      if (type == 0x2F) break;  // end of track
      running = 0;
    } else if (status == 0xF0 || status == 0xF7) {
      uint32_t length;
      if (!track.variableLength(length) || !track.skip(length)) return false;
      running = 0;
    } else if (status >= 0xF0) {
      return false;  // system common and real-time messages do not belong in a file
    } else {
      for (int i = 0; i < dataBytes(status); ++i) {
        uint8_t d;
        if (!track.byte(d) || (d & 0x80)) return false;
      }
      running = status;
    }
  }
  endTick = static_cast<uint32_t>(tick);
  return true;
}

}  // namespace

std::optional<MidiTiming> readMidiTiming(const std::vector<uint8_t>& bytes) {
  Reader file(bytes.data(), bytes.data() + bytes.size());
  uint32_t id = 0, headerLength = 0, format = 0, trackCount = 0, division = 0;
  if (!file.bigEndian(4, id) || id != 0x4D546864) return std::nullopt;  // "MThd"
  if (!file.bigEndian(4, headerLength) || headerLength < 6 || file.left() < headerLength) {
    return std::nullopt;
  }
  Reader header(file.here(), file.here() + headerLength);
  file.skip(headerLength);
  header.bigEndian(2, format);
  header.bigEndian(2, trackCount);
  header.bigEndian(2, division);
  if (format > 2 || trackCount == 0 || trackCount > MAX_TRACKS) return std::nullopt;
  // Frame-based (SMPTE) timing is not played by the synthesizer's player.
  if (division == 0 || (division & 0x8000)) return std::nullopt;

  MidiTiming timing;
  timing.ticksPerQuarter = division;
  uint32_t tracksRead = 0;
  while (tracksRead < trackCount) {
    uint32_t chunk, length;
    if (!file.bigEndian(4, chunk) || !file.bigEndian(4, length) || file.left() < length) {
      return std::nullopt;
    }
    Reader body(file.here(), file.here() + length);
    file.skip(length);
    if (chunk != 0x4D54726B) continue;  // not "MTrk": chunks of other kinds are skipped
    uint32_t endTick = 0;
    if (!readTrack(body, timing.tempos, endTick)) return std::nullopt;
    timing.totalTicks = std::max(timing.totalTicks, endTick);
    ++tracksRead;
  }

  std::stable_sort(timing.tempos.begin(), timing.tempos.end(),
                   [](const MidiTiming::Tempo& a, const MidiTiming::Tempo& b) { return a.tick < b.tick; });
  if (timing.tempos.empty() || timing.tempos.front().tick != 0) {
    timing.tempos.insert(timing.tempos.begin(), {0, DEFAULT_TEMPO});
  }
  return timing;
}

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
  if (!(seconds > 0.0)) return 0;
  double start = 0.0;
  for (size_t i = 0; i < tempos.size(); ++i) {
    double secondsPerTick = tempos[i].microsecondsPerQuarter / 1.0e6 / ticksPerQuarter;
    bool last = i + 1 == tempos.size();
    double end = last ? 0.0 : start + (tempos[i + 1].tick - tempos[i].tick) * secondsPerTick;
    if (last || seconds < end) {
      double tick = tempos[i].tick + std::round((seconds - start) / secondsPerTick);
      return static_cast<uint32_t>(std::min<double>(tick, totalTicks));
    }
    start = end;
  }
  return totalTicks;
}

}  // namespace AUDIO
