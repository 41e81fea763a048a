// The manual pages that the build makes beside each program's --help text: rendered by man, they
// have their NAME and SYNOPSIS, and every section of --help reads the same in the page (so the
// option lists agree); each program's --version says the project's version.
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Outcome {
  int code = -1;
  std::string out;
};

// Standard output only; standard error goes to the file named, when one is.
Outcome shell(const std::string& command, const std::string& errFile = "/dev/null") {
  testsupport::CommandRun run = testsupport::runCommand(command + " 2>" + testsupport::shellQuoted(errFile));
  Outcome r;
  r.code = run.code;
  r.out = std::move(run.output);
  return r;
}

using testsupport::shellQuoted;

// Runs of blanks as one space, none at either end: how the page's filled text compares with the
// help's hand-aligned columns.
std::string collapsed(const std::string& text) {
  std::string out;
  std::istringstream words(text);
  std::string word;
  while (words >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

size_t indentOf(const std::string& line) {
  const size_t at = line.find_first_not_of(' ');
  return at == std::string::npos ? line.size() : at;
}

struct Sections {
  std::vector<std::string> order;
  std::map<std::string, std::vector<std::string>> lines;
};

// man's rendering: a heading at the left margin, its text indented; the page's header and footer
// lines are left out.
Sections pageSections(const std::string& rendered) {
  std::vector<std::string> lines = testsupport::splitText(rendered, "\n");
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  Sections s;
  std::string current;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.empty() && line[0] != ' ') {
      current = line;
      s.order.push_back(current);
    } else if (!current.empty()) {
      s.lines[current].push_back(line);
    }
  }
  return s;
}

