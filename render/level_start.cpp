/*
 * Brings the state that outlives a single level (particles, trails, clocks, random seed, tools and
 * volumes) back to a starting point in a fixed order, then loads the given level's tools.
 */
#include "render/level_start.h"

#include "music/music_player.h"
#include "music/music_volumes.h"
#include "platform/sim_clock.h"
#include "platform/sim_random.h"
#include "render/frame_renderer.h"
#include "tools/particles.h"
#include "tools/tool_host.h"

namespace RENDER {

void STARTLEVEL(TREE::HEADER* level, const STARTWAY& way) {
  currentLevel = level;
  PARTICLES::CLEAR();
  CLEARTRAILS();
  // The clock first: the level's time counts from its reading at the start.
  if (way.fixedStep > 0.0) SIMCLOCK::FIXEDSTEP(0.0, way.fixedStep);
  PARTICLES::particleClock = 0.0;
  TOOLS::frameClock = 0.0;
  SIMRANDOM::LEVELSTART();
  TOOLS::RESET();
  // Without a level the tools stay reset and nothing is loaded.
  if (level != nullptr) TOOLS::LOADLEVEL(*level);
  for (float& volume : MUSICVOLUMES) volume = 0.0f;
  // Unless the caller asks for it and a player with a stream exists, the song's position and
  // channels are not touched.
  if (MUSIC::PLAYER* player = musicPlayer; way.songFromStart && player != nullptr && player->stream != 0) {
    MUSIC::SETPOSITION(player, 0.0f);
    for (int32_t c = 0; c < 16; ++c) MUSIC::SETCHANNELVOLUME(player, c, 0.0f);
  }
}

}  // namespace RENDER
