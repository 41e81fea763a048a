#include "foundation/tree_text.h"

#include "foundation/tree_grammar.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "foundation/files.h"
#include "foundation/path_text.h"

namespace TREE {
namespace {

// Truncating conversion after adding 0.5, as integer entries are read; out of range gives the
// smallest integer instead of undefined behaviour.
int32_t floorToInt(double value) {
  double r = std::floor(value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// The section prefix of the reader, with the subtree that each open section resolves to, so that an
// entry is stored relative to its section instead of walking the whole prefix path again. Stores are
// always below the current prefix, so the remembered subtrees stay valid while their sections are open.
class SectionPrefix {
 public:
  explicit SectionPrefix(HEADER& tree) : tree_(tree) {}

  // The deepest subtree of the prefix that exists, and the rest of the prefix below it ("" when the
  // whole prefix resolves). Sections whose subtree has come into being since are resolved on the way.
  HEADER& base(std::string& rest) {
    HEADER* header = &tree_;
    size_t resolvedLen = 0;
    bool atRoot = true;
    size_t i = frames_.size();
    while (i > 0 && frames_[i - 1].header == nullptr) --i;
    if (i > 0) {
      header = frames_[i - 1].header;
      resolvedLen = frames_[i - 1].length;
      atRoot = false;
    }
    for (; i < frames_.size(); ++i) {
      size_t start = atRoot ? 0 : resolvedLen + 1;
      NODE* node = FIND(*header, std::string_view(prefix_).substr(start, frames_[i].length - start));
      if (node == nullptr || node->kind != KIND_SUBTREE) break;
      frames_[i].header = &node->subtree;
      header = &node->subtree;
      resolvedLen = frames_[i].length;
      atRoot = false;
    }
    if (atRoot) rest = prefix_;
    else rest = resolvedLen >= prefix_.size() ? std::string() : prefix_.substr(resolvedLen + 1);
    return *header;
  }

  void open(const std::string& name) {
    std::string rest;
    HEADER& parent = base(rest);
    std::string countPath = rest.empty() ? name : rest + "." + name;
    int32_t n = static_cast<int32_t>(static_cast<uint32_t>(GETINT(parent, countPath)) + 1u);
    SETINT(parent, countPath, n);
    // The section is there as soon as it opens: an empty one stays a section, not only its count.
    MAKESUBTREE(parent, countPath + "[" + std::to_string(n) + "]");
    if (!prefix_.empty()) prefix_ += ".";
    prefix_ += name + "[" + std::to_string(n) + "]";
    frames_.push_back({prefix_.size(), nullptr});
  }

  void close() {
    if (!prefix_.empty()) prefix_.pop_back();
    while (!prefix_.empty() && prefix_.back() != '.') prefix_.pop_back();
    if (!prefix_.empty() && prefix_.back() == '.') prefix_.pop_back();
    while (!frames_.empty() && frames_.back().length > prefix_.size()) frames_.pop_back();
    if (!prefix_.empty() && (frames_.empty() || frames_.back().length != prefix_.size())) {
      frames_.push_back({prefix_.size(), nullptr});
    }
  }

 private:
  struct Frame {
    size_t length;   // the prefix up to here names this section
    HEADER* header;  // its subtree, once it exists
  };
  HEADER& tree_;
  std::string prefix_;
  std::vector<Frame> frames_;
};

void storeEntry(HEADER& tree, SectionPrefix& prefix, std::string_view token, size_t equals) {
  std::string_view key = TRIMBLANKS(token.substr(0, equals));
  std::string_view value = TRIMBLANKS(token.substr(equals + 1));
  std::string rest;
  HEADER& base = prefix.base(rest);
  std::string path = rest.empty() ? std::string(key) : rest + "." + std::string(key);
  if (!value.empty() && value[0] == '"') {
    SETSTRING(base, path, value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string_view());
  } else if (value.find('.') != std::string_view::npos) {
    SETDOUBLE(base, path, TEXTTONUMBER(value));
  } else {
    SETINT(base, path, floorToInt(TEXTTONUMBER(value) + 0.5));
  }
}

void writeLine(std::FILE* file, int32_t depth, const std::string& text) {
  for (int32_t i = 0; i < depth; ++i) std::fputc(' ', file);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fwrite("\r\n", 1, 2, file);
}

}  // namespace

bool READFILE(const std::string& fileName, std::string& bytes) {
  std::ifstream in(PATHTEXT::PATH(fileName), std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

HEADER LOAD(const std::string& fileName) {
  std::string bytes;
  if (!READFILE(fileName, bytes)) return INIT();
  return READ(bytes);
}

HEADER READ(std::string_view bytes) {
  HEADER tree = INIT();
  const JOINED joined = JOINLINES(bytes);

  SectionPrefix prefix(tree);
  size_t position = 0;
  TAG tag;
  while (NEXTTAG(joined.text, position, tag)) {
    const std::string_view token = tag.token;
    size_t equals = token.find('=');
    if (equals != std::string_view::npos) {
      storeEntry(tree, prefix, token, equals);
    } else if (!token.empty() && token[0] == '/') {
      prefix.close();
    } else {
      prefix.open(std::string(token));
    }
  }
  return tree;
}

bool WRITE(std::FILE* file, const HEADER& tree, int32_t depth, std::string* problem) {
  auto refuse = [&](const std::string& why) {
    if (problem != nullptr) *problem = why;
    return false;
  };
  // Depth-first with an explicit stack, so that deeply nested trees cannot exhaust the call stack.
  struct Level {
    const HEADER* tree;
    std::vector<const NODE*> nodes;  // oldest first
    size_t next = 0;
    int32_t depth;
    std::string closing;  // section name written after the level, "" for the outermost
    std::set<std::string> sections;  // names written as sections here, folded when the tree ignores case
  };
  auto folded = [](const HEADER* t, std::string name) {
    if (t->ignoreCase != 0)
      for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
  };
  auto makeLevel = [&](const HEADER* t, int32_t d, std::string closing) {
    Level level{t, {}, 0, d, std::move(closing), {}};
    for (const NODE* n = t->first; n != nullptr; n = n->next) {
      level.nodes.push_back(n);
      const size_t bracket = n->name.rfind('[');
      if (!n->name.empty() && n->name.back() == ']' && bracket != std::string::npos)
        level.sections.insert(folded(t, n->name.substr(0, bracket)));
    }
    std::reverse(level.nodes.begin(), level.nodes.end());
    return level;
  };
  static const HEADER empty{};
  std::vector<Level> stack;
  stack.push_back(makeLevel(&tree, depth, ""));
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.nodes.size()) {
      if (stack.size() > 1) writeLine(file, level.depth - 1, "</" + level.closing + ">");
      stack.pop_back();
      continue;
    }
    const NODE* node = level.nodes[level.next++];
    const std::string& name = node->name;
    const bool indexed = !name.empty() && name.back() == ']' && name.rfind('[') != std::string::npos;
    // A subtree is written as a section whatever its name: one without an index (made through a
    // path rather than read from a file) would otherwise lose its contents. It reads back numbered.
    if (indexed || node->kind == KIND_SUBTREE) {
      const size_t bracket = indexed ? name.rfind('[') : name.size();
      std::string base = name.substr(0, bracket);
      if (std::string why = SECTIONNAMEPROBLEM(base); !why.empty()) return refuse(why + ": " + base);
      writeLine(file, level.depth, "<" + base + ">");
      // A node named like a section but holding no subtree is written as an empty section.
      const HEADER* sub = node->kind == KIND_SUBTREE ? &node->subtree : &empty;
      int32_t inner = level.depth + 1;
      // Indentation grows with depth, so an absurdly deep tree would make a file of gigabytes.
      if (inner - depth > MAXDEPTH) return refuse("sections nest deeper than " + std::to_string(MAXDEPTH));
      stack.push_back(makeLevel(sub, inner, base));
      continue;
    }
    // The count entry of sections of this name. Not only of a first one: once the first of two is
    // deleted, the number written beside the second would make the reader number it one higher,
    // and the file would hold an entry and a section of one name.
    if (level.sections.count(folded(level.tree, name)) != 0) continue;
    // The reader trims the name's blanks: what it reads must be a name (a count entry left by a
    // section whose name ends in a blank reads back trimmed, as a plain entry).
    if (std::string why = ENTRYNAMEPROBLEM(TRIMBLANKS(name)); !why.empty()) return refuse(why + ": " + name);
    if (node->kind == KIND_STRING) {
      if (std::string why = TEXTPROBLEM(node->text); !why.empty()) return refuse(why + ": " + name);
      writeLine(file, level.depth, "<" + name + " = \"" + node->text + "\">");
    } else {
      std::string number;
      if (!NUMBERTEXT(NODEDOUBLE(node), node->kind == KIND_DOUBLE, number))
        return refuse("no number can be written for " + name);
      writeLine(file, level.depth, "<" + name + " = " + number + ">");
    }
  }
  if (std::ferror(file) != 0) return refuse(std::strerror(errno));
  return true;
}

bool SAVE(const std::string& fileName, const HEADER& tree, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  // A symbolic link stays a link: the file it names is what is written.
  std::string target = fileName;
  std::error_code ec;
  if (std::filesystem::is_symlink(fileName, ec)) {
    const std::filesystem::path real = std::filesystem::weakly_canonical(fileName, ec);
    if (!ec) target = real.string();
  }
  // Write next to the target, then replace it, so a failed save never leaves a half-written file.
  std::string problem, reason;
  const bool ok = FILES::REPLACE(target, [&](std::FILE* file) { return WRITE(file, tree, 0, &problem); }, &reason);
  return ok ? true : fail(problem.empty() ? reason : problem);
}

}  // namespace TREE
