/*
 * Declares kernels over plain float arrays inside their own namespace, so a test can hold one of
 * these functions and the global kernel of the same name side by side, call both through one
 * function-pointer type and compare the results. An array comes as a pointer and a count; the
 * pointer carries no length, so the caller must supply enough storage for the counts it passes.
 * Results go to the caller's buffer or come back as the return value.
 */
#pragma once
// The kernels as they were before the speed work: the reference for the bit-for-bit tests.
#include <cstdint>

namespace reference {
void VECSUM(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
void VECSUB(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
void VECMUL(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
void VECDIV(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
void VECPOT(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
void VECMOD(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
void VECSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
void VECNOTSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
void VECBIGGER(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
void VECSMALER(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
void VECBIGGERSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
void VECSMALERSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
void VECMIN(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
void VECMAX(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
void VECABS(float *out, int32_t n, const float *x, int32_t nx);
void VECSING(float *out, int32_t n, const float *x, int32_t nx);
void VECFLOOR(float *out, int32_t n, const float *x, int32_t nx);
void VECCEIL(float *out, int32_t n, const float *x, int32_t nx);
void VECFRACT(float *out, int32_t n, const float *x, int32_t nx);
void VECSQRT(float *out, int32_t n, const float *x, int32_t nx);
float VECLENGTH(const float *v, int32_t nv);
float VECDISTANCE(const float *a, int32_t na, const float *b, int32_t nb);
float VECDOT(const float *a, int32_t na, const float *b, int32_t nb);
void VECNORMALIZE(float *out, int32_t n, const float *x, int32_t nx);
// Each bound has its own count, so the tests can pass one float for the whole array (count 1) or
// one per element (count n), in either combination.
void VECCLAMP(float *out, int32_t n, const float *x, int32_t nx, const float *lo, int32_t nlo, const float *hi,
              int32_t nhi);
void VECSMOOTSTEP(float *out, int32_t n, const float *x, int32_t nx, const float *lo, int32_t nlo,
                  const float *hi, int32_t nhi);
void VECMIX(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb, const float *t,
            int32_t nt);
void VECFACEFORWARD(float *out, int32_t n, const float *N, int32_t nN, const float *I, int32_t nI,
                    const float *Nref, int32_t nNref);
void VECREFLECT(float *out, int32_t n, const float *I, int32_t nI, const float *N, int32_t nN);
int8_t VECANYTRUE(const float *v, int32_t nv);
int8_t VECALLTRUE(const float *v, int32_t nv);
uint32_t VECRGB(const float *v, int32_t nv);
// Each matrix gives its columns first, then its rows. The shapes fit when ac equals br, ar equals
// orows and bc equals oc; a matrix times a vector is the case oc = 1, bc = 1.
void MATMULT(float *out, int32_t oc, int32_t orows, const float *a, int32_t ac, int32_t ar, const float *b,
             int32_t bc, int32_t br);
void IDENTITYMATRIXSET(float *m, int32_t size);
}  // namespace reference
