// Matrix kernels over column-major float arrays: the general product and the identity filler.
#include <cstdint>
#include <cstdlib>

#include "halcyra_tool.h"

extern "C" {

// out (oc columns, orows rows) = a (ac x ar) times b (bc x br). The product is built in a scratch
// matrix, so out may be a or b. Counts that do not fit, negative counts, and a failed scratch
// allocation leave out untouched.
void MATMULT(float *out, int32_t oc, int32_t orows, const float *a, int32_t ac, int32_t ar, const float *b,
             int32_t bc, int32_t br) {
  if (bc != oc || ar != orows || br != ac) return;
  if (oc < 0 || orows < 0 || ac < 0) return;
  const int64_t cells = static_cast<int64_t>(oc) * orows;
  if (cells == 0) return;
  float *scratch = static_cast<float *>(std::calloc(static_cast<size_t>(cells), sizeof(float)));
  if (scratch == nullptr) return;
  for (int64_t i = 0; i < oc; ++i) {
    for (int64_t j = 0; j < orows; ++j) {
      float &cell = scratch[i * orows + j];
      for (int64_t k = 0; k < br; ++k) {
        // Each partial sum is rounded to float when it is stored back.
        cell = static_cast<float>(static_cast<double>(cell) +
                                  static_cast<double>(a[k * ar + j]) * static_cast<double>(b[i * br + k]));
      }
    }
  }
  for (int64_t c = 0; c < cells; ++c) out[c] = scratch[c];
  std::free(scratch);
}

// 1.0 on the diagonal (every size + 1 elements), 0.0 elsewhere, in index order. Sizes of 0 or below
// write nothing.
void IDENTITYMATRIXSET(float *m, int32_t size) {
  if (size <= 0) return;
  const int64_t cells = static_cast<int64_t>(size) * size;
  const int64_t step = static_cast<int64_t>(size) + 1;
  for (int64_t c = 0; c < cells; ++c) m[c] = c % step == 0 ? 1.0f : 0.0f;
}

}  // extern "C"
