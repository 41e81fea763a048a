#pragma once
// dunmark's command line, GNU style: long options, "--name value" or "--name=value".
#include <cstdint>
#include <string>
#include <vector>

namespace voxel {

struct Options {
  bool help = false;
  bool version = false;
  bool benchmark = false;
  double benchmarkSeconds = 20;   // --benchmark [seconds]
  int64_t benchmarkFrames = 0;    // --frames N: this many frames instead of a time (0: by time)
  bool headless = false;
  bool seedGiven = false;
  uint64_t seed = 0;
  int32_t scale = 1;
  int32_t threads = 0;            // 0: one per core
  // --resolution WxH: the picture's size (0 x 0: the 640 x 480 picture scaled to the window);
  // --resolution native: the window's own pixel size, followed as it changes.
  int32_t pictureWidth = 0, pictureHeight = 0;
  bool nativeResolution = false;
  std::string error;              // set when the command line is not understood
};

// The seed the benchmark uses unless --seed names another.
constexpr uint64_t BENCHMARK_SEED = 1;

Options ParseOptions(const std::vector<std::string>& arguments);
std::string UsageText();

}  // namespace voxel
