/*
 * Walks a tree text once, tag by tag, and stops at the first damage. The constructor joins the
 * lines; run() then takes each tag from NEXTTAG, has blank() judge the text before it and passes
 * the tag through tag() to entry(), opening() or closing(). These share levels_, the stack of open
 * sections, and on damage fill result_ through failed() and return false, which ends the run.
 * Places are offsets in the joined text until joined_ turns them into lines or byte offsets.
 */
#include "foundation/tree_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <vector>

#include "foundation/tree.h"
#include "foundation/tree_grammar.h"

namespace TREE {
namespace {

// Spelled out because std::isspace depends on the locale and must not be given a negative char.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Tree names compare without regard to the capitals A to Z.
std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string quoted(std::string_view text) {
  constexpr size_t MOST = 40;  // a message line, not the file
  std::string shown(text.substr(0, MOST));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return "\"" + shown + (text.size() > MOST ? "...\"" : "\"");
}

struct LEVEL {
  std::string name;  // the section's name as written ("" for the top level)
  std::set<std::string> entries, sections;  // folded names seen in it
};

// Good for one run: levels_ and result_ carry over from tag to tag and are not reset.
class CHECKER {
 public:
  explicit CHECKER(std::string_view bytes) : bytes_(bytes), joined_(JOINLINES(bytes)) { levels_.push_back(LEVEL{}); }

  CHECKRESULT run() {
    const std::string_view text = joined_.text;
    // The tags as the reader takes them; only whitespace may lie between them.
    size_t position = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    TAG tag;
    while (NEXTTAG(text, position, tag)) {
      if (!blank(text.substr(tag.skippedFrom, tag.open - tag.skippedFrom), tag.skippedFrom)) return result_;
      const int32_t tagLine = joined_.lineOf(tag.open);
      // A "<" inside: the reader would take the text from the first "<" on as one tag.
      if (tag.token.find('<') != std::string_view::npos) return fail(tagLine, "tag not closed");
      if (!this->tag(tag.token, tagLine)) return result_;
      lastTagLine_ = joined_.lineOf(tag.close);
      // "<A></A><B><x = 1>" leaves readable at 7 and readableSections at 1: the tags after "</A>"
      // lie inside the open B, so they do not move it.
      if (levels_.size() == 1) result_.readable = joined_.rawOf(tag.close) + 1;  // a whole tag at the top level
    }
    // A false NEXTTAG leaves position just after the last tag, so a stray ">" in the rest still
    // reaches blank().
    const std::string_view rest = text.substr(position);
    const size_t open = rest.find('<');
    if (!blank(rest.substr(0, open), position)) return result_;
    if (open != std::string_view::npos) return fail(joined_.lineOf(position + open), "tag not closed");
    if (levels_.size() > 1) return fail(lastTagLine_, "the file ends before </" + levels_.back().name + ">");
    result_.readable = bytes_.size();
    return result_;
  }

 private:
  // Whether the text between tags, starting at `from` in the joined text, is only whitespace.
  bool blank(std::string_view between, size_t from) {
    for (size_t i = 0; i < between.size(); ++i)
      if (!isSpace(between[i])) return failed(joined_.lineOf(from + i), "text outside a tag");
    return true;
  }

  bool tag(std::string_view token, int32_t tagLine) {
    // "=" is looked for before "/", as READ does: "</a = 1>" is an entry named "/a", not a closing
    // tag.
    const size_t equals = token.find('=');
    if (equals != std::string_view::npos) return entry(token, equals, tagLine);
    if (!token.empty() && token[0] == '/') return closing(token.substr(1), tagLine);
    return opening(std::string(token), tagLine);
  }

  bool entry(std::string_view token, size_t equals, int32_t tagLine) {
    const std::string_view key = TRIMBLANKS(token.substr(0, equals));
    const std::string_view value = TRIMBLANKS(token.substr(equals + 1));
    if (key.find_first_not_of(" \t") == std::string_view::npos) return failed(tagLine, "entry without a name");
    if (!ENTRYNAMEPROBLEM(key).empty()) return failed(tagLine, quoted(key) + " cannot be a name");
    // Also guarantees that value[0] below exists.
    if (value.find_first_not_of(" \t") == std::string_view::npos) return failed(tagLine, quoted(key) + " has no value");
    if (value[0] == '"') {
      // A lone quote is both first and last character, hence the length test; it also keeps size()
      // - 2 from wrapping.
      if (value.size() < 2 || value.back() != '"') return failed(tagLine, "the text of " + quoted(key) + " has no closing quote");
      if (const std::string problem = TEXTPROBLEM(value.substr(1, value.size() - 2)); !problem.empty())
        return failed(tagLine, "the text of " + quoted(key) + ": " + problem);
    } else if (const std::string problem = NUMBERPROBLEM(value); !problem.empty()) {
      return failed(tagLine, quoted(value) + " " + problem);
    }
    LEVEL& level = levels_.back();
    const std::string name = folded(key);
    // READ counts sections in an entry of their plain name: after "<A = 5>" a "<A>" would become
    // A[6]. Repeated entries, or repeated sections, of one name pass.
    if (level.sections.count(name) != 0) return failed(tagLine, quoted(key) + " names an entry and a section");
    level.entries.insert(name);
    return true;
  }

  bool opening(const std::string& name, int32_t tagLine) {
    if (TRIMBLANKS(name).find_first_not_of(" \t") == std::string::npos) return failed(tagLine, "empty tag");
    // The name is judged untrimmed, as READ opens it, so "<A >" needs "</A >" to close it.
    if (!SECTIONNAMEPROBLEM(name).empty()) return failed(tagLine, quoted(name) + " cannot be a name");
    const std::string key = folded(name);
    if (levels_.back().entries.count(key) != 0) return failed(tagLine, quoted(name) + " names an entry and a section");
    // The writer indents by depth and stops there: a deeper file could be opened but never saved.
    if (static_cast<int32_t>(levels_.size()) > MAXDEPTH)
      return failed(tagLine, "sections nest deeper than " + std::to_string(MAXDEPTH));
    levels_.back().sections.insert(key);
    // levels_ also holds the top level: with 999 sections open its size is 1000 and one more may
    // open, with 1000 open it is 1001 and the next is refused.
    levels_.push_back(LEVEL{name, {}, {}});
    return true;
  }

  bool closing(std::string_view name, int32_t tagLine) {
    // Keeps the top level on the stack, so levels_.back() is valid everywhere.
    if (levels_.size() == 1) return failed(tagLine, "</" + std::string(name) + "> closes nothing");
    // The reader closes the innermost section without looking at the name, so only this comparison
    // notices crossed tags.
    if (folded(name) != folded(levels_.back().name))
      return failed(tagLine, "</" + std::string(name) + "> closes <" + levels_.back().name + ">");
    levels_.pop_back();
    if (levels_.size() == 1) ++result_.readableSections;
    return true;
  }

  CHECKRESULT fail(int32_t at, const std::string& problem) {
    failed(at, problem);
    return result_;
  }
  // Leaves readable and readableSections as they stood before the damage.
  bool failed(int32_t at, const std::string& problem) {
    result_.whole = false;
    result_.line = at;
    result_.problem = problem;
    return false;
  }

  std::string_view bytes_;
  // Owns the text that the tag tokens view, so it must outlive them.
  const JOINED joined_;
  int32_t lastTagLine_ = 1;
  std::vector<LEVEL> levels_;
  CHECKRESULT result_;
};

}  // namespace

CHECKRESULT CHECK(std::string_view bytes) { return CHECKER(bytes).run(); }

}  // namespace TREE
