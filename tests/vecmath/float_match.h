/*
 * Builds a gtest assertion result from two float vectors: lengths are compared first, then
 * elements up to the first mismatch, and a failure prints both vectors in full.
 */
#pragma once
// Exact float comparison for the vector math tests: NaN matches NaN, and +0.0 and -0.0 differ.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace vecmath_test {

inline bool sameFloat(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

inline std::string show(const std::vector<float> &v) {
  std::ostringstream s;
  // Nine significant digits are enough to tell apart two different finite floats.
  s.precision(9);
  s << "[";
  for (size_t i = 0; i < v.size(); ++i) s << (i ? ", " : "") << v[i];
  return s.str() + "]";
}

inline ::testing::AssertionResult sameFloats(const std::vector<float> &got, const std::vector<float> &want) {
  bool ok = got.size() == want.size();
  // Testing ok first keeps want from being read past its end when the lengths differ.
  for (size_t i = 0; ok && i < got.size(); ++i) ok = sameFloat(got[i], want[i]);
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << show(got) << ", want " << show(want);
}

template <class T>
std::vector<float> floatsOf(const T &value) {
  return std::vector<float>(value.data(), value.data() + T::COUNT);
}

}  // namespace vecmath_test
