#pragma once
// What the tree text format can hold, said once: the reader's tokens, the names and texts a tag can
// carry so that they read back as they were written, the numbers an entry can carry, and how deep
// sections may nest. The reader (tree_text.cpp) takes its tags from NEXTTAG; the writer, the open
// check (tree_check.cpp) and the editor's refusals of typed names ask the problem functions below,
// so that what one of them accepts the others accept too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace TREE {

// Sections nest at most this deep. The writer indents by depth, so a deeper tree would make a file
// that grows with the square of its depth; the check refuses deeper files so that what opens saves.
constexpr int32_t MAXDEPTH = 1000;

// The file's text as the reader sees it: the lines joined without their ends (LF, or CR LF), and
// where each line starts in the joined text and in the bytes, so a place in the one can be named as a
// line and an offset of the other.
struct JOINED {
  std::string text;
  std::vector<size_t> joinedStart;  // per line, counted from 0
  std::vector<size_t> rawStart;
  // The line (from 1) of a place in the joined text.
  int32_t lineOf(size_t joinedAt) const;
  // The offset in the bytes of a place in the joined text.
  size_t rawOf(size_t joinedAt) const;
};
JOINED JOINLINES(std::string_view bytes);

// One tag of the joined text: from the first "<" after the last tag to the next ">". Text before it
// (skipped) is what the reader passes over; a ">" without a "<" before it ends nothing.
struct TAG {
  size_t skippedFrom = 0;  // the text the reader skips: [skippedFrom, open)
  size_t open = 0;         // the "<"
  size_t close = 0;        // the ">"
  std::string_view token;  // between them
};
// The next tag from position, which moves past it; false when no ">" is left (the rest,
// [position, end), is then skipped).
bool NEXTTAG(std::string_view text, size_t& position, TAG& tag);

// The name of an entry or a section as the reader takes it from a token.
std::string_view TRIMBLANKS(std::string_view s);  // blanks and tabs at both ends; a blank-only text stays

// Why a name cannot be written as a section ("<name>" ... "</name>") and read back as the same name;
// "" when it can. Not empty or only blanks; none of "." (it splits a path), "[" or "]" (the reader
// numbers sections with them), "<", ">", "=" (they end or split the tag) or a line break (the reader
// drops it); no "/" first (a closing tag).
std::string SECTIONNAMEPROBLEM(std::string_view name);
// The same for an entry's name ("<name = value>"); the reader also trims blanks and tabs at its ends.
std::string ENTRYNAMEPROBLEM(std::string_view name);
// Why a text cannot be written between quotes and read back the same; "" when it can: no "<" or ">"
// (they would end the tag), no line break.
std::string TEXTPROBLEM(std::string_view text);
// Why a value text (what follows "=", trimmed, not quoted) is not a number the tree keeps as written;
// "" when it is: a number to its last character, finite, and without a "." (an integer) within the
// 32 bits of an integer entry.
std::string NUMBERPROBLEM(std::string_view value);
// The text an entry's number is written as, so that it reads back as the same kind and value: a
// double that would read back as an integer it is not gets a ".0". False for a number no text can
// hold (infinite, not a number).
bool NUMBERTEXT(double value, bool isDouble, std::string& text);

}  // namespace TREE
