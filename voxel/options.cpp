/*
 * Reads the command line into an Options value in one pass from left to right, then checks the
 * options against each other. Each word is split into a name and perhaps an attached value,
 * matched against the known names, and its value is converted by a strict helper that writes its
 * result only on success. The first problem is put into error and ends the pass, so callers look
 * at error before they use the other fields. A repeated option overwrites what the earlier one
 * set.
 */
#include "voxel/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "dunmark_help.h"

namespace voxel {

namespace {

// lo and hi must not be negative, as both are compared as unsigned numbers. The sign test is there
// because strtoull accepts "-1" and wraps it round to the largest 64-bit value.
bool wholeNumber(const std::string& text, int64_t lo, int64_t hi, int64_t* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  // end must have reached the terminator, so "12x" fails at the x and "abc" at its first letter. A
  // number too long for 64 bits sets errno.
  if (errno != 0 || *end != '\0' || v < uint64_t(lo) || v > uint64_t(hi)) return false;
  *out = int64_t(v);
  return true;
}

bool seconds(const std::string& text, double* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod also reads "nan" and "inf". A NaN would pass both range comparisons, so it is isfinite
  // that turns it down.
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0 || v > 86400) return false;
  *out = v;
  return true;
}

// "WxH" (also with X or the multiplication sign) within the sizes the viewer draws.
bool pictureSize(const std::string& text, int32_t* width, int32_t* height) {
  size_t at = text.find_first_of("xX");
  size_t skip = 1;
  if (at == std::string::npos) {
    at = text.find("\u00d7");
    // The sign takes two bytes in UTF-8: in "640×480" it is at byte 3 and the height starts at
    // byte 5.
    skip = 2;
  }
  if (at == std::string::npos) return false;
  int64_t w = 0, h = 0;
  if (!wholeNumber(text.substr(0, at), 1, 100000, &w) || !wholeNumber(text.substr(at + skip), 1, 100000, &h)) return false;
  if (w < 320 || w > 3840 || h < 240 || h > 2160) return false;
  *width = int32_t(w);
  *height = int32_t(h);
  return true;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
  Options o;
  auto fail = [&](const std::string& why) {
    // Keeps the first reason, so a later check cannot replace it.
    if (o.error.empty()) o.error = why;
  };
  for (size_t k = 0; k < arguments.size() && o.error.empty(); ++k) {
    std::string arg = arguments[k], value;
    bool attached = false;
    if (arg.rfind("--", 0) == 0) {
      // Only words with two dashes are split: "--seed=5" becomes "--seed" and "5", while "-h=1"
      // stays whole and ends as an unknown option. "--seed=" counts as an attached but empty
      // value, which the number check then refuses.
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
      // The next word is taken whatever it looks like, so "--seed --help" reports an invalid seed
      // "--help". Moving k keeps the loop from reading that word again as an option.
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
      // The time is optional: taken when attached, or when the next word is a number (one out of
      // range is said to be so, not taken for a stray argument).
      const bool nextIsNumber = !attached && k + 1 < arguments.size() &&
                                arguments[k + 1].find_first_not_of("0123456789.eE+-") == std::string::npos &&
                                arguments[k + 1].find_first_of("0123456789") == 0;
      // "--benchmark 30" takes the 30, and "--benchmark 0" takes the 0 and reports it. In
      // "--benchmark 10s" the s rules the word out, so it is left for the loop, which calls it an
      // unexpected argument. ".5" works only when attached, because a separate word has to start
      // with a digit.
      if (attached || nextIsNumber) {
        if (nextIsNumber) value = arguments[++k];
        if (!seconds(value, &o.benchmarkSeconds)) fail("invalid benchmark time '" + value + "' (seconds, above 0 and up to 86400)");
      }
    } else if (arg == "--frames") {
      if (needValue() && !wholeNumber(value, 1, 100000000, &number)) fail("invalid frame count '" + value + "' (1 to 100000000)");
      o.benchmarkFrames = number;
    } else if (arg == "--seed") {
      if (needValue() && !wholeNumber(value, 0, INT64_MAX, &number)) fail("invalid seed '" + value + "' (0 or more)");
      o.seed = uint64_t(number);
      // Lets the caller tell "--seed 0" from no seed at all, as seed is 0 in both cases.
      o.seedGiven = true;
    } else if (arg == "--scale") {
      if (needValue() && !wholeNumber(value, 1, 16, &number)) fail("invalid scale '" + value + "' (1 to 16)");
      o.scale = int32_t(number);
    } else if (arg == "--threads") {
      if (needValue() && !wholeNumber(value, 1, 64, &number)) fail("invalid thread count '" + value + "' (1 to 64)");
      o.threads = int32_t(number);
    } else if (arg == "--resolution") {
      // needValue has already recorded the error, and the loop condition ends the pass on it.
      if (!needValue()) continue;
      if (value == "native") {
        o.nativeResolution = true;
        // The two forms exclude each other and the last one given holds: native clears an earlier
        // size, and a size clears native.
        o.pictureWidth = o.pictureHeight = 0;
      } else if (pictureSize(value, &o.pictureWidth, &o.pictureHeight)) {
        o.nativeResolution = false;
      } else {
        fail("invalid resolution '" + value + "' (WxH from 320x240 to 3840x2160, or native)");
      }
    } else if (arg.rfind("-", 0) == 0) {
      fail("unknown option '" + arg + "'");
    } else {
      fail("unexpected argument '" + arg + "'");
    }
  }
  // These checks wait until all words are read, so "--headless --benchmark" is as good as the
  // reverse order.
  if (o.error.empty() && o.headless && !o.benchmark) fail("--headless needs --benchmark");
  if (o.error.empty() && o.benchmarkFrames > 0 && !o.benchmark) fail("--frames needs --benchmark");
  if (o.error.empty() && o.nativeResolution && o.headless) fail("--resolution native needs a window (not --headless)");
  return o;
}

// The text is made with the manual page from dunmark.help.
std::string UsageText() { return HELP_TEXT; }

}  // namespace voxel
