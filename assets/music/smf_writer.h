#pragma once
// Writes Standard MIDI Files of format 1: a tempo track and one track per instrument, each ending
// exactly at the loop length so that a looping player wraps on the bar line.
#include <cstdint>
#include <string>
#include <vector>

namespace songs {

class Track {
 public:
  explicit Track(std::string name) : name_(std::move(name)) {}
  void program(int channel, int program);
  void control(uint32_t tick, int channel, int controller, int value);
  // A note from tick for duration ticks (the note-off falls at tick + duration).
  void note(uint32_t tick, int channel, int key, int velocity, uint32_t duration);

  // The track chunk ("MTrk" and its body), closed with end-of-track at endTick.
  std::vector<uint8_t> chunk(uint32_t endTick) const;
  // The tick of the last event (note-offs included).
  uint32_t lastTick() const;

 private:
  friend class File;
  struct Event {
    uint32_t tick;
    int order;  // at one tick: metas, note-offs, controls and programs, then note-ons
    std::vector<uint8_t> bytes;
  };
  void add(uint32_t tick, int order, std::vector<uint8_t> bytes) {
    events_.push_back({tick, order, std::move(bytes)});
  }
  std::string name_;
  std::vector<Event> events_;
};

class File {
 public:
  File(uint16_t ticksPerQuarter, double beatsPerMinute);
  uint16_t ticksPerQuarter() const { return ticksPerQuarter_; }
  Track& addTrack(const std::string& name);
  // A tempo or a time signature (numerator / 2^denominatorPower) from tick on, in the tempo track.
  void tempo(uint32_t tick, double beatsPerMinute);
  void metre(uint32_t tick, int numerator, int denominatorPower);
  // The whole file; every track ends at loopTicks, which must not be before any event.
  std::vector<uint8_t> bytes(uint32_t loopTicks) const;

 private:
  uint16_t ticksPerQuarter_;
  Track tempo_;
  std::vector<Track> tracks_;
};

// A note name such as "C4" (60), "F#3" or "Bb2"; -1 for anything else.
int noteNumber(const std::string& name);

}  // namespace songs
