// The open check on game files: what passes (anything the editor writes, hand edits in any text
// editor, a newer editor's tags) and where damage is found, with the part before it that is whole.
#include <gtest/gtest.h>

#include <string>

#include "foundation/tree.h"
#include "foundation/tree_check.h"
#include "foundation/tree_grammar.h"
#include "foundation/tree_text.h"

namespace {

// Sections nested depth deep, one per line, the innermost holding an entry.
std::string nested(int32_t depth) {
  std::string text;
  for (int32_t i = 0; i < depth; ++i) text += "<S>\n";
  text += "<v = 1>\n";
  for (int32_t i = 0; i < depth; ++i) text += "</S>\n";
  return text;
}

const std::string GAME =
    "<version = 2>\r\n<width = 640>\r\n<hight = 480>\r\n<StartLevel = \"Cave\">\r\n"
    "<Cave>\r\n <NextLevel = \"Lake\">\r\n <MusicFile = \"cave.mid\">\r\n <Spark>\r\n  <speed = 3>\r\n </Spark>\r\n</Cave>\r\n"
    "<Lake>\r\n <NextLevel = \"\">\r\n</Lake>\r\n";

// A number with a decimal point is kept as a double, one without as a 32-bit integer. That is why
// 3000000000.0 and 1.5e300 pass here while 3000000000 and 1e300 are refused in the damage table
// below.
TEST(TreeCheck, PassesWhatTheEditorWritesAndHandEditsInAnyTextEditor) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"the editor's own file", GAME},
      {"LF line ends", "<a = 1>\n<S>\n <b = \"x\">\n</S>\n"},
      {"old Mac line ends, tabs, form feeds", "<a = 1>\r<S>\r\t<b = 2.5>\f\v</S>\r"},
      {"a byte-order mark first", "\xEF\xBB\xBF<a = 1>\r\n"},
      {"tags sharing and spanning lines", "<a = 1><S><NextLevel =\r\n\"\"></S>"},
      {"numbers of every form", "<a = &HFF><b = &O17><c = &B101><d = -25e-1><e = 2.5E0><f = +7><g = 5.><h = 1d3>"},
      {"quotes inside a text", "<name = \"a\"b\">"},
      {"a newer editor's tags", "<version = 3>\r\n<Palette>\r\n <Hue = 5>\r\n</Palette>\r\n<Cave>\r\n <Glow = \"soft\">\r\n</Cave>\r\n"},
      {"a closing tag in other capitals", "<Cave><a = 1></CAVE>"},
      {"an empty section", "<X></X>"},
      {"two sections of one name", "<Tool><a = 1></Tool><Tool><a = 2></Tool>"},
      {"a section name with a blank", "<Tool ><a = 1></Tool >"},
      {"an empty file", ""},
      {"an empty section with a blank", "<abc >\r\n</abc >\r\n"},
      {"1,000 sections deep", nested(TREE::MAXDEPTH)},
      {"the largest integers and doubles beyond them", "<a = 2147483647><b = -2147483648><c = 1.5e300><d = 3000000000.0>"},
      {"brackets and blanks in a text", "<MusicFile = \"a b [hard].mid\">"},
      {"only whitespace", " \r\n\t\r\n"},
  };
  // The checks are EXPECT, so one failing case does not hide the rest; the case's description in
  // each message tells them apart.
  for (const auto& c : cases) {
    const TREE::CHECKRESULT r = TREE::CHECK(c.text);
    EXPECT_TRUE(r.whole) << c.what << ": line " << r.line << ": " << r.problem;
    // In a whole text the readable part runs to the last byte, with the byte-order mark and
    // trailing whitespace counted: the whitespace-only case must give 6, the empty one 0.
    EXPECT_EQ(r.readable, c.text.size()) << c.what;
  }
}

