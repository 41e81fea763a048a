// The matrix kernels: products of column-major matrices of any fitting shape, the scratch matrix that
// lets the output be an input, partial sums rounded to float, and the identity filler.
#include <gtest/gtest.h>

#include <vector>

#include "float_match.h"
#include "halcyra_tool.h"

using vecmath_test::sameFloats;

namespace {

struct ProductCase {
  const char *what;
  int32_t oc, orows;
  std::vector<float> a;
  int32_t ac, ar;
  std::vector<float> b;
  int32_t bc, br;
  std::vector<float> expected;
};

TEST(MatrixKernels, ProductsOfFittingShapes) {
  const std::vector<ProductCase> cases = {
      {"2x2 times 2x2", 2, 2, {1, 2, 3, 4}, 2, 2, {5, 6, 7, 8}, 2, 2, {23, 34, 31, 46}},
      {"2x2 times a column vector", 1, 2, {1, 2, 3, 4}, 2, 2, {1, 1}, 1, 2, {4, 6}},
      // a: 3 rows, 2 columns [1 2 3] [4 5 6]; b: 2 x 2 [7 8] [9 10].
      {"3 rows by 2 columns times 2x2", 2, 3, {1, 2, 3, 4, 5, 6}, 2, 3, {7, 8, 9, 10}, 2, 2,
       {39, 54, 69, 49, 68, 87}},
      // A row times a column: the 1x1 dot product.
      {"row times column", 1, 1, {1, 2, 3}, 3, 1, {4, 5, 6}, 1, 3, {32}},
      // A column times a row: the 3x3 outer product.
      {"column times row", 3, 3, {1, 2, 3}, 1, 3, {4, 5, 6}, 3, 1, {4, 8, 12, 5, 10, 15, 6, 12, 18}},
      // Each partial sum is stored as a float: 1e8 + 1 is lost before -1e8 comes.
      {"partial sums rounded to float", 1, 1, {1e8f, 1, -1e8f}, 3, 1, {1, 1, 1}, 1, 3, {0}},
  };
  for (const ProductCase &c : cases) {
    SCOPED_TRACE(c.what);
    const size_t cells = static_cast<size_t>(c.oc * c.orows);
    std::vector<float> out(cells + 2, 99.0f);
    MATMULT(out.data(), c.oc, c.orows, c.a.data(), c.ac, c.ar, c.b.data(), c.bc, c.br);
    std::vector<float> expected = c.expected;
    expected.push_back(99.0f);
    expected.push_back(99.0f);
    EXPECT_TRUE(sameFloats(out, expected));
  }
}

TEST(MatrixKernels, OutputMayBeEitherInput) {
  float a[] = {1, 2, 3, 4};
  const float b[] = {5, 6, 7, 8};
  MATMULT(a, 2, 2, a, 2, 2, b, 2, 2);
  EXPECT_TRUE(sameFloats({a, a + 4}, {23, 34, 31, 46}));

  const float a2[] = {1, 2, 3, 4};
  float b2[] = {5, 6, 7, 8};
  MATMULT(b2, 2, 2, a2, 2, 2, b2, 2, 2);
  EXPECT_TRUE(sameFloats({b2, b2 + 4}, {23, 34, 31, 46}));

  float m[] = {1, 2, 3, 4};
  MATMULT(m, 2, 2, m, 2, 2, m, 2, 2);  // squared in place
  EXPECT_TRUE(sameFloats({m, m + 4}, {7, 10, 15, 22}));

  float v[] = {1, 1};
  MATMULT(v, 1, 2, a2, 2, 2, v, 1, 2);
  EXPECT_TRUE(sameFloats({v, v + 2}, {4, 6}));
}

TEST(MatrixKernels, IdentityFiller) {
  const std::vector<std::pair<int32_t, std::vector<float>>> cases = {
      {1, {1, 99}},
      {2, {1, 0, 0, 1, 99}},
      {3, {1, 0, 0, 0, 1, 0, 0, 0, 1, 99}},
      {4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 99}},
  };
  for (const auto &[size, expected] : cases) {
    SCOPED_TRACE(size);
    std::vector<float> m(expected.size(), 99.0f);
    IDENTITYMATRIXSET(m.data(), size);
    EXPECT_TRUE(sameFloats(m, expected));
  }
}

}  // namespace
