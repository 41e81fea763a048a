#pragma once
// When each frame of a GIF is shown. A GIF's delays are whole hundredths of a second, and browsers
// (and FFmpeg's GIF reader) show a delay under 2 as 10. So a recording is laid on the hundredths:
// up to 50 fps every frame is shown from its own time, rounded; above 50 the GIF shows 50 frames a
// second, each the recording's frame at that time, 2 hundredths apart. Either way the GIF lasts the
// recording's length to the hundredth and no delay is under 2.
#include <cstdint>

namespace RECORD {

class GifTiming {
 public:
  GifTiming() = default;
  GifTiming(int64_t frames, int64_t fps);

  // Whether recorded frame `frame` (from 0) is shown, and from which hundredth.
  bool SHOWN(int64_t frame, int64_t& start) const;
  // Frames the GIF holds, the hundredth it ends at, and the last frame's delay.
  int64_t SHOWNFRAMES() const;
  int64_t END() const { return end_; }
  int64_t FINALDELAY() const;

 private:
  int64_t startOf(int64_t frame) const { return (frame * 200 + fps_) / (2 * fps_); }  // rounded
  int64_t frames_ = 0;
  int64_t fps_ = 1;
  int64_t end_ = 0;
};

}  // namespace RECORD
