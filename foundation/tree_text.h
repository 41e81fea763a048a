#pragma once
// The tree text format: tags "<name = value>", sections "<Name>" ... "</Name>", CR LF lines.
#include <cstdio>
#include <string>
#include <string_view>

#include "foundation/tree.h"

namespace TREE {

// Reads the file into a new tree; a file that cannot be opened gives the empty tree of INIT.
HEADER LOAD(const std::string& fileName);
// The same reading over bytes already in memory.
HEADER READ(std::string_view bytes);
// The whole file's bytes; false when it cannot be opened or read.
bool READFILE(const std::string& fileName, std::string& bytes);

// Writes the whole tree. The bytes go to a temporary file in the same folder that then replaces
// the target, so a failed save leaves the old file as it was; the file keeps its mode, and a
// symbolic link stays a link (the file it names is written). Returns whether the file was written;
// when not, *why says why ("No space left on device", "Permission denied", or what the tree holds
// that the text cannot).
bool SAVE(const std::string& fileName, const HEADER& tree, std::string* why = nullptr);

// Writes one level and, recursively, its sections; returns false when a write failed or when the
// tree holds what the text cannot (tree_grammar.h: sections nested deeper than MAXDEPTH, a name or a
// text that would not read back the same, a number no text holds), and then says why in *problem.
bool WRITE(std::FILE* file, const HEADER& tree, int32_t depth, std::string* problem = nullptr);

}  // namespace TREE
