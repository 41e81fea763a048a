#pragma once
// The check a game file passes before it is opened: tree text from its first byte to its last. The
// reader itself never fails (it skips text outside tags, stops at a tag without its ">", leaves an
// unclosed section open), so a file that is not a game, or a game cut short, would read as an empty
// or half game that the next save writes over the user's file. The check finds the first place where
// the reader would skip, stop or change something, and how much before it is whole.
//
// The check takes its tags from the reader's own tokenizer (tree_grammar.h) and asks the grammar
// there what a name, a text and a number may be, so it passes exactly what reads as it is written and
// what the writer can write again. Whole means: between tags only whitespace (any kind, any system's
// line ends) and a UTF-8 byte-order mark at the very start; every tag has its ">" and no "<" inside;
// every section is closed by a closing tag of its name, and nothing is closed that was not opened;
// sections nest at most MAXDEPTH deep; names are names of the grammar (not empty, no ".", "[", "]",
// "=", "<", ">"); a quoted text ends with its quote; a number is a number to its last character,
// finite, and one without "." fits in 32 bits; no level holds an entry and a section of one name (the
// reader would renumber the section). Unknown names are not damage: a newer editor's tags pass.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace TREE {

struct CHECKRESULT {
  bool whole = true;
  int32_t line = 0;     // the line of the first damage, counted from 1; 0 when whole
  std::string problem;  // what is wrong there, for a message ("tag not closed")
  // The bytes before the damage that end after a whole tag at the top level, and how many whole
  // top-level sections (levels) they hold: the part that can still be read as it was written.
  size_t readable = 0;
  int32_t readableSections = 0;
};

CHECKRESULT CHECK(std::string_view bytes);

}  // namespace TREE
