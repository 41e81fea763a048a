/*
 * Exercises the tree in memory: storing and finding values by path, the order of nodes, renaming,
 * deleting, copying, and the conversions between text and numbers. A path is split at the
 * separator, and each part but the last names a subtree that is made when a store needs it. New
 * nodes go to the head of their level, so both CHILD and a search among nodes of one name meet the
 * newest first. A tree holds its nodes until CLEAR; the fixture clears its own tree, and a test
 * clears each further one it makes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "foundation/tree.h"

namespace {

// gtest makes a new object for each test, so each starts with an empty tree, and TearDown clears
// it even when an ASSERT has left the test early.
class TreeTest : public ::testing::Test {
 protected:
  void TearDown() override { TREE::CLEAR(tree); }
  TREE::HEADER tree = TREE::INIT();
};

// The names of one level, newest first, without going into subtrees. CHILD counts from 1 and gives
// nullptr past the last node, which ends the loop.
std::vector<std::string> levelNames(const TREE::HEADER& t) {
  std::vector<std::string> names;
  for (uint32_t i = 1; TREE::CHILD(t, i) != nullptr; ++i) names.push_back(TREE::NODENAME(TREE::CHILD(t, i)));
  return names;
}

TEST_F(TreeTest, ChildCountsFromTheNewestAndStoresKeepTheirPlace) {
  TREE::SETINT(tree, "a", 1);
  TREE::SETINT(tree, "b", 2);
  TREE::SETINT(tree, "c", 3);
  TREE::SETINT(tree, "A", 9);  // same node, compared without case
  EXPECT_EQ(levelNames(tree), (std::vector<std::string>{"c", "b", "a"}));
  // Positions run from 1 to the number of nodes, here 3; the values on either side give nullptr.
  EXPECT_EQ(TREE::CHILD(tree, 0), nullptr);
  EXPECT_EQ(TREE::CHILD(tree, 4), nullptr);
  EXPECT_EQ(TREE::NODEINT(TREE::CHILD(tree, 3)), 9);
  EXPECT_EQ(TREE::NODENAME(TREE::CHILD(tree, 3)), "a");  // the name as first written
}

TEST_F(TreeTest, NamesCompareWithoutCaseOnlyWhenAsked) {
  TREE::SETINT(tree, "Level", 3);
  EXPECT_EQ(TREE::GETSTRING(tree, "level"), "3");
  TREE::SETINT(tree, "LEVEL", 4);
  EXPECT_EQ(levelNames(tree).size(), 1u);

  TREE::HEADER exact = TREE::INIT();
  // Set before the first store, so that both names are compared exactly from the start and become
  // two nodes.
  exact.ignoreCase = 0;
  TREE::SETINT(exact, "Level", 3);
  TREE::SETINT(exact, "LEVEL", 4);
  EXPECT_EQ(levelNames(exact).size(), 2u);
  EXPECT_EQ(TREE::GETINT(exact, "Level"), 3);
  TREE::CLEAR(exact);
}

TEST_F(TreeTest, PathsThroughNodesThatAreNotSubtrees) {
  TREE::SETSTRING(tree, "s", "text");
  // s holds a text and has nothing below it, so the path ends there. Reading does not turn s into
  // a subtree, as the store into a.b further down does with a.
  EXPECT_EQ(TREE::FIND(tree, "s.x"), nullptr);
  EXPECT_EQ(TREE::EXISTS(tree, "s.x"), 0);
  EXPECT_EQ(TREE::GETSTRING(tree, "s.x"), "");
  // EXISTS answers -1 for found and 0 for not found, so a test for 1 would fail.
  EXPECT_EQ(TREE::EXISTS(tree, "s"), -1);

  TREE::SETINT(tree, "a", 7);
  TREE::SETSTRING(tree, "a.b", "x");  // a becomes a subtree holding only b; the 7 is gone
  TREE::NODE* a = TREE::FIND(tree, "a");
  ASSERT_EQ(TREE::NODEKIND(a), TREE::KIND_SUBTREE);
  EXPECT_EQ(levelNames(*TREE::SUBTREE(a)), (std::vector<std::string>{"b"}));
  // A subtree has no value of its own and reads as 0 or as an empty text, just like a missing
  // node; NODEKIND tells the two apart.
  EXPECT_EQ(TREE::GETINT(tree, "a"), 0);
  EXPECT_EQ(TREE::GETSTRING(tree, "a"), "");
  EXPECT_EQ(TREE::GETSTRING(tree, "A.B"), "x");
}

TEST_F(TreeTest, BracketsAreOrdinaryCharactersAndPathsSplitAtTheFirstSeparator) {
  TREE::SETINT(tree, "Screen[1].Width", 640);
  EXPECT_EQ(levelNames(tree), (std::vector<std::string>{"Screen[1]"}));
  EXPECT_EQ(TREE::GETINT(tree, "screen[1].width"), 640);
  // The index is part of the name, so Screen does not lead to Screen[1].
  EXPECT_EQ(TREE::FIND(tree, "Screen.Width"), nullptr);
  TREE::SETINT(tree, ".x", 5);  // an empty head is an ordinary name
  EXPECT_EQ(TREE::GETINT(tree, ".x"), 5);
  // The path ".x" splits into an empty name and x. The node with the empty name was made last, so
  // it is child 1.
  EXPECT_EQ(TREE::NODENAME(TREE::CHILD(tree, 1)), "");
}

TEST_F(TreeTest, StoringIntoASubtreeReplacesItWhole) {
  TREE::SETINT(tree, "a.b.c", 1);
  // The number takes the place of the whole subtree, so b and the c below it are gone.
  TREE::SETDOUBLE(tree, "a", 2.5);
  EXPECT_EQ(TREE::NODEKIND(TREE::FIND(tree, "a")), TREE::KIND_DOUBLE);
  EXPECT_EQ(TREE::FIND(tree, "a.b"), nullptr);
  TREE::NODE* created = TREE::CREATE(tree, "n");
  // A created node has no kind until something is stored in it, and until then it reads as an
  // empty text.
  EXPECT_EQ(TREE::NODEKIND(created), TREE::KIND_NONE);
  EXPECT_EQ(TREE::NODESTRING(created), "");
}

TEST_F(TreeTest, DeleteRemovesEveryNodeOfTheNameAndWorksInsideSubtrees) {
  TREE::SETINT(tree, "x.keep", 1);
  TREE::SETINT(tree, "x.y", 2);  // y is the subtree's newest node
  TREE::DELETE(tree, "X.Y");
  EXPECT_EQ(levelNames(*TREE::SUBTREE(TREE::FIND(tree, "x"))), (std::vector<std::string>{"keep"}));

  TREE::SETINT(tree, "p", 1);
  TREE::SETINT(tree, "q", 2);
  TREE::SETINT(tree, "r", 3);
  // RENAME does not look for an existing p. The level now runs p with 3, q, p with 1, x; a search
  // stops at the first p, while DELETE has to take both.
  TREE::RENAME(TREE::FIND(tree, "r"), "p");  // two nodes named p now
  EXPECT_EQ(TREE::GETINT(tree, "p"), 3);     // the one nearer the head
  TREE::DELETE(tree, "p");
  EXPECT_EQ(levelNames(tree), (std::vector<std::string>{"q", "x"}));
  // Nothing on this path exists: the call must leave the level as it is and not make a node called
  // missing.
  TREE::DELETE(tree, "missing.path");
  EXPECT_EQ(levelNames(tree).size(), 2u);
}

TEST_F(TreeTest, RenameMovesTheLookupToTheNewName) {
  TREE::SETINT(tree, "old[1].v", 4);
  // Only the name of the node changes, so the subtree below moves along and v is found under the
  // new path.
  TREE::RENAME(TREE::FIND(tree, "old[1]"), "New[1]");
  EXPECT_EQ(TREE::FIND(tree, "old[1]"), nullptr);
  EXPECT_EQ(TREE::GETINT(tree, "new[1].v"), 4);
}

// A copy keeps names (renamed duplicates too), kinds, values, order, separators and case rules at
// every level, is looked up as the original is, and is independent of it; very deep trees copy.
TEST_F(TreeTest, CopyIsTheSameTreeAndIndependent) {
  TREE::SETINT(tree, "Level[1].x", 5);
  TREE::SETSTRING(tree, "Level[1].Name", "Aurora");
  TREE::SETDOUBLE(tree, "Level[2].speed", 1.5);
  TREE::SETINT(tree, "width", 800);
  TREE::SETINT(tree, "dup", 1);
  TREE::SETINT(tree, "other", 2);
  TREE::RENAME(TREE::FIND(tree, "other"), "Dup");  // two nodes of one name: the newer one matches
  // Case rule and separator belong to each level's header. Changing them on Level[2] leaves the
  // other levels on "." and on names compared without case, and the copy has to keep that
  // difference.
  TREE::FIND(tree, "Level[2]")->subtree.ignoreCase = 0;
  TREE::FIND(tree, "Level[2]")->subtree.separator[0] = '/';

  TREE::HEADER copy = TREE::COPY(tree);
  EXPECT_EQ(levelNames(copy), levelNames(tree));
  EXPECT_EQ(levelNames(*TREE::SUBTREE(TREE::FIND(copy, "level[1]"))), std::vector<std::string>({"Name", "x"}));
  EXPECT_EQ(TREE::GETSTRING(copy, "level[1].name"), "Aurora");
  EXPECT_EQ(TREE::NODEKIND(TREE::FIND(copy, "Level[1].x")), TREE::KIND_INT);
  EXPECT_EQ(TREE::NODEKIND(TREE::FIND(copy, "width")), TREE::KIND_INT);
  EXPECT_EQ(TREE::GETINT(copy, "dup"), 2);
  const TREE::HEADER* second = TREE::SUBTREE(TREE::FIND(copy, "Level[2]"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->ignoreCase, 0);
  EXPECT_EQ(second->separator[0], '/');
  EXPECT_EQ(TREE::NODEDOUBLE(TREE::FIND(*second, "speed")), 1.5);
  // The copied level still compares exactly: speed is found and Speed is not.
  EXPECT_EQ(TREE::FIND(*second, "Speed"), nullptr);

  TREE::SETINT(copy, "Level[1].x", 9);  // the first change builds the copy's look-up as needed
  TREE::SETINT(copy, "Level[1].y", 3);
  TREE::DELETE(copy, "width");
  // The three changes to the copy, a new value, a new node and a deletion, must each leave the
  // original as it was.
  EXPECT_EQ(TREE::GETINT(tree, "Level[1].x"), 5);
  EXPECT_EQ(TREE::FIND(tree, "Level[1].y"), nullptr);
  EXPECT_EQ(TREE::GETINT(tree, "width"), 800);
  EXPECT_EQ(TREE::GETINT(copy, "level[1].X"), 9);
  TREE::CLEAR(copy);

  TREE::HEADER deep = TREE::INIT();
  TREE::HEADER* at = &deep;
  // The chain is built by hand, one subtree inside the other, 100,000 levels deep. A COPY or CLEAR
  // that called itself once for each level could run out of stack here.
  for (int i = 0; i < 100000; ++i) {
    TREE::NODE* node = TREE::CREATE(*at, "d");
    node->kind = TREE::KIND_SUBTREE;
    node->subtree = TREE::INIT();
    at = &node->subtree;
  }
  TREE::SETINT(*at, "bottom", 7);
  TREE::HEADER deepCopy = TREE::COPY(deep);
  const TREE::HEADER* down = &deepCopy;
  for (int i = 0; i < 100000 && down != nullptr; ++i) down = TREE::SUBTREE(TREE::FIND(*down, "d"));
  // Checked before the read below, because the walk ends early with nullptr if the copy lacks a
  // level.
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(TREE::GETINT(*down, "bottom"), 7);
  TREE::CLEAR(deepCopy);
  TREE::CLEAR(deep);
}

TEST_F(TreeTest, ClearReleasesEverything) {
  TREE::SETINT(tree, "a.b.c", 1);
  TREE::CLEAR(tree);
  EXPECT_EQ(tree.first, nullptr);
  EXPECT_EQ(tree.separator, nullptr);
  // CLEAR released the separator too, so the fixture gets a usable tree back before TearDown
  // clears it.
  tree = TREE::INIT();
}

TEST_F(TreeTest, ConversionsWhenReading) {
  TREE::SETSTRING(tree, "s", "2.5");
  TREE::SETINT(tree, "i", -42);
  TREE::SETDOUBLE(tree, "d", 0.1);
  TREE::SETINT(tree, "t.x", 1);
  // The text becomes 2.5 first and is then rounded; a half goes to the even neighbour, which is 2.
  EXPECT_EQ(TREE::GETINT(tree, "s"), 2);
  EXPECT_DOUBLE_EQ(TREE::NODEDOUBLE(TREE::FIND(tree, "s")), 2.5);
  EXPECT_EQ(TREE::GETSTRING(tree, "i"), "-42");
  EXPECT_DOUBLE_EQ(TREE::NODEDOUBLE(TREE::FIND(tree, "i")), -42.0);
  EXPECT_EQ(TREE::GETSTRING(tree, "d"), "0.1");
  EXPECT_EQ(TREE::GETINT(tree, "t"), 0);
  EXPECT_EQ(TREE::NODEDOUBLE(TREE::FIND(tree, "t")), 0.0);
  EXPECT_EQ(TREE::GETSTRING(tree, "t"), "");
  EXPECT_EQ(TREE::GETINT(tree, "nothing"), 0);
}

struct NumberCase {
  const char* text;
  double value;
};

// The longest start of the text that makes a number counts, and without one the result is 0. "1e+"
// gives 1 because the exponent has no digits, "0x10" stops at the x, and "- 4" fails at the blank.
// D works as an exponent mark like E, and a bare & means octal: &17 is 8 + 7 = 15.
TEST(NumberText, Table) {
  const NumberCase cases[] = {
      {"&H1F", 31},   {"&h1f", 31},  {"&O17", 15},     {"&17", 15},       {"&B101", 5},  {"&b2", 0},
      {"12abc", 12},  {"abc", 0},    {"", 0},          {"   7", 7},        {"\t 8x", 8},  {"-3.5e2", -350},
      {"2.5D1", 25},  {"1e", 1},     {"1e+", 1},       {".5", 0.5},       {"5.", 5},     {"-.25", -0.25},
      {"+4", 4},      {"- 4", 0},    {"&", 0},         {"&Hzz", 0},       {"1E3x", 1000}, {"0x10", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TREE::TEXTTONUMBER(c.text), c.value) << c.text;
}

// Rounding comes before the range check: 2147483647.4 becomes 2147483647 and fits, while
// 2147483648 does not and gives INT32_MIN. Values too large, too small and NAN share that result,
// so it cannot be told from a real INT32_MIN.
TEST(NumberText, IntegersRoundHalfToEvenAndOutOfRangeGivesTheSmallest) {
  const std::pair<double, int32_t> cases[] = {
      {2.5, 2},     {3.5, 4},           {-2.5, -2},         {-3.5, -4},        {0.49999, 0},
      {2147483647.0, INT32_MAX},        {-2147483648.0, INT32_MIN},            {2147483648.0, INT32_MIN},
      {1e20, INT32_MIN},                {-1e20, INT32_MIN}, {NAN, INT32_MIN},  {2147483647.4, INT32_MAX},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(TREE::ROUNDTOINT(value), expected) << value;

  TREE::HEADER t = TREE::INIT();
  const std::pair<const char*, int32_t> strings[] = {{"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"&H1F", 31}, {"12abc", 12}};
  for (const auto& [text, expected] : strings) {
    TREE::SETSTRING(t, "v", text);
    EXPECT_EQ(TREE::GETINT(t, "v"), expected) << text;
  }
  TREE::SETDOUBLE(t, "v", 2.5);
  EXPECT_EQ(TREE::GETINT(t, "v"), 2);
  TREE::CLEAR(t);
}

// Trailing zeros are dropped, so 2.0 prints as "2". The exponent form starts at 1e16 and below
// 0.0001, with at least three exponent digits: 1e-5 prints as "1e-005".
TEST(NumberText, DoublesPrintWithSixteenDigitsAndThreeExponentDigits) {
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},       {2.0, "2"},           {1e20, "1e+020"},          {1e-5, "1e-005"},
      {0.0001, "0.0001"}, {-2.5, "-2.5"},       {1e16, "1e+016"},          {123456789012345.6, "123456789012345.6"},
      {1e100, "1e+100"},  {1.5e-300, "1.5e-300"}, {1.0 / 3.0, "0.3333333333333333"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(TREE::DOUBLETEXT(value), text) << value;
}

}  // namespace