// --help: the Usage lines, then text before the first heading (the page's DESCRIPTION), then one
// section per heading ("Keys:" is KEYS).
Sections helpSections(const std::string& help) {
  Sections s;
  std::string current = "USAGE";
  s.order.push_back(current);
  for (const std::string& line : testsupport::splitText(help, "\n")) {
    if (current == "USAGE" && line.rfind("Usage: ", 0) != 0 && line.rfind("  or:  ", 0) != 0) {
      current = "DESCRIPTION";
      s.order.push_back(current);
    }
    if (!line.empty() && line[0] != ' ' && line.back() == ':') {
      current.clear();
      for (char c : line.substr(0, line.size() - 1)) current += char(std::toupper(static_cast<unsigned char>(c)));
      s.order.push_back(current);
      continue;
    }
    s.lines[current].push_back(line);
  }
  return s;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// An option list: each option's term and its description. In --help a term is indented less than
// the description's column, two blanks or more before the description; a line indented to that
// column goes on with the description. In the page a term stands alone at the first indent, its
// description below it, indented further.
std::map<std::string, std::string> helpOptions(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> options;
  std::string term;
  size_t column = 0;
  for (const std::string& line : lines) {
    const size_t indent = indentOf(line);
    if (line.empty() || indent == line.size()) {
      term.clear();
    } else if (!term.empty() && indent >= column) {
      options[term] = collapsed(options[term] + " " + line);
    } else if (line[indent] == '-') {
      const size_t gap = line.find("  ", indent);
      if (gap == std::string::npos) continue;
      term = line.substr(indent, gap - indent);
      column = line.find_first_not_of(' ', gap);
      options[term] = collapsed(line.substr(column));
    }
  }
  return options;
}

std::map<std::string, std::string> pageOptions(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> options;
  std::string term;
  size_t termIndent = std::string::npos;
  for (const std::string& line : lines) {
    const size_t indent = indentOf(line);
    if (line.empty() || indent == line.size()) continue;
    if (termIndent == std::string::npos) termIndent = indent;
    if (indent == termIndent) {
      term = line.substr(indent);
      options[term];
    } else if (!term.empty()) {
      options[term] = collapsed(options[term] + " " + line);
    }
  }
  return options;
}

const struct Program {
  const char* name;
  const char* exe;
  const char* page;
  const char* synopsis;  // the arguments after the name, as both show them
} PROGRAMS[] = {
    {"halcyra-editor", EDITOR_EXE, MAN_DIR "/halcyra-editor.1.gz", "[OPTION]... [GAME.hlv]"},
    {"halcyra-toolcheck", TOOLCHECK_EXE, MAN_DIR "/halcyra-toolcheck.1.gz", "[OPTION]... TOOL.so|NAME [TEXTURE-FOLDER]"},
    {"dunmark", DUNMARK_EXE, MAN_DIR "/dunmark.6.gz", "[OPTION]..."},
};

TEST(ManualPages, RenderWithNameAndSynopsisAndReadAsTheProgramsHelp) {
  testsupport::TempDir dir;
  for (const Program& p : PROGRAMS) {
    SCOPED_TRACE(p.name);
    // Wide enough that man breaks no line and hyphenates no word; plain ASCII.
    const std::string warnings = dir.file(std::string(p.name) + ".warnings");
    const Outcome page = shell("LC_ALL=C MANWIDTH=1000 man --warnings -E ascii -l " + shellQuoted(p.page), warnings);
    ASSERT_EQ(page.code, 0) << page.out;
    EXPECT_EQ(testsupport::readFile(warnings), "") << "groff's warnings about the page";
    const Sections pageText = pageSections(page.out);

    ASSERT_EQ(pageText.lines.count("NAME"), 1u) << page.out;
    EXPECT_THAT(collapsed(joined(pageText.lines.at("NAME"))), StartsWith(std::string(p.name) + " - "));
    // The NAME line as man -k and whatis read it.
    const Outcome whatis = shell("lexgrog " + shellQuoted(p.page));
    EXPECT_EQ(whatis.code, 0) << whatis.out;
    EXPECT_THAT(whatis.out, HasSubstr(std::string("\"") + p.name + " - "));
    ASSERT_EQ(pageText.lines.count("SYNOPSIS"), 1u) << page.out;
    EXPECT_EQ(collapsed(joined(pageText.lines.at("SYNOPSIS"))), std::string(p.name) + " " + p.synopsis);

    const Outcome help = shell(shellQuoted(p.exe) + " --help");
    ASSERT_EQ(help.code, 0) << help.out;
    const Sections helpText = helpSections(help.out);
    ASSERT_FALSE(helpText.lines.at("USAGE").empty()) << help.out;
    EXPECT_EQ(helpText.lines.at("USAGE")[0], std::string("Usage: ") + p.name + " " + p.synopsis);
    // Every section of --help opens the page's section of that name with the same words (the page
    // may say more after them).
    for (const std::string& section : helpText.order) {
      if (section == "USAGE") continue;
      SCOPED_TRACE(section);
      ASSERT_EQ(pageText.lines.count(section), 1u) << "no " << section << " in the page:\n" << page.out;
      const std::string inHelp = collapsed(joined(helpText.lines.at(section)));
      EXPECT_THAT(collapsed(joined(pageText.lines.at(section))), StartsWith(inHelp));
    }
    // The option lists: the same options, each with the same description.
    ASSERT_EQ(helpText.lines.count("OPTIONS"), 1u) << help.out;
    ASSERT_EQ(pageText.lines.count("OPTIONS"), 1u) << page.out;
    const auto options = helpOptions(helpText.lines.at("OPTIONS"));
    EXPECT_THAT(options, ::testing::Contains(::testing::Key("-h, --help")));
    EXPECT_EQ(pageOptions(pageText.lines.at("OPTIONS")), options);
  }
}

TEST(ManualPages, EveryProgramsVersionIsTheProjects) {
  for (const Program& p : PROGRAMS) {
    SCOPED_TRACE(p.name);
    const Outcome version = shell(shellQuoted(p.exe) + " --version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string(p.name) + " " + PROJECT_VERSION + "\n");
    // The pages carry it too, in their footer.
    const Outcome page = shell("LC_ALL=C MANWIDTH=200 man -E ascii -l " + shellQuoted(p.page));
    EXPECT_THAT(page.out, HasSubstr(std::string("halcyra ") + PROJECT_VERSION));
  }
}

}  // namespace
