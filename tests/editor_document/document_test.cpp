// The game document: its layout in the tree and file, and each editing action's change to it,
// with a fake tool host.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "animation/timeline_section.h"
#include "editor/document.h"
#include "fake_tool_host.h"
#include "foundation/app_state.h"
#include "foundation/tree.h"
#include "foundation/tree_check.h"
#include "foundation/tree_text.h"
#include "test_support.h"

namespace {

using documenttest::FakeToolHost;
using testsupport::readFile;
using testsupport::writeFile;

// The nodes of a level oldest first, with kinds and values; subtrees in braces. Two trees with the
// same dump hold the same nodes in the same order.
std::string dump(const TREE::HEADER& tree) {
  // The list runs from the newest node to the oldest, so inserting at the front turns it round:
  // nodes linked C, B, A end up as A, B, C, the order in which they were added.
  std::vector<const TREE::NODE*> nodes;
  for (const TREE::NODE* n = tree.first; n != nullptr; n = n->next) nodes.insert(nodes.begin(), n);
  std::string out;
  for (const TREE::NODE* n : nodes) {
    // The kind is part of the dump, so an entry that keeps its value but changes its type still
    // counts as a difference. An empty text entry gives "NextLevel:1=;" and a playfield width held
    // as a double gives "width:3=0;".
    out += n->name + ":" + std::to_string(n->kind) + "=";
    // A subtree has no text of its own, so its content is dumped by recursion, and equal dumps
    // mean equal trees at each depth.
    out += n->kind == TREE::KIND_SUBTREE ? "{" + dump(n->subtree) + "}" : TREE::NODESTRING(n);
    out += ";";
  }
  return out;
}

// Saved files are compared byte for byte, so the carriage return and line feed after each line are
// part of the expectation.
std::string lines(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += t + "\r\n";
  return out;
}

std::vector<std::string> labelsOf(const std::vector<DOCUMENT::INSTANCE>& instances) {
  std::vector<std::string> labels;
  for (const DOCUMENT::INSTANCE& i : instances) labels.push_back(i.label);
  return labels;
}

// The editing actions work on the global APP::document, not on an object of the fixture. The tests
// therefore share that one tree and depend on SetUp to start without nodes from an earlier test.
class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing comes before the assignment, because once INIT's header is copied over it, nothing
    // leads to the old nodes any more.
    TREE::CLEAR(APP::document);
    APP::document = TREE::INIT();
  }
  void TearDown() override { TREE::CLEAR(APP::document); }

  // The document as the file holds it.
  std::string saved() {
    // The same file is written again on each call, so a test must keep the returned text if it
    // wants to compare two saves.
    const std::string name = dir.file("saved.hlv");
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(DOCUMENT::SAVE(name));
    return readFile(name);
  }
  // Opening replaces the whole tree, so level and instance pointers taken earlier must be looked
  // up again after this call.
  void openText(const std::string& text) {
    const std::string name = dir.file("opened.hlv");
    writeFile(name, text);
    // A failed ASSERT leaves this helper alone; the calling test runs on with whatever the
    // document then holds.
    ASSERT_TRUE(DOCUMENT::OPEN(name));
  }
  int32_t kindOf(const TREE::HEADER& tree, const std::string& path) {
    return TREE::NODEKIND(TREE::FIND(tree, path));
  }

  // gtest builds a new fixture object for each test, so these members, and with them the tool
  // host's instance numbers, start afresh, unlike the global document.
  testsupport::TempDir dir;
  testsupport::LogCapture log;
  // The numbers are what a tool's first instance reports. A second Spark reports 100 more, 103 and
  // 110, which lets a test see which instance was asked.
  FakeToolHost tools{{{"Spark", {{"speed", 3}, {"size", 10}}},
                      {"Glow", {{"radius", 7}}},
                      {"Mute", {}}}};
};

