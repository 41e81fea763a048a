#include "record/gif_timing.h"

#include <algorithm>

namespace RECORD {

GifTiming::GifTiming(int64_t frames, int64_t fps)
    : frames_(std::max<int64_t>(1, frames)), fps_(std::max<int64_t>(1, fps)) {
  end_ = std::max<int64_t>(2, startOf(frames_));
}

int64_t GifTiming::SHOWNFRAMES() const { return fps_ <= 50 ? frames_ : end_ / 2; }

bool GifTiming::SHOWN(int64_t frame, int64_t& start) const {
  if (frame < 0 || frame >= frames_) return false;
  if (fps_ <= 50) {
    start = startOf(frame);
    return true;
  }
  // Shown k (from 0) is at hundredth 2k and is the frame recorded then: floor(2k fps / 100).
  const int64_t k = (frame * 50 + fps_ - 1) / fps_;
  if (k >= SHOWNFRAMES() || k * fps_ / 50 != frame) return false;
  start = 2 * k;
  return true;
}

int64_t GifTiming::FINALDELAY() const {
  const int64_t last = fps_ <= 50 ? startOf(frames_ - 1) : 2 * (SHOWNFRAMES() - 1);
  return end_ - last;
}

}  // namespace RECORD
