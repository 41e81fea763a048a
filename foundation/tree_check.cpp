/*
 * Walks the bytes once, tag by tag, and stops at the first damage. Each tag's text is joined
 * across line ends and then handled as an entry, a closing or an opening, which test it against a
 * stack of open levels and update that stack. The bottom level stands for the file itself and is
 * never popped, so a stack of one means no section is open. The result is filled in along the way,
 * so after a failure it still tells how much before it was whole.
 */
#include "foundation/tree_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <vector>

#include "foundation/tree.h"

namespace TREE {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Gives an empty view for blanks alone, which lets the callers' empty tests catch a name or value
// made of spaces.
std::string_view trimBlanks(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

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

bool badName(std::string_view name) { return name.find_first_of(".[]") != std::string_view::npos; }

struct LEVEL {
  std::string name;  // the section's name as written ("" for the top level)
  std::set<std::string> entries, sections;  // folded names seen in it
};

class CHECKER {
 public:
  explicit CHECKER(std::string_view bytes) : bytes_(bytes) { levels_.push_back(LEVEL{}); }

  CHECKRESULT run() {
    // A mark anywhere later counts as text outside a tag. substr copes with fewer than three
    // bytes.
    size_t at = bytes_.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    for (;;) {
      while (at < bytes_.size() && isSpace(bytes_[at])) {
        if (bytes_[at] == '\n') ++line_;
        ++at;
      }
      if (at == bytes_.size()) break;
      if (bytes_[at] != '<') return fail(line_, "text outside a tag");
      // Whichever bracket comes first decides: in "<a <b>" the second "<" shows that the first tag
      // never ended. Quotes give no shelter, so a ">" inside a quoted text ends the tag there.
      const size_t close = bytes_.find_first_of("<>", at + 1);
      if (close == std::string_view::npos || bytes_[close] == '<') return fail(line_, "tag not closed");
      const int32_t tagLine = line_;
      line_ += static_cast<int32_t>(std::count(bytes_.begin() + static_cast<long>(at), bytes_.begin() + static_cast<long>(close), '\n'));
      if (!tag(joined(bytes_.substr(at + 1, close - at - 1)), tagLine)) return result_;
      at = close + 1;
      lastTagLine_ = line_;
      // Inside a section the mark stays put, so damage there leaves the whole top-level section
      // out of the readable part.
      if (levels_.size() == 1) result_.readable = at;  // a whole tag at the top level
    }
    if (levels_.size() > 1) return fail(lastTagLine_, "the file ends before </" + levels_.back().name + ">");
    result_.readable = bytes_.size();
    return result_;
  }

 private:
  // The tag as the reader sees it: line ends (LF, and a CR before it) taken out.
  static std::string joined(std::string_view raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\n') continue;
      if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
      out += raw[i];
    }
    return out;
  }

  bool tag(const std::string& token, int32_t tagLine) {
    const size_t equals = token.find('=');
    // The equals sign is looked for first, so "</a=b>" is an entry named "/a", not a closing tag.
    if (equals != std::string::npos) return entry(token, equals, tagLine);
    if (!token.empty() && token[0] == '/') return closing(std::string_view(token).substr(1), tagLine);
    return opening(token, tagLine);
  }

  bool entry(std::string_view token, size_t equals, int32_t tagLine) {
    const std::string_view key = trimBlanks(token.substr(0, equals));
    const std::string_view value = trimBlanks(token.substr(equals + 1));
    if (key.empty()) return failed(tagLine, "entry without a name");
    if (badName(key)) return failed(tagLine, quoted(key) + " cannot be a name");
    if (value.empty()) return failed(tagLine, quoted(key) + " has no value");
    if (value[0] == '"') {
      // A lone quote is both first and last character, hence the length test.
      if (value.size() < 2 || value.back() != '"') return failed(tagLine, "the text of " + quoted(key) + " has no closing quote");
    } else {
      size_t used = 0;
      const double number = TEXTTONUMBER(value, used);
      if (used != value.size()) return failed(tagLine, quoted(value) + " is not a number");
      // Infinity would be written back as a text no reader takes for a number.
      if (!std::isfinite(number)) return failed(tagLine, quoted(value) + " is out of range");
    }
    LEVEL& level = levels_.back();
    const std::string name = folded(key);
    // Only a clash between the two kinds fails; a repeated entry or a repeated section passes.
    if (level.sections.count(name) != 0) return failed(tagLine, quoted(key) + " names an entry and a section");
    level.entries.insert(name);
    return true;
  }

  bool opening(const std::string& name, int32_t tagLine) {
    if (trimBlanks(name).empty()) return failed(tagLine, "empty tag");
    if (badName(name)) return failed(tagLine, quoted(name) + " cannot be a name");
    const std::string key = folded(name);
    if (levels_.back().entries.count(key) != 0) return failed(tagLine, quoted(name) + " names an entry and a section");
    levels_.back().sections.insert(key);
    // The name is stored unfolded so that messages show it as written; closing folds both sides to
    // compare.
    levels_.push_back(LEVEL{name, {}, {}});
    return true;
  }

  bool closing(std::string_view name, int32_t tagLine) {
    if (levels_.size() == 1) return failed(tagLine, "</" + std::string(name) + "> closes nothing");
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
  // Returns false so that the tag handlers can report and stop in one statement; readable and
  // readableSections keep their values.
  bool failed(int32_t at, const std::string& problem) {
    result_.whole = false;
    result_.line = at;
    result_.problem = problem;
    return false;
  }

  std::string_view bytes_;
  int32_t line_ = 1;
  // Where the last tag ended, so an unclosed section is not reported at trailing blank lines.
  int32_t lastTagLine_ = 1;
  std::vector<LEVEL> levels_;
  CHECKRESULT result_;
};

}  // namespace

CHECKRESULT CHECK(std::string_view bytes) { return CHECKER(bytes).run(); }

}  // namespace TREE
