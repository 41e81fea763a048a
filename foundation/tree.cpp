/*
 * Stores named values in nested levels and finds them by walking a path one separator at a time.
 * FIND and CREATE split off the head, look it up in the current level and descend; the setters and
 * getters go through them. A level is a linked list shadowed by a hash index, built when
 * newNodeAtHead first adds to it; from then on adding, renaming and deleting a node must update
 * both. A level owns its separator, index and nodes until CLEAR frees them. Assigning a HEADER
 * copies only its pointers, so just one copy may be cleared.
 */
#include "foundation/tree.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace TREE {

// Nodes of one level by their compared name. Several nodes share a name only after RENAME; the one
// nearest the head (highest order) is the match. Look-ups keep the list semantics, only faster.
struct LEVELINDEX {
  // The comparison the keys were made with. It stays as it was when the header's ignoreCase
  // changes, so that indexRemove still finds old keys; findInLevel then scans the list instead.
  int16_t ignoreCase = 1;
  std::unordered_map<std::string, std::vector<NODE*>> byName;
};

namespace {

// Shared by all trees and levels; only the relative order of nodes within one level is ever
// compared.
uint64_t nextOrder = 1;

// Folds only A to Z, so "Width" becomes "width" while the bytes of other UTF-8 letters must match
// exactly. A value of ignoreCase other than 1 leaves capitals significant.
std::string compareKey(std::string_view name, int16_t ignoreCase) {
  std::string key(name);
  if (ignoreCase == 1) {
    for (char& c : key) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return key;
}

void indexAdd(LEVELINDEX* index, NODE* node) {
  node->owner = index;
  index->byName[compareKey(node->name, index->ignoreCase)].push_back(node);
}

// The key is worked out from the node's current name, so this must run before the name changes or
// the node is deleted. A node whose level has no index is left alone.
void indexRemove(NODE* node) {
  LEVELINDEX* index = node->owner;
  if (index == nullptr) return;
  auto it = index->byName.find(compareKey(node->name, index->ignoreCase));
  if (it != index->byName.end()) {
    auto& nodes = it->second;
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i] == node) {
        nodes.erase(nodes.begin() + static_cast<long>(i));
        break;
      }
    }
    if (nodes.empty()) index->byName.erase(it);
  }
  node->owner = nullptr;
}

LEVELINDEX* indexOf(HEADER& tree) {
  if (tree.index == nullptr) {
    tree.index = new LEVELINDEX;
    tree.index->ignoreCase = tree.ignoreCase;
    for (NODE* n = tree.first; n != nullptr; n = n->next) indexAdd(tree.index, n);
  }
  return tree.index;
}

// The first node from the head whose name equals name under the tree's comparison.
NODE* findInLevel(const HEADER& tree, std::string_view name) {
  LEVELINDEX* index = tree.index;
  // No index yet, as in a fresh COPY, or one keyed under another comparison: scan the list. The
  // first hit is the newest node, the same one the index would give.
  if (index == nullptr || index->ignoreCase != tree.ignoreCase) {
    std::string key = compareKey(name, tree.ignoreCase);
    for (NODE* n = tree.first; n != nullptr; n = n->next) {
      if (compareKey(n->name, tree.ignoreCase) == key) return n;
    }
    return nullptr;
  }
  auto it = index->byName.find(compareKey(name, tree.ignoreCase));
  if (it == index->byName.end()) return nullptr;
  // Nodes sit under a key in the order they were indexed, which a RENAME disturbs, so the orders
  // are compared: of nodes 3 and 7, number 7 wins.
  NODE* best = nullptr;
  for (NODE* n : it->second) {
    if (best == nullptr || n->order > best->order) best = n;
  }
  return best;
}

// Both views point into the caller's path and are valid only as long as that text.
struct Split {
  std::string_view head;
  std::string_view rest;
  bool hasRest = false;
};

// "A.B.C" gives head "A" and rest "B.C". "A." gives an empty rest but sets hasRest, so it means a
// child with an empty name, not "A" itself. Without a separator, as after CLEAR, the whole path is
// one name.
Split split(const HEADER& tree, std::string_view path) {
  Split s;
  size_t at = tree.separator != nullptr ? path.find(tree.separator[0]) : std::string_view::npos;
  if (at == std::string_view::npos) {
    s.head = path;
  } else {
    s.head = path.substr(0, at);
    s.rest = path.substr(at + 1);
    s.hasRest = true;
  }
  return s;
}

