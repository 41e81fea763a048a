// Text form of the vector and matrix types.
#include "vecmath/text_form.h"

#include <cstdint>
#include <cstdio>

namespace {

std::string number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}

std::string vectorText(const float *v, int32_t count) {
  std::string s = "{ ";
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) s += ", ";
    s += number(v[i]);
  }
  return s + " }";
}

// Rows top to bottom; row r holds the elements r, r + size, r + 2*size ... (column-major storage).
std::string matrixText(const float *m, int32_t size) {
  std::string s = "{{ ";
  for (int32_t r = 0; r < size; ++r) {
    if (r > 0) s += " },\r\n { ";
    for (int32_t c = 0; c < size; ++c) {
      if (c > 0) s += ", ";
      s += number(m[c * size + r]);
    }
  }
  return s + " }}";
}

}  // namespace

std::string TOSTRING(const VEC2 &v) { return vectorText(v.data(), VEC2::COUNT); }
std::string TOSTRING(const VEC3 &v) { return vectorText(v.data(), VEC3::COUNT); }
std::string TOSTRING(const VEC4 &v) { return vectorText(v.data(), VEC4::COUNT); }
std::string TOSTRING(const MAT2 &m) { return matrixText(m.data(), MAT2::SIZE); }
std::string TOSTRING(const MAT3 &m) { return matrixText(m.data(), MAT3::SIZE); }
std::string TOSTRING(const MAT4 &m) { return matrixText(m.data(), MAT4::SIZE); }