// The round trip is closed on purpose: the tree built by editing must give the expected bytes, and
// the tree read from those bytes must give them again. The second save also shows that count
// entries added by the reader are not written while their sections exist.
TEST_F(DocumentTest, WorkedExampleIsWrittenLineForLineAndReadsBack) {
  DOCUMENT::NEW();
  // The first level is stored as plain text, so it may name a level that does not exist yet. Being
  // set before the level is added also puts its line ahead of the Cave section.
  ASSERT_TRUE(DOCUMENT::SETFIRSTLEVEL("Cave"));
  ASSERT_TRUE(DOCUMENT::RENAMELEVEL(DOCUMENT::ADDLEVEL(), "Cave"));
  TREE::HEADER* cave = DOCUMENT::FINDLEVEL("Cave");
  ASSERT_NE(cave, nullptr);
  ASSERT_TRUE(DOCUMENT::SETNEXTLEVEL(cave, "Lake"));
  ASSERT_TRUE(DOCUMENT::SETMUSIC(cave, "cave.mid"));
  ASSERT_EQ(DOCUMENT::ADDINSTANCE(tools, cave, "Spark"), 1);
  ASSERT_EQ(DOCUMENT::ADDINSTANCE(tools, cave, "Spark"), 2);
  TREE::HEADER* second = DOCUMENT::FINDINSTANCE(cave, "Spark", 2);
  // Until now the second Spark holds the host's 103 and 110. Setting 5 and 2 makes the two
  // sections differ from each other and from what the host reports.
  ASSERT_TRUE(DOCUMENT::SETPARAM(second, "speed", 5));
  ASSERT_TRUE(DOCUMENT::SETPARAM(second, "size", 2));

  // Sections carry no number in the file. Both instances are written as Spark, and the reader
  // numbers them by their order, so the order of the sections is what keeps instance 2 the second
  // one.
  const std::string expected = lines({"<version = 2>", "<width = 0>", "<hight = 0>", "<StartLevel = \"Cave\">",
                                      "<Cave>", " <NextLevel = \"Lake\">", " <MusicFile = \"cave.mid\">",
                                      " <Spark>", "  <speed = 3>", "  <size = 10>", " </Spark>",
                                      " <Spark>", "  <speed = 5>", "  <size = 2>", " </Spark>", "</Cave>"});
  ASSERT_EQ(saved(), expected);

  openText(expected);
  EXPECT_EQ(DOCUMENT::LEVELS(), std::vector<std::string>{"Cave"});
  // The earlier pointer belonged to the tree that opening has just replaced.
  cave = DOCUMENT::FINDLEVEL("Cave");
  ASSERT_NE(cave, nullptr);
  EXPECT_EQ(TREE::GETSTRING(*cave, "NextLevel"), "Lake");
  EXPECT_EQ(TREE::GETSTRING(*cave, "MusicFile"), "cave.mid");
  EXPECT_EQ(labelsOf(DOCUMENT::INSTANCES(tools, cave)), (std::vector<std::string>{"Spark[1]", "Spark[2]"}));
  EXPECT_EQ(TREE::GETINT(*cave, "Spark[2].speed"), 5);
  EXPECT_EQ(TREE::GETINT(*cave, "Spark[2].size"), 2);
  EXPECT_EQ(saved(), expected);
}

