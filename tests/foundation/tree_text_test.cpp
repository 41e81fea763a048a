#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "foundation/tree.h"
#include "foundation/tree_check.h"
#include "foundation/tree_grammar.h"
#include "foundation/tree_text.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

struct Entry {
  std::string name;
  int32_t kind;
  std::string value;  // NODESTRING of the node; for subtrees the entries below, in creation order
};

// The nodes of a level, oldest first, with their kinds and values; subtrees in braces.
std::string dump(const TREE::HEADER& t) {
  // The list runs from the newest node to the oldest, so each node is put in front to get the
  // order of creation.
  std::vector<const TREE::NODE*> nodes;
  for (const TREE::NODE* n = t.first; n != nullptr; n = n->next) nodes.insert(nodes.begin(), n);
  std::string out;
  for (const TREE::NODE* n : nodes) {
    // Each node comes out as name:kind=value; and the kind shows how a value was read: 1 for text,
    // 2 for a whole number, 3 for a double, 6 for a subtree. So "a:1=5;" is the text "5" and
    // "a:2=5;" the number.
    out += n->name + ":" + std::to_string(n->kind) + "=";
    if (n->kind == TREE::KIND_SUBTREE) out += "{" + dump(n->subtree) + "}";
    else out += TREE::NODESTRING(n);
    out += ";";
  }
  return out;
}

// Each call overwrites the same in.txt, and the caller clears the returned tree.
TREE::HEADER loadText(const TempDir& dir, const std::string& text) {
  writeFile(dir.file("in.txt"), text);
  return TREE::LOAD(dir.file("in.txt"));
}

const char* const WORKED_EXAMPLE =
    "<version = 2>\r\n"
    "<StartLevel = \"First\">\r\n"
    "<First>\r\n"
    " <NextLevel = \"\">\r\n"
    " <Tool>\r\n"
    "  <speed = 5>\r\n"
    " </Tool>\r\n"
    " <Tool>\r\n"
    "  <angle = 0.25>\r\n"
    " </Tool>\r\n"
    "</First>\r\n";

TEST(TreeText, WorkedExampleIsWrittenByteForByteAndReadBackInOrder) {
  TempDir dir;
  TREE::HEADER t = TREE::INIT();
  // Stored as a double but written as "2", without a dot, so the reader below takes it for a whole
  // number: version:2=2.
  TREE::SETDOUBLE(t, "version", 2.0);
  TREE::SETSTRING(t, "StartLevel", "First");
  TREE::SETSTRING(t, "First[1].NextLevel", "");
  TREE::SETINT(t, "First[1].Tool[1].speed", 5);
  TREE::SETDOUBLE(t, "First[1].Tool[2].angle", 0.25);
  ASSERT_TRUE(TREE::SAVE(dir.file("a.hlv"), t));
  EXPECT_EQ(readFile(dir.file("a.hlv")), WORKED_EXAMPLE);
  TREE::CLEAR(t);

  TREE::HEADER back = TREE::LOAD(dir.file("a.hlv"));
  // The counts First:2=1 and Tool:2=2 were never stored by this test; the reader adds them, each
  // ahead of its first section.
  EXPECT_EQ(dump(back),
            "version:2=2;StartLevel:1=First;First:2=1;First[1]:6={NextLevel:1=;Tool:2=2;"
            "Tool[1]:6={speed:2=5;};Tool[2]:6={angle:3=0.25;};};");
  ASSERT_TRUE(TREE::SAVE(dir.file("b.hlv"), back));
  EXPECT_EQ(readFile(dir.file("b.hlv")), WORKED_EXAMPLE);  // count entries are not written
  TREE::CLEAR(back);
}