TEST(TreeCheck, FindsTheFirstDamageItsLineAndTheWholePartBeforeIt) {
  const struct {
    const char* what;
    // A std::string rather than a pointer, because the random bytes begin with a zero byte, where
    // a C string would end.
    std::string text;
    int32_t line;
    // Compared word for word, so a change to a message of the check must be made here too. Names
    // are quoted as they stand at the damage: "x" when <x = 5> follows <X>.
    std::string problem;
    std::string readable;  // the whole part before the damage
    // Counts finished top-level sections only. A cut inside <Lake> gives 1 for <Cave>; the <Spark>
    // within it is not counted.
    int32_t levels;
  } cases[] = {
      {"notes", "Shopping list\r\nmilk\r\n<call Anna\r\n", 1, "text outside a tag", "", 0},
      {"notes after a tag", "<a = 1>\r\n\r\nnotes\r\n", 3, "text outside a tag", "<a = 1>", 0},
      {"an unclosed tag", "<a = 1>\n<b = 2\n<c = 3>", 2, "tag not closed", "<a = 1>", 0},
      {"a tag cut in its name", GAME.substr(0, GAME.find("<Lake>") + 3), 12, "tag not closed",
       GAME.substr(0, GAME.find("<Lake>") - 2), 1},
      {"a game cut inside a level", GAME.substr(0, GAME.find(" <Spark>")), 7, "the file ends before </Cave>",
       GAME.substr(0, GAME.find("<Cave>") - 2), 0},
      {"a game cut inside its last level", GAME.substr(0, GAME.size() - 9), 13, "the file ends before </Lake>",
       GAME.substr(0, GAME.find("<Lake>") - 2), 1},
      {"a \">\" inside a text", "<a = \"x>y\">", 1, "the text of \"a\" has no closing quote", "", 0},
      {"a text without its closing quote", "<S><a = \"abc></S>", 1, "the text of \"a\" has no closing quote", "", 0},
      {"a word for a number", "<a = 1>\n<b = abc>", 2, "\"abc\" is not a number", "<a = 1>", 0},
      {"a number with a tail", "<b = 12px>", 1, "\"12px\" is not a number", "", 0},
      {"infinity", "<b = 1e999>", 1, "\"1e999\" is out of range", "", 0},
      {"no value", "<b = >", 1, "\"b\" has no value", "", 0},
      {"no name", "< = 5>", 1, "entry without a name", "", 0},
      {"a dotted name", "<a.b = 5>", 1, "\"a.b\" cannot be a name", "", 0},
      {"a bracketed name", "<S[2]><a = 1></S[2]>", 1, "\"S[2]\" cannot be a name", "", 0},
      {"an empty tag", "<a = 1><>", 1, "empty tag", "<a = 1>", 0},
      {"a closing tag of another section", "<A>\n<B>\n</A>", 3, "</A> closes <B>", "", 0},
      {"a closing tag without an opening", "<A></A>\n</A>", 2, "</A> closes nothing", "<A></A>", 1},
      {"an entry named as a section", "<X = 5>\n<X><a = 1></X>", 2, "\"X\" names an entry and a section", "<X = 5>", 0},
      {"a section named as an entry", "<X><a = 1></X>\n<x = 5>", 2, "\"x\" names an entry and a section", "<X><a = 1></X>", 1},
      {"a byte-order mark later", "<a = 1>\xEF\xBB\xBF", 1, "text outside a tag", "<a = 1>", 0},
      {"random bytes", std::string("\x00\x9f<\x01>\xff", 6), 1, "text outside a tag", "", 0},
      // What the writer could not write again, or would not read back the same, does not open.
      {"a \"<\" in a level name", "<a = 1>\r\n<Boss <3>\r\n</Boss <3>\r\n", 2, "tag not closed", "<a = 1>", 0},
      {"a \"<\" in a text", "<L>\n<MusicFile = \"a<b.mid\">\n</L>", 2, "tag not closed", "", 0},
      {"an open bracket in a name", "<Cave [hard>\r\n</Cave [hard>", 1, "\"Cave [hard\" cannot be a name", "", 0},
      {"an integer beyond 32 bits", "<a = 1>\n<x = 3000000000>", 2, "\"3000000000\" does not fit in 32 bits", "<a = 1>", 0},
      {"an exponent beyond 32 bits", "<x = 1e300>", 1, "\"1e300\" does not fit in 32 bits", "", 0},
      {"twenty digits", "<x = 99999999999999999999>", 1, "\"99999999999999999999\" does not fit in 32 bits", "", 0},
      {"a hexadecimal beyond 32 bits", "<x = &HFFFFFFFF>", 1, "\"&HFFFFFFFF\" does not fit in 32 bits", "", 0},
      {"1,001 sections deep", "<a = 1>\n" + nested(TREE::MAXDEPTH + 1), 2 + TREE::MAXDEPTH, "sections nest deeper than 1000",
       "<a = 1>", 0},
  };
  for (const auto& c : cases) {
    const TREE::CHECKRESULT r = TREE::CHECK(c.text);
    EXPECT_FALSE(r.whole) << c.what;
    EXPECT_EQ(r.line, c.line) << c.what;
    EXPECT_EQ(r.problem, c.problem) << c.what;
    // The readable part ends right after the last finished top-level entry or section, without the
    // line end that follows. Damage inside a section drops that section from its opening tag on,
    // so "<A>", "<B>", "</A>" leaves nothing.
    EXPECT_EQ(c.text.substr(0, r.readable), c.readable) << c.what;
    EXPECT_EQ(r.readableSections, c.levels) << c.what;
  }
}

