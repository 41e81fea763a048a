#pragma once
// A bounds-checked reader over the bytes of a Standard MIDI File: every read says whether the bytes
// were there, so a cut or damaged file stops its reader instead of running past its end.
#include <cstddef>
#include <cstdint>

namespace AUDIO {

class MidiReader {
 public:
  MidiReader(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}
  bool atEnd() const { return p_ >= end_; }
  size_t left() const { return static_cast<size_t>(end_ - p_); }
  const uint8_t* here() const { return p_; }
  bool byte(uint8_t& out) {
    if (p_ >= end_) return false;
    out = *p_++;
    return true;
  }
  bool peek(uint8_t& out) const {
    if (p_ >= end_) return false;
    out = *p_;
    return true;
  }
  bool bigEndian(int bytes, uint32_t& out) {
    if (left() < static_cast<size_t>(bytes)) return false;
    out = 0;
    for (int i = 0; i < bytes; ++i) out = (out << 8) | *p_++;
    return true;
  }
  // At most four bytes, as the file format allows.
  bool variableLength(uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!byte(b)) return false;
      out = (out << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }
  // Steps over n bytes, giving where they start.
  bool take(size_t n, const uint8_t*& at) {
    if (left() < n) return false;
    at = p_;
    p_ += n;
    return true;
  }
  bool skip(size_t n) {
    const uint8_t* at;
    return take(n, at);
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

}  // namespace AUDIO
