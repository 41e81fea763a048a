// The table from PC set-1 scan codes to SDL scancodes, for every key the viewer reads.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <map>

#include "voxel/controls.h"
#include "voxel/platform/sdl.h"

using namespace voxel;

namespace {

// Checks the table from set-1 codes to SDL scancodes from both sides: each code listed here must
// yield its SDL key, and no SDL key may be reached from two codes. Both tests only query the
// table, so their order doesn't matter.
TEST(KeyTable, EveryKeyTheViewerReadsMapsToItsSdlScancode) {
  const struct {
    int set1;
    SDL_Scancode sdl;
  } cases[] = {
      {SCAN::ESCAPE, SDL_SCANCODE_ESCAPE}, {SCAN::KEY_8, SDL_SCANCODE_8},
      {SCAN::KEY_9, SDL_SCANCODE_9},       {SCAN::MINUS, SDL_SCANCODE_MINUS},
      {SCAN::EQUALS, SDL_SCANCODE_EQUALS}, {SCAN::W, SDL_SCANCODE_W},
      {SCAN::LEFT_BRACKET, SDL_SCANCODE_LEFTBRACKET}, {SCAN::RIGHT_BRACKET, SDL_SCANCODE_RIGHTBRACKET},
      {SCAN::A, SDL_SCANCODE_A},           {SCAN::S, SDL_SCANCODE_S},
      {SCAN::D, SDL_SCANCODE_D},           {SCAN::LEFT_SHIFT, SDL_SCANCODE_LSHIFT},
      {SCAN::SPACE, SDL_SCANCODE_SPACE},   {SCAN::UP, SDL_SCANCODE_UP},
      {SCAN::LEFT, SDL_SCANCODE_LEFT},     {SCAN::RIGHT, SDL_SCANCODE_RIGHT},
      {SCAN::DOWN, SDL_SCANCODE_DOWN},
  };
  for (const auto& c : cases) {
    const auto codes = platform::ScancodesForSet1(c.set1);
    // The lookup gives a list, so the expected key only has to be somewhere in it.
    EXPECT_NE(std::find(codes.begin(), codes.end(), int(c.sdl)), codes.end()) << "set-1 code " << c.set1;
  }
}

TEST(KeyTable, NoSdlKeyAnswersToTwoScanCodes) {
  std::map<int, int> owner;
  for (int set1 = 0; set1 < 128; ++set1) {
    for (int sdl : platform::ScancodesForSet1(set1)) {
      // emplace leaves the first owner in place when the key exists, so the message can name both
      // codes.
      auto [it, fresh] = owner.emplace(sdl, set1);
      EXPECT_TRUE(fresh) << "SDL scancode " << sdl << " under " << it->second << " and " << set1;
    }
  }
  // Without this, an empty table would pass the loop above unchecked.
  EXPECT_GT(owner.size(), 80u);
}

}  // namespace
