#include "music/midi_normalise.h"
#include "music/midi_reader.h"

#include <algorithm>
#include <cstring>

namespace AUDIO {
namespace {

constexpr uint32_t MAX_TRACKS = 128;  // the most the synthesizer's player takes
constexpr uint32_t MAX_DELTA = 0x0FFFFFFF;  // the largest variable-length number

using Reader = MidiReader;

using Bytes = std::vector<uint8_t>;

void putVariableLength(Bytes& out, uint32_t v) {
  uint8_t groups[4];
  int n = 0;
  do {
    groups[n++] = v & 0x7F;
    v >>= 7;
  } while (v != 0 && n < 4);
  while (n > 1) out.push_back(groups[--n] | 0x80);
  out.push_back(groups[0]);
}

void putBigEndian(Bytes& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int dataBytes(uint8_t status) { return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2; }

// The one length that FluidSynth insists on for a meta event's kind, or -1 for any.
int metaLength(uint8_t type) {
  switch (type) {
    case 0x2F: return 0;
    case 0x51: return 3;
    case 0x54: return 5;
    case 0x58: return 4;
    case 0x59: return 2;
    default: return -1;
  }
}

// Writes one track's events again, each with its status byte, in the forms the loader takes.
class TrackWriter {
 public:
  TrackWriter(Bytes& out, bool dropTempos) : out_(out), dropTempos_(dropTempos) {}

  bool rewrite(Reader track) {
    uint8_t running = 0;
    while (!track.atEnd()) {
      uint32_t delta;
      if (!track.variableLength(delta)) return false;
      delay_ += delta;
      uint8_t status;
      if (!track.peek(status)) return false;
      if (status & 0x80) {
        track.byte(status);
      } else if (running != 0) {
        status = running;
      } else {
        return false;  // a data byte with no status to run on
      }
      if (status == 0xFF) {
        uint8_t type;
        uint32_t length;
        const uint8_t* data;
        if (!track.byte(type) || !track.variableLength(length) || !track.take(length, data)) return false;
        if (type == 0x2F) break;  // end of track: what follows is not played
        if (!meta(type, data, length)) continue;
      } else if (status == 0xF0 || status == 0xF7) {
        uint32_t length;
        const uint8_t* data;
        if (!track.variableLength(length) || !track.take(length, data)) return false;
        if (status == 0xF0) {
          startSysEx(data, length);
        } else {
          escape(data, length);
        }
      } else if (status > 0xF0) {
        return false;  // system common and real-time messages have no place in a file
      } else {
        uint8_t message[3] = {status, 0, 0};
        for (int i = 1; i <= dataBytes(status); ++i) {
          if (!track.byte(message[i]) || (message[i] & 0x80)) return false;
        }
        closeSysEx();
        event(message, 1 + dataBytes(status));
        running = status;
      }
    }
    closeSysEx();
    const uint8_t end[3] = {0xFF, 0x2F, 0x00};
    event(end, 3);
    return true;
  }

 private:
  // An event at the time reached, after the delays of the events dropped before it.
  void event(const uint8_t* bytes, size_t count) {
    write(delay_, bytes, count);
    delay_ = 0;
  }

  void write(uint64_t delay, const uint8_t* bytes, size_t count) {
    while (delay > MAX_DELTA) {
      const uint8_t marker[3] = {0xFF, 0x06, 0x00};  // an empty marker carries the excess
      putVariableLength(out_, MAX_DELTA);
      out_.insert(out_.end(), marker, marker + 3);
      delay -= MAX_DELTA;
    }
    putVariableLength(out_, static_cast<uint32_t>(delay));
    out_.insert(out_.end(), bytes, bytes + count);
  }

  bool meta(uint8_t type, const uint8_t* data, uint32_t length) {
    const int expected = metaLength(type);
    if (expected >= 0 && length != static_cast<uint32_t>(expected)) return false;
    if (type == 0x51 && (dropTempos_ || (data[0] | data[1] | data[2]) == 0)) return false;
    closeSysEx();
    Bytes e = {0xFF, type};
    putVariableLength(e, length);
    e.insert(e.end(), data, data + length);
    event(e.data(), e.size());
    return true;
  }

  // A SysEx message goes out at the time of its first packet, once complete: one that ends
  // without F7 takes in its continuation packets (F7 events) and goes out as it is when something
  // else comes first. The delays of the continuation packets go to the next event.
  void startSysEx(const uint8_t* data, uint32_t length) {
    closeSysEx();
    sysEx_.assign(data, data + length);
    sysExDelay_ = delay_;
    delay_ = 0;
    open_ = true;
    if (length > 0 && data[length - 1] == 0xF7) closeSysEx();
  }

  void closeSysEx() {
    if (!open_) return;
    open_ = false;
    Bytes e = {0xF0};
    putVariableLength(e, static_cast<uint32_t>(sysEx_.size()));
    e.insert(e.end(), sysEx_.begin(), sysEx_.end());
    write(sysExDelay_, e.data(), e.size());
  }

  void escape(const uint8_t* data, uint32_t length) {
    if (open_) {  // a continuation packet
      sysEx_.insert(sysEx_.end(), data, data + length);
      if (length > 0 && data[length - 1] == 0xF7) closeSysEx();
      return;
    }
    // Any bytes at all: complete SysEx messages and channel messages are kept, the rest dropped.
    uint8_t running = 0;
    for (uint32_t i = 0; i < length;) {
      const uint8_t b = data[i];
      if (b == 0xF0) {
        uint32_t end = i + 1;
        while (end < length && data[end] != 0xF7) ++end;
        end = end < length ? end + 1 : length;
        startSysEx(data + i + 1, end - i - 1);
        closeSysEx();
        i = end;
        running = 0;
      } else if (b >= 0x80 && b < 0xF0) {
        running = b;
        ++i;
      } else if (b >= 0xF0) {
        running = 0;  // system common or real time: nothing for the synthesizer
        ++i;
      } else if (running == 0) {
        ++i;  // data of a dropped message
      } else {
        const int n = dataBytes(running);
        if (length - i < static_cast<uint32_t>(n)) break;
        uint8_t message[3] = {running, data[i], n == 2 ? data[i + 1] : uint8_t(0)};
        if (n == 2 && (message[2] & 0x80)) {
          ++i;
          continue;
        }
        event(message, 1 + n);
        i += n;
      }
    }
  }

  Bytes& out_;
  bool dropTempos_;
  uint64_t delay_ = 0;
  uint64_t sysExDelay_ = 0;
  bool open_ = false;
  Bytes sysEx_;
};

// The Standard MIDI File inside a RIFF "RMID" file: the contents of its "data" chunk.
bool unwrapRiff(const Bytes& bytes, const uint8_t*& begin, const uint8_t*& end) {
  begin = bytes.data();
  end = bytes.data() + bytes.size();
  if (bytes.size() < 12 || std::memcmp(begin, "RIFF", 4) != 0) return true;
  if (std::memcmp(begin + 8, "RMID", 4) != 0) return false;
  size_t at = 12;
  while (bytes.size() - at >= 8) {
    const uint8_t* c = bytes.data() + at;
    const size_t length = uint32_t(c[4]) | (uint32_t(c[5]) << 8) | (uint32_t(c[6]) << 16) | (uint32_t(c[7]) << 24);
    const size_t left = bytes.size() - at - 8;
    if (std::memcmp(c, "data", 4) == 0) {
      begin = c + 8;
      end = begin + std::min(length, left);  // a short data chunk is judged by the file inside
      return true;
    }
    if (length >= left) return false;
    at += 8 + length + (length & 1);  // chunks are padded to even lengths
  }
  return false;
}

}  // namespace

std::optional<Bytes> normaliseMidi(const Bytes& bytes) {
  const uint8_t* begin;
  const uint8_t* end;
  if (!unwrapRiff(bytes, begin, end)) return std::nullopt;
  Reader file(begin, end);
  uint32_t id = 0, headerLength = 0, format = 0, trackCount = 0, division = 0;
  if (!file.bigEndian(4, id) || id != 0x4D546864) return std::nullopt;  // "MThd"
  const uint8_t* header;
  if (!file.bigEndian(4, headerLength) || headerLength < 6 || !file.take(headerLength, header)) {
    return std::nullopt;
  }
  Reader fields(header, header + 6);
  fields.bigEndian(2, format);
  fields.bigEndian(2, trackCount);
  fields.bigEndian(2, division);
  if (format > 2 || trackCount == 0 || trackCount > MAX_TRACKS || division == 0) return std::nullopt;

  // Frame time: ticks a second become ticks a quarter note at one quarter note a second (29.97
  // frames a second for the drop-frame code 29).
  uint32_t frameTempo = 0;
  if (division & 0x8000) {
    const int frames = -static_cast<int8_t>(division >> 8);
    const uint32_t ticksPerFrame = division & 0xFF;
    if ((frames != 24 && frames != 25 && frames != 29 && frames != 30) || ticksPerFrame == 0) {
      return std::nullopt;
    }
    division = (frames == 29 ? 30 : frames) * ticksPerFrame;
    frameTempo = frames == 29 ? 1001001 : 1000000;
  }

  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  putBigEndian(out, format, 2);
  putBigEndian(out, trackCount, 2);
  putBigEndian(out, division, 2);
  for (uint32_t tracksRead = 0; tracksRead < trackCount;) {
    uint32_t chunk, length;
    const uint8_t* body;
    if (!file.bigEndian(4, chunk) || !file.bigEndian(4, length) || !file.take(length, body)) {
      return std::nullopt;
    }
    if (chunk != 0x4D54726B) continue;  // not "MTrk"
    Bytes events;
    if (frameTempo != 0 && tracksRead == 0) {
      const uint8_t tempo[7] = {0, 0xFF, 0x51, 3, uint8_t(frameTempo >> 16), uint8_t(frameTempo >> 8), uint8_t(frameTempo)};
      events.assign(tempo, tempo + 7);
    }
    if (!TrackWriter(events, frameTempo != 0).rewrite(Reader(body, body + length))) return std::nullopt;
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    putBigEndian(out, static_cast<uint32_t>(events.size()), 4);
    out.insert(out.end(), events.begin(), events.end());
    ++tracksRead;
  }
  return out;
}

}  // namespace AUDIO