// A quote makes a value text, a dot makes it a double, and anything else becomes a whole number.
// Halves go up here: 25e-1 is 2.5 and gives 3, -25e-1 gives -2, whereas GETINT would round 2.5 to
// 2. The last character of a text is dropped as its closing quote without a look at it, so "abc
// without one becomes ab.
TEST(TreeText, ValueTypesTrimmingAndQuotes) {
  TempDir dir;
  const std::pair<const char*, const char*> cases[] = {
      {"<a = 5>", "a:2=5;"},
      {"<a = 5.>", "a:3=5;"},
      {"<a = 5.0>", "a:3=5;"},
      {"<a = \"5\">", "a:1=5;"},
      {"<a = 1e3>", "a:2=1000;"},
      {"<a = 2.5e0>", "a:3=2.5;"},
      {"<a = 25e-1>", "a:2=3;"},
      {"<a = -25e-1>", "a:2=-2;"},
      {"<a = abc>", "a:2=0;"},
      {"<a = a.b>", "a:3=0;"},
      {"<  key  =   \"x y\"   >", "key:1=x y;"},
      {"<name = \"a\"b\">", "name:1=a\"b;"},
      {"<name = \"abc>", "name:1=ab;"},
      {"<name = \"a>b\">", "name:1=;"},  // ">" ends the tag; the rest is text outside tags
      {"<Width = 1><width = 2>", "Width:2=2;"},
      {"<NextLevel =\r\n\"\">", "NextLevel:1=;"},
      {"comment line\r\n<a = 1>\nmore words", "a:2=1;"},
      {"<a = \">", "a:1=;"},
      {"<a = >", "a:2=0;"},
      {"<k = &H10>", "k:2=16;"},
      {"<a=1><b=2>", "a:2=1;b:2=2;"},
  };
  for (const auto& [text, expected] : cases) {
    TREE::HEADER t = loadText(dir, text);
    EXPECT_EQ(dump(t), expected) << text;
    TREE::CLEAR(t);
  }
}

TEST(TreeText, SectionsAreCountedAndRenumbered) {
  TempDir dir;
  const std::pair<const char*, const char*> cases[] = {
      {"<X></X>", "X:2=1;X[1]:6={};"},  // an empty section is a section
      {"<Tool><a=1></Tool><Tool><a=2></Tool>", "Tool:2=2;Tool[1]:6={a:2=1;};Tool[2]:6={a:2=2;};"},
      {"<Tool ><a=1></Tool>", "Tool :2=1;Tool [1]:6={a:2=1;};"},  // section names are not trimmed
      {"</X><a=1>", "a:2=1;"},                                    // a closing without an opening
      {"<A><B><c=1></B><d=2>", "A:2=1;A[1]:6={B:2=1;B[1]:6={c:2=1;};d:2=2;};"},  // no closing of A
      {"<S><T></T></S>", "S:2=1;S[1]:6={T:2=1;T[1]:6={};};"},
  };
  for (const auto& [text, expected] : cases) {
    TREE::HEADER t = loadText(dir, text);
    EXPECT_EQ(dump(t), expected) << text;
    TREE::CLEAR(t);
  }
}

TEST(TreeText, WriterRenumbersSectionsAndKeepsEmptySections) {
  TempDir dir;
  TREE::HEADER t = TREE::INIT();
  TREE::SETINT(t, "Tool[1].a", 1);
  TREE::SETINT(t, "Tool[3].a", 3);
  TREE::SETINT(t, "plain.x", 5);  // a subtree without an index is still a section, with its contents
  ASSERT_TRUE(TREE::SAVE(dir.file("t.hlv"), t));
  EXPECT_EQ(readFile(dir.file("t.hlv")),
            "<Tool>\r\n <a = 1>\r\n</Tool>\r\n<Tool>\r\n <a = 3>\r\n</Tool>\r\n<plain>\r\n <x = 5>\r\n</plain>\r\n");
  TREE::CLEAR(t);
  TREE::HEADER back = TREE::LOAD(dir.file("t.hlv"));
  EXPECT_EQ(dump(back), "Tool:2=2;Tool[1]:6={a:2=1;};Tool[2]:6={a:2=3;};plain:2=1;plain[1]:6={x:2=5;};");
  TREE::CLEAR(back);

  // An empty section of a newer editor stays a section, in its place among the others.
  TREE::HEADER empty = loadText(dir, "<a = 1>\r\n<Empty>\r\n</Empty>\r\n<Outer>\r\n <Inner>\r\n </Inner>\r\n</Outer>\r\n");
  ASSERT_TRUE(TREE::SAVE(dir.file("x.hlv"), empty));
  EXPECT_EQ(readFile(dir.file("x.hlv")),
            "<a = 1>\r\n<Empty>\r\n</Empty>\r\n<Outer>\r\n <Inner>\r\n </Inner>\r\n</Outer>\r\n");
  TREE::CLEAR(empty);
}

