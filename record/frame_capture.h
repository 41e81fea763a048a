#pragma once
// The recording's picture: an off-screen framebuffer of the output's size that the frame renderer
// composes into, and its read-back through two pixel buffer objects used in turn, so that reading
// frame n overlaps rendering frame n + 1 instead of stalling on it. Where the context has no pixel
// buffers (GL before 2.1) pictures are read straight away.
#include <cstdint>
#include <string>
#include <vector>

#include "render/fbo.h"

namespace RECORD {

class FrameCapture {
 public:
  FrameCapture() = default;
  ~FrameCapture();
  FrameCapture(const FrameCapture&) = delete;
  FrameCapture& operator=(const FrameCapture&) = delete;

  // Makes the picture and the pixel buffers; the GL context must be current.
  bool OPEN(int width, int height, std::string& error);
  void CLOSE();

  // Renders the next frame of the current level into the picture (RENDER::FRAMETO); with read,
  // its read-back starts.
  void RENDER(bool read);
  // The oldest picture whose read-back was started and not yet taken, RGBA, bottom row first,
  // into out (width x height x 4 bytes). With more pictures still pending than allowed in flight
  // (or wait), it is taken now; otherwise false.
  bool TAKE(std::vector<uint8_t>& out, bool wait);

  int WIDTH() const { return width_; }
  int HEIGHT() const { return height_; }
  // Seconds spent rendering and reading back, for the benchmark.
  double renderSeconds = 0.0;
  double readSeconds = 0.0;

 private:
  void readInto(int slot);
  FBO target_;
  int width_ = 0;
  int height_ = 0;
  bool pixelBuffers_ = false;
  uint32_t buffers_[2] = {0, 0};
  int next_ = 0;      // the slot the next read-back goes into
  int pending_ = 0;   // read-backs started and not taken
  std::vector<uint8_t> direct_;  // the picture read without pixel buffers
};

}  // namespace RECORD
