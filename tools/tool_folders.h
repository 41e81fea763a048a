#pragma once
// Where tool libraries and their textures come from: the configuration's "ToolFile" and
// "TextureFile" folders (shipped with the editor, often not the user's to write) and the user's own
// tools/ and textures/ folders under USERFOLDERS::TOOLSHOME()/halcyra-editor. A user's file wins
// over a configured one of the same name. Folders are given with a trailing "/"; the user's are
// read only, never made here (the SDK's install makes them).
#include <string>
#include <vector>

namespace TOOLFOLDERS {

// The configured folders, relative ones taken from the program directory.
std::string CONFIGURED();
std::string CONFIGUREDTEXTURES();
// The user's folders.
std::string USER();
std::string USERTEXTURES();

struct FOUND {
  std::string file;    // bare name, "rain.so"
  std::string folder;  // the folder it is loaded from
  bool user = false;   // from the user's folder
  bool shadows = false;  // a configured file of the same name is left out for it
};

// Every "*.so" to load: the configured folder's files in the order it lists them, except those the
// user's folder also holds, then the user's files; so the user's come last and stand at the head of
// the tool list.
std::vector<FOUND> LIST();

// Where a file of that name is loaded from: the user's folder when it holds it, else the configured
// one (whether or not it is there).
FOUND FIND(const std::string& file);

// The path of a tool's texture: the user's textures folder when it holds the name, else the
// configured one.
std::string TEXTURE(const std::string& name);

}  // namespace TOOLFOLDERS
