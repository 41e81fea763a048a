#pragma once
// Shared libraries loaded at run time: load by path, look up an exported symbol, release.
#include <string>

namespace LIBRARY {

// The end of a library's file name on this system (".so", ".dll").
extern const char* const SUFFIX;

// The library's handle, or nullptr when the file is missing, is no shared library for this
// machine, or has symbols that cannot be resolved. A path without a folder is taken relative to the
// working directory, never searched for in the system's library folders.
void* LOAD(const std::string& path);

// As LOAD, from a private copy of the file taken now (same file name, in a folder of this process's
// own, removed again once loaded): the file's current content is loaded as a new library even when
// a library from the same path is loaded already, and the file may later be rewritten in place
// without touching the running code.
void* LOADPRIVATE(const std::string& path);

// The address of the exported name, or nullptr.
void* SYMBOL(void* library, const char* name);

// Why the last LOAD or LOADPRIVATE of this thread gave nullptr, in the system's words; "" when it
// does not say.
std::string LASTERROR();

// Releases a handle from LOAD; nullptr is ignored.
void RELEASE(void* library);

}  // namespace LIBRARY
