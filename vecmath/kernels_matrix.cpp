// Matrix kernels over column-major float arrays: the general product and the identity filler.
#include <cstdint>
#include <cstdlib>

#include "halcyra_tool.h"
#include "vecmath/element_rules.h"

namespace {

// Products up to this many cells (an 8 x 8 matrix) are built on the stack; larger ones on the heap.
constexpr int64_t STACKCELLS = 64;

}  // namespace

extern "C" {

// out (oc columns, orows rows) = a (ac x ar) times b (bc x br). The product is built in a scratch
// matrix, so out may be a or b. Counts that do not fit, negative counts, and a failed scratch
// allocation leave out untouched. Each cell adds its products in ascending k, and every partial sum
// is rounded to float when it is stored back; the loops run column, k, row so that the rows of one
// column are summed side by side.
void MATMULT(float *out, int32_t oc, int32_t orows, const float *a, int32_t ac, int32_t ar, const float *b,
             int32_t bc, int32_t br) {
  if (bc != oc || ar != orows || br != ac) return;
  if (oc < 0 || orows < 0 || ac < 0) return;
  const int64_t cells = static_cast<int64_t>(oc) * orows;
  if (cells == 0) return;
  float onStack[STACKCELLS] = {};
  float *scratch = onStack;
  if (cells > STACKCELLS) {
    scratch = static_cast<float *>(std::calloc(static_cast<size_t>(cells), sizeof(float)));
    if (scratch == nullptr) return;
  }
  for (int64_t i = 0; i < oc; ++i) {
    float *column = scratch + i * orows;
    for (int64_t k = 0; k < br; ++k) {
      const double factor = b[i * br + k];
      const float *aColumn = a + k * ar;
      for (int64_t j = 0; j < orows; ++j)
        column[j] = vecmath_rules::narrow(static_cast<double>(column[j]) + static_cast<double>(aColumn[j]) * factor);
    }
  }
  for (int64_t c = 0; c < cells; ++c) out[c] = scratch[c];
  if (scratch != onStack) std::free(scratch);
}

// 1.0 on the diagonal (every size + 1 elements), 0.0 elsewhere. Sizes of 0 or below write nothing.
void IDENTITYMATRIXSET(float *m, int32_t size) {
  if (size <= 0) return;
  const int64_t cells = static_cast<int64_t>(size) * size;
  for (int64_t c = 0; c < cells; ++c) m[c] = 0.0f;
  for (int64_t c = 0; c < cells; c += static_cast<int64_t>(size) + 1) m[c] = 1.0f;
}

}  // extern "C"
