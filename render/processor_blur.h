#pragma once
// The glow's blur worked out on the processor: the scene laid over the tools' glow, blurred with the
// 9-tap Gaussian vertically and then horizontally, as the blur programs draw it. A software
// rasterizer runs those programs as generic per-pixel code, nine to eighteen texture reads a pixel;
// plain vector code over the two pictures does the same work in a fraction of the time, so the
// renderer reads the pictures back, blurs them here and hands the glow back as a texture.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace RENDER {

// The blur's threads and their scratch memory, made once and kept for as long as their owner (the
// frame renderer) lives: a frame hands the workers their rows and waits for them, starting no thread
// and taking no memory. One picture is blurred at a time by one owner; owners share nothing.
class ProcessorBlur {
 public:
  // Up to `threads` threads share a picture's rows (at least one: the caller's own).
  explicit ProcessorBlur(int32_t threads);
  ~ProcessorBlur();
  ProcessorBlur(const ProcessorBlur&) = delete;
  ProcessorBlur& operator=(const ProcessorBlur&) = delete;

  // Pictures of W x H RGBA pixels, 4 bytes each, rows packed, the bottom row first (as GL reads
  // them). The pictures are the corner of textures of side x side texels whose other texels are
  // clear (transparent black): taps past the game area's top or right read those, taps past the
  // texture's edge count half the edge texel, as the blur programs do. out receives the glow
  // (W x H x 4 bytes). With a fade table (256 entries), faded receives the scene with every byte
  // looked up in it (W x H x 4 bytes): the next frame's trail, made while the scene is at hand.
  void BLUR(const uint8_t* scene, const uint8_t* glow, int32_t W, int32_t H, int32_t side, uint8_t* out,
            const uint8_t* fade = nullptr, uint8_t* faded = nullptr);

  int32_t threads() const { return static_cast<int32_t>(scratch_.size()); }

 private:
  struct JOB {
    const uint8_t* scene;
    const uint8_t* glow;
    int32_t W, H, side;
    uint8_t* out;
    const uint8_t* fade;
    uint8_t* faded;
    int32_t parts;
  };
  void work(int32_t part);
  void runPart(int32_t part);

  std::vector<std::vector<float>> scratch_;  // one piece for each part, the caller's first
  std::vector<std::thread> workers_;         // parts 1 and up
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  JOB job_{};
  uint64_t generation_ = 0;  // counts the pictures handed out
  int32_t busy_ = 0;         // workers still on the current picture
  bool ending_ = false;
};

}  // namespace RENDER
