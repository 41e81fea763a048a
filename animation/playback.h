#pragma once
// Plays a level's keys into its tools. Once a frame, before the tools' frame messages (the frame
// renderer calls PLAY in every frame it runs: the live view's, a seek's frames run ahead, a
// recording's), every animated parameter whose value at that moment differs from the one it last
// sent is sent to its instance (message 5) and read back (message 6), as a typed value is. It writes
// nothing into the game document, so the undo history and the modified mark never hear of it.
//
// A track is played only into what it can reach: a loaded tool that names the parameter among its
// own ("param" 1 to "numparam") and an instance that the tool host created from the level. Any other
// track is kept in the file and left alone.
//
// The timeline's time is the level's time; a level with a song repeats it with the song, which loops
// at its length (the latest end of its tracks).
#include <cstdint>
#include <string>

#include "animation/beat_map.h"
#include "foundation/tree.h"

namespace ANIMATION {

// The level's keys at the level's time levelSeconds (SIMCLOCK::LEVELSECONDS).
void PLAY(const TREE::HEADER& level, double levelSeconds);

// The moment of the timeline at a level time: repeated with the level's song when it has one.
double TIMELINESECONDS(const TREE::HEADER& level, double levelSeconds);

// The bars and beats of the level's song ("MusicFile" in the configured music folder); seconds when
// it has none or the file cannot be read. Read once per file and kept while the file stays the same.
const BEATMAP& BEATMAPOF(const TREE::HEADER& level);

// The value the last PLAY sent to an animated parameter and read back; false when PLAY has sent it
// nothing since the instances were made.
bool PLAYINGVALUE(const std::string& tool, int32_t instance, const std::string& parameter, int32_t& value);

// Whether the level has keys for the parameter.
bool ANIMATED(const TREE::HEADER& level, const std::string& tool, int32_t instance, const std::string& parameter);

}  // namespace ANIMATION