// Empties the value but keeps the node's name, place in the list and index entry. Only a
// KIND_SUBTREE node owns what its header points to, so CLEAR runs for that kind alone, before the
// header is overwritten.
void releaseValue(NODE* node) {
  if (node->kind == KIND_SUBTREE) CLEAR(node->subtree);
  node->subtree = HEADER{};
  node->text.clear();
  node->text.shrink_to_fit();
  node->integer = 0;
  node->real = 0.0;
  node->kind = KIND_NONE;
}

HEADER emptyLike(const HEADER& tree) {
  HEADER h = INIT();
  if (tree.separator != nullptr) h.separator[0] = tree.separator[0];
  h.ignoreCase = tree.ignoreCase;
  return h;
}

NODE* newNodeAtHead(HEADER& tree, std::string_view name) {
  // Must come before the node is linked: a first build walks the list and would enter the node
  // here, then indexAdd would enter it again.
  LEVELINDEX* index = indexOf(tree);  // built from the nodes already there
  NODE* node = new NODE;
  node->name = std::string(name);
  node->order = nextOrder++;
  node->next = tree.first;
  tree.first = node;
  indexAdd(index, node);
  return node;
}

NODE* findOrCreate(HEADER& tree, std::string_view path) {
  NODE* found = FIND(tree, path);
  return found != nullptr ? found : CREATE(tree, path);
}

}  // namespace

HEADER INIT() {
  HEADER h;
  h.separator = new char[2]{'.', '\0'};
  h.ignoreCase = 1;
  h.first = nullptr;
  h.index = nullptr;
  return h;
}

// "Screen[1].Width" finds "Screen[1]", then looks for "Width" in its subtree. A plain value in the
// middle of the path ends the search with null.
NODE* FIND(const HEADER& tree, std::string_view path) {
  const HEADER* level = &tree;
  for (;;) {
    Split s = split(*level, path);
    NODE* match = findInLevel(*level, s.head);
    if (match == nullptr || !s.hasRest) return match;
    if (match->kind != KIND_SUBTREE) return nullptr;
    level = &match->subtree;
    path = s.rest;
  }
}

// An existing last node is returned with its value untouched, but a value in the middle of the
// path gives way to a subtree: if "A" holds 5, creating "A.B" discards the 5.
NODE* CREATE(HEADER& tree, std::string_view path) {
  HEADER* level = &tree;
  for (;;) {
    Split s = split(*level, path);
    NODE* node = findInLevel(*level, s.head);
    if (node == nullptr) node = newNodeAtHead(*level, s.head);
    if (!s.hasRest) return node;
    if (node->kind != KIND_SUBTREE) {
      HEADER sub = emptyLike(*level);
      releaseValue(node);
      node->kind = KIND_SUBTREE;
      node->subtree = sub;
    }
    level = &node->subtree;
    path = s.rest;
  }
}

void SETSTRING(HEADER& tree, std::string_view path, std::string_view text) {
  NODE* node = findOrCreate(tree, path);
  std::string copy(text);  // the text may live inside the value being released
  releaseValue(node);
  node->kind = KIND_STRING;
  node->text = std::move(copy);
}

void SETINT(HEADER& tree, std::string_view path, int32_t value) {
  NODE* node = findOrCreate(tree, path);
  releaseValue(node);
  node->kind = KIND_INT;
  node->integer = value;
}

void SETDOUBLE(HEADER& tree, std::string_view path, double value) {
  NODE* node = findOrCreate(tree, path);
  releaseValue(node);
  node->kind = KIND_DOUBLE;
  node->real = value;
}

std::string GETSTRING(const HEADER& tree, std::string_view path) {
  NODE* node = FIND(tree, path);
  return node != nullptr ? NODESTRING(node) : std::string();
}

int32_t GETINT(const HEADER& tree, std::string_view path) {
  NODE* node = FIND(tree, path);
  return node != nullptr ? NODEINT(node) : 0;
}

int32_t EXISTS(const HEADER& tree, std::string_view path) { return FIND(tree, path) != nullptr ? -1 : 0; }

// Counts from the head on each call and gives null for 0 or past the end; NEXT is cheaper for
// visiting a whole level.
NODE* CHILD(const HEADER& tree, uint32_t n) {
  if (n == 0) return nullptr;
  NODE* node = tree.first;
  for (uint32_t i = 1; node != nullptr && i < n; ++i) node = node->next;
  return node;
}