// The writer writes nothing that would not read back as it is: what the text cannot hold is refused
// with the reason, and the old file stays.
TEST(TreeText, WriterRefusesWhatTheTextCannotHoldAndSaysWhy) {
  TempDir dir;
  const struct {
    const char* what;
    std::function<void(TREE::HEADER&)> make;
    std::string problem;
  } cases[] = {
      {"a text with a line break", [](TREE::HEADER& t) { TREE::SETSTRING(t, "note", "two\r\nlines"); },
       "a text cannot hold a line break: note"},
      {"a text with <", [](TREE::HEADER& t) { TREE::SETSTRING(t, "MusicFile", "a<b.mid"); },
       "a text cannot hold \"<\": MusicFile"},
      {"a section name with <", [](TREE::HEADER& t) { TREE::SETINT(t, "Boss <3[1].a", 1); },
       "a name cannot hold \"<\": Boss <3"},
      {"an entry name with =", [](TREE::HEADER& t) { TREE::SETINT(t, "a=b", 1); }, "a name cannot hold \"=\": a=b"},
      {"an empty section name", [](TREE::HEADER& t) { TREE::SETINT(t, "[1].a", 1); }, "a name cannot be empty: "},
      {"infinity", [](TREE::HEADER& t) { TREE::SETDOUBLE(t, "x", HUGE_VAL); }, "no number can be written for x"},
      {"not a number", [](TREE::HEADER& t) { TREE::SETDOUBLE(t, "x", std::nan("")); }, "no number can be written for x"},
      {"1,001 sections deep",
       [](TREE::HEADER& t) {
         std::string path;
         for (int i = 0; i < TREE::MAXDEPTH + 1; ++i) path += "S[1].";
         TREE::SETINT(t, path + "v", 1);
       },
       "sections nest deeper than 1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir.file("old.hlv"), "<keep = 1>\r\n");
    TREE::HEADER t = TREE::INIT();
    c.make(t);
    std::string problem;
    std::FILE* sink = std::fopen("/dev/null", "wb");
    EXPECT_FALSE(TREE::WRITE(sink, t, 0, &problem));
    std::fclose(sink);
    EXPECT_EQ(problem, c.problem);
    EXPECT_FALSE(TREE::SAVE(dir.file("old.hlv"), t));
    EXPECT_EQ(readFile(dir.file("old.hlv")), "<keep = 1>\r\n");
    TREE::CLEAR(t);
  }
  // 1,000 sections deep is the limit, not beyond it.
  TREE::HEADER t = TREE::INIT();
  std::string path;
  for (int i = 0; i < TREE::MAXDEPTH; ++i) path += "S[1].";
  TREE::SETINT(t, path + "v", 1);
  EXPECT_TRUE(TREE::SAVE(dir.file("deep.hlv"), t));
  EXPECT_TRUE(TREE::CHECK(readFile(dir.file("deep.hlv"))).whole);
  TREE::CLEAR(t);
}

// Numbers go out as texts that read back as the same kind and value: a double the reader would take
// for an integer it is not gets a ".0".
TEST(TreeText, NumbersReadBackAsTheyWereKept) {
  TempDir dir;
  const struct {
    double value;
    bool isDouble;
    const char* text;
  } cases[] = {
      {640, false, "640"},        {-2147483648.0, false, "-2147483648"}, {2.5, true, "2.5"},
      {5, true, "5"},             {3000000000.0, true, "3000000000.0"},   {1e20, true, "1.0e+020"},
      {1e-300, true, "1.0e-300"}, {-1e300, true, "-1.0e+300"},           {1.5e300, true, "1.5e+300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TREE::HEADER t = TREE::INIT();
    if (c.isDouble) TREE::SETDOUBLE(t, "x", c.value);
    else TREE::SETINT(t, "x", static_cast<int32_t>(c.value));
    ASSERT_TRUE(TREE::SAVE(dir.file("n.hlv"), t));
    const std::string bytes = readFile(dir.file("n.hlv"));
    EXPECT_EQ(bytes, std::string("<x = ") + c.text + ">\r\n");
    EXPECT_TRUE(TREE::CHECK(bytes).whole);
    TREE::HEADER back = TREE::READ(bytes);
    EXPECT_EQ(TREE::NODEDOUBLE(TREE::FIND(back, "x")), c.value);
    TREE::CLEAR(back);
    TREE::CLEAR(t);
  }
}

TEST(TreeText, ANodeNamedLikeASectionButHoldingAValueIsWrittenAsAnEmptySectionAndAHalfSectionNameIsRefused) {
  TempDir dir;
  TREE::HEADER t = TREE::INIT();
  TREE::SETINT(t, "Odd[1]", 5);
  ASSERT_TRUE(TREE::SAVE(dir.file("o.hlv"), t));
  EXPECT_EQ(readFile(dir.file("o.hlv")), "<Odd>\r\n</Odd>\r\n");
  // A name with "]" but no "[" is no section and no entry the file can hold: the save is refused
  // with the reason rather than dropping the value without a word, and the old file stays.
  TREE::SETINT(t, "broken]", 5);
  std::string why;
  EXPECT_FALSE(TREE::SAVE(dir.file("o.hlv"), t, &why));
  EXPECT_NE(why.find("broken]"), std::string::npos) << why;
  EXPECT_EQ(readFile(dir.file("o.hlv")), "<Odd>\r\n</Odd>\r\n");
  TREE::CLEAR(t);
}

TEST(TreeText, EmptyTreeGivesEmptyFileAndMissingFileGivesEmptyTree) {
  TempDir dir;
  TREE::HEADER t = TREE::INIT();
  ASSERT_TRUE(TREE::SAVE(dir.file("e.hlv"), t));
  EXPECT_EQ(readFile(dir.file("e.hlv")), "");
  TREE::CLEAR(t);
  TREE::HEADER missing = TREE::LOAD(dir.file("nope.hlv"));
  // A missing file gives the same start as INIT, an empty tree with its separator and case rule,
  // so the caller can store into it at once and has to clear it as well.
  EXPECT_EQ(missing.first, nullptr);
  ASSERT_NE(missing.separator, nullptr);
  EXPECT_EQ(missing.separator[0], '.');
  EXPECT_EQ(missing.ignoreCase, 1);
  TREE::CLEAR(missing);
}

// Runs the save in a child process with the given restriction and reports whether SAVE succeeded.
bool saveInChild(const std::string& file, const TREE::HEADER& t, bool dropPrivileges, rlim_t fileSizeLimit) {
  // The limits apply to the child alone and end with it, so the test process keeps its rights and
  // its file size.
  pid_t pid = fork();
  if (pid == 0) {
    // Root may write into a read-only folder, so the child gives up root first. The group goes
    // before the user, because after setuid the right to change the group is gone. Exit code 3
    // keeps a failure here apart from a failed save, which is 1.
    if (dropPrivileges && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    if (fileSizeLimit != RLIM_INFINITY) {
      // By default this signal ends the process at the size limit. Ignored, it turns the limit
      // into a failed write that SAVE can report.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // _exit leaves without running the exit handlers or flushing the buffers that the child
    // inherited from the test process.
    _exit(TREE::SAVE(file, t) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 3) << "could not drop privileges";
  return WEXITSTATUS(status) == 0;
}

TEST(TreeText, AFailedSaveLeavesTheOldFileAsItWas) {
  TempDir dir;
  const std::string old = "<keep = \"me\">\r\n";
  TREE::HEADER t = TREE::INIT();
  // At over 31 bytes an entry this makes more than 60,000 bytes, far past the 4,096 allowed below,
  // so the write breaks off in the middle.
  for (int i = 0; i < 2000; ++i) TREE::SETSTRING(t, "entry" + std::to_string(i), "a longer value to fill the file");

  // A folder the user may not write into.
  std::string folder = dir.file("locked");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  writeFile(folder + "/game.hlv", old);
  // The file has to be written first, since this takes away the right to add files to the folder.
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  // Lets the child reach the locked folder after it has given up root; otherwise the save would
  // fail for a different reason than the one tested.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  EXPECT_FALSE(saveInChild(folder + "/game.hlv", t, true, RLIM_INFINITY));
  EXPECT_EQ(readFile(folder + "/game.hlv"), old);

  // A disk that fills up in the middle of the write.
  writeFile(dir.file("full.hlv"), old);
  EXPECT_FALSE(saveInChild(dir.file("full.hlv"), t, false, 4096));
  EXPECT_EQ(readFile(dir.file("full.hlv")), old);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
  // The two are the folder "locked" and full.hlv.
  EXPECT_EQ(left.size(), 2u) << "temporary files left behind";
  TREE::CLEAR(t);
}

// SAVE in a child process, as the user nobody when asked, with the reason it gives: "" when it wrote.
std::string saveReasonInChild(const std::string& file, const TREE::HEADER& t, bool asNobody) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    if (asNobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::string why;
    const bool ok = TREE::SAVE(file, t, &why);
    if (ok) why.clear();
    else if (why.empty()) why = "failed without a reason";
    if (write(pipeEnds[1], why.data(), why.size()) < 0) _exit(4);
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the saving child could not run";
  return said;
}

// Saving onto every kind of file a user may have, on real file systems: what the save says and what
// is on disk afterwards. Never a half file, never a temporary file left beside the game.
TEST(TreeText, SaveOntoEveryKindOfTarget) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user and to mount a small file system";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string old = "<keep = \"me\">\r\n";
  TREE::HEADER t = TREE::INIT();
  for (int i = 0; i < 2000; ++i) TREE::SETSTRING(t, "entry" + std::to_string(i), "a longer value to fill the file");
  std::string bytes;
  {
    std::FILE* memory = std::fopen(dir.file("expected").c_str(), "wb");
    ASSERT_TRUE(TREE::WRITE(memory, t, 0));
    std::fclose(memory);
    bytes = readFile(dir.file("expected"));
  }
  // A small file system of its own, filled up: the save cannot get its bytes onto it. Where mounting
  // is not allowed that case only writes onto a plain file, and the test says so.
  const std::string small = dir.file("small");
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  const bool mounted = std::system(("mount -t tmpfs -o size=32k tmpfs '" + small + "' 2>/dev/null").c_str()) == 0;
  struct Unmount {
    bool on;
    std::string at;
    ~Unmount() {
      if (on) std::system(("umount '" + at + "'").c_str());
    }
  } unmount{mounted, small};

  const struct {
    const char* what;
    std::function<std::string()> make;  // gives the path saved to
    bool asNobody;
    std::string reason;                 // "" when the save writes
    std::function<void(const std::string&)> after;
  } cases[] = {
      {"a symbolic link",
       [&] {
         fs::create_directories(dir.file("real"));
         writeFile(dir.file("real/game.hlv"), old);
         fs::create_symlink(dir.file("real/game.hlv"), dir.file("link.hlv"));
         return dir.file("link.hlv");
       },
       false, "",
       [&](const std::string& saved) {
         EXPECT_TRUE(fs::is_symlink(saved)) << "the link stays a link";
         EXPECT_EQ(readFile(dir.file("real/game.hlv")), bytes) << "the file it names is written";
         EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("real")), {}), 1) << "a file left beside the real one";
       }},
      {"a read-only file (0444)",
       [&] {
         writeFile(dir.file("mine.hlv"), old);
         chmod(dir.file("mine.hlv").c_str(), 0444);
         return dir.file("mine.hlv");
       },
       false, "",
       [&](const std::string& saved) {
         EXPECT_EQ(readFile(saved), bytes);
         struct stat info {};
         ASSERT_EQ(stat(saved.c_str(), &info), 0);
         EXPECT_EQ(info.st_mode & 07777, 0444u) << "the mode is kept";
       }},
      {"a file in a folder the user may not write",
       [&] {
         fs::create_directories(dir.file("locked"));
         writeFile(dir.file("locked/game.hlv"), old);
         chmod(dir.file("locked").c_str(), 0555);
         return dir.file("locked/game.hlv");
       },
       true, "Permission denied", [&](const std::string& saved) { EXPECT_EQ(readFile(saved), old); }},
      {"a file in a removed folder",
       [&] {
         fs::create_directories(dir.file("gone"));
         writeFile(dir.file("gone/game.hlv"), old);
         fs::remove_all(dir.file("gone"));
         return dir.file("gone/game.hlv");
       },
       false, "No such file or directory", [&](const std::string& saved) { EXPECT_FALSE(fs::exists(saved)); }},
      {"a full small file system",
       [&] {
         writeFile(small + "/game.hlv", old);
         if (mounted) writeFile(small + "/filler", std::string(32 * 1024 - 4096, 'f'));
         return small + "/game.hlv";
       },
       false, mounted ? "No space left on device" : "",
       [&](const std::string& saved) { EXPECT_EQ(readFile(saved), mounted ? old : bytes); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.make();
    const fs::path folder = fs::path(file).parent_path();
    const auto before = fs::exists(folder) ? std::distance(fs::directory_iterator(folder), {}) : 0;
    EXPECT_EQ(saveReasonInChild(file, t, c.asNobody), c.reason);
    c.after(file);
    if (fs::exists(folder)) EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), before) << "a file left beside it";
  }
  chmod(dir.file("locked").c_str(), 0755);
  if (!mounted) std::printf("tmpfs could not be mounted here: the full file system was not tried\n");
  TREE::CLEAR(t);
}

TEST(TreeText, ReaderSurvivesHostileInput) {
  TempDir dir;
  std::vector<std::string> inputs = {
      "", ">", "<", "<<<<", ">>>>", "no tags at all", std::string("<a\0b = 1>", 9), std::string(100000, '<'),
      std::string(1 << 20, 'x'), "<a = " + std::string(300000, '9') + ">", "</></></>", "<=>", "<==>",
  };
  std::string deep;
  for (int i = 0; i < 50000; ++i) deep += "<S>";
  deep += "<v = 1>";
  inputs.push_back(deep);
  std::string dots = "<" + std::string(200000, '.') + " = 1>";
  inputs.push_back(dots);
  std::string chain;
  for (int i = 0; i < 20000; ++i) chain += "a[1].";
  inputs.push_back("<" + chain + "x = 1>");
  std::string longName = "<" + std::string(1 << 20, 'n') + ">";
  for (int i = 0; i < 20000; ++i) longName += "<k" + std::to_string(i) + " = 1>";
  inputs.push_back(longName);
  std::vector<bool> saved;
  for (const auto& input : inputs) {
    TREE::HEADER t = loadText(dir, input);
    saved.push_back(TREE::SAVE(dir.file("out.hlv"), t));
    TREE::CLEAR(t);
  }
  // Everything saves except the two trees nested tens of thousands of sections deep and what holds
  // an entry without a name ("<=>", "<==>", and the dots, which are a path of empty names), which
  // are refused.
  EXPECT_EQ(std::count(saved.begin(), saved.end(), false), 5);
  for (size_t refused = 11; refused <= 15; ++refused) EXPECT_FALSE(saved[refused]) << refused;

  // The deepest entry really sits 50,000 sections down; the long-named section holds its 20,000 entries.
  TREE::HEADER t = loadText(dir, deep);
  const TREE::HEADER* level = &t;
  int depth = 0;
  while (TREE::FIND(*level, "S[1]") != nullptr) {
    level = TREE::SUBTREE(TREE::FIND(*level, "S[1]"));
    ++depth;
  }
  EXPECT_EQ(depth, 50000);
  EXPECT_EQ(TREE::GETINT(*level, "v"), 1);
  TREE::CLEAR(t);
  t = loadText(dir, longName);
  EXPECT_EQ(TREE::GETINT(t, std::string(1 << 20, 'n') + "[1].k19999"), 1);
  TREE::CLEAR(t);
}

TEST(TreeText, MultiMegabyteDocumentReadsCompletely) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 60000; ++i) {
    // i starts at 0 while sections count from 1, so Tool[n] holds speed n-1 and an entry
    // name(n-1). A section that is lost or swapped shows up in the checks below.
    text += "<Tool>\r\n <speed = " + std::to_string(i) + ">\r\n <name" + std::to_string(i) + " = \"x\">\r\n</Tool>\r\n";
  }
  // Guards the purpose of the test: the text must be larger than 2 MiB.
  ASSERT_GT(text.size(), 2u << 20);
  TREE::HEADER t = loadText(dir, text);
  EXPECT_EQ(TREE::GETINT(t, "Tool"), 60000);
  EXPECT_EQ(TREE::GETINT(t, "Tool[60000].speed"), 59999);
  ASSERT_TRUE(TREE::SAVE(dir.file("big.hlv"), t));
  TREE::CLEAR(t);
  TREE::HEADER again = TREE::LOAD(dir.file("big.hlv"));
  EXPECT_EQ(TREE::GETSTRING(again, "Tool[123].name122"), "x");
  TREE::CLEAR(again);
}

