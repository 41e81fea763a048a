#pragma once
// Keys of an animated parameter: values at moments of the level's time, and how the value goes from
// one key to the next (held, in a straight line, or eased in and out), chosen per key. Before the
// first key the value is the first key's, after the last the last key's.
#include <cstdint>
#include <string>
#include <vector>

namespace ANIMATION {

enum class EASE { STEP, LINEAR, SMOOTH };

// "step", "linear", "smooth"; anything else reads as STEP.
std::string EASENAME(EASE ease);
EASE EASEOF(const std::string& name);

struct KEY {
  double seconds = 0.0;  // of the timeline, in whole tenths of a millisecond (QUANTISE)
  int32_t value = 0;
  EASE ease = EASE::STEP;  // from this key to the next
  bool operator==(const KEY&) const = default;
};

// Times are kept in whole tenths of a millisecond, so that they are written and read back exactly:
// the file's number form holds no "." below 0.0001 (1e-005 would read back as the whole number 0).
double QUANTISE(double seconds);

// The value at a time: keys sorted by time (SORT); at a key's own time its value. 0 without keys.
double VALUEAT(const std::vector<KEY>& keys, double seconds);
// The same rounded to the parameter's whole number (a half away from zero).
int32_t INTVALUEAT(const std::vector<KEY>& keys, double seconds);

// Sorted by time; keys of one time keep their order (the later one holds from that time on).
void SORT(std::vector<KEY>& keys);

}  // namespace ANIMATION
