#pragma once
// The value tree: named strings, 32-bit integers, doubles and subtrees addressed by paths such as
// "Screen[1].Width". Nodes of a level form a singly linked list, newest first; the text writer
// relies on that order to write nodes in the order they were created.
#include <cstdint>
#include <string>
#include <string_view>

namespace TREE {

enum : int32_t { KIND_NONE = 0, KIND_STRING = 1, KIND_INT = 2, KIND_DOUBLE = 3, KIND_SUBTREE = 6 };

struct NODE;

struct LEVELINDEX;  // name look-up of one level, so large levels stay fast

struct HEADER {
  char* separator = nullptr;  // owned, one character; null after CLEAR
  int16_t ignoreCase = 1;
  NODE* first = nullptr;      // newest node of this level
  LEVELINDEX* index = nullptr;
};

struct NODE {
  std::string name;           // as passed when created, capitals kept
  int32_t kind = KIND_NONE;
  std::string text;           // KIND_STRING
  int32_t integer = 0;        // KIND_INT
  double real = 0.0;          // KIND_DOUBLE
  HEADER subtree;             // KIND_SUBTREE
  NODE* next = nullptr;       // the node of this level added before this one
  uint64_t order = 0;         // creation order, newest highest
  LEVELINDEX* owner = nullptr;
};

HEADER INIT();
NODE* FIND(const HEADER& tree, std::string_view path);
NODE* CREATE(HEADER& tree, std::string_view path);
void SETSTRING(HEADER& tree, std::string_view path, std::string_view text);
void SETINT(HEADER& tree, std::string_view path, int32_t value);
void SETDOUBLE(HEADER& tree, std::string_view path, double value);
std::string GETSTRING(const HEADER& tree, std::string_view path);
int32_t GETINT(const HEADER& tree, std::string_view path);
int32_t EXISTS(const HEADER& tree, std::string_view path);  // -1 or 0
NODE* CHILD(const HEADER& tree, uint32_t n);                 // 1 = newest
void DELETE(HEADER& tree, std::string_view path);
void CLEAR(HEADER& tree);
// A copy with the same nodes, kinds, values and order at every level (written byte for byte as
// the original), made without name look-up tables: they are built when the copy is first changed.
HEADER COPY(const HEADER& tree);
HEADER* SUBTREE(NODE* node);
// The subtree at path, made (empty, like its level) when the node is missing or holds a value.
HEADER* MAKESUBTREE(HEADER& tree, std::string_view path);
void RENAME(NODE* node, std::string_view name);
std::string NODENAME(const NODE* node);
int32_t NODEKIND(const NODE* node);
std::string NODESTRING(const NODE* node);
int32_t NODEINT(const NODE* node);
double NODEDOUBLE(const NODE* node);
NODE* NEXT(const NODE* node);

// Number texts. TEXTTONUMBER: leading blanks skipped; &H, &O (or & and a digit), &B prefixes;
// else the longest decimal prefix (exponent with E or D); else 0.
double TEXTTONUMBER(std::string_view text);
// The same, and how many characters of the text the number took (0 when none: the value is then 0).
double TEXTTONUMBER(std::string_view text, size_t& used);
// Nearest integer, a half to the even neighbour; outside the 32-bit range (or NaN) -2147483648.
int32_t ROUNDTOINT(double value);
// "%.16g" with at least three exponent digits (1e+020).
std::string DOUBLETEXT(double value);

}  // namespace TREE
