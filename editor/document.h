#pragma once
// The game document: where the playfield, the levels, their tool instances and the instances'
// parameters live in the process-wide tree APP::document, and the editing actions on it.
//
// Layout. Top level: "version" (2.0, written by NEW), "width" and "hight" (playfield size in game
// units), "StartLevel" (first level's name) and one subtree per level, named level name + "[1]"
// and written as the section of the level name. Inside a level: "NextLevel", "MusicFile" and one
// subtree per tool instance, tool name + "[" n "]" with n = 1, 2, 3 ... without gaps; n is the
// handle the tool gave the instance. Inside an instance: one integer per parameter. Plain integer
// nodes named like a level or a tool are the count entries the file reader leaves; nothing here
// reads them.
//
// Names. A level, tool or parameter name becomes part of a tree path and of a tag in the file, so
// names that would split the path (".") or break the tag are refused, and the document stays as it
// was; the actions that take such a name return false (or 0) so the caller can tell.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/tree.h"

namespace DOCUMENT {

// What the document asks of the tool host. The editor passes LOADEDTOOLS() (editor/document_host.h);
// tests pass a fake.
class TOOLHOST {
 public:
  virtual ~TOOLHOST() = default;
  // The tool's handle for a new instance of it (0 when no tool has the name).
  virtual int32_t createInstance(const std::string& tool) = 0;
  // The tool's "numparam" answer.
  virtual int32_t numParam(const std::string& tool) = 0;
  // The tool's answer to "param" followed by k, k = 1 .. numParam.
  virtual std::string paramName(const std::string& tool, int32_t k) = 0;
  // The value of a parameter of one live instance.
  virtual int32_t getParam(const std::string& tool, int32_t instance, const std::string& parameter) = 0;
  // The "Name" answers of the loaded tools, in tool-list order.
  virtual std::vector<std::string> toolNames() = 0;
};

// --- Names and texts the file can hold ------------------------------------------------------

// The names and texts are those the tree text can hold and read back the same
// (foundation/tree_grammar.h). A level name: a section name of the text (not empty, none of ".",
// "[", "]", "<", ">", "=" or a line break, no "/" first), and none of the top-level entry names
// ("version", "width", "hight", "StartLevel", in any capitals), whose entries the writer would
// otherwise take for the level's count entry and drop.
bool LEVELNAMEALLOWED(std::string_view name);
// A tool name: a section name too, and not "NextLevel" or "MusicFile" for the same reason.
bool TOOLNAMEALLOWED(std::string_view name);
// A parameter name: an entry name of the text (as a section name, and no blank or tab at either end:
// the reader trims them).
bool PARAMETERNAMEALLOWED(std::string_view name);
// A string value ("StartLevel", "NextLevel", "MusicFile"): no "<", ">" or line break, which would
// cut the tag or be dropped when the file is read back. TEXTPROBLEM says why, "" when allowed.
bool TEXTALLOWED(std::string_view text);
std::string TEXTPROBLEM(std::string_view text);

// --- The whole document ---------------------------------------------------------------------

// Replaces the document by a new one: "version" 2.0, "width" 0, "hight" 0.
void NEW();
// Replaces the document by the tree read from the file; a file that cannot be read gives the
// empty document. Returns whether the file could be opened.
bool OPEN(const std::string& fileName);
// Replaces the document by a tree already read (and checked) by the caller, which hands it over.
void REPLACE(TREE::HEADER tree);
// Writes the whole document; the old file stays as it was when the write fails. Returns whether
// the file was written; a failure is also logged with its reason, which *why is given too.
bool SAVE(const std::string& fileName, std::string* why = nullptr);

// --- Game settings --------------------------------------------------------------------------

// "StartLevel" := text. False (nothing stored) for a text the file cannot hold.
bool SETFIRSTLEVEL(const std::string& text);
// "width" / "hight" := the number text of the field, as a double ("&H10" is 16, "abc" is 0).
// False, and the last size kept, for a number the game file cannot hold (infinite, or beyond an
// integer's 32 bits).
bool SETWIDTH(std::string_view numberText);
bool SETHEIGHT(std::string_view numberText);

// --- Levels ---------------------------------------------------------------------------------

// The level names in the order of the file and of their adding (oldest first): one per subtree, so a
// file with two sections of one name lists that name twice.
std::vector<std::string> LEVELS();
// The subtree of the level, name + "[1]"; nullptr when there is none.
TREE::HEADER* FINDLEVEL(std::string_view name);
// Adds an empty level named "New Level", or "New Level" + k for the first k = 1, 2, 3 ... that is
// free, and returns its name.
std::string ADDLEVEL();
// What deleting a level did to the links of the others.
struct UNLINKED {
  std::vector<std::string> nextCleared;  // levels whose "NextLevel" named it and now is ""
  bool startMoved = false;               // it was the start level; "StartLevel" is now newStart
  std::string newStart;                  // the first remaining level, "" when none is left
};
// Deletes the level's subtree. A count entry of the name stays (and is saved as an integer). No link
// is left naming it: every "NextLevel" that did becomes "", and when it was the start level the first
// remaining level becomes the start level. False when there was no such level.
bool DELETELEVEL(std::string_view name, UNLINKED* unlinked = nullptr);
// Why a level may not be named so, "" when it may: not empty, allowed (LEVELNAMEALLOWED), no longer
// than maxLength, and no other level has the name (names compare without regard to capitals, so a
// level may change the capitals of its own name, oldName).
std::string LEVELNAMEPROBLEM(std::string_view oldName, std::string_view newName, size_t maxLength);
// Renames the level when the name differs, is allowed and no other level has it (LEVELNAMEPROBLEM).
// Every reference
// follows: "StartLevel" and each level's "NextLevel" that named it take the new name, and a count
// entry of the old name goes (it would be written as a stray integer entry). Returns whether the
// level got the new name.
bool RENAMELEVEL(std::string_view oldName, std::string_view newName);

// The level's "NextLevel" / "MusicFile" := text. False, changing nothing, without a level
// (nullptr: no level is current) or for a text the file cannot hold.
bool SETNEXTLEVEL(TREE::HEADER* level, const std::string& text);
bool SETMUSIC(TREE::HEADER* level, const std::string& text);

// --- Tool instances -------------------------------------------------------------------------

// Tool name + "[" number "]": the instance's node name and its label in the panel.
std::string LABEL(std::string_view tool, int32_t number);
// The inverse of LABEL: the text before the last "[" and the number text after it, rounded; ""
// and 0 when the label has no "[".
void SPLITLABEL(std::string_view label, std::string& tool, int32_t& number);

struct INSTANCE {
  std::string tool;
  int32_t number = 0;
  std::string label;                // LABEL(tool, number)
  TREE::HEADER* subtree = nullptr;  // the parameters; nullptr for a node that holds no subtree
};

// The level's instances in the order of the file and of their adding (oldest first): of each loaded
// tool (a name taken once) its instances 1, 2, ... up to the first missing number. Empty without a
// level.
std::vector<INSTANCE> INSTANCES(TOOLHOST& host, TREE::HEADER* level);
// The parameter subtree of one instance; nullptr when the level or the instance is missing.
TREE::HEADER* FINDINSTANCE(TREE::HEADER* level, std::string_view tool, int32_t number);

// Creates a new instance of the tool in the tool host and, when a level is given, stores each of
// the tool's parameters with the new instance's value under tool + "[" n "]" in the level (a tool
// without parameters leaves no trace in the document). Returns the instance's handle n; 0 when
// nothing was created, because the tool's name or one of its parameter names is not allowed (the
// tool is then not asked to create anything) or the tool gave no handle.
int32_t ADDINSTANCE(TOOLHOST& host, TREE::HEADER* level, const std::string& tool);
// Stores one parameter value in an instance's subtree. False, changing nothing, without an
// instance or for a parameter name that is not allowed.
bool SETPARAM(TREE::HEADER* instance, const std::string& parameter, int32_t value);

// The largest width and height a game may have: what the view can make pictures of.
constexpr double MAXSIZE = 16384.0;
// Why a width or height text is refused, "" when it is a number from 1 to MAXSIZE. what names the
// field ("Width", "Height").
std::string SIZEPROBLEM(const std::string& what, std::string_view numberText);
// Deletes instance n of the tool and its count entry, and renumbers the instances after it so
// the numbers stay 1, 2, 3 ... without gaps. False, changing nothing, without a level or when the
// level has no such instance.
bool DELETEINSTANCE(TREE::HEADER* level, const std::string& tool, int32_t number);

}  // namespace DOCUMENT
