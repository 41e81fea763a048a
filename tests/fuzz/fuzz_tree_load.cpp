// The tree text reader on any bytes, then the writer on what it made.
#include <cstdio>

#include "foundation/tree.h"
#include "foundation/tree_text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::FILE* sink = std::fopen("/dev/null", "wb");
  FuzzFile file(data, size);
  TREE::HEADER tree = TREE::LOAD(file.path());
  TREE::WRITE(sink, tree, 0);
  TREE::CLEAR(tree);
  return 0;
}
