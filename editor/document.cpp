#include "editor/document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <unordered_map>

#include "animation/timeline_section.h"
#include "foundation/app_state.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/path_text.h"
#include "foundation/tree_grammar.h"
#include "foundation/tree_text.h"

namespace DOCUMENT {

namespace {

constexpr std::string_view NEWLEVEL = "New Level";

// Tree names compare without regard to the capitals A to Z.
bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return sameName(name, n); });
}

// What a name of a section (a level, a tool instance) may be is the tree text's own rule.
bool charactersAllowed(std::string_view name) { return TREE::SECTIONNAMEPROBLEM(name).empty(); }

std::string levelNode(std::string_view name) { return std::string(name) + "[1]"; }

// The level a top-level subtree holds: its name without the "[n]" the reader gave it.
std::string levelNameOf(const std::string& nodeName) {
  const size_t open = nodeName.rfind('[');
  if (nodeName.empty() || nodeName.back() != ']' || open == std::string::npos) return nodeName;
  return nodeName.substr(0, open);
}

bool setText(TREE::HEADER* tree, std::string_view path, const std::string& text) {
  if (tree == nullptr || !TEXTALLOWED(text)) return false;
  TREE::SETSTRING(*tree, path, text);
  return true;
}

}  // namespace

bool LEVELNAMEALLOWED(std::string_view name) {
  return charactersAllowed(name) && !isOneOf(name, {"version", "width", "hight", "StartLevel"});
}

bool TOOLNAMEALLOWED(std::string_view name) {
  return charactersAllowed(name) && !isOneOf(name, {"NextLevel", "MusicFile"});
}

bool PARAMETERNAMEALLOWED(std::string_view name) { return TREE::ENTRYNAMEPROBLEM(name).empty(); }

bool TEXTALLOWED(std::string_view text) { return TREE::TEXTPROBLEM(text).empty(); }

std::string TEXTPROBLEM(std::string_view text) { return TREE::TEXTPROBLEM(text); }

void NEW() {
  TREE::CLEAR(APP::document);
  APP::document = TREE::INIT();
  TREE::SETDOUBLE(APP::document, "version", 2.0);
  TREE::SETINT(APP::document, "width", 0);
  TREE::SETINT(APP::document, "hight", 0);
}

bool OPEN(const std::string& fileName) {
  // What an editor killed during a save of a game here left beside it goes, before it is listed
  // anywhere; the temporaries of editors still writing stay.
  FILES::REMOVESTALE(PATHTEXT::UTF8(PATHTEXT::PATH(fileName).parent_path()));
  bool readable = false;
  if (std::FILE* file = FILES::OPEN(fileName, "rb")) {
    readable = true;
    std::fclose(file);
  }
  TREE::CLEAR(APP::document);
  APP::document = TREE::LOAD(fileName);
  return readable;
}

void REPLACE(TREE::HEADER tree) {
  TREE::CLEAR(APP::document);
  APP::document = tree;
}

bool SAVE(const std::string& fileName, std::string* why) {
  std::string reason;
  if (TREE::SAVE(fileName, APP::document, &reason)) return true;
  LOG::ERROR("DOCUMENT.SAVE", "Save " + LOG::QUOTED(fileName) + " failed: " + reason);
  if (why != nullptr) *why = reason;
  return false;
}

bool SETFIRSTLEVEL(const std::string& text) { return setText(&APP::document, "StartLevel", text); }

namespace {
// A size the game file can hold: finite and within an integer's 32 bits. Anything else ("1e999")
// would be kept but could never be written, and the game could not be saved again.
bool setSize(const char* path, std::string_view numberText) {
  const double value = TREE::TEXTTONUMBER(numberText);
  if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0) return false;
  TREE::SETDOUBLE(APP::document, path, value);
  return true;
}
}  // namespace

bool SETWIDTH(std::string_view numberText) { return setSize("width", numberText); }

bool SETHEIGHT(std::string_view numberText) { return setSize("hight", numberText); }

std::vector<std::string> LEVELS() {
  std::vector<std::string> names;
  // The tree keeps its newest node first; the file and the user see them oldest first.
  for (TREE::NODE* node = TREE::CHILD(APP::document, 1); node != nullptr; node = TREE::NEXT(node)) {
    if (TREE::NODEKIND(node) == TREE::KIND_SUBTREE) names.push_back(levelNameOf(TREE::NODENAME(node)));
  }
  std::reverse(names.begin(), names.end());
  return names;
}

TREE::HEADER* FINDLEVEL(std::string_view name) {
  // A "." would resolve into another node's subtree.
  if (name.find('.') != std::string_view::npos) return nullptr;
  return TREE::SUBTREE(TREE::FIND(APP::document, levelNode(name)));
}

