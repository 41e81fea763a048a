// Writes the viewer's eight bitmaps into the folder named on the command line.
#include <cstdio>
#include <string>

#include "assets/dunmark/canvas.h"

// Returns 2 for a wrong argument count, 1 when a picture cannot be written and 0 on success. The
// folder must already exist, because writeBmp only opens the file and creates no directories.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_dunmark_bitmaps FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  struct Entry {
    const char* name;
    bitmaps::Canvas (*make)();
  };
  const Entry entries[] = {{"grass.bmp", bitmaps::makeGrass},       {"rock.bmp", bitmaps::makeRock},
                           {"sky.bmp", bitmaps::makeSky},           {"tree_leaves.bmp", bitmaps::makeLeaves},
                           {"tree1.bmp", bitmaps::makeBroadleafTree}, {"water.bmp", bitmaps::makeWater},
                           {"tree2.bmp", bitmaps::makeFirTree},     {"tree3.bmp", bitmaps::makeBirchTree}};
  for (const Entry& e : entries) {
    const std::string path = folder + "/" + e.name;
    // Pictures are made and written one at a time. The first failure ends the run and leaves the
    // earlier files in place.
    if (!bitmaps::writeBmp(path, e.make())) {
      std::fprintf(stderr, "make_dunmark_bitmaps: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
