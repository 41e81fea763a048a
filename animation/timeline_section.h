#pragma once
// Where a level keeps its keys: a section of its own, "Timeline", beside the level's instances.
// Nothing else reads it: the tool host creates instances only from sections named after its tools,
// and the panel lists only those, so a game with keys loads and plays in an editor or a game that
// knows nothing of them, which saves the section back as it read it. The instances' own parameter
// entries are never written here: they keep the value typed into the panel.
//
//   <Timeline>
//    <Track>
//     <Tool = "Emitter">
//     <Instance = 1>
//     <Parameter = "rate">
//     <Key>
//      <Time = 3.375>
//      <Value = 5000>
//      <Ease = "step">
//     </Key>
//    </Track>
//   </Timeline>
//
// Times are seconds of the level's time in whole tenths of a millisecond (read back exactly),
// values whole numbers, eases "step", "linear" or "smooth".
#include <cstdint>
#include <string>
#include <vector>

#include "animation/keys.h"
#include "foundation/tree.h"

namespace ANIMATION {

constexpr const char* SECTION = "Timeline";

struct TRACK {
  std::string tool;
  int32_t instance = 0;
  std::string parameter;
  std::vector<KEY> keys;  // sorted by time
  bool operator==(const TRACK&) const = default;
};

// The level's tracks in the section's order; tracks without a tool, parameter, instance or key are
// left out, keys sorted by time.
std::vector<TRACK> TRACKS(const TREE::HEADER& level);
// The section written anew from tracks (none: the section goes). Only the section changes.
void SETTRACKS(TREE::HEADER& level, const std::vector<TRACK>& tracks);

// The track of a parameter in tracks, or null.
TRACK* FINDTRACK(std::vector<TRACK>& tracks, const std::string& tool, int32_t instance, const std::string& parameter);
const TRACK* FINDTRACK(const std::vector<TRACK>& tracks, const std::string& tool, int32_t instance,
                       const std::string& parameter);

// Edits of one parameter's keys in a level (each a whole change of the section):
// a key at a time with a value (one already at that time takes the value and keeps its ease);
void SETKEY(TREE::HEADER& level, const std::string& tool, int32_t instance, const std::string& parameter,
            double seconds, int32_t value, EASE ease = EASE::STEP);
// the key at index (in time order) goes; the track with its last key.
void DELETEKEY(TREE::HEADER& level, const std::string& tool, int32_t instance, const std::string& parameter,
               size_t index);

// After instance n of tool was deleted and the later ones renumbered: its tracks go, those of the
// later instances follow their numbers.
void INSTANCEDELETED(TREE::HEADER& level, const std::string& tool, int32_t instance);

}  // namespace ANIMATION
