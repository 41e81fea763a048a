#include "animation/playback.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "animation/timeline_section.h"
#include "foundation/app_state.h"
#include "music/midi_normalise.h"
#include "music/midi_timing.h"
#include "tools/tool_host.h"

namespace ANIMATION {
namespace {

using PARAMKEY = std::tuple<std::string, int32_t, std::string>;

// What was sent since the instances were last made, for which level.
struct SENT {
  uint64_t generation = ~uint64_t{0};
  const TREE::HEADER* level = nullptr;
  std::map<PARAMKEY, int32_t> values;     // last value sent
  std::map<PARAMKEY, int32_t> playing;    // what the tool answered to it
  std::map<PARAMKEY, bool> reachable;     // whether a track may be played at all
} sent;

struct SONG {
  std::string path;
  std::filesystem::file_time_type written{};
  uintmax_t size = 0;
  BEATMAP map;
};
SONG song;
const BEATMAP noSong;

std::optional<AUDIO::MidiTiming> readSong(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::optional<std::vector<uint8_t>> plain = AUDIO::normaliseMidi(bytes);
  if (!plain) return std::nullopt;
  return AUDIO::readMidiTiming(*plain);
}

// The tool is loaded and names the parameter, and the tool host made the instance from the level
// (its instances run from 1 without a gap).
bool reachable(const TREE::HEADER& level, const TRACK& track) {
  if (track.instance < 1) return false;
  const int32_t count = TOOLS::NUMPARAM(track.tool);
  bool named = false;
  for (int32_t k = 1; k <= count && k <= 4096 && !named; ++k) named = TOOLS::PARAMNAME(track.tool, k) == track.parameter;
  if (!named) return false;
  for (int32_t n = 1; n <= track.instance; ++n)
    if (TREE::EXISTS(level, track.tool + "[" + std::to_string(n) + "]") == 0) return false;
  return true;
}

}  // namespace

const BEATMAP& BEATMAPOF(const TREE::HEADER& level) {
  const std::string name = TREE::GETSTRING(level, "MusicFile");
  if (name.empty()) return noSong;
  const std::string path = APP::PROGRAMPATH(TREE::GETSTRING(APP::config, "MusicFile")) + name;
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return noSong;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return noSong;
  if (song.path != path || song.written != written || song.size != size) {
    song.path = path;
    song.written = written;
    song.size = size;
    const std::optional<AUDIO::MidiTiming> timing = readSong(path);
    song.map = timing ? BEATMAP(*timing) : BEATMAP();
  }
  return song.map;
}

double TIMELINESECONDS(const TREE::HEADER& level, double levelSeconds) {
  levelSeconds = std::max(0.0, levelSeconds);
  const double length = BEATMAPOF(level).SONGSECONDS();
  if (!(length > 0.0)) return levelSeconds;
  return std::fmod(levelSeconds, length);
}

void PLAY(const TREE::HEADER& level, double levelSeconds) {
  const uint64_t generation = TOOLS::INSTANCEGENERATION();
  if (sent.generation != generation || sent.level != &level) {
    sent.generation = generation;
    sent.level = &level;
    sent.values.clear();
    sent.playing.clear();
    sent.reachable.clear();
  }
  const std::vector<TRACK> tracks = TRACKS(level);
  if (tracks.empty()) return;
  const double t = TIMELINESECONDS(level, levelSeconds);
  for (const TRACK& track : tracks) {
    const PARAMKEY key{track.tool, track.instance, track.parameter};
    auto known = sent.reachable.find(key);
    if (known == sent.reachable.end()) known = sent.reachable.emplace(key, reachable(level, track)).first;
    if (!known->second) continue;
    const int32_t value = INTVALUEAT(track.keys, t);
    auto last = sent.values.find(key);
    if (last != sent.values.end() && last->second == value) continue;
    TOOLS::SETPARAM(track.tool, track.instance, track.parameter, value);
    // What the tool made of it (it may hold the value within its range) is what plays; the value
    // sent is what the next frame compares with, so a value the tool would not take is not sent
    // again every frame.
    sent.values[key] = value;
    sent.playing[key] = static_cast<int32_t>(TOOLS::GETPARAM(track.tool, track.instance, track.parameter));
  }
}

bool PLAYINGVALUE(const std::string& tool, int32_t instance, const std::string& parameter, int32_t& value) {
  if (sent.generation != TOOLS::INSTANCEGENERATION()) return false;
  auto it = sent.playing.find(PARAMKEY{tool, instance, parameter});
  if (it == sent.playing.end()) return false;
  value = it->second;
  return true;
}

bool ANIMATED(const TREE::HEADER& level, const std::string& tool, int32_t instance, const std::string& parameter) {
  return FINDTRACK(TRACKS(level), tool, instance, parameter) != nullptr;
}

}  // namespace ANIMATION
