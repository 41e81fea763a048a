// Writes the example songs into the folder given as the only argument.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "assets/music/songs.h"

// Returns 2 for a wrong argument count and 1 for any failure caught or detected below. Songs
// already written stay in the folder.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_songs FOLDER\n");
    return 2;
  }
  try {
    // Creates missing parent folders too; an existing folder is no error.
    std::filesystem::create_directories(argv[1]);
    for (const songs::Song& song : songs::makeSongs()) {
      std::filesystem::path path = std::filesystem::path(argv[1]) / song.fileName;
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(song.bytes.data()),
                static_cast<std::streamsize>(song.bytes.size()));
      // A failed open also shows up here, because writing to an unopened stream sets its error
      // state.
      if (!out) {
        std::fprintf(stderr, "make_songs: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_songs: %s\n", e.what());
    return 1;
  }
  return 0;
}
