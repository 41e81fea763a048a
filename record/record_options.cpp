/*
 * Turns a start and length in seconds into whole frame counts, and checks options against the
 * recorder's limits. The check stops at the first problem, worded with the caller's option names.
 * The frame counts test no upper limit themselves, so the check must come first: Recorder::BEGIN
 * runs it before narrowing both counts to int.
 */
#include "record/record_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "record/output_format.h"

namespace RECORD {
namespace {

std::string text(double value) {
  char out[64];
  // Drops trailing zeros, so 2.5 reads "2.5" where std::to_string gives "2.500000".
  std::snprintf(out, sizeof out, "%.15g", value);
  return out;
}

}  // namespace

const OPTIONNAMES COMMANDLINENAMES{"--record", "--start", "--seconds", "--fps", "size"};

int64_t SKIPFRAMES(const OPTIONS& options) { return std::llround(options.start * static_cast<double>(options.fps)); }

// At least one frame: 0.01 s at 30 fps is 0.3, which rounds to 0 and is raised to 1.
int64_t RECORDFRAMES(const OPTIONS& options) {
  return std::max<int64_t>(1, std::llround(options.seconds * static_cast<double>(options.fps)));
}

std::string CHECKOPTIONS(const OPTIONS& options, const OPTIONNAMES& names) {
  const std::string output = names.output;
  if (options.output.empty()) return output + " needs a file name";
  if (FORMATOF(options.output) == FORMAT::NONE)
    return "cannot tell the format of " + options.output + ": use .mp4, .webm, .gif or .png (a name with %d for a sequence)";
  if (NUMBERWIDTH(options.output) > MAXNUMBERWIDTH)
    return output + " " + options.output + ": the number is " + std::to_string(NUMBERWIDTH(options.output)) +
           " digits wide; at most " + std::to_string(MAXNUMBERWIDTH);
  if (options.fps < 1 || options.fps > MAXFPS)
    return std::string(names.fps) + " " + std::to_string(options.fps) + " is outside 1 to " + std::to_string(MAXFPS);
  // NaN compares false with everything, so without isfinite it would slip through this test and
  // the frame limits below.
  if (!std::isfinite(options.start) || options.start < 0.0)
    return std::string(names.start) + " " + text(options.start) + " is not 0 seconds or more";
  if (!std::isfinite(options.seconds) || options.seconds <= 0.0)
    return std::string(names.seconds) + " " + text(options.seconds) + " is not more than 0 seconds";
  const double fps = static_cast<double>(options.fps);
  const double limit = static_cast<double>(MAXFRAMES);
  if (options.seconds * fps > limit)
    return std::string(names.seconds) + " " + text(options.seconds) + " at " + std::to_string(options.fps) +
           " fps is more than " + std::to_string(MAXFRAMES) + " frames";
  // Skipped frames are rendered too, so start and length share one limit.
  if (options.start * fps + std::round(options.seconds * fps) > limit)
    return std::string(names.start) + " " + text(options.start) + " at " + std::to_string(options.fps) +
           " fps puts the end past frame " + std::to_string(MAXFRAMES);
  // A plain 0 x 0 passes, but 1920 x 0 is refused; BEGIN checks again with the game's size filled
  // in.
  const bool sized = options.sized || options.width != 0 || options.height != 0;
  if (sized && (options.width < 1 || options.height < 1 || options.width > MAXWIDTH || options.height > MAXHEIGHT))
    return std::string(names.size) + " " + std::to_string(options.width) + " x " + std::to_string(options.height) +
           " is outside 1 x 1 to " + std::to_string(MAXWIDTH) + " x " + std::to_string(MAXHEIGHT);
  return "";
}

}  // namespace RECORD
