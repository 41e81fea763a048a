// A game file as the editor opens it: any bytes through the open check. A file the check passes is
// read, written and read again; the second tree must hold what the first did (numbers as the text
// format keeps them, sections numbered anew), and what the writer made must pass the check itself,
// or the user could not open the game just saved; and the writer must write every tree the check let
// open, or the user could not save the game just opened.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/tree.h"
#include "foundation/tree_check.h"
#include "foundation/tree_grammar.h"
#include "foundation/tree_text.h"

namespace {

std::string written(const TREE::HEADER& tree) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* memory = open_memstream(&data, &size);
  if (memory == nullptr) std::abort();
  if (!TREE::WRITE(memory, tree, 0)) std::abort();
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
  std::string text;
  if (!TREE::NUMBERTEXT(d, true, text)) return false;
  if (text.find('.') != std::string::npos) {
    const double back = TREE::NODEDOUBLE(after);
    return TREE::NODEKIND(after) == TREE::KIND_DOUBLE && std::fabs(back - d) <= 1e-15 * std::fabs(d);
  }
  // Without a "." only an integer the double equals: it reads back as that integer.
  return TREE::NODEKIND(after) == TREE::KIND_INT && TREE::NODEINT(after) == d;
}

std::string folded(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// A level's nodes as they must come back: sections by the name they are written with (the reader
// numbers them anew, 1, 2, 3 in file order), and without the count entries the reader makes for them.
std::vector<std::pair<std::string, const TREE::NODE*>> comparable(const TREE::HEADER& level) {
  std::set<std::string> sections;
  for (const TREE::NODE* n = TREE::CHILD(level, 1); n != nullptr; n = TREE::NEXT(n)) {
    const std::string name = TREE::NODENAME(n);
    if (TREE::NODEKIND(n) == TREE::KIND_SUBTREE && !name.empty() && name.back() == ']')
      sections.insert(folded(name.substr(0, name.rfind('['))));
  }
  std::vector<std::pair<std::string, const TREE::NODE*>> nodes;
  for (const TREE::NODE* n = TREE::CHILD(level, 1); n != nullptr; n = TREE::NEXT(n)) {
    const std::string name = TREE::NODENAME(n);
    if (TREE::NODEKIND(n) == TREE::KIND_SUBTREE) nodes.emplace_back(name.substr(0, name.rfind('[')), n);
    else if (sections.count(folded(name)) == 0) nodes.emplace_back(name, n);
  }
  return nodes;
}

bool same(const TREE::HEADER& before, const TREE::HEADER& after) {
  const auto a = comparable(before), b = comparable(after);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].first != b[i].first) return false;
    const TREE::NODE* x = a[i].second;
    const TREE::NODE* y = b[i].second;
    switch (TREE::NODEKIND(x)) {
      case TREE::KIND_STRING:
        if (TREE::NODEKIND(y) != TREE::KIND_STRING || TREE::NODESTRING(x) != TREE::NODESTRING(y)) return false;
        break;
      case TREE::KIND_SUBTREE:
        if (TREE::NODEKIND(y) != TREE::KIND_SUBTREE || !same(x->subtree, y->subtree)) return false;
        break;
      default:
        if (!sameNumber(x, y)) return false;
    }
  }
  return true;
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
  // What opens, saves: the writer refuses nothing the check passed.
  const std::string text = written(read);
  if (!TREE::CHECK(text).whole) std::abort();
  TREE::HEADER back = TREE::READ(text);
  if (!same(read, back)) std::abort();
  TREE::CLEAR(read);
  TREE::CLEAR(back);
  return 0;
}