// Unlike FIND, this goes on after a match, so nodes that share a name after RENAME are all
// removed, or all searched when the path goes deeper. A missing name changes nothing.
void DELETE(HEADER& tree, std::string_view path) {
  Split s = split(tree, path);
  std::string key = compareKey(s.head, tree.ignoreCase);
  NODE* prev = nullptr;
  NODE* node = tree.first;
  while (node != nullptr) {
    NODE* following = node->next;
    if (compareKey(node->name, tree.ignoreCase) == key) {
      if (!s.hasRest) {
        if (prev == nullptr) tree.first = following;
        else prev->next = following;
        indexRemove(node);
        releaseValue(node);
        delete node;
        node = following;
        // Skips the update of prev, which must stay on the last node kept.
        continue;
      }
      if (node->kind == KIND_SUBTREE) DELETE(node->subtree, s.rest);
    }
    prev = node;
    node = following;
  }
}

void CLEAR(HEADER& tree) {
  // Iterative, so that very deep trees cannot exhaust the stack.
  std::vector<NODE*> pending;
  for (NODE* n = tree.first; n != nullptr; n = n->next) pending.push_back(n);
  tree.first = nullptr;
  while (!pending.empty()) {
    NODE* node = pending.back();
    pending.pop_back();
    if (node->kind == KIND_SUBTREE) {
      // The children are queued before their parent is deleted, since the list is reachable only
      // through it. No indexRemove is needed because the level's whole index goes too.
      for (NODE* n = node->subtree.first; n != nullptr; n = n->next) pending.push_back(n);
      node->subtree.first = nullptr;
      delete[] node->subtree.separator;
      delete node->subtree.index;
    }
    delete node;
  }
  delete tree.index;
  tree.index = nullptr;
  delete[] tree.separator;
  tree.separator = nullptr;
}

// Each source level is paired with its empty target, and subtrees found on the way join the list
// of pairs. The targets lie in separately allocated nodes, so their addresses hold while the
// vector grows.
HEADER COPY(const HEADER& from) {
  auto emptyLike = [](const HEADER& original) {
    HEADER copy;
    copy.separator = new char[2]{original.separator != nullptr ? original.separator[0] : '.', '\0'};
    copy.ignoreCase = original.ignoreCase;
    return copy;
  };
  HEADER to = emptyLike(from);
  // Iterative, so that very deep trees cannot exhaust the stack.
  std::vector<std::pair<const HEADER*, HEADER*>> pending{{&from, &to}};
  std::vector<const NODE*> level;
  while (!pending.empty()) {
    auto [source, target] = pending.back();
    pending.pop_back();
    level.clear();
    for (const NODE* n = source->first; n != nullptr; n = n->next) level.push_back(n);
    // Adding at the head reverses a list, so the source is walked backwards: C, B, A is added as
    // A, B, C and reads C, B, A again. The fresh order numbers rise the same way, so the same node
    // still wins among equal names.
    for (auto it = level.rbegin(); it != level.rend(); ++it) {  // oldest first, as they were made
      const NODE* n = *it;
      NODE* made = new NODE;
      made->name = n->name;
      made->kind = n->kind;
      made->text = n->text;
      made->integer = n->integer;
      made->real = n->real;
      made->order = nextOrder++;
      made->next = target->first;
      target->first = made;
      if (n->kind == KIND_SUBTREE) {
        // The subtree gets its own separator and no nodes yet; sharing the source's pointers would
        // free them twice.
        made->subtree = emptyLike(n->subtree);
        pending.emplace_back(&n->subtree, &made->subtree);
      }
    }
  }
  return to;
}

HEADER* SUBTREE(NODE* node) {
  return node != nullptr && node->kind == KIND_SUBTREE ? &node->subtree : nullptr;
}

// An existing subtree is returned with its contents. The pointer leads into the node, so it ends
// when the node is deleted.
HEADER* MAKESUBTREE(HEADER& tree, std::string_view path) {
  NODE* node = findOrCreate(tree, path);
  if (node->kind != KIND_SUBTREE) {
    // The level the node lives in: its separator and comparison are the new subtree's.
    HEADER sub = INIT();
    sub.ignoreCase = tree.ignoreCase;
    if (tree.separator != nullptr) sub.separator[0] = tree.separator[0];
    releaseValue(node);
    node->kind = KIND_SUBTREE;
    node->subtree = sub;
  }
  return &node->subtree;
}

// The node leaves the index under its old name and returns under the new one, keeping its list
// position and order. It may now share a name with a sibling. Without an owner, only the name
// changes.
void RENAME(NODE* node, std::string_view name) {
  if (node == nullptr) return;
  LEVELINDEX* index = node->owner;
  indexRemove(node);
  node->name = std::string(name);
  if (index != nullptr) indexAdd(index, node);
}

std::string NODENAME(const NODE* node) { return node != nullptr ? node->name : std::string(); }

int32_t NODEKIND(const NODE* node) { return node != nullptr ? node->kind : KIND_NONE; }

