#include "voxel/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace voxel {

namespace {

bool wholeNumber(const std::string& text, int64_t lo, int64_t hi, int64_t* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < uint64_t(lo) || v > uint64_t(hi)) return false;
  *out = int64_t(v);
  return true;
}

bool seconds(const std::string& text, double* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0 || v > 86400) return false;
  *out = v;
  return true;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
  Options o;
  auto fail = [&](const std::string& why) {
    if (o.error.empty()) o.error = why;
  };
  for (size_t k = 0; k < arguments.size() && o.error.empty(); ++k) {
    std::string arg = arguments[k], value;
    bool attached = false;
    if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        attached = true;
      }
    }
    // An option that needs a value takes the next word when none is attached.
    auto needValue = [&]() -> bool {
      if (attached) return true;
      if (k + 1 >= arguments.size()) {
        fail("option '" + arg + "' needs a value");
        return false;
      }
      value = arguments[++k];
      return true;
    };
    auto noValue = [&]() -> bool {
      if (attached) fail("option '" + arg + "' takes no value");
      return !attached;
    };
    int64_t number = 0;
    if (arg == "--help" || arg == "-h") {
      if (noValue()) o.help = true;
    } else if (arg == "--version") {
      if (noValue()) o.version = true;
    } else if (arg == "--headless") {
      if (noValue()) o.headless = true;
    } else if (arg == "--benchmark") {
      o.benchmark = true;
      // The time is optional: taken when attached, or when the next word is a number.
      if (attached) {
        if (!seconds(value, &o.benchmarkSeconds)) fail("invalid benchmark time '" + value + "' (seconds, above 0)");
      } else if (k + 1 < arguments.size() && seconds(arguments[k + 1], &o.benchmarkSeconds)) {
        ++k;
      }
    } else if (arg == "--frames") {
      if (needValue() && !wholeNumber(value, 1, 100000000, &number)) fail("invalid frame count '" + value + "'");
      o.benchmarkFrames = number;
    } else if (arg == "--seed") {
      if (needValue() && !wholeNumber(value, 0, INT64_MAX, &number)) fail("invalid seed '" + value + "' (0 or more)");
      o.seed = uint64_t(number);
      o.seedGiven = true;
    } else if (arg == "--scale") {
      if (needValue() && !wholeNumber(value, 1, 16, &number)) fail("invalid scale '" + value + "' (1 to 16)");
      o.scale = int32_t(number);
    } else if (arg == "--threads") {
      if (needValue() && !wholeNumber(value, 1, 64, &number)) fail("invalid thread count '" + value + "' (1 to 64)");
      o.threads = int32_t(number);
    } else if (arg.rfind("-", 0) == 0) {
      fail("unknown option '" + arg + "'");
    } else {
      fail("unexpected argument '" + arg + "'");
    }
  }
  if (o.error.empty() && o.headless && !o.benchmark) fail("--headless needs --benchmark");
  if (o.error.empty() && o.benchmarkFrames > 0 && !o.benchmark) fail("--frames needs --benchmark");
  return o;
}

std::string UsageText() {
  return "Usage: dunmark [OPTION]...\n"
         "Walk a generated voxel island at eye height; or measure how fast this machine draws it.\n"
         "\n"
         "Options:\n"
         "  --benchmark [SECONDS]  walk a fixed path through the world of a fixed seed as fast as\n"
         "                         possible for SECONDS (default 20), print the world-generation\n"
         "                         time, the frame rates and the time of each frame pass, and exit\n"
         "  --frames N             with --benchmark: draw N frames instead of walking for a time\n"
         "  --headless             with --benchmark: draw without a window (no display needed)\n"
         "  --seed N               the world to make (default: a new one each start; the benchmark's\n"
         "                         is 1)\n"
         "  --scale N              open the window at N times 640 x 480 (1 to 16, default 1)\n"
         "  --threads N            threads for the world and the picture (default: one per core)\n"
         "  -h, --help             show this help and exit\n"
         "      --version          show the version and exit\n"
         "\n"
         "Keys:\n"
         "  W A S D, arrows        walk (Left Shift: run); Left / Right arrows also turn\n"
         "  mouse                  look around; left button tints, right button blasts a crater\n"
         "  Space                  jump\n"
         "  8 / 9                  lower / raise the sea\n"
         "  , / .                  finer / coarser column groups (also < and >)\n"
         "  [ / ]                  narrower / wider field of view\n"
         "  - / =                  nearer / farther fog\n"
         "  o                      depth of field on / off\n"
         "  0                      trees and bushes on / off\n"
         "  i                      invert the mouse's up and down\n"
         "  F11                    fullscreen on / off\n"
         "  F12                    save the picture as dunmark-YYYYMMDD-HHMMSS.png\n"
         "  Esc                    quit\n";
}

}  // namespace voxel