// Reading from memory is reading the file: the same tree, node for node.
TEST(TreeCheck, TheReadablePartReadsAsTheLevelsBeforeTheDamage) {
  // Cuts off the closing tag of Lake, whose own entry is still complete.
  const std::string cut = GAME.substr(0, GAME.size() - 9);
  const TREE::CHECKRESULT r = TREE::CHECK(cut);
  // Stops before the tree is built, so an early return leaves nothing to clear.
  ASSERT_FALSE(r.whole);
  TREE::HEADER part = TREE::READ(std::string_view(cut).substr(0, r.readable));
  EXPECT_EQ(TREE::GETINT(part, "Cave[1].Spark[1].speed"), 3);
  EXPECT_EQ(TREE::GETSTRING(part, "StartLevel"), "Cave");
  // Lake is missing altogether, although its NextLevel tag was whole: an unfinished section is
  // left out rather than read in part.
  EXPECT_EQ(TREE::EXISTS(part, "Lake[1]"), 0);
  TREE::CLEAR(part);
}

// Deleting the first of two sections of one name (a level of a hand-made game) left the count entry
// beside the second one; written out, the file held an entry and a section of one name, which the
// reader numbers one too high and the check refuses: the editor could not open what it had saved.
TEST(TreeCheck, WhatTheWriterMakesOfATreeWithoutItsFirstSectionPassesAndReadsBack) {
  // The reader numbers sections of one name from 1 and adds a count entry, here Cave = 2 beside
  // Cave[1] and Cave[2].
  TREE::HEADER tree = TREE::READ("<Cave><a = 1></Cave><Cave><b = 2></Cave><Lake><c = 3></Lake>");
  TREE::DELETE(tree, "Cave[1]");
  const std::string file = ::testing::TempDir() + "first-section-deleted.hlv";
  ASSERT_TRUE(TREE::SAVE(file, tree));
  std::string bytes;
  ASSERT_TRUE(TREE::READFILE(file, bytes));
  // Exact bytes show that no count entry such as <Cave = 1> is written, and that the layout is the
  // writer's own: CR LF ends and one blank per level, though the source had neither.
  EXPECT_EQ(bytes, "<Cave>\r\n <b = 2>\r\n</Cave>\r\n<Lake>\r\n <c = 3>\r\n</Lake>\r\n");
  EXPECT_TRUE(TREE::CHECK(bytes).whole);
  TREE::HEADER back = TREE::READ(bytes);
  // What was Cave[2] in the first tree is Cave[1] after reading back, since the file holds no
  // numbers and the reader counts anew.
  EXPECT_EQ(TREE::GETINT(back, "Cave[1].b"), 2);
  TREE::CLEAR(back);
  TREE::CLEAR(tree);
}

}  // namespace
