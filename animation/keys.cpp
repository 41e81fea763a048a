/*
 * Evaluates an animated parameter from its keys and holds the rules for key times, order and ease
 * names. VALUEAT searches by halves, so keys must have gone through SORT first; INTVALUEAT rounds
 * what it returns.
 */
#include "animation/keys.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ANIMATION {

std::string EASENAME(EASE ease) {
  switch (ease) {
    case EASE::LINEAR: return "linear";
    case EASE::SMOOTH: return "smooth";
    default: return "step";
  }
}

EASE EASEOF(const std::string& name) {
  if (name == "linear") return EASE::LINEAR;
  if (name == "smooth") return EASE::SMOOTH;
  return EASE::STEP;
}

double QUANTISE(double seconds) {
  if (!std::isfinite(seconds)) return 0.0;
  return std::round(seconds * 1.0e4) / 1.0e4;
}

// The sort must be stable: VALUEAT takes the last key at or before a time, so order decides
// between keys of one time.
void SORT(std::vector<KEY>& keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const KEY& a, const KEY& b) { return a.seconds < b.seconds; });
}

double VALUEAT(const std::vector<KEY>& keys, double seconds) {
  if (keys.empty()) return 0.0;
  // The last key at or before the time.
  auto after = std::upper_bound(keys.begin(), keys.end(), seconds,
                                [](double t, const KEY& key) { return t < key.seconds; });
  if (after == keys.begin()) return keys.front().value;
  const KEY& from = *(after - 1);
  if (after == keys.end() || from.ease == EASE::STEP) return from.value;
  const KEY& to = *after;
  // The search leaves from.seconds <= seconds < to.seconds, so the divisor is never zero, even
  // with keys of one time.
  double u = (seconds - from.seconds) / (to.seconds - from.seconds);
  u = std::clamp(u, 0.0, 1.0);
  if (from.ease == EASE::SMOOTH) u = u * u * (3.0 - 2.0 * u);
  // Subtracting in double keeps distant int32_t values from overflowing.
  return from.value + (static_cast<double>(to.value) - from.value) * u;
}

int32_t INTVALUEAT(const std::vector<KEY>& keys, double seconds) {
  const double value = std::round(VALUEAT(keys, seconds));
  return static_cast<int32_t>(std::clamp<double>(value, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
}

}  // namespace ANIMATION