// Every text entry of a tree, at any depth.
std::multiset<std::string> textsOf(const TREE::HEADER& tree) {
  std::multiset<std::string> texts;
  std::vector<const TREE::HEADER*> todo{&tree};
  while (!todo.empty()) {
    const TREE::HEADER* h = todo.back();
    todo.pop_back();
    for (const TREE::NODE* n = h->first; n != nullptr; n = n->next) {
      if (n->kind == TREE::KIND_SUBTREE) todo.push_back(&n->subtree);
      else if (n->kind == TREE::KIND_STRING) texts.insert(n->text);
    }
  }
  return texts;
}

TEST(TreeText, RandomAndMutatedDocumentsLoadAndSave) {
  TempDir dir;
  std::mt19937 rng(20261215);
  const std::string seed = std::string(WORKED_EXAMPLE) + "<Screen>\r\n <Width = 640>\r\n <Hight = 480.5>\r\n</Screen>\r\n";
  const std::string alphabet = "<>=/\". \r\n\t[]&Hab1";
  for (int round = 0; round < 3000; ++round) {
    std::string doc;
    if (round % 3 == 0) {
      size_t len = rng() % 400;
      for (size_t i = 0; i < len; ++i) doc += static_cast<char>(rng() % 256);
    } else {
      doc = seed;
      int edits = 1 + static_cast<int>(rng() % 8);
      for (int e = 0; e < edits && !doc.empty(); ++e) {
        size_t at = rng() % doc.size();
        switch (rng() % 3) {
          case 0: doc.erase(at, 1 + rng() % 5); break;
          case 1: doc.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
          default: doc[at] = static_cast<char>(rng() % 256); break;
        }
      }
    }
    TREE::HEADER t = loadText(dir, doc);
    // Written straight through the writer: the atomic save's flush to disk would only slow this down.
    // What the file does not pass the check for, the writer may refuse, and says why.
    std::FILE* out = std::fopen(dir.file("out.hlv").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::string problem;
    const bool written = TREE::WRITE(out, t, 0, &problem);
    std::fclose(out);
    const std::multiset<std::string> texts = textsOf(t);
    TREE::CLEAR(t);
    if (TREE::CHECK(doc).whole) ASSERT_TRUE(written) << problem << "\n" << doc;
    if (!written) {
      EXPECT_FALSE(problem.empty());
      continue;
    }
    // What the writer makes passes the check, and the reader takes it back.
    const std::string bytes = readFile(dir.file("out.hlv"));
    ASSERT_TRUE(TREE::CHECK(bytes).whole) << TREE::CHECK(bytes).problem << "\n" << bytes;
    TREE::HEADER once = TREE::LOAD(dir.file("out.hlv"));
    // No text is lost on the way, wherever it sat (a subtree without an index once lost its contents).
    EXPECT_EQ(textsOf(once), texts) << doc;
    std::FILE* sink = std::fopen("/dev/null", "wb");
    ASSERT_TRUE(TREE::WRITE(sink, once, 0));
    std::fclose(sink);
    TREE::CLEAR(once);
  }
}

}  // namespace
