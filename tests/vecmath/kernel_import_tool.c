/* A minimal tool library in plain C that imports vector kernels from the program that loads it:
 * the kernels stay undefined here and resolve against the host's exports at load time. */
#include <stddef.h>

#include "halcyra_tool.h"

/* Reflects (1, -1) on the normal (0, 1), then rotates the result by the column-major 2x2 matrix
 * [0 -1; 1 0] and scales it by 3: out receives 2 floats. */
HALCYRA_EXPORT void toolTransform(float *out) {
  const float incoming[2] = {1.0f, -1.0f};
  const float normal[2] = {0.0f, 1.0f};
  const float rotate[4] = {0.0f, 1.0f, -1.0f, 0.0f};
  const float three[1] = {3.0f};
  float reflected[2];
  VECREFLECT(reflected, 2, incoming, 2, normal, 2);
  MATMULT(out, 1, 2, rotate, 2, 2, reflected, 1, 2);
  VECMUL(out, 2, out, 2, three, 1);
}

HALCYRA_EXPORT float toolLength(void) {
  const float v[3] = {2.0f, 3.0f, 6.0f};
  return VECLENGTH(v, 3);
}

HALCYRA_EXPORT uint32_t toolColour(void) {
  const float c[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  return VECRGB(c, 4);
}

/* The address the tool resolved for a kernel, to compare with the host's own. */
HALCYRA_EXPORT const void *toolKernelAddress(void) { return (const void *)&VECSUM; }
