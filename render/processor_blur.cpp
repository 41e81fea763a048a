#include "render/processor_blur.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace RENDER {

namespace {

// The blur programs' weights: centre, then one to four texels away on either side.
constexpr float WEIGHTS[5] = {0.2270270270f, 0.1945945946f, 0.1216216216f, 0.0540540541f, 0.0162162162f};
constexpr int32_t REACH = 4;

// One texel of the scene over the glow, in 1/255² units: the scene blended over the glow with its
// own alpha (source alpha, one minus source alpha), before any rounding, as the vertical pass reads it.
inline float sceneOverGlow(uint8_t s, uint8_t a, uint8_t g) {
  return static_cast<float>(s * a + g * (255 - a));
}

// What a tap `p` rows or columns along reads, as the programs read it: the texel itself inside the
// game area, nothing in the clear rest of the texture, half the edge texel past the texture's edge.
// Gives the index of the texel to read (or -1 for none) and its factor.
inline int32_t tapOf(int32_t p, int32_t count, int32_t side, float* factor) {
  *factor = 1.0f;
  if (p >= 0 && p < count) return p;
  if (p >= 0 && p < side) return -1;
  *factor = 0.5f;
  if (p < 0) return 0;
  return count == side ? count - 1 : -1;  // the texel at side - 1 is the game's only when it fills the side
}

// The row loops in AVX2 where the processor has it (picked once, when the program loads), in SSE2
// otherwise; without fused multiply-adds, so both give the same bytes.
#if defined(__linux__) && defined(__x86_64__) && defined(__GNUC__)
#define ROWLOOP __attribute__((target_clones("avx2", "default")))
#else
#define ROWLOOP
#endif

// Rounded to the nearest byte value, as the passes store their colours; kept in a float, since the
// next sum reads it so. Non-negative inputs only: truncation after adding a half rounds them.
inline float rounded(float v) {
  const int32_t r = static_cast<int32_t>(v + 0.5f);
  return static_cast<float>(r < 255 ? r : 255);
}

// The scene over the glow for one row of pixels.
ROWLOOP void overRow(const uint8_t* __restrict s, const uint8_t* __restrict g, float* __restrict o, int32_t pixels) {
  for (int32_t p = 0; p < pixels; ++p) {
    const int32_t a = s[4 * p + 3];
    for (int32_t c = 0; c < 4; ++c) o[4 * p + c] = sceneOverGlow(s[4 * p + c], static_cast<uint8_t>(a), g[4 * p + c]);
  }
}

// The vertical sum of the nine rows the taps read, weights already including the edge factors.
ROWLOOP void verticalRow(const float* const* rows, const float* w, float* __restrict out, int32_t values) {
  const float* __restrict r0 = rows[0];
  const float* __restrict r1 = rows[1];
  const float* __restrict r2 = rows[2];
  const float* __restrict r3 = rows[3];
  const float* __restrict r4 = rows[4];
  const float* __restrict r5 = rows[5];
  const float* __restrict r6 = rows[6];
  const float* __restrict r7 = rows[7];
  const float* __restrict r8 = rows[8];
  for (int32_t i = 0; i < values; ++i) {
    const float sum = w[4] * r4[i] + (w[3] * r3[i] + w[5] * r5[i]) + (w[2] * r2[i] + w[6] * r6[i]) +
                      (w[1] * r1[i] + w[7] * r7[i]) + (w[0] * r0[i] + w[8] * r8[i]);
    out[i] = rounded(sum);
  }
}

// The horizontal sum over a row padded with REACH pixels on either side.
ROWLOOP void horizontalRow(const float* __restrict row, uint8_t* __restrict out, int32_t values) {
  for (int32_t i = 0; i < values; ++i) {
    const float sum = WEIGHTS[0] * row[i] + WEIGHTS[1] * (row[i - 4] + row[i + 4]) + WEIGHTS[2] * (row[i - 8] + row[i + 8]) +
                      WEIGHTS[3] * (row[i - 12] + row[i + 12]) + WEIGHTS[4] * (row[i - 16] + row[i + 16]);
    out[i] = static_cast<uint8_t>(rounded(sum));
  }
}

// Rows [first, last) of the glow. The scene over the glow is worked out a row ahead of the taps
// into a ring of nine rows (small enough to stay in the cache), the vertical sum rounded to bytes as
// the vertical pass stores it, then the horizontal sum over that row, padded with what the taps
// read past its ends. scratch is this part's own memory, kept between frames.
void blurRows(const uint8_t* scene, const uint8_t* glow, int32_t W, int32_t H, int32_t side, uint8_t* out,
              int32_t first, int32_t last, std::vector<float>& scratch, const uint8_t* fade, uint8_t* faded) {
  constexpr int32_t RING = 2 * REACH + 1;
  const int32_t values = W * 4;
  const size_t rowSize = static_cast<size_t>(values);
  scratch.resize(rowSize * (RING + 1) + rowSize + 2 * REACH * 4);
  float* ring = scratch.data();
  float* none = ring + RING * rowSize;  // what a tap into the clear rest reads
  float* row = none + rowSize + REACH * 4;
  std::fill(none, none + rowSize, 0.0f);
  auto overAt = [&](int32_t y) { return ring + static_cast<size_t>(y % RING) * rowSize; };
  auto makeOver = [&](int32_t y) {
    if (y >= 0 && y < H) overRow(scene + y * rowSize, glow + y * rowSize, overAt(y), W);
  };
  for (int32_t y = first - REACH; y < first + REACH; ++y) makeOver(y);
  for (int32_t y = first; y < last; ++y) {
    makeOver(y + REACH);
    const float* rows[RING];
    float w[RING];
    for (int32_t k = -REACH; k <= REACH; ++k) {
      float factor = 0.0f;
      const int32_t tap = tapOf(y + k, H, side, &factor);
      rows[k + REACH] = tap < 0 ? none : overAt(tap);
      w[k + REACH] = WEIGHTS[k < 0 ? -k : k] * factor * (1.0f / 255.0f);
    }
    verticalRow(rows, w, row, values);
    for (int32_t k = 1; k <= REACH; ++k) {
      float factor = 0.0f;
      const int32_t left = tapOf(-k, W, side, &factor);
      for (int32_t c = 0; c < 4; ++c) row[-k * 4 + c] = left < 0 ? 0.0f : factor * row[left * 4 + c];
      const int32_t right = tapOf(W - 1 + k, W, side, &factor);
      for (int32_t c = 0; c < 4; ++c) row[values + (k - 1) * 4 + c] = right < 0 ? 0.0f : factor * row[right * 4 + c];
    }
    horizontalRow(row, out + y * rowSize, values);
    if (fade != nullptr) {
      const uint8_t* s = scene + y * rowSize;
      uint8_t* f = faded + y * rowSize;
      for (int32_t i = 0; i < values; ++i) f[i] = fade[s[i]];
    }
  }
}

}  // namespace

