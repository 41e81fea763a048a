// Geometric kernels (length, distance, dot product, normalising, clamping, blending, face-forwarding,
// reflection), the truth tests over an array and the colour packer. Whole-array values such as the
// length or a dot product are computed before anything is written, so out may be any full-length input.
#include <cstdint>

#include "halcyra_tool.h"
#include "vecmath/element_rules.h"
#include "vecmath/kernel_support.h"

using vecmath_kernels::optionalOperand;
namespace rules = vecmath_rules;

extern "C" {

float VECLENGTH(const float *v, int32_t nv) {
  if (nv <= 0) return 0.0f;
  return rules::lengthOf(v, nv);
}

float VECDISTANCE(const float *a, int32_t na, const float *b, int32_t nb) {
  if (na != nb || na <= 0) return 0.0f;
  return rules::distanceOf(a, b, na);
}

float VECDOT(const float *a, int32_t na, const float *b, int32_t nb) {
  if (na != nb || na <= 0) return 0.0f;
  return rules::dotOf(a, b, na);
}

// A zero vector has length 0 and gives NaN in every element; there is deliberately no guard.
void VECNORMALIZE(float *out, int32_t n, const float *x, int32_t nx) {
  if (n <= 0 || nx != n) return;
  const float length = rules::lengthOf(x, n);
  for (int32_t i = 0; i < n; ++i) out[i] = rules::divide(x[i], length);
}

void VECCLAMP(float *out, int32_t n, const float *x, int32_t nx, const float *lo, int32_t nlo, const float *hi,
              int32_t nhi) {
  if (n <= 0 || nx != n) return;
  for (int32_t i = 0; i < n; ++i)
    out[i] = rules::clampOf(x[i], optionalOperand(lo, nlo, n, i, 0.0f), optionalOperand(hi, nhi, n, i, 1.0f));
}

void VECSMOOTSTEP(float *out, int32_t n, const float *x, int32_t nx, const float *lo, int32_t nlo,
                  const float *hi, int32_t nhi) {
  if (n <= 0 || nx != n) return;
  for (int32_t i = 0; i < n; ++i)
    out[i] = rules::smootstep(x[i], optionalOperand(lo, nlo, n, i, 0.0f), optionalOperand(hi, nhi, n, i, 1.0f));
}

void VECMIX(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb, const float *t,
            int32_t nt) {
  if (n <= 0 || na != n || nb != n) return;
  for (int32_t i = 0; i < n; ++i) out[i] = rules::mixOf(a[i], b[i], optionalOperand(t, nt, n, i, 0.5f));
}

// N where dot(Nref, I) < 0, otherwise -N (a zero or NaN dot product included).
void VECFACEFORWARD(float *out, int32_t n, const float *N, int32_t nN, const float *I, int32_t nI,
                    const float *Nref, int32_t nNref) {
  if (n <= 0 || nN != n || nI != n || nNref != n) return;
  const bool facing = rules::dotOf(Nref, I, n) < 0.0f;
  for (int32_t i = 0; i < n; ++i) out[i] = facing ? N[i] : -N[i];
}

void VECREFLECT(float *out, int32_t n, const float *I, int32_t nI, const float *N, int32_t nN) {
  if (n <= 0 || nI != n || nN != n) return;
  const float d = rules::dotOf(N, I, n);
  for (int32_t i = 0; i < n; ++i) out[i] = rules::reflectOf(I[i], d, N[i]);
}

// Any element other than 0.0 is true (NaN included).
int8_t VECANYTRUE(const float *v, int32_t nv) {
  for (int32_t i = 0; i < nv; ++i)
    if (v[i] != 0.0f) return -1;
  return 0;
}

int8_t VECALLTRUE(const float *v, int32_t nv) {
  for (int32_t i = 0; i < nv; ++i)
    if (v[i] == 0.0f) return 0;
  return -1;
}

uint32_t VECRGB(const float *v, int32_t nv) {
  if (nv != 3 && nv != 4) return 0;
  return rules::packColour(v, nv);
}

}  // extern "C"
