/* halcyra_tool.h: everything a tool library needs to plug into halcyra-editor.
 *
 * A tool is a shared library ("*.so") in the editor's tool folder. It exports one entry point, Main,
 * through which the editor drives it with numbered messages, and it imports the vector kernels below
 * from the editor executable (leave them undefined when linking the tool: they resolve when the editor
 * loads it). This header compiles as C and as C++.
 */
#ifndef HALCYRA_TOOL_H
#define HALCYRA_TOOL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define HALCYRA_EXPORT __attribute__((visibility("default")))
#else
#define HALCYRA_EXPORT
#endif

/* ---- Vector kernels exported by the editor -------------------------------------------------
 * Every array is a pointer followed by its element count. A kernel checks the counts and then either
 * writes the whole output (elements 0 .. n-1 of out) or nothing. Truth in float arrays is -1.0 / 0.0;
 * VECANYTRUE and VECALLTRUE answer -1 or 0. Matrices are column-major: a pointer, then the number of
 * columns, then the number of rows.
 */
HALCYRA_EXPORT void VECSUM(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void VECSUB(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void VECMUL(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void VECDIV(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void VECPOT(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void VECMOD(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void VECSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void VECNOTSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void VECBIGGER(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void VECSMALER(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void VECBIGGERSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void VECSMALERSAME(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void VECMIN(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void VECMAX(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void VECABS(float *out, int32_t n, const float *x, int32_t nx);
HALCYRA_EXPORT void VECSING(float *out, int32_t n, const float *x, int32_t nx);
HALCYRA_EXPORT void VECFLOOR(float *out, int32_t n, const float *x, int32_t nx);
HALCYRA_EXPORT void VECCEIL(float *out, int32_t n, const float *x, int32_t nx);
HALCYRA_EXPORT void VECFRACT(float *out, int32_t n, const float *x, int32_t nx);
HALCYRA_EXPORT void VECSQRT(float *out, int32_t n, const float *x, int32_t nx);
HALCYRA_EXPORT void VECNORMALIZE(float *out, int32_t n, const float *x, int32_t nx);
HALCYRA_EXPORT float VECLENGTH(const float *v, int32_t nv);
HALCYRA_EXPORT float VECDISTANCE(const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT float VECDOT(const float *a, int32_t na, const float *b, int32_t nb);
HALCYRA_EXPORT void VECCLAMP(float *out, int32_t n, const float *x, int32_t nx, const float *lo, int32_t nlo,
                             const float *hi, int32_t nhi);
HALCYRA_EXPORT void VECSMOOTSTEP(float *out, int32_t n, const float *x, int32_t nx, const float *lo, int32_t nlo,
                                 const float *hi, int32_t nhi);
HALCYRA_EXPORT void VECMIX(float *out, int32_t n, const float *a, int32_t na, const float *b, int32_t nb,
                           const float *t, int32_t nt);
HALCYRA_EXPORT void VECFACEFORWARD(float *out, int32_t n, const float *N, int32_t nN, const float *I, int32_t nI,
                                   const float *Nref, int32_t nNref);
HALCYRA_EXPORT void VECREFLECT(float *out, int32_t n, const float *I, int32_t nI, const float *N, int32_t nN);
HALCYRA_EXPORT int8_t VECANYTRUE(const float *v, int32_t nv);
HALCYRA_EXPORT int8_t VECALLTRUE(const float *v, int32_t nv);
HALCYRA_EXPORT uint32_t VECRGB(const float *v, int32_t nv);
HALCYRA_EXPORT void MATMULT(float *out, int32_t oc, int32_t orows, const float *a, int32_t ac, int32_t ar,
                            const float *b, int32_t bc, int32_t br);
HALCYRA_EXPORT void IDENTITYMATRIXSET(float *m, int32_t size);

/* ---- Records shared with the editor, Main, TOOLPAINT and the message numbers ----------------- */
/* (added with the tool host) */

#ifdef __cplusplus
}
#endif

#endif /* HALCYRA_TOOL_H */
