// A game file as the editor opens it: any bytes through the open check. A file the check passes is
// read, written and read again; the second tree must hold what the first did (numbers as the text
// format keeps them), and what the writer made must pass the check itself, or the user could not
// open the game just saved.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/tree.h"
#include "foundation/tree_check.h"
#include "foundation/tree_text.h"

namespace {

std::string written(const TREE::HEADER& tree) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* memory = open_memstream(&data, &size);
  if (memory == nullptr) std::abort();
  TREE::WRITE(memory, tree, 0);
  std::fclose(memory);
  std::string text(data, size);
  std::free(data);
  return text;
}

// What a double becomes when written and read back: the number of its text (16 significant digits;
// a text without "." reads as an integer).
bool sameNumber(const TREE::NODE* before, const TREE::NODE* after) {
  if (TREE::NODEKIND(before) == TREE::KIND_INT)
    return TREE::NODEKIND(after) == TREE::KIND_INT && TREE::NODEINT(before) == TREE::NODEINT(after);
  const double d = TREE::NODEDOUBLE(before);
  const std::string text = TREE::DOUBLETEXT(d);
  if (text.find('.') != std::string::npos) {
    const double back = TREE::NODEDOUBLE(after);
    return TREE::NODEKIND(after) == TREE::KIND_DOUBLE && std::fabs(back - d) <= 1e-15 * std::fabs(d);
  }
  if (TREE::NODEKIND(after) != TREE::KIND_INT) return false;
  if (d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0) return TREE::NODEINT(after) == d;
  TREE::HEADER alone = TREE::READ("<x = " + text + ">");  // the exponent form reads as an integer
  const bool same = TREE::GETINT(alone, "x") == TREE::NODEINT(after);
  TREE::CLEAR(alone);
  return same;
}

bool same(const TREE::HEADER& before, const TREE::HEADER& after) {
  const TREE::NODE* a = TREE::CHILD(before, 1);
  const TREE::NODE* b = TREE::CHILD(after, 1);
  for (; a != nullptr && b != nullptr; a = TREE::NEXT(a), b = TREE::NEXT(b)) {
    if (TREE::NODENAME(a) != TREE::NODENAME(b)) return false;
    switch (TREE::NODEKIND(a)) {
      case TREE::KIND_STRING:
        if (TREE::NODEKIND(b) != TREE::KIND_STRING || TREE::NODESTRING(a) != TREE::NODESTRING(b)) return false;
        break;
      case TREE::KIND_SUBTREE:
        if (TREE::NODEKIND(b) != TREE::KIND_SUBTREE || !same(a->subtree, b->subtree)) return false;
        break;
      default:
        if (!sameNumber(a, b)) return false;
    }
  }
  return a == nullptr && b == nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TREE::CHECKRESULT check = TREE::CHECK(bytes);
  if (check.readable > size || (check.whole && check.readable != size)) std::abort();
  if (!check.whole) {
    // The readable part is whole by itself.
    const TREE::CHECKRESULT part = TREE::CHECK(bytes.substr(0, check.readable));
    if (!part.whole || part.readableSections != check.readableSections) std::abort();
    return 0;
  }
  TREE::HEADER read = TREE::READ(bytes);
  const std::string text = written(read);
  if (!TREE::CHECK(text).whole) std::abort();
  TREE::HEADER back = TREE::READ(text);
  if (!same(read, back)) std::abort();
  TREE::CLEAR(read);
  TREE::CLEAR(back);
  return 0;
}