ProcessorBlur::ProcessorBlur(int32_t threads) : scratch_(static_cast<size_t>(std::max(1, threads))) {
  for (int32_t part = 1; part < this->threads(); ++part) workers_.emplace_back(&ProcessorBlur::work, this, part);
}

ProcessorBlur::~ProcessorBlur() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void ProcessorBlur::runPart(int32_t part) {
  const JOB& j = job_;
  if (part >= j.parts) return;
  blurRows(j.scene, j.glow, j.W, j.H, j.side, j.out, j.H * part / j.parts, j.H * (part + 1) / j.parts,
           scratch_[static_cast<size_t>(part)], j.fade, j.faded);
}

// A worker: waits for each new picture, does its part (if the picture has one for it), says so.
void ProcessorBlur::work(int32_t part) {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return ending_ || generation_ != seen; });
      if (ending_) return;
      seen = generation_;
    }
    runPart(part);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) done_.notify_one();
    }
  }
}

void ProcessorBlur::BLUR(const uint8_t* scene, const uint8_t* glow, int32_t W, int32_t H, int32_t side, uint8_t* out,
                         const uint8_t* fade, uint8_t* faded) {
  if (W <= 0 || H <= 0) return;
  if (faded == nullptr) fade = nullptr;
  const int32_t parts = std::clamp(threads(), 1, std::max(1, H / (4 * REACH)));
  if (parts == 1) {
    blurRows(scene, glow, W, H, side, out, 0, H, scratch_[0], fade, faded);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = JOB{scene, glow, W, H, side, out, fade, faded, parts};
    busy_ = static_cast<int32_t>(workers_.size());
    ++generation_;
  }
  wake_.notify_all();
  runPart(0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace RENDER