// The file does not record an entry's type. A new document holds its three numbers as doubles, but
// they are written as "2" and "0" and come back as integers, so code that uses them must accept
// both kinds.
TEST_F(DocumentTest, NewDocumentSavedAtOnceReadsBackWithIntegers) {
  struct Case {
    const char* name;
    bool panelWritesFields;  // the panel writes its First-level, Width and Hight fields back
    std::string file;
  };
  const Case cases[] = {
      {"document alone", false, lines({"<version = 2>", "<width = 0>", "<hight = 0>"})},
      {"fields written back", true,
       lines({"<version = 2>", "<width = 0>", "<hight = 0>", "<StartLevel = \"\">"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TREE::SETSTRING(APP::document, "Old[1].NextLevel", "x");  // replaced by NEW
    DOCUMENT::NEW();
    EXPECT_EQ(kindOf(APP::document, "version"), TREE::KIND_DOUBLE);
    if (c.panelWritesFields) {
      // An empty name is accepted and still creates the entry, which is why the second case has a
      // StartLevel line and the first has none.
      ASSERT_TRUE(DOCUMENT::SETFIRSTLEVEL(""));
      DOCUMENT::SETWIDTH("0");
      DOCUMENT::SETHEIGHT("0");
      // Writing the field back must not turn the entry into text or an integer before the save.
      EXPECT_EQ(kindOf(APP::document, "width"), TREE::KIND_DOUBLE);
    }
    EXPECT_EQ(saved(), c.file);

    openText(c.file);
    for (const char* key : {"version", "width", "hight"}) {
      EXPECT_EQ(kindOf(APP::document, key), TREE::KIND_INT) << key;
    }
    EXPECT_EQ(TREE::GETINT(APP::document, "version"), 2);
    EXPECT_EQ(TREE::GETINT(APP::document, "width"), 0);
    EXPECT_EQ(TREE::GETINT(APP::document, "hight"), 0);
    EXPECT_TRUE(DOCUMENT::LEVELS().empty());
  }
}

TEST_F(DocumentTest, AddedLevelsAreNamedInSequenceAndAFreedNameIsReused) {
  DOCUMENT::NEW();
  EXPECT_EQ(DOCUMENT::ADDLEVEL(), "New Level");
  EXPECT_EQ(DOCUMENT::ADDLEVEL(), "New Level1");
  EXPECT_EQ(DOCUMENT::ADDLEVEL(), "New Level2");
  EXPECT_EQ(DOCUMENT::LEVELS(), (std::vector<std::string>{"New Level", "New Level1", "New Level2"}));
  for (const char* name : {"New Level", "New Level1", "New Level2"}) {
    TREE::HEADER* level = DOCUMENT::FINDLEVEL(name);
    ASSERT_NE(level, nullptr) << name;
    // A new level starts with an empty NextLevel entry, so the link is present in the tree and the
    // file before it is set.
    EXPECT_EQ(dump(*level), "NextLevel:1=;") << name;
  }

  // ADDLEVEL takes the first free name, not one past the highest. With "New Level" and "New
  // Level2" left it gives "New Level1"; with all three taken again it gives "New Level3".
  ASSERT_TRUE(DOCUMENT::DELETELEVEL("New Level1"));
  EXPECT_EQ(DOCUMENT::ADDLEVEL(), "New Level1");
  EXPECT_EQ(DOCUMENT::ADDLEVEL(), "New Level3");

  // Names compare without regard to capitals: a level "new level" takes the first name.
  ASSERT_TRUE(DOCUMENT::DELETELEVEL("New Level"));
  // Now "new level", "New Level1" and "New Level2" are taken, so the next free name is "New
  // Level3", the one this rename has just given up.
  ASSERT_TRUE(DOCUMENT::RENAMELEVEL("New Level3", "new level"));
  EXPECT_EQ(DOCUMENT::ADDLEVEL(), "New Level3");
}

TEST_F(DocumentTest, RenameLevelOnlyOntoAFreeAllowedNameAndTheLinksFollow) {
  struct Case {
    const char* oldName;
    std::string newName;
    bool renamed;
  };
  // Names are compared without regard to capitals, so "LAKE" clashes with Lake, yet "cave" is
  // allowed because the only clash is with the level itself. An unchanged name returns false as
  // well, so false does not always mean a forbidden name. "width" and "startlevel" belong to
  // entries of the top level.
  const Case cases[] = {
      {"Cave", "Lake", false},        {"Cave", "LAKE", false},       {"Cave", "Cave", false},
      {"Cave", "cave", true},         {"Missing", "Grotto", false},  {"Cave", "Gro.tto", false},
      {"Cave", "a>b", false},         {"Cave", "a=b", false},        {"Cave", "/Grotto", false},
      {"Cave", "two\r\nlines", false}, {"Cave", "width", false},     {"Cave", "startlevel", false},
      {"Cave", "Grotto", true},       {"Lake", "Cave2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.oldName) + " -> " + c.newName);
    // Each level names the other as its next one, so whichever is renamed there is a link
    // elsewhere that has to follow.
    openText(lines({"<StartLevel = \"Cave\">", "<Cave>", " <NextLevel = \"Lake\">", " <MusicFile = \"a.mid\">",
                    "</Cave>", "<Lake>", " <NextLevel = \"Cave\">", "</Lake>"}));
    const std::string before = dump(APP::document);
    ASSERT_EQ(DOCUMENT::RENAMELEVEL(c.oldName, c.newName), c.renamed);
    if (!c.renamed) {
      EXPECT_EQ(dump(APP::document), before);
      continue;
    }
    // The level keeps its content and its place; the start level and every Next that named it follow,
    // and the reader's count entry of the old name goes (a change of capitals keeps it).
    const bool cave = std::string(c.oldName) == "Cave";
    // The renamed level must stay at its index: Cave to Grotto gives Grotto, Lake, and Lake to
    // Cave2 gives Cave, Cave2.
    std::vector<std::string> expected{"Cave", "Lake"};
    expected[cave ? 0 : 1] = c.newName;
    EXPECT_EQ(DOCUMENT::LEVELS(), expected);
    TREE::HEADER* level = DOCUMENT::FINDLEVEL(c.newName);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(TREE::GETSTRING(*level, "NextLevel"), cave ? "Lake" : "Cave");
    // This looks at the other level, whose link named the renamed one. After Lake becomes Cave2,
    // Cave's NextLevel must read "Cave2" while the start level stays "Cave".
    EXPECT_EQ(TREE::GETSTRING(*DOCUMENT::FINDLEVEL(cave ? "Lake" : "Cave"), "NextLevel"), c.newName);
    EXPECT_EQ(TREE::GETSTRING(APP::document, "StartLevel"), cave ? c.newName : "Cave");
    // After a mere change of capitals the old spelling still finds the level and its count entry,
    // so their absence can be checked only for a truly new name.
    if (c.newName != "cave") {
      EXPECT_EQ(DOCUMENT::FINDLEVEL(c.oldName), nullptr);
      EXPECT_FALSE(TREE::EXISTS(APP::document, c.oldName));
    }
  }
}

// While reading, the tree gains an integer entry under the plain section name, holding how many
// sections have that name. It stands beside the numbered subtrees such as Cave[1].
TEST_F(DocumentTest, ReadFileKeepsCountEntriesAndADeletedLevelsEntryIsSavedAsInteger) {
  openText(lines({"<version = 2>", "<Cave>", " <NextLevel = \"Lake\">", "</Cave>", "<Lake>",
                  " <NextLevel = \"\">", "</Lake>"}));
  EXPECT_EQ(kindOf(APP::document, "Cave"), TREE::KIND_INT);
  EXPECT_EQ(TREE::GETINT(APP::document, "Cave"), 1);
  EXPECT_EQ(kindOf(APP::document, "Lake"), TREE::KIND_INT);

  ASSERT_TRUE(DOCUMENT::DELETELEVEL("cave"));
  // The entry "Cave" is still in the tree, but it is a count and not a level, so a second delete
  // finds nothing.
  EXPECT_FALSE(DOCUMENT::DELETELEVEL("Cave"));
  EXPECT_EQ(DOCUMENT::LEVELS(), std::vector<std::string>{"Lake"});
  EXPECT_EQ(TREE::GETINT(APP::document, "Cave"), 1);
  // A count is left out of the file while sections of its name exist, so Lake has no count line.
  // Cave has no section left, and its entry is written like an ordinary integer, in its old place.
  EXPECT_EQ(saved(), lines({"<version = 2>", "<Cave = 1>", "<Lake>", " <NextLevel = \"\">", "</Lake>"}));
}

TEST_F(DocumentTest, TwoSectionsOfOneNameAreListedTwiceAndTheFirstIsFound) {
  openText(lines({"<Cave>", " <NextLevel = \"A\">", "</Cave>", "<Cave>", " <NextLevel = \"B\">", "</Cave>"}));
  EXPECT_EQ(DOCUMENT::LEVELS(), (std::vector<std::string>{"Cave", "Cave"}));
  TREE::HEADER* found = DOCUMENT::FINDLEVEL("Cave");
  ASSERT_NE(found, nullptr);
  // The plain path "Cave" would lead to the count entry, so the level is compared with the
  // numbered path.
  EXPECT_EQ(found, TREE::SUBTREE(TREE::FIND(APP::document, "Cave[1]")));
  EXPECT_EQ(TREE::GETSTRING(*found, "NextLevel"), "A");
}

TEST_F(DocumentTest, LevelNamesKeepTheirLengthPastTheNinthSection) {
  std::string file;
  // Eleven sections are needed to reach two-digit numbers. Cutting a fixed three characters turns
  // "X[9]" into "X" but "X[10]" into "X[". The sections also stand on one line, which the reader
  // accepts.
  for (int i = 1; i <= 11; ++i) file += "<X><NextLevel = \"" + std::to_string(i) + "\"></X>";
  openText(file);
  EXPECT_EQ(DOCUMENT::LEVELS(), std::vector<std::string>(11, "X"));
}

TEST_F(DocumentTest, DeletingAnInstanceRenumbersTheLaterOnes) {
  struct Case {
    int32_t deleted;
    std::vector<int32_t> remainingSpeeds;  // Spark[1], Spark[2] afterwards
    std::vector<std::string> listed;       // in the level's order: the renumbered nodes keep their places
  };
  // The level holds Spark 10, Glow, Spark 20, Spark 30, Glow. Deleting Spark[1] leaves Glow in
  // front, and the Sparks with 20 and 30 become numbers 1 and 2 where they stand.
  const Case cases[] = {{1, {20, 30}, {"Glow[1]", "Spark[1]", "Spark[2]", "Glow[2]"}},
                        {2, {10, 30}, {"Spark[1]", "Glow[1]", "Spark[2]", "Glow[2]"}},
                        {3, {10, 20}, {"Spark[1]", "Glow[1]", "Spark[2]", "Glow[2]"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deleted);
    openText(lines({"<L>", " <Spark>", "  <speed = 10>", " </Spark>", " <Glow>", "  <radius = 1>", " </Glow>",
                    " <Spark>", "  <speed = 20>", " </Spark>", " <Spark>", "  <speed = 30>", " </Spark>",
                    " <Glow>", "  <radius = 2>", " </Glow>", "</L>"}));
    TREE::HEADER* level = DOCUMENT::FINDLEVEL("L");
    ASSERT_NE(level, nullptr);
    // The other tool's instances are recorded so that the renumbering can be shown to touch Spark
    // alone.
    const std::string glowBefore = dump(*DOCUMENT::FINDINSTANCE(level, "Glow", 1)) +
                                   dump(*DOCUMENT::FINDINSTANCE(level, "Glow", 2));

    ASSERT_TRUE(DOCUMENT::DELETEINSTANCE(level, "Spark", c.deleted));
    EXPECT_EQ(labelsOf(DOCUMENT::INSTANCES(tools, level)), c.listed);
    EXPECT_EQ(TREE::GETINT(*level, "Spark[1].speed"), c.remainingSpeeds[0]);
    EXPECT_EQ(TREE::GETINT(*level, "Spark[2].speed"), c.remainingSpeeds[1]);
    // The highest number must be free afterwards, or the moved instance would exist twice.
    EXPECT_FALSE(TREE::EXISTS(*level, "Spark[3]"));
    EXPECT_FALSE(TREE::EXISTS(*level, "Spark"));  // the count entry goes with the old numbers
    EXPECT_EQ(TREE::GETINT(*level, "Glow"), 2);
    EXPECT_EQ(dump(*DOCUMENT::FINDINSTANCE(level, "Glow", 1)) + dump(*DOCUMENT::FINDINSTANCE(level, "Glow", 2)),
              glowBefore);
  }
}

// A count left behind would be saved as a Spark line, as happens with a deleted level. Deleting an
// instance removes the count too, so the file shows no trace of the tool.
TEST_F(DocumentTest, DeletingTheLastInstanceLeavesNoStrayEntry) {
  openText(lines({"<L>", " <NextLevel = \"\">", " <Spark>", "  <speed = 10>", " </Spark>", "</L>"}));
  TREE::HEADER* level = DOCUMENT::FINDLEVEL("L");
  ASSERT_TRUE(DOCUMENT::DELETEINSTANCE(level, "Spark", 1));
  EXPECT_EQ(saved(), lines({"<L>", " <NextLevel = \"\">", "</L>"}));
}

// Animation keys refer to an instance by tool and number, so they have to be renumbered together
// with it. Otherwise the keys of Spark[2] would point at an instance that is gone.
TEST_F(DocumentTest, DeletingAnInstanceTakesItsKeysAndRenumbersTheLaterOnes) {
  openText(lines({"<L>", " <NextLevel = \"\">", " <Spark>", "  <speed = 1>", " </Spark>", " <Spark>", "  <speed = 2>",
                  " </Spark>", "</L>"}));
  TREE::HEADER* level = DOCUMENT::FINDLEVEL("L");
  ANIMATION::SETKEY(*level, "Spark", 1, "speed", 0.0, 10);
  ANIMATION::SETKEY(*level, "Spark", 2, "speed", 1.0, 20);
  ASSERT_TRUE(DOCUMENT::DELETEINSTANCE(level, "Spark", 1));
  const std::vector<ANIMATION::TRACK> tracks = ANIMATION::TRACKS(*level);
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].instance, 1);
  // The surviving track is the one set for instance 2, now under number 1 with its time and value
  // unchanged. STEP is the ease a key gets when SETKEY is called without one.
  EXPECT_EQ(tracks[0].keys, (std::vector<ANIMATION::KEY>{{1.0, 20, ANIMATION::EASE::STEP}}));
  ASSERT_TRUE(DOCUMENT::DELETEINSTANCE(level, "Spark", 1));
  EXPECT_EQ(saved(), lines({"<L>", " <NextLevel = \"\">", "</L>"})) << "no keys left, no section";
}

TEST_F(DocumentTest, DeletingAnInstanceThatIsNotThereChangesNothing) {
  struct Case {
    const char* name;
    bool withLevel;
    std::string tool;
    int32_t number;
  };
  // An empty tool with number 0 is what SPLITLABEL gives for an empty label, so a delete with
  // nothing selected arrives in this form. The name with a dot would be read as a path into an
  // instance if it were joined into one unchecked.
  const Case cases[] = {
      {"number 0 (empty label)", true, "Spark", 0}, {"past the last", true, "Spark", 3},
      {"negative", true, "Spark", -1},              {"unknown tool", true, "Beam", 1},
      {"empty tool", true, "", 0},                  {"tool name with a dot", true, "Spark[1].speed", 1},
      {"no level current", false, "Spark", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openText(lines({"<L>", " <Spark>", "  <speed = 10>", " </Spark>", " <Spark>", "  <speed = 20>", " </Spark>",
                    "</L>"}));
    const std::string before = dump(APP::document);
    EXPECT_FALSE(DOCUMENT::DELETEINSTANCE(c.withLevel ? DOCUMENT::FINDLEVEL("L") : nullptr, c.tool, c.number));
    // The whole document is compared, so a refused delete may not drop the count entry or renumber
    // anything either.
    EXPECT_EQ(dump(APP::document), before);
  }
}

TEST_F(DocumentTest, InstancesAreListedInTheLevelsOrderUpToTheFirstGap) {
  // "spark" differs from "Spark" in capitals alone and must not list the same instances a second
  // time. "Dot.Tool" is offered by the host although its name cannot be stored.
  FakeToolHost host{{{"Spark", {}}, {"Glow", {}}, {"spark", {}}, {"Dot.Tool", {}}}};
  openText(lines({"<L>", " <Glow>", "  <radius = 1>", " </Glow>", " <Spark>", "  <speed = 1>", " </Spark>",
                  " <Other>", "  <x = 1>", " </Other>", " <Spark>", "  <speed = 2>", " </Spark>", "</L>"}));
  TREE::HEADER* level = DOCUMENT::FINDLEVEL("L");
  ASSERT_NE(level, nullptr);
  // A fourth Spark after a gap is not an instance: the numbers run without gaps from 1.
  TREE::SETINT(*level, "Spark[4].speed", 4);
  TREE::SETINT(*level, "Dot.Tool[1].x", 1);  // what a path with the tool name "Dot.Tool" would reach

  const std::vector<DOCUMENT::INSTANCE> listed = DOCUMENT::INSTANCES(host, level);
  // The order comes from the level, not from the host, which names Spark before Glow. Other is
  // skipped because the host has no such tool.
  ASSERT_EQ(labelsOf(listed), (std::vector<std::string>{"Glow[1]", "Spark[1]", "Spark[2]"}));
  EXPECT_EQ(listed[2].tool, "Spark");
  EXPECT_EQ(listed[2].number, 2);
  // The listed subtree is the document's own node and not a copy, so a change made through it
  // changes the document.
  EXPECT_EQ(listed[2].subtree, DOCUMENT::FINDINSTANCE(level, "Spark", 2));
  EXPECT_EQ(TREE::GETINT(*listed[2].subtree, "speed"), 2);
  EXPECT_TRUE(DOCUMENT::INSTANCES(host, nullptr).empty());
}

// The dump also shows that adding makes no count entries: the level holds the numbered subtrees
// alone, in the order they were added and with parameters in the host's order.
TEST_F(DocumentTest, AddedInstanceStoresTheNewInstancesParameters) {
  DOCUMENT::NEW();
  TREE::HEADER* level = DOCUMENT::FINDLEVEL(DOCUMENT::ADDLEVEL());
  ASSERT_EQ(DOCUMENT::ADDINSTANCE(tools, level, "Glow"), 1);
  ASSERT_EQ(DOCUMENT::ADDINSTANCE(tools, level, "Spark"), 1);
  ASSERT_EQ(DOCUMENT::ADDINSTANCE(tools, level, "Spark"), 2);
  // Values are asked of the new instance, not of the tool's first one.
  EXPECT_EQ(dump(*level), "NextLevel:1=;Glow[1]:6={radius:2=7;};Spark[1]:6={speed:2=3;size:2=10;};"
                          "Spark[2]:6={speed:2=103;size:2=110;};");
  EXPECT_EQ(tools.created, (std::vector<std::string>{"Glow", "Spark", "Spark"}));
}

TEST_F(DocumentTest, AddedInstanceThatLeavesTheDocumentAsItWas) {
  struct Case {
    const char* name;
    bool withLevel;
    std::string tool;
    int32_t handle;  // what ADDINSTANCE gives
    bool created;    // whether the tool was asked for an instance
  };
  // The handle tells whether the tool made an instance, not whether the document changed. Without
  // a level, or for a tool without parameters, it is 1 and nothing is stored. The last two names
  // are refused before the host is asked, NextLevel because it would clash with the level's own
  // entry.
  const Case cases[] = {
      {"no level current", false, "Spark", 1, true},
      {"tool without parameters", true, "Mute", 1, true},
      {"no tool of that name", true, "Beam", 0, true},
      {"tool name with a dot", true, "Sp.ark", 0, false},
      {"tool name of a level entry", true, "NextLevel", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each case keeps the handles starting at 1. It does offer "Sp.ark" and
    // "NextLevel", so their refusal comes from the name and not from a missing tool.
    FakeToolHost host{{{"Spark", {{"speed", 3}}}, {"Mute", {}}, {"Sp.ark", {{"speed", 1}}},
                       {"NextLevel", {{"speed", 1}}}}};
    DOCUMENT::NEW();
    TREE::HEADER* level = DOCUMENT::FINDLEVEL(DOCUMENT::ADDLEVEL());
    const std::string before = dump(APP::document);
    EXPECT_EQ(DOCUMENT::ADDINSTANCE(host, c.withLevel ? level : nullptr, c.tool), c.handle);
    EXPECT_EQ(host.created.size(), c.created ? 1u : 0u);
    EXPECT_EQ(dump(APP::document), before);
  }
}

TEST_F(DocumentTest, NamesTheFileCannotHoldAreRefusedAndTheDocumentStaysUnchanged) {
  // In Beam and Ray the bad parameter comes second, after a valid one. An instance stored
  // parameter by parameter would already have left "power" behind when the refusal came.
  FakeToolHost host{{{"Beam", {{"power", 1}, {"x.y", 2}}},
                     {"Ray", {{"power", 1}, {"slot]", 2}}},
                     {"Spark", {{"speed", 3}}}}};
  // Each action returns true if it was accepted. The levels are looked up inside the lambdas,
  // because the document is reopened after this table is built and a pointer taken here would be
  // out of date.
  const std::vector<std::pair<const char*, std::function<bool()>>> refused = {
      {"rename level", [] { return DOCUMENT::RENAMELEVEL("Cave", "Ca.ve"); }},
      {"tool with a dot", [&] { return DOCUMENT::ADDINSTANCE(host, DOCUMENT::FINDLEVEL("Cave"), "Sp.ark") != 0; }},
      {"parameter with a dot", [&] { return DOCUMENT::ADDINSTANCE(host, DOCUMENT::FINDLEVEL("Cave"), "Beam") != 0; }},
      {"parameter ending in ]", [&] { return DOCUMENT::ADDINSTANCE(host, DOCUMENT::FINDLEVEL("Cave"), "Ray") != 0; }},
      {"set parameter with a dot",
       [] { return DOCUMENT::SETPARAM(DOCUMENT::FINDINSTANCE(DOCUMENT::FINDLEVEL("Cave"), "Spark", 1), "a.b", 1); }},
      {"next level with >", [] { return DOCUMENT::SETNEXTLEVEL(DOCUMENT::FINDLEVEL("Cave"), "La>ke"); }},
      {"music with a line break", [] { return DOCUMENT::SETMUSIC(DOCUMENT::FINDLEVEL("Cave"), "a\nb.mid"); }},
      {"first level with >", [] { return DOCUMENT::SETFIRSTLEVEL("Ca>ve"); }},
      {"next level without a level", [] { return DOCUMENT::SETNEXTLEVEL(nullptr, "Lake"); }},
      {"parameter without an instance", [] { return DOCUMENT::SETPARAM(nullptr, "speed", 1); }},
  };
  for (const auto& [name, action] : refused) {
    SCOPED_TRACE(name);
    host.created.clear();
    openText(lines({"<StartLevel = \"Cave\">", "<Cave>", " <Spark>", "  <speed = 3>", " </Spark>", "</Cave>"}));
    const std::string before = dump(APP::document);
    EXPECT_FALSE(action());
    EXPECT_EQ(dump(APP::document), before);
    // All parameter names are checked before the host creates anything, so a refusal leaves no
    // instance behind in the host.
    EXPECT_TRUE(host.created.empty());
  }
}

// Every name the checks let through survives a save and a read; the ones they stop would not.
TEST_F(DocumentTest, AllowedNamesSurviveTheFile) {
  struct Case {
    std::string name;
    bool level, tool, parameter;
  };
  // A name is judged by where it would stand. "Width" clashes with a top-level entry, so it is
  // refused for a level but allowed for a tool; "musicfile" clashes with an entry inside a level,
  // so there it is the other way round.
  const Case cases[] = {
      {"Cave", true, true, true},         {"a<b", false, false, false},      {"x]", false, false, false},
      {"Cave [2]", false, false, false},  {"a[1]b", false, false, false},   {" padded ", true, true, false},
      {"quote\"d", true, true, true},      {"Boss <3", false, false, false}, {"Cave [hard", false, false, false},
      {"Über-Level 7", true, true, true}, {"", false, false, false},        {"a.b", false, false, false},
      {"a>b", false, false, false},       {"a=b", false, false, false},     {"/x", false, false, true},
      {"x/y", true, true, true},          {"a\rb", false, false, false},    {"Width", false, true, true},
      {"musicfile", true, false, true},   {"Version", false, true, true},   {"tab\t", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("name '" + c.name + "'");
    EXPECT_EQ(DOCUMENT::LEVELNAMEALLOWED(c.name), c.level);
    EXPECT_EQ(DOCUMENT::TOOLNAMEALLOWED(c.name), c.tool);
    EXPECT_EQ(DOCUMENT::PARAMETERNAMEALLOWED(c.name), c.parameter);
    // The trip through the file needs a name that works as both level and tool. For the others,
    // such as "/x" or "Width", the three answers above are the whole check.
    if (!c.level || !c.tool) continue;

    // The name serves as level, tool and, where permitted, parameter in one document. Names such
    // as " padded " are not allowed as parameters, so Spark then gets "size" instead.
    FakeToolHost host{{{c.name, {{"speed", 4}}}, {"Spark", {{c.parameter ? c.name : "size", 9}}}}};
    DOCUMENT::NEW();
    ASSERT_TRUE(DOCUMENT::SETFIRSTLEVEL(c.name));
    ASSERT_TRUE(DOCUMENT::RENAMELEVEL(DOCUMENT::ADDLEVEL(), c.name));
    TREE::HEADER* level = DOCUMENT::FINDLEVEL(c.name);
    ASSERT_EQ(DOCUMENT::ADDINSTANCE(host, level, c.name), 1);
    ASSERT_EQ(DOCUMENT::ADDINSTANCE(host, level, "Spark"), 1);
    const std::string file = saved();
    EXPECT_TRUE(TREE::CHECK(file).whole) << TREE::CHECK(file).problem;

    openText(file);
    EXPECT_EQ(DOCUMENT::LEVELS(), std::vector<std::string>{c.name});
    EXPECT_EQ(TREE::GETSTRING(APP::document, "StartLevel"), c.name);
    EXPECT_EQ(TREE::GETINT(APP::document, "width"), 0);
    level = DOCUMENT::FINDLEVEL(c.name);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(TREE::GETSTRING(*level, "NextLevel"), "");
    EXPECT_EQ(TREE::GETINT(*DOCUMENT::FINDINSTANCE(level, c.name, 1), "speed"), 4);
    if (c.parameter) {
      EXPECT_EQ(TREE::GETINT(*DOCUMENT::FINDINSTANCE(level, "Spark", 1), c.name), 9);
    }
    EXPECT_EQ(saved(), file);
  }
}

TEST_F(DocumentTest, PlayfieldSizeIsTheNumberTextOfTheField) {
  struct Case {
    const char* text;
    double value;
  };
  // The leading number counts and the rest is ignored, so "12abc" gives 12. Text without a number,
  // including the empty field, is accepted as 0 and not refused. &H10 is read as hexadecimal 16
  // and &B101 as binary 5.
  const Case cases[] = {{"640", 640.0}, {"  2.5", 2.5}, {"&H10", 16.0}, {"&B101", 5.0}, {"12abc", 12.0},
                        {"-3e2", -300.0}, {"abc", 0.0}, {"", 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DOCUMENT::NEW();
    EXPECT_TRUE(DOCUMENT::SETWIDTH(c.text));
    // The added space must not change the result; for the empty text it makes a field holding just
    // a blank, which is 0 too.
    EXPECT_TRUE(DOCUMENT::SETHEIGHT(std::string(c.text) + " "));
    for (const char* key : {"width", "hight"}) {
      TREE::NODE* node = TREE::FIND(APP::document, key);
      EXPECT_EQ(TREE::NODEKIND(node), TREE::KIND_DOUBLE) << key;
      EXPECT_EQ(TREE::NODEDOUBLE(node), c.value) << key;
    }
    // Stored in place: no second node, and the order of the top level is kept.
    EXPECT_EQ(dump(APP::document), "version:3=2;width:3=" + TREE::DOUBLETEXT(c.value) + ";hight:3=" +
                                       TREE::DOUBLETEXT(c.value) + ";");
  }
}

// A size the file cannot hold is refused and the last one kept, so the game can still be saved.
TEST_F(DocumentTest, PlayfieldSizeTheFileCannotHoldIsRefused) {
  // The limit is the range of a 32-bit signed integer, although the value is held as a double.
  // 1e300 fits a double and is still refused, and -2147483649 is one below the lowest allowed
  // value.
  const char* const texts[] = {"1e999", "-1e999", "1e300", "3000000000", "-2147483649", "99999999999999999999"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    DOCUMENT::NEW();
    ASSERT_TRUE(DOCUMENT::SETWIDTH("640"));
    ASSERT_TRUE(DOCUMENT::SETHEIGHT("480"));
    EXPECT_FALSE(DOCUMENT::SETWIDTH(text));
    EXPECT_FALSE(DOCUMENT::SETHEIGHT(text));
    EXPECT_EQ(TREE::NODEDOUBLE(TREE::FIND(APP::document, "width")), 640.0);
    EXPECT_EQ(TREE::NODEDOUBLE(TREE::FIND(APP::document, "hight")), 480.0);
    std::string why;
    // SAVE puts its reason into the optional second argument, which is shown if the save fails.
    EXPECT_TRUE(DOCUMENT::SAVE(dir.file("size.hlv"), &why)) << why;
  }
  // The edges of the range are kept.
  DOCUMENT::NEW();
  // Both ends of the range are included.
  EXPECT_TRUE(DOCUMENT::SETWIDTH("2147483647"));
  EXPECT_TRUE(DOCUMENT::SETHEIGHT("-2147483648"));
  std::string why;
  EXPECT_TRUE(DOCUMENT::SAVE(dir.file("edge.hlv"), &why)) << why;
}

TEST_F(DocumentTest, LevelSettingsAreStoredInTheLevel) {
  DOCUMENT::NEW();
  const std::string first = DOCUMENT::ADDLEVEL();
  const std::string second = DOCUMENT::ADDLEVEL();
  TREE::HEADER* level = DOCUMENT::FINDLEVEL(second);
  ASSERT_TRUE(DOCUMENT::SETMUSIC(level, "song.mid"));
  ASSERT_TRUE(DOCUMENT::SETNEXTLEVEL(level, first));
  ASSERT_TRUE(DOCUMENT::SETMUSIC(level, "other song.mid"));
  // The second SETMUSIC replaced the text in the existing entry. MusicFile stands after NextLevel
  // because ADDLEVEL had already made the latter.
  EXPECT_EQ(dump(*level), "NextLevel:1=New Level;MusicFile:1=other song.mid;");
  EXPECT_EQ(dump(*DOCUMENT::FINDLEVEL(first)), "NextLevel:1=;");
}

TEST_F(DocumentTest, LabelsSplitAtTheLastBracket) {
  struct Case {
    const char* label;
    const char* tool;
    int32_t number;
  };
  // The split is at the last bracket, so "A[b][13]" keeps "A[b]" as its tool. The number is read
  // leniently: " 3" gives 3, "2.5" gives 2 and nothing gives 0. Without a bracket the tool is
  // empty, not the whole label.
  const Case cases[] = {{"Spark[2]", "Spark", 2},     {"A[b][13]", "A[b]", 13}, {"NoBracket", "", 0},
                        {"[1]", "", 1},               {"Spark[ 3]", "Spark", 3}, {"Spark[2.5]", "Spark", 2},
                        {"", "", 0},                  {"Spark[", "Spark", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both outputs start with values no case expects, so a path that leaves one of them unset is
    // noticed.
    std::string tool = "stale";
    int32_t number = -7;
    DOCUMENT::SPLITLABEL(c.label, tool, number);
    EXPECT_EQ(tool, c.tool);
    EXPECT_EQ(number, c.number);
  }
  EXPECT_EQ(DOCUMENT::LABEL("Spark", 12), "Spark[12]");
}

TEST_F(DocumentTest, OpenReplacesTheDocumentAndAnUnreadableFileGivesAnEmptyOne) {
  DOCUMENT::NEW();
  DOCUMENT::ADDLEVEL();
  EXPECT_FALSE(DOCUMENT::OPEN(dir.file("missing.hlv")));
  // A failed open does not keep the previous document, and it does not fall back to the entries
  // NEW would make: the tree has no nodes at all.
  EXPECT_EQ(APP::document.first, nullptr);
  EXPECT_FALSE(TREE::EXISTS(APP::document, "width"));

  openText(lines({"<width = 320>", "<A>", " <NextLevel = \"B\">", "</A>"}));
  EXPECT_EQ(DOCUMENT::LEVELS(), std::vector<std::string>{"A"});
  // The reader stores the width as an integer, and GETSTRING gives it as text.
  EXPECT_EQ(TREE::GETSTRING(APP::document, "width"), "320");
  openText(lines({"<B>", " <NextLevel = \"\">", "</B>"}));
  EXPECT_EQ(DOCUMENT::LEVELS(), std::vector<std::string>{"B"});
  EXPECT_FALSE(TREE::EXISTS(APP::document, "width"));
}

TEST_F(DocumentTest, FailedSaveIsReportedAndLogged) {
  DOCUMENT::NEW();
  // The folder in this path does not exist, and SAVE must report that instead of creating it.
  const std::string target = dir.file("no such folder/game.hlv");
  EXPECT_FALSE(DOCUMENT::SAVE(target));
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(log.messages("DOCUMENT.SAVE"), std::vector<std::string>{"Save \"" + target + "\" failed: No such file or directory"});

  // A save that works replaces the old file's content completely.
  const std::string good = dir.file("game.hlv");
  // The old content is far longer than the new three lines, so writing over it without truncating
  // would leave a tail of x characters.
  writeFile(good, std::string(4096, 'x'));
  EXPECT_TRUE(DOCUMENT::SAVE(good));
  EXPECT_EQ(readFile(good), lines({"<version = 2>", "<width = 0>", "<hight = 0>"}));
  // The count is still the one from the failed save, so a successful save logs nothing under this
  // name.
  EXPECT_EQ(log.count("DOCUMENT.SAVE"), 1);
}

}  // namespace
