/*
 * Reads a level's keys out of its tree into TRACK values and writes them back. Each edit loads all
 * tracks with TRACKS, changes that copy and has SETTRACKS rebuild the section, so nothing is kept
 * between calls. TRACKS drops incomplete entries, and an edit that writes therefore removes them
 * from the level too.
 */
#include "animation/timeline_section.h"

#include <algorithm>
#include <cmath>

namespace ANIMATION {
namespace {

std::string indexed(const std::string& name, size_t n) { return name + "[" + std::to_string(n) + "]"; }

// Null both when the path is missing and when its node is a plain value, so callers need one test.
const TREE::HEADER* subtreeAt(const TREE::HEADER& tree, const std::string& path) {
  TREE::NODE* node = TREE::FIND(tree, path);
  return node != nullptr && TREE::NODEKIND(node) == TREE::KIND_SUBTREE ? TREE::SUBTREE(node) : nullptr;
}

}  // namespace

std::vector<TRACK> TRACKS(const TREE::HEADER& level) {
  std::vector<TRACK> tracks;
  const TREE::HEADER* section = subtreeAt(level, indexed(SECTION, 1));
  if (section == nullptr) return tracks;
  for (size_t t = 1;; ++t) {
    const std::string name = indexed("Track", t);
    // Numbering must have no gaps: the first missing Track ends the list, while one that is
    // present but no subtree is only skipped.
    if (TREE::EXISTS(*section, name) == 0) break;
    const TREE::HEADER* track = subtreeAt(*section, name);
    if (track == nullptr) continue;
    TRACK out;
    out.tool = TREE::GETSTRING(*track, "Tool");
    out.instance = TREE::GETINT(*track, "Instance");
    out.parameter = TREE::GETSTRING(*track, "Parameter");
    for (size_t k = 1;; ++k) {
      const std::string keyName = indexed("Key", k);
      if (TREE::EXISTS(*track, keyName) == 0) break;
      const TREE::HEADER* key = subtreeAt(*track, keyName);
      TREE::NODE* time = key != nullptr ? TREE::FIND(*key, "Time") : nullptr;
      if (time == nullptr) continue;
      const double seconds = TREE::NODEDOUBLE(time);
      // Dropped before QUANTISE, which would turn a non-finite time into a key at 0.
      if (!std::isfinite(seconds) || seconds < 0.0) continue;
      out.keys.push_back(KEY{QUANTISE(seconds), TREE::GETINT(*key, "Value"), EASEOF(TREE::GETSTRING(*key, "Ease"))});
    }
    if (out.tool.empty() || out.parameter.empty() || out.instance < 1 || out.keys.empty()) continue;
    SORT(out.keys);
    tracks.push_back(std::move(out));
  }
  return tracks;
}

// Deletes the section before writing, so tracks must hold everything that is to stay, not just the
// changed track.
void SETTRACKS(TREE::HEADER& level, const std::vector<TRACK>& tracks) {
  TREE::DELETE(level, indexed(SECTION, 1));
  TREE::DELETE(level, SECTION);  // the count entry the reader made
  const std::string section = indexed(SECTION, 1) + ".";
  size_t t = 0;
  for (const TRACK& track : tracks) {
    if (track.keys.empty()) continue;
    // The number rises only for tracks that are written. With the second of three empty, the third
    // becomes Track[2], and TRACKS finds no gap to stop at.
    const std::string at = section + indexed("Track", ++t) + ".";
    TREE::SETSTRING(level, at + "Tool", track.tool);
    TREE::SETINT(level, at + "Instance", track.instance);
    TREE::SETSTRING(level, at + "Parameter", track.parameter);
    std::vector<KEY> keys = track.keys;
    SORT(keys);
    size_t k = 0;
    for (const KEY& key : keys) {
      const std::string keyAt = at + indexed("Key", ++k) + ".";
      TREE::SETDOUBLE(level, keyAt + "Time", QUANTISE(key.seconds));
      TREE::SETINT(level, keyAt + "Value", key.value);
      TREE::SETSTRING(level, keyAt + "Ease", EASENAME(key.ease));
    }
  }
}

// The result points into the vector, so it is good only until tracks grows or goes away.
TRACK* FINDTRACK(std::vector<TRACK>& tracks, const std::string& tool, int32_t instance, const std::string& parameter) {
  for (TRACK& t : tracks)
    if (t.tool == tool && t.instance == instance && t.parameter == parameter) return &t;
  return nullptr;
}

const TRACK* FINDTRACK(const std::vector<TRACK>& tracks, const std::string& tool, int32_t instance,
                       const std::string& parameter) {
  // The cast lets both overloads share one search, which changes nothing in the vector.
  return FINDTRACK(const_cast<std::vector<TRACK>&>(tracks), tool, instance, parameter);
}

void SETKEY(TREE::HEADER& level, const std::string& tool, int32_t instance, const std::string& parameter,
            double seconds, int32_t value, EASE ease) {
  std::vector<TRACK> tracks = TRACKS(level);
  TRACK* track = FINDTRACK(tracks, tool, instance, parameter);
  if (track == nullptr) {
    tracks.push_back(TRACK{tool, instance, parameter, {}});
    track = &tracks.back();
  }
  // Rounded before the search because the stored times are rounded as well, which lets == match:
  // 3.37504 becomes 3.375 and finds the key there.
  seconds = QUANTISE(std::max(0.0, seconds));
  auto same = std::find_if(track->keys.begin(), track->keys.end(), [&](const KEY& k) { return k.seconds == seconds; });
  if (same != track->keys.end()) same->value = value;
  else track->keys.push_back(KEY{seconds, value, ease});
  SORT(track->keys);
  SETTRACKS(level, tracks);
}

void DELETEKEY(TREE::HEADER& level, const std::string& tool, int32_t instance, const std::string& parameter,
               size_t index) {
  std::vector<TRACK> tracks = TRACKS(level);
  TRACK* track = FINDTRACK(tracks, tool, instance, parameter);
  // An unknown track or an index past the end leaves the level untouched.
  if (track == nullptr || index >= track->keys.size()) return;
  track->keys.erase(track->keys.begin() + static_cast<std::ptrdiff_t>(index));
  // A track whose last key went is still in the list here; SETTRACKS skips it.
  SETTRACKS(level, tracks);
}

// Call once for each deletion. With instances 1 to 3 and 2 deleted, the tracks of 2 go and those
// of 3 become 2; a second call would remove these as well.
void INSTANCEDELETED(TREE::HEADER& level, const std::string& tool, int32_t instance) {
  std::vector<TRACK> tracks = TRACKS(level);
  if (tracks.empty()) return;
  std::vector<TRACK> kept;
  for (const TRACK& t : tracks) {
    if (t.tool == tool && t.instance == instance) continue;
    kept.push_back(t);
    if (t.tool == tool && t.instance > instance) --kept.back().instance;
  }
  // The section is rewritten only if a track went or moved, so deleting an instance without keys
  // before or after it changes nothing.
  if (kept != tracks) SETTRACKS(level, kept);
}

}  // namespace ANIMATION
