#pragma once
// What a recording is asked for, and the one check of it against the recorder's limits, used by
// the command line, the Record dialog and the recorder itself. Numbers are held in 64 bits (and
// seconds as doubles) so that a value far out of range is refused rather than wrapped.
#include <cstdint>
#include <string>

namespace RECORD {

constexpr int64_t MAXWIDTH = 7680;
constexpr int64_t MAXHEIGHT = 4320;
constexpr int64_t MAXFPS = 240;
// Frames rendered in all, the start's included: frame numbers (and a sequence's names) are ints.
constexpr int64_t MAXFRAMES = 2147483647;

struct OPTIONS {
  std::string output;         // the file; its extension gives the format
  std::string level;          // "" for the current level, else the game's start level, else its first
  double start = 0.0;         // seconds from the level's start
  double seconds = 10.0;      // length
  int64_t fps = 30;
  int64_t width = 0;          // 0 x 0: the game's size
  int64_t height = 0;
  bool sized = false;         // width x height was asked for even if 0 x 0 (which is then refused)
  uint32_t seed = 1;
};

// How the caller names each option in its messages: "--fps" on the command line, "The frame
// rate" in the dialog.
struct OPTIONNAMES {
  const char* output;
  const char* start;
  const char* seconds;
  const char* fps;
  const char* size;  // "size" on the command line: its message reads "size 0 x 0 is outside ..."
};
extern const OPTIONNAMES COMMANDLINENAMES;

// "" when the options can be recorded (the game's size, 0 x 0, is checked once the game is known),
// else one line naming the option and its limit.
std::string CHECKOPTIONS(const OPTIONS& options, const OPTIONNAMES& names = COMMANDLINENAMES);

// The frames skipped before the start and the frames recorded, for options that passed the check.
int64_t SKIPFRAMES(const OPTIONS& options);
int64_t RECORDFRAMES(const OPTIONS& options);

}  // namespace RECORD
