/*
 * Collects musical events in any order and turns them into the bytes of a format 1 MIDI file.
 * Notes, controls and programs are stored in a track with absolute ticks and a rank; tempo and
 * metre go to a separate tempo track. Nothing is sorted or converted to time differences until the
 * file's bytes are requested, when each track becomes one chunk padded to the same loop length.
 */
#include "assets/music/smf_writer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace songs {
namespace {

// Seven bits a byte, highest group first, with the top bit set on all but the last: 480 gives 0x83
// 0x60. Zero still gives one byte.
void putVariableLength(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(groups[--n] | 0x80);
  out.push_back(groups[0]);
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint8_t data7(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 127)); }

}  // namespace

void Track::program(int channel, int program) {
  add(0, 1, {static_cast<uint8_t>(0xC0 | (channel & 15)), data7(program)});
}

void Track::control(uint32_t tick, int channel, int controller, int value) {
  add(tick, 1, {static_cast<uint8_t>(0xB0 | (channel & 15)), data7(controller), data7(value)});
}

void Track::note(uint32_t tick, int channel, int key, int velocity, uint32_t duration) {
  uint8_t ch = static_cast<uint8_t>(channel & 15);
  // A note-on with velocity 0 means note-off in MIDI, so the velocity is kept at 1 or more.
  add(tick, 2, {static_cast<uint8_t>(0x90 | ch), data7(key), data7(std::max(velocity, 1))});
  // Rank 0 sorts the release before a note-on at the same tick; otherwise a repeated key would be
  // cut off as it starts.
  add(tick + duration, 0, {static_cast<uint8_t>(0x80 | ch), data7(key), 0});
}

uint32_t Track::lastTick() const {
  uint32_t last = 0;
  for (const Event& e : events_) last = std::max(last, e.tick);
  return last;
}

std::vector<uint8_t> Track::chunk(uint32_t endTick) const {
  // Also keeps the unsigned endTick - now below from wrapping.
  if (lastTick() > endTick) throw std::logic_error("track " + name_ + " runs past the loop end");
  std::vector<Event> sorted = events_;
  // Stable, so events of equal tick and rank keep the order they were added in.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  std::vector<uint8_t> body;
  body.insert(body.end(), {0x00, 0xFF, 0x03});  // track name
  putVariableLength(body, static_cast<uint32_t>(name_.size()));
  body.insert(body.end(), name_.begin(), name_.end());
  uint32_t now = 0;
  for (const Event& e : sorted) {
    putVariableLength(body, e.tick - now);
    body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    now = e.tick;
  }
  putVariableLength(body, endTick - now);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});

  std::vector<uint8_t> out = {'M', 'T', 'r', 'k'};
  putBigEndian(out, static_cast<uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

File::File(uint16_t ticksPerQuarter, double beatsPerMinute)
    : ticksPerQuarter_(ticksPerQuarter), tempo_("Tempo") {
  tempo(0, beatsPerMinute);
  metre(0, 4, 2);
}

void File::tempo(uint32_t tick, double beatsPerMinute) {
  // Microseconds per quarter note: 120 beats give 500000, stored as 07 A1 20.
  uint32_t us = static_cast<uint32_t>(std::lround(60.0e6 / beatsPerMinute));
  tempo_.add(tick, -1, {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8),
                        static_cast<uint8_t>(us)});
}

void File::metre(uint32_t tick, int numerator, int denominatorPower) {
  tempo_.add(tick, -1, {0xFF, 0x58, 0x04, data7(numerator), data7(denominatorPower), 24, 8});
}

// The reference points into a vector, so a later addTrack may invalidate it.
Track& File::addTrack(const std::string& name) {
  tracks_.emplace_back(name);
  return tracks_.back();
}

std::vector<uint8_t> File::bytes(uint32_t loopTicks) const {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  // The extra one is the tempo track, written first.
  putBigEndian(out, static_cast<uint32_t>(tracks_.size() + 1), 2);
  putBigEndian(out, ticksPerQuarter_, 2);
  std::vector<uint8_t> t = tempo_.chunk(loopTicks);
  out.insert(out.end(), t.begin(), t.end());
  for (const Track& track : tracks_) {
    std::vector<uint8_t> c = track.chunk(loopTicks);
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

int noteNumber(const std::string& name) {
  static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.empty() || name[0] < 'A' || name[0] > 'G') return -1;
  int key = base[name[0] - 'A'];
  size_t i = 1;
  if (i < name.size() && (name[i] == '#' || name[i] == 'b')) key += name[i++] == '#' ? 1 : -1;
  if (i >= name.size()) return -1;
  bool negative = name[i] == '-';
  if (negative) ++i;
  if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return -1;
  int octave = (name[i] - '0') * (negative ? -1 : 1);
  // Octave -1 starts at 0, so Bb2 is 3 * 12 + 10 = 46; G9 is 127 and G#9 is rejected.
  int number = (octave + 1) * 12 + key;
  return number >= 0 && number <= 127 ? number : -1;
}

}  // namespace songs