std::string NODESTRING(const NODE* node) {
  if (node == nullptr) return std::string();
  switch (node->kind) {
    case KIND_STRING: return node->text;
    case KIND_INT: return std::to_string(node->integer);
    case KIND_DOUBLE: return DOUBLETEXT(node->real);
    default: return std::string();
  }
}

// Text is read as a number first: "12.5" gives 12, the even neighbour, and "&HFF" gives 255. A
// subtree or an empty node gives 0.
int32_t NODEINT(const NODE* node) {
  if (node == nullptr) return 0;
  switch (node->kind) {
    case KIND_STRING: return ROUNDTOINT(TEXTTONUMBER(node->text));
    case KIND_INT: return node->integer;
    case KIND_DOUBLE: return ROUNDTOINT(node->real);
    default: return 0;
  }
}

double NODEDOUBLE(const NODE* node) {
  if (node == nullptr) return 0.0;
  switch (node->kind) {
    case KIND_STRING: return TEXTTONUMBER(node->text);
    case KIND_INT: return node->integer;
    case KIND_DOUBLE: return node->real;
    default: return 0.0;
  }
}

NODE* NEXT(const NODE* node) { return node != nullptr ? node->next : nullptr; }

// The count in used includes leading blanks, so it is also the offset where the number ends: "
// 42px" gives 42 and 4.
double TEXTTONUMBER(std::string_view text, size_t& used) {
  used = 0;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && text[i] == '&') {
    ++i;
    int base = 0;
    if (i < text.size()) {
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
      if (c == 'H') { base = 16; ++i; }
      else if (c == 'O') { base = 8; ++i; }
      else if (c == 'B') { base = 2; ++i; }
      else if (c >= '0' && c <= '9') { base = 8; }
    }
    if (base == 0) return 0.0;
    double value = 0.0;
    const size_t first = i;
    for (; i < text.size(); ++i) {
      int digit;
      char c = text[i];
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else break;
      // A digit too large for the base ends the number: "&B102" gives 2 with four characters used.
      // The sum is a double, so "&HFFFFFFFF" gives 4294967295 and does not wrap to a negative
      // value.
      if (digit >= base) break;
      value = value * base + digit;
    }
    if (i > first) used = i;
    return value;
  }
  // The longest prefix that forms a decimal number: sign, digits, point, digits, exponent.
  std::string number;
  size_t j = i;
  if (j < text.size() && (text[j] == '+' || text[j] == '-')) number += text[j++];
  size_t digits = 0;
  while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) { number += text[j++]; ++digits; }
  if (j < text.size() && text[j] == '.') {
    number += text[j++];
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) { number += text[j++]; ++digits; }
  }
  if (digits == 0) return 0.0;
  if (j < text.size() && (text[j] == 'e' || text[j] == 'E' || text[j] == 'd' || text[j] == 'D')) {
    // The exponent is read ahead with k and accepted only if it has digits: "5em" stays 5 with one
    // character used, while "1d3" is passed on as 1e3.
    size_t k = j + 1;
    std::string exponent = "e";
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) exponent += text[k++];
    size_t expDigits = 0;
    while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) { exponent += text[k++]; ++expDigits; }
    if (expDigits > 0) {
      number += exponent;
      j = k;
    }
  }
  used = j;
  return std::strtod(number.c_str(), nullptr);
}

double TEXTTONUMBER(std::string_view text) {
  size_t used = 0;
  return TEXTTONUMBER(text, used);
}

int32_t ROUNDTOINT(double value) {
  // The test is negated because comparisons with NaN are false. It also comes before the cast,
  // which is undefined for a value outside the range.
  if (!(value > -2147483648.5 && value < 2147483647.5)) return INT32_MIN;  // NaN too
  double r = std::nearbyint(value);  // the default rounding mode: nearest, ties to even
  // Matters when another rounding mode is active: rounding upward takes 2147483647.2 to
  // 2147483648.
  if (r < -2147483648.0 || r > 2147483647.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// For 1e20 the format gives "1e+20"; two exponent digits follow the sign, so one zero is inserted
// there. Text without an exponent, such as "0.5", is returned as it is.
std::string DOUBLETEXT(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.16g", value);
  std::string text(buffer);
  size_t e = text.find('e');
  if (e == std::string::npos) return text;
  // Exponents carry at least three digits: 1e+020.
  size_t digitsAt = e + 1;
  if (digitsAt < text.size() && (text[digitsAt] == '+' || text[digitsAt] == '-')) ++digitsAt;
  size_t count = text.size() - digitsAt;
  if (count < 3) text.insert(digitsAt, 3 - count, '0');
  return text;
}

}  // namespace TREE