std::string ADDLEVEL() {
  std::string name(NEWLEVEL);
  for (int32_t k = 1; TREE::EXISTS(APP::document, levelNode(name)); ++k) {
    name = std::string(NEWLEVEL) + std::to_string(k);
  }
  TREE::SETSTRING(APP::document, levelNode(name) + ".NextLevel", "");
  return name;
}

bool DELETELEVEL(std::string_view name, UNLINKED* unlinked) {
  if (FINDLEVEL(name) == nullptr) return false;
  TREE::DELETE(APP::document, levelNode(name));
  UNLINKED result;
  // Another level of the same name (two sections of one name in a file) still answers to it.
  if (FINDLEVEL(name) == nullptr) {
    for (const std::string& level : LEVELS()) {
      TREE::HEADER* subtree = FINDLEVEL(level);
      if (subtree == nullptr || !sameName(TREE::GETSTRING(*subtree, "NextLevel"), name)) continue;
      TREE::SETSTRING(*subtree, "NextLevel", "");
      result.nextCleared.push_back(level);
    }
    if (sameName(TREE::GETSTRING(APP::document, "StartLevel"), name)) {
      const std::vector<std::string> left = LEVELS();
      result.startMoved = true;
      result.newStart = left.empty() ? "" : left.front();
      TREE::SETSTRING(APP::document, "StartLevel", result.newStart);
    }
  }
  if (unlinked != nullptr) *unlinked = result;
  return true;
}

std::string LEVELNAMEPROBLEM(std::string_view oldName, std::string_view newName, size_t maxLength) {
  if (newName.empty()) return "A level needs a name.";
  if (newName.size() > maxLength) return "A level name has at most " + std::to_string(maxLength) + " characters.";
  if (const std::string problem = TREE::SECTIONNAMEPROBLEM(newName); !problem.empty())
    return "Not a level name: " + problem + " (the game file could not keep it).";
  if (!LEVELNAMEALLOWED(newName))
    return "A level cannot be named version, width, hight or StartLevel: the game file keeps those itself.";
  if (!sameName(oldName, newName) && FINDLEVEL(newName) != nullptr)
    return "Another level is named " + std::string(newName) + "; level names are unique (capitals do not count).";
  return "";
}

bool RENAMELEVEL(std::string_view oldName, std::string_view newName) {
  if (newName == oldName || !LEVELNAMEALLOWED(newName)) return false;
  if (oldName.find('.') != std::string_view::npos) return false;
  if (!sameName(oldName, newName) && TREE::EXISTS(APP::document, levelNode(newName))) return false;
  TREE::NODE* node = TREE::FIND(APP::document, levelNode(oldName));
  if (node == nullptr) return false;
  TREE::RENAME(node, levelNode(newName));
  // The links follow the name.
  if (sameName(TREE::GETSTRING(APP::document, "StartLevel"), oldName))
    TREE::SETSTRING(APP::document, "StartLevel", newName);
  for (const std::string& level : LEVELS()) {
    TREE::HEADER* subtree = FINDLEVEL(level);
    if (subtree != nullptr && sameName(TREE::GETSTRING(*subtree, "NextLevel"), oldName))
      TREE::SETSTRING(*subtree, "NextLevel", newName);
  }
  // The reader's count entry of the old section: it would now be written as an entry of a level
  // that is not there (the new section gets its own when the file is read again).
  if (!sameName(oldName, newName) && FINDLEVEL(oldName) == nullptr) {
    const TREE::NODE* count = TREE::FIND(APP::document, oldName);
    if (count != nullptr && TREE::NODEKIND(count) != TREE::KIND_SUBTREE && TREE::NODEKIND(count) != TREE::KIND_STRING)
      TREE::DELETE(APP::document, oldName);
  }
  return true;
}

bool SETNEXTLEVEL(TREE::HEADER* level, const std::string& text) { return setText(level, "NextLevel", text); }

bool SETMUSIC(TREE::HEADER* level, const std::string& text) { return setText(level, "MusicFile", text); }

std::string LABEL(std::string_view tool, int32_t number) {
  return std::string(tool) + "[" + std::to_string(number) + "]";
}

void SPLITLABEL(std::string_view label, std::string& tool, int32_t& number) {
  const size_t open = label.rfind('[');
  if (open == std::string_view::npos) {
    tool.clear();
    number = 0;
    return;
  }
  tool = std::string(label.substr(0, open));
  number = TREE::ROUNDTOINT(TREE::TEXTTONUMBER(label.substr(open + 1)));
}

