#include "record/recorder.h"

#include <chrono>
#include <cmath>

#include "foundation/app_state.h"
#include "foundation/tree.h"
#include "music/fluid_audio_layer.h"
#include "music/music_player.h"
#include "music/music_volumes.h"
#include "platform/sim_clock.h"
#include "platform/sim_random.h"
#include "render/frame_renderer.h"
#include "render/level_start.h"
#include "tools/tool_host.h"

namespace RECORD {
namespace {

constexpr uint32_t SAMPLERATE = 44100;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The first sample of frame k: frames share the samples out exactly, whatever the rate.
int64_t firstSample(int64_t frame, int64_t fps) { return frame * SAMPLERATE / fps; }

}  // namespace

std::string LEVELFOR(const std::string& name, const GAME& game) {
  const auto found = [&](const std::string& level) { return game.level && game.level(level) != nullptr; };
  if (!name.empty()) return found(name) ? name : "";
  const std::string start = game.document != nullptr ? TREE::GETSTRING(*game.document, "StartLevel") : "";
  if (!start.empty() && found(start)) return start;
  return game.levels.empty() ? "" : game.levels.front();
}

Recorder::Recorder() = default;

Recorder::~Recorder() {
  if (running_) CANCEL();
}

bool Recorder::BEGIN(const OPTIONS& options, const GAME& game, std::string& error) {
  options_ = options;
  format_ = FORMATOF(options.output);
  if (const std::string problem = CHECKOPTIONS(options); !problem.empty()) {
    error = problem;
    return false;
  }
  levelName_ = LEVELFOR(options.level, game);
  TREE::HEADER* level = levelName_.empty() ? nullptr : game.level(levelName_);
  if (level == nullptr) {
    error = options.level.empty() ? "the game has no level to record" : "the game has no level \"" + options.level + "\"";
    return false;
  }
  const int32_t W = TREE::GETINT(*game.document, "width");
  const int32_t H = TREE::GETINT(*game.document, "hight");
  if (W <= 0 || H <= 0) {
    error = "the game has no size to record (width " + std::to_string(W) + ", height " + std::to_string(H) + ")";
    return false;
  }
  const OPTIONS sized = [&] {
    OPTIONS o = options;
    if (o.width == 0 && o.height == 0) {
      o.width = W;
      o.height = H;
    }
    return o;
  }();
  if (const std::string problem = CHECKOPTIONS(sized); !problem.empty()) {
    error = problem;
    return false;
  }
  width_ = static_cast<int>(sized.width);
  height_ = static_cast<int>(sized.height);
  // 4:2:0 video halves the colour in both directions: an odd side gets one more (black) pixel.
  if (NEEDSEVENSIZE(format_)) {
    width_ += width_ % 2;
    height_ += height_ % 2;
  }
  skip_ = static_cast<int>(SKIPFRAMES(options));
  frames_ = static_cast<int>(RECORDFRAMES(options));
  rendered_ = 0;

  if (!capture_.OPEN(width_, height_, error)) return false;
  const std::string song = TREE::GETSTRING(*level, "MusicFile");
  if (!song.empty() && !openSound(song, error)) {
    capture_.CLOSE();
    return false;
  }
  ENCODERSETTINGS settings;
  settings.path = options.output;
  settings.format = format_;
  settings.width = width_;
  settings.height = height_;
  settings.fps = static_cast<int>(options.fps);
  settings.frames = frames_;
  // Video always has sound (silence without a song); pictures get a .wav only with a song.
  settings.sound = format_ == FORMAT::MP4 || format_ == FORMAT::WEBM ||
               ((format_ == FORMAT::PNG || format_ == FORMAT::PNGSEQUENCE) && stream_ != 0);
  settings.sampleRate = static_cast<int>(SAMPLERATE);
  if (!encoder_.OPEN(settings, error)) {
    capture_.CLOSE();
    sound_.reset();
    stream_ = 0;
    return false;
  }

  savedView_ = TOOLS::VIEW();
  savedSeed_ = SIMRANDOM::SEED();
  savedLevel_ = RENDER::currentLevel;
  TOOLS::SETVIEW(VIEWSTATE{});  // no pointer, nothing held: the recording does not depend on the live view
  savedMark_ = TOOLS::HIGHLIGHTED();
  TOOLS::HIGHLIGHT(TOOLS::PAINTED{});  // the game alone: no selection ring
  SIMRANDOM::SETSEED(options.seed);
  // The level from its start, as Restart gives it, on a clock of one frame per step.
  RENDER::STARTLEVEL(level, RENDER::STARTWAY{1.0 / static_cast<double>(options.fps), false});
  running_ = true;
  return true;
}

bool Recorder::openSound(const std::string& song, std::string& error) {
  sound_ = std::make_unique<AUDIO::FluidLayer>(AUDIO::FluidLayer::Output::None);
  sound_->Init(AUDIO::DEFAULT_DEVICE, SAMPLERATE, 0);
  const std::string fontFile = APP::PROGRAMPATH(TREE::GETSTRING(APP::config, "SoundFont"));
  const uint32_t font = sound_->FontInit(fontFile, 0);
  if (font == 0) {
    error = "cannot load the SoundFont " + fontFile;
    sound_.reset();
    return false;
  }
  const std::string file = APP::PROGRAMPATH(TREE::GETSTRING(APP::config, "MusicFile")) + song;
  stream_ = sound_->MidiStreamCreateFile(file, 0, 0, AUDIO::STREAM_LOOP, 0);
  if (stream_ == 0) {
    error = "cannot open the level's song " + file;
    sound_.reset();
    return false;
  }
  const AUDIO::FONTENTRY entry{font, -1, 0};
  sound_->MidiStreamSetFonts(stream_, &entry, 1);
  sound_->ChannelPlay(stream_, false);
  for (uint32_t channel = 0; channel < 16; ++channel) sound_->MidiStreamEvent(stream_, channel, AUDIO::EVENT_VOLUME, 0);
  return true;
}

int Recorder::FRAME() const { return std::max(0, std::min(rendered_ - skip_, frames_)); }

bool Recorder::STEP() {
  if (!running_ || rendered_ >= skip_ + frames_) return false;
  const int index = rendered_;
  const bool recorded = index >= skip_;
  const bool last = index == skip_ + frames_ - 1;
  // No pointer: moves over the window between frames (the editor's loop runs meanwhile) never reach
  // the tools, so the picture depends on the level, the seed and the frame alone.
  TOOLS::NOPOINTER();
  // One frame's time on the simulation clock, then the frame (a single picture reads only the last).
  SIMCLOCK::STEP();
  capture_.RENDER(recorded && (format_ != FORMAT::PNG || last));

  // This frame's sound: the channel volumes the tools set in it, from its first sample on.
  const double soundStart = now();
  const int64_t count = firstSample(index + 1, options_.fps) - firstSample(index, options_.fps);
  samples_.assign(static_cast<size_t>(count) * 2, 0.0f);
  if (stream_ != 0) {
    for (uint32_t channel = 0; channel < 16; ++channel)
      sound_->MidiStreamEvent(stream_, channel, AUDIO::EVENT_VOLUME, MUSIC::EVENTVALUE(1.0f, MUSICVOLUMES[channel]));
    sound_->RENDER(samples_.data(), static_cast<int>(count));
  }
  if (recorded) encoder_.SOUND(samples_.data(), static_cast<int>(count));
  soundSeconds_ += now() - soundStart;

  ++rendered_;
  std::vector<uint8_t> picture = encoder_.BUFFER();
  while (capture_.TAKE(picture, last)) {
    encoder_.FRAME(std::move(picture));
    picture = encoder_.BUFFER();
  }
  return rendered_ < skip_ + frames_;
}

void Recorder::CLOSE() {
  if (!running_) return;
  while (STEP()) {
  }
  encoder_.CLOSE();
}

bool Recorder::WAIT(std::string& error) {
  if (!running_) {
    error = "nothing is being recorded";
    return false;
  }
  CLOSE();
  running_ = false;
  const bool ok = encoder_.WAIT(error);
  restore();
  return ok;
}

bool Recorder::FINISH(std::string& error) {
  CLOSE();
  return WAIT(error);
}

void Recorder::CANCEL() {
  if (!running_) return;
  running_ = false;
  encoder_.CANCEL();
  restore();
}

// The live view gets its level back from the start, on the running clock, with its own seed.
void Recorder::restore() {
  capture_.CLOSE();
  sound_.reset();
  stream_ = 0;
  SIMRANDOM::SETSEED(savedSeed_);
  SIMCLOCK::RESET();
  TOOLS::SETVIEW(savedView_);
  TOOLS::HIGHLIGHT(savedMark_);
  RENDER::STARTLEVEL(static_cast<TREE::HEADER*>(savedLevel_));
}

TIMES Recorder::times() {
  const ENCODERTIMES encoder = encoder_.TIMES();
  return TIMES{capture_.renderSeconds, capture_.readSeconds, encoder.convert, encoder.encode, soundSeconds_};
}

}  // namespace RECORD
