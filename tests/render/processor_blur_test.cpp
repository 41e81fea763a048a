// The glow's blur on the processor: the kernel and the edge rule at the points where they matter,
// the scene laid over the glow by its alpha, and the same bytes however the rows are split over
// threads and however many pictures the same threads blur. (Whole frames against the frame as it
// was drawn before: view_picture_test.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "render/processor_blur.h"

namespace {

constexpr double KERNEL[5] = {0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162};

struct PICTURES {
  int32_t W, H;
  std::vector<uint8_t> scene, glow;
  PICTURES(int32_t w, int32_t h) : W(w), H(h), scene(size_t(w) * h * 4, 0), glow(size_t(w) * h * 4, 0) {}
  uint8_t* sceneAt(int32_t x, int32_t y) { return &scene[(size_t(y) * W + x) * 4]; }
  uint8_t* glowAt(int32_t x, int32_t y) { return &glow[(size_t(y) * W + x) * 4]; }
  std::vector<uint8_t> blurred(int32_t side, int32_t threads = 1) const {
    RENDER::ProcessorBlur workers(threads);
    return blurredBy(workers, side);
  }
  std::vector<uint8_t> blurredBy(RENDER::ProcessorBlur& workers, int32_t side) const {
    std::vector<uint8_t> out(scene.size(), 77);
    workers.BLUR(scene.data(), glow.data(), W, H, side, out.data());
    return out;
  }
};

uint8_t red(const std::vector<uint8_t>& picture, int32_t W, int32_t x, int32_t y) { return picture[(size_t(y) * W + x) * 4]; }

// One white opaque texel of the scene, seen at a probe: what the kernel gives there, each pass
// rounded to bytes. `vertical` and `horizontal` are the sums of the weights that reach the probe
// along each direction (the edge rule halves the taps past the texture's edge).
TEST(ProcessorBlur, OneLitTexelSpreadsByTheKernelAndTheEdgeRule) {
  struct CASE {
    const char* what;
    int32_t W, H, side, litX, litY, probeX, probeY;
    double vertical, horizontal;
  };
  const double halfTail = 0.5 * (KERNEL[1] + KERNEL[2] + KERNEL[3] + KERNEL[4]);
  const CASE cases[] = {
      {"centre", 20, 20, 32, 10, 10, 10, 10, KERNEL[0], KERNEL[0]},
      {"two texels away, one up", 20, 20, 32, 10, 10, 12, 11, KERNEL[1], KERNEL[2]},
      {"out of reach", 20, 20, 32, 10, 10, 15, 10, KERNEL[0], 0.0},
      {"the corner: taps past the edge read half of it", 20, 20, 32, 0, 0, 0, 0, KERNEL[0] + halfTail, KERNEL[0] + halfTail},
      {"the far side of a picture filling the texture", 16, 16, 16, 15, 15, 15, 15, KERNEL[0] + halfTail,
       KERNEL[0] + halfTail},
      {"the far side of a picture short of the texture's edge reads clear texels", 15, 15, 16, 14, 14, 14, 14, KERNEL[0],
       KERNEL[0]},
      {"next to a lit edge: the taps past it read half the edge", 16, 16, 16, 15, 8, 14, 8, KERNEL[0],
       KERNEL[1] + 0.5 * (KERNEL[2] + KERNEL[3] + KERNEL[4])},
  };
  for (const CASE& c : cases) {
    PICTURES p(c.W, c.H);
    for (int ch = 0; ch < 4; ++ch) p.sceneAt(c.litX, c.litY)[ch] = 255;
    const std::vector<uint8_t> out = p.blurred(c.side);
    // The probe's row after the vertical pass holds the lit column's value, the horizontal pass
    // spreads it: only the lit column's vertical sum reaches the probe.
    const double verticalByte = std::floor(255.0 * c.vertical + 0.5);
    const double expected = std::floor(verticalByte * c.horizontal + 0.5);
    EXPECT_EQ(int(expected), int(red(out, c.W, c.probeX, c.probeY))) << c.what;
  }
}

// The scene hides the glow as far as its alpha reaches; where the picture fills the texture and is
// the same everywhere, the kernel (whose weights add up to one) leaves the inside as it was.
TEST(ProcessorBlur, TheSceneLiesOverTheGlowByItsAlpha) {
  struct CASE {
    uint8_t scene, alpha, glow;
    int expected;
  };
  // A fifth of the scene over the glow: 100 * 51/255 + 200 * (1 - 51/255) = 20 + 160.
  const CASE cases[] = {{0, 0, 200, 200}, {120, 255, 200, 120}, {100, 51, 200, 180}};
  for (const CASE& c : cases) {
    PICTURES p(24, 24);
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        uint8_t* s = p.sceneAt(x, y);
        s[0] = s[1] = s[2] = c.scene;
        s[3] = c.alpha;
        uint8_t* g = p.glowAt(x, y);
        g[0] = g[1] = g[2] = g[3] = c.glow;
      }
    const std::vector<uint8_t> out = p.blurred(24);
    EXPECT_EQ(c.expected, int(red(out, 24, 12, 12))) << int(c.scene) << " at alpha " << int(c.alpha) << " over "
                                                   << int(c.glow);
  }
}

// Every split of the rows over threads gives the same bytes, including pictures lower than the
// kernel's reach and a full game picture.
TEST(ProcessorBlur, AnySplitOverThreadsGivesTheSameBytes) {
  struct SIZE {
    int32_t W, H, side;
  };
  const SIZE sizes[] = {{1, 1, 1}, {3, 7, 8}, {9, 9, 16}, {17, 40, 64}, {64, 64, 64}, {800, 600, 1024}};
  std::mt19937 random(5);
  for (const SIZE& size : sizes) {
    PICTURES p(size.W, size.H);
    for (uint8_t& v : p.scene) v = static_cast<uint8_t>(random());
    for (uint8_t& v : p.glow) v = static_cast<uint8_t>(random());
    const std::vector<uint8_t> one = p.blurred(size.side, 1);
    for (int32_t threads : {2, 3, 8}) {
      EXPECT_EQ(one, p.blurred(size.side, threads)) << size.W << " x " << size.H << " on " << threads << " threads";
    }
  }
}

// The workers are kept from picture to picture: pictures of other sizes, in any order, one after
// the other on the same workers, give what fresh workers give (no worker on a part of an earlier
// picture, none missing its part of this one).
TEST(ProcessorBlur, KeptWorkersBlurPictureAfterPictureAsFreshOnesDo) {
  struct SIZE {
    int32_t W, H, side;
  };
  const SIZE sizes[] = {{800, 600, 1024}, {3, 7, 8}, {64, 64, 64}, {17, 40, 64}, {1, 1, 1}, {200, 150, 256}};
  std::mt19937 random(11);
  std::vector<PICTURES> pictures;
  std::vector<std::vector<uint8_t>> expected;
  for (const SIZE& size : sizes) {
    PICTURES& p = pictures.emplace_back(size.W, size.H);
    for (uint8_t& v : p.scene) v = static_cast<uint8_t>(random());
    for (uint8_t& v : p.glow) v = static_cast<uint8_t>(random());
    expected.push_back(p.blurred(size.side, 1));
  }
  RENDER::ProcessorBlur workers(5);
  for (int round = 0; round < 40; ++round) {
    const size_t k = random() % pictures.size();
    ASSERT_EQ(expected[k], pictures[k].blurredBy(workers, sizes[k].side)) << "round " << round << ", " << sizes[k].W
                                                                          << " x " << sizes[k].H;
  }
}

}  // namespace