std::vector<INSTANCE> INSTANCES(TOOLHOST& host, TREE::HEADER* level) {
  std::vector<INSTANCE> instances;
  if (level == nullptr) return instances;
  // Positions of the level's nodes, oldest first, to give the instances in the file's order.
  // A level of many instances asks this on every press in the view: a look-up, not a search.
  std::unordered_map<const TREE::NODE*, size_t> newestFirst;
  for (TREE::NODE* node = TREE::CHILD(*level, 1); node != nullptr; node = TREE::NEXT(node))
    newestFirst.emplace(node, newestFirst.size());
  auto position = [&newestFirst](const TREE::NODE* node) {
    const auto found = newestFirst.find(node);
    return found == newestFirst.end() ? newestFirst.size() : newestFirst.size() - 1 - found->second;
  };
  std::vector<std::pair<size_t, INSTANCE>> found;
  std::vector<std::string> seen;
  for (const std::string& tool : host.toolNames()) {
    // Two tools of one name share the nodes: list them once. A name with "." names no instance.
    if (!TOOLNAMEALLOWED(tool)) continue;
    if (std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return sameName(s, tool); })) continue;
    seen.push_back(tool);
    for (int32_t n = 1;; ++n) {
      TREE::NODE* node = TREE::FIND(*level, LABEL(tool, n));
      if (node == nullptr) break;
      found.emplace_back(position(node), INSTANCE{tool, n, TREE::NODENAME(node), TREE::SUBTREE(node)});
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& entry : found) instances.push_back(std::move(entry.second));
  return instances;
}

TREE::HEADER* FINDINSTANCE(TREE::HEADER* level, std::string_view tool, int32_t number) {
  if (level == nullptr || !TOOLNAMEALLOWED(tool)) return nullptr;
  return TREE::SUBTREE(TREE::FIND(*level, LABEL(tool, number)));
}

int32_t ADDINSTANCE(TOOLHOST& host, TREE::HEADER* level, const std::string& tool) {
  if (!TOOLNAMEALLOWED(tool)) return 0;
  // The names are checked before the tool makes anything, so a refusal leaves the live tools and
  // the document in step.
  std::vector<std::string> parameters;
  const int32_t count = host.numParam(tool);
  for (int32_t k = 1; k <= count; ++k) {
    parameters.push_back(host.paramName(tool, k));
    if (!PARAMETERNAMEALLOWED(parameters.back())) return 0;
  }
  const int32_t instance = host.createInstance(tool);
  if (instance < 1) return 0;
  if (level != nullptr) {
    const std::string label = LABEL(tool, instance);
    for (const std::string& parameter : parameters) {
      TREE::SETINT(*level, label + "." + parameter, host.getParam(tool, instance, parameter));
    }
  }
  return instance;
}

bool SETPARAM(TREE::HEADER* instance, const std::string& parameter, int32_t value) {
  if (instance == nullptr || !PARAMETERNAMEALLOWED(parameter)) return false;
  TREE::SETINT(*instance, parameter, value);
  return true;
}

std::string SIZEPROBLEM(const std::string& what, std::string_view numberText) {
  size_t used = 0;
  const double value = TREE::TEXTTONUMBER(numberText, used);
  // Blanks around the number are allowed; anything else in the text is not a number.
  bool whole = used > 0;
  for (size_t i = used; i < numberText.size(); ++i)
    if (numberText[i] != ' ' && numberText[i] != '\t') whole = false;
  if (!whole || !(value >= 1.0 && value <= MAXSIZE))
    return what + " is a number from 1 to " + std::to_string(static_cast<int32_t>(MAXSIZE)) +
           ": the view cannot draw a game of " + (numberText.empty() ? std::string("no") : std::string(numberText)) +
           " units.";
  return "";
}

bool DELETEINSTANCE(TREE::HEADER* level, const std::string& tool, int32_t number) {
  // A missing instance (or number 0 from an empty label) must not shift the others down to 0.
  if (level == nullptr || !TOOLNAMEALLOWED(tool) || number < 1) return false;
  if (TREE::FIND(*level, LABEL(tool, number)) == nullptr) return false;
  TREE::DELETE(*level, LABEL(tool, number));
  // The count entry would be saved as a stray integer once the last instance is gone.
  TREE::DELETE(*level, tool);
  for (int32_t m = number + 1;; ++m) {
    TREE::NODE* node = TREE::FIND(*level, LABEL(tool, m));
    if (node == nullptr) break;
    TREE::RENAME(node, LABEL(tool, m - 1));
  }
  // The keys of the level follow: the deleted instance's go, the later ones' take their new numbers.
  ANIMATION::INSTANCEDELETED(*level, tool, number);
  return true;
}

}  // namespace DOCUMENT
