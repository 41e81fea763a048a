#include "foundation/tree_grammar.h"

#include <algorithm>
#include <cmath>

#include "foundation/tree.h"

namespace TREE {

int32_t JOINED::lineOf(size_t joinedAt) const {
  // The last line that starts at or before the place; an empty line starts where the next one does,
  // and the place is on the later of them.
  const auto after = std::upper_bound(joinedStart.begin(), joinedStart.end(), joinedAt);
  return static_cast<int32_t>(after - joinedStart.begin());
}

size_t JOINED::rawOf(size_t joinedAt) const {
  const size_t line = static_cast<size_t>(lineOf(joinedAt)) - 1;
  return rawStart[line] + (joinedAt - joinedStart[line]);
}

JOINED JOINLINES(std::string_view raw) {
  JOINED joined;
  joined.text.reserve(raw.size());
  size_t start = 0;
  for (;;) {
    joined.joinedStart.push_back(joined.text.size());
    joined.rawStart.push_back(start);
    const size_t end = raw.find('\n', start);
    const size_t stop = end == std::string_view::npos ? raw.size() : end;
    size_t len = stop - start;
    if (end != std::string_view::npos && len > 0 && raw[stop - 1] == '\r') --len;
    joined.text.append(raw, start, len);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return joined;
}

bool NEXTTAG(std::string_view text, size_t& position, TAG& tag) {
  tag.skippedFrom = position;
  size_t at = position;
  for (;;) {
    const size_t close = text.find('>', at);
    if (close == std::string_view::npos) return false;
    const size_t open = text.find('<', at);
    at = close + 1;
    if (open == std::string_view::npos || open > close) continue;  // a ">" without "<": not a tag
    tag.open = open;
    tag.close = close;
    tag.token = text.substr(open + 1, close - open - 1);
    position = at;
    return true;
  }
}

std::string_view TRIMBLANKS(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return s;  // only blanks and tabs: left as it is
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

namespace {

// The characters no name can hold, with the reason the user is shown.
std::string characterProblem(std::string_view name) {
  const size_t bad = name.find_first_of(".[]<>=\r\n");
  if (bad == std::string_view::npos) return "";
  const char c = name[bad];
  if (c == '\r' || c == '\n') return "a name cannot hold a line break";
  return std::string("a name cannot hold \"") + c + "\"";
}

}  // namespace

std::string SECTIONNAMEPROBLEM(std::string_view name) {
  if (name.find_first_not_of(" \t") == std::string_view::npos) return "a name cannot be empty";
  if (std::string problem = characterProblem(name); !problem.empty()) return problem;
  if (name.front() == '/') return "a name cannot start with \"/\"";
  return "";
}

std::string ENTRYNAMEPROBLEM(std::string_view name) {
  if (name.find_first_not_of(" \t") == std::string_view::npos) return "a name cannot be empty";
  if (std::string problem = characterProblem(name); !problem.empty()) return problem;
  if (TRIMBLANKS(name).size() != name.size()) return "a name cannot start or end with a blank";
  return "";
}

std::string TEXTPROBLEM(std::string_view text) {
  const size_t bad = text.find_first_of("<>\r\n");
  if (bad == std::string_view::npos) return "";
  if (text[bad] == '\r' || text[bad] == '\n') return "a text cannot hold a line break";
  return std::string("a text cannot hold \"") + text[bad] + "\"";
}

std::string NUMBERPROBLEM(std::string_view value) {
  size_t used = 0;
  const double number = TEXTTONUMBER(value, used);
  if (used == 0 || used != value.size()) return "is not a number";
  // Infinity would be written back as a text no reader takes for a number.
  if (!std::isfinite(number)) return "is out of range";
  if (value.find('.') == std::string_view::npos) {
    const double rounded = std::floor(number + 0.5);  // as the reader rounds an integer entry
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return "does not fit in 32 bits";
  }
  return "";
}

bool NUMBERTEXT(double value, bool isDouble, std::string& text) {
  if (!std::isfinite(value)) return false;
  text = DOUBLETEXT(value);
  if (!isDouble || text.find('.') != std::string::npos) return true;
  // Without a "." the reader makes an integer of it: the text stays when that is the same number.
  const double rounded = std::floor(TEXTTONUMBER(text) + 0.5);
  if (rounded == value && rounded >= -2147483648.0 && rounded <= 2147483647.0) return true;
  const size_t e = text.find('e');
  text.insert(e == std::string::npos ? text.size() : e, ".0");
  return true;
}

}  // namespace TREE
