#include "music/fluid_audio_layer.h"

#include <SDL.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/path_text.h"
#include "music/midi_normalise.h"
#include "music/midi_timing.h"

namespace AUDIO {
namespace {

constexpr int BLOCK = 512;           // frames mixed per synthesizer call
constexpr uint64_t FRAME_BYTES = 4;  // a "byte" position counts 16-bit stereo output
constexpr int VOLUME_CONTROLLER = 7;

std::vector<uint8_t> readWholeFile(const std::string& path) {
  // A folder opens as a stream but throws when read: a level without music names the music folder.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(PATHTEXT::PATH(path), ec)) return {};
  std::ifstream in(PATHTEXT::PATH(path), std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// FluidSynth's own messages. By default it prints each to the standard error as it happens, which a
// paused song turns into a flood (every volume change queued while nothing is mixed reports the
// full queue again). Here each distinct message goes to the log once; the synthesis thread only
// queues it, and the layer's calls on the program's thread write the queue out (the log is not
// written from two threads).
std::mutex messageMutex;
std::set<std::string> messagesTold;
std::vector<std::string> messagesWaiting;

void takeMessage(int level, const char* message, void*) {
  const char* kind = level <= FLUID_ERR ? "error" : level == FLUID_WARN ? "warning" : "note";
  const std::string text = std::string("FluidSynth ") + kind + ": " + (message != nullptr ? message : "");
  std::lock_guard<std::mutex> lock(messageMutex);
  if (messagesTold.insert(text).second) messagesWaiting.push_back(text);
}

void routeMessages() {
  static std::once_flag routed;
  std::call_once(routed, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO}) fluid_set_log_function(level, takeMessage, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  });
}

void tellMessages() {
  std::vector<std::string> waiting;
  {
    std::lock_guard<std::mutex> lock(messageMutex);
    waiting.swap(messagesWaiting);
  }
  for (const std::string& text : waiting) LOG::INFO("AUDIO.FLUIDSYNTH", text + " (told once)");
}

// Writes out FluidSynth's messages when the layer's call that may have caused them returns.
struct TELLMESSAGES {
  TELLMESSAGES() = default;
  ~TELLMESSAGES() { tellMessages(); }
  TELLMESSAGES(const TELLMESSAGES&) = delete;
  TELLMESSAGES& operator=(const TELLMESSAGES&) = delete;
};

fluid_settings_t* newSettings(uint32_t rate) {
  fluid_settings_t* settings = new_fluid_settings();
  if (settings == nullptr) return nullptr;
  fluid_settings_setnum(settings, "synth.sample-rate", rate);
  // The default gain leaves General MIDI songs near -36 dBFS; this brings a full mix to about
  // -22 dBFS with room for channels raised above 100.
  fluid_settings_setnum(settings, "synth.gain", 0.8);
  // The player keeps the channel volumes it was sent across the loop instead of resetting them.
  fluid_settings_setint(settings, "player.reset-synth", 0);
  return settings;
}

// Plays the first moments of a song on a synthesizer of its own (no SoundFont, nothing heard) with
// a player that does not loop: the player reads the file at its first frames. True when the file
// loaded; ticks is the song's length as the player counts it.
bool loadsOnItsOwn(fluid_settings_t* settings, const std::vector<uint8_t>& bytes, int& ticks) {
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (synth == nullptr) return false;
  fluid_player_t* player = new_fluid_player(synth);
  bool loaded = false;
  if (player != nullptr && fluid_player_add_mem(player, bytes.data(), bytes.size()) == FLUID_OK) {
    // The events go nowhere: a synthesizer without a font would only warn about them.
    fluid_player_set_playback_callback(player, [](void*, fluid_midi_event_t*) { return FLUID_OK; }, nullptr);
    fluid_player_set_loop(player, 1);
    fluid_player_play(player);
    float left[64], right[64];
    fluid_synth_write_float(synth, 64, left, 0, 1, right, 0, 1);
    ticks = fluid_player_get_total_ticks(player);
    // A file that fails to load leaves the player done with no ticks; a song of no length that
    // did load is still playing.
    loaded = ticks > 0 || fluid_player_get_status(player) == FLUID_PLAYER_PLAYING;
  }
  if (player != nullptr) delete_fluid_player(player);
  delete_fluid_synth(synth);
  return loaded;
}

}  // namespace

struct FluidLayer::Stream {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_player_t* player = nullptr;
  MidiTiming timing;
  uint32_t rate = 44100;
  bool started = false;  // the player has been told to play once
  bool playing = false;  // frames are being mixed
  int64_t seekTick = -1; // a seek not yet handed to the player
  std::vector<int> fontIds;

  ~Stream() {
    if (player != nullptr) delete_fluid_player(player);
    if (synth != nullptr) delete_fluid_synth(synth);
    if (settings != nullptr) delete_fluid_settings(settings);
  }

  uint64_t bytesAt(uint32_t tick) const {
    return static_cast<uint64_t>(std::llround(timing.secondsAt(tick) * rate)) * FRAME_BYTES;
  }
  uint32_t tickAtBytes(uint64_t bytes) const {
    return timing.tickAt(static_cast<double>(bytes / FRAME_BYTES) / rate);
  }
  uint32_t currentTick() const {
    if (seekTick >= 0) return static_cast<uint32_t>(seekTick);
    int tick = fluid_player_get_current_tick(player);
    return static_cast<uint32_t>(std::clamp<int64_t>(tick, 0, timing.totalTicks));
  }

  // The player accepts a seek only once it has read the file (at its first mixed frames) or
  // before it was ever started.
  void applySeek() {
    if (seekTick < 0) return;
    bool fileRead = fluid_player_get_total_ticks(player) > 0;
    if (fileRead || fluid_player_get_status(player) == FLUID_PLAYER_READY || timing.totalTicks == 0) {
      if (fluid_player_seek(player, static_cast<int>(seekTick)) == FLUID_OK || timing.totalTicks == 0) {
        seekTick = -1;
      }
    }
  }
};

FluidLayer::FluidLayer(Output output) : output_(output), left_(BLOCK), right_(BLOCK) { routeMessages(); }

FluidLayer::~FluidLayer() { Free(); }

uint32_t FluidLayer::GetVersion() { return VERSION; }

bool FluidLayer::Init(int32_t device, uint32_t frequency, uint32_t flags) {
  if (initialised_ || frequency == 0) return false;
  if (device != DEFAULT_DEVICE) return false;  // only the default device is offered
  rate_ = frequency;
  initialised_ = true;
  if (output_ == Output::Device) openDevice();
  return true;
}

bool FluidLayer::openDevice() {
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rate_);
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &FluidLayer::audioCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ != 0) {
      deviceIsReal_ = true;
      SDL_PauseAudioDevice(device_, 0);
      return true;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // No sound card: SDL's silent output still pulls frames at the real rate, so songs advance.
  if (SDL_AudioInit("dummy") == 0) {
    dummyDriver_ = true;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ != 0) {
      SDL_PauseAudioDevice(device_, 0);
      return true;
    }
    SDL_AudioQuit();
    dummyDriver_ = false;
  }
  return false;
}

void FluidLayer::closeDevice() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (dummyDriver_) {
    SDL_AudioQuit();
  } else if (deviceIsReal_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  dummyDriver_ = false;
  deviceIsReal_ = false;
}

void FluidLayer::audioCallback(void* self, uint8_t* bytes, int length) {
  auto* layer = static_cast<FluidLayer*>(self);
  std::lock_guard<std::mutex> lock(layer->mutex_);
  layer->mixLocked(reinterpret_cast<float*>(bytes), length / static_cast<int>(2 * sizeof(float)));
}

void FluidLayer::RENDER(float* out, int frames) {
  TELLMESSAGES tell;
  std::lock_guard<std::mutex> lock(mutex_);
  mixLocked(out, frames);
}

void FluidLayer::mixLocked(float* out, int frames) {
  for (int done = 0; done < frames; done += BLOCK) {
    int n = std::min(BLOCK, frames - done);
    std::fill_n(left_.data(), n, 0.0f);
    std::fill_n(right_.data(), n, 0.0f);
    for (auto& [handle, stream] : streams_) {
      if (!stream->playing) continue;
      stream->applySeek();
      float* buffers[2] = {left_.data(), right_.data()};
      fluid_synth_process(stream->synth, n, 0, nullptr, 2, buffers);  // adds to the buffers
    }
    for (int i = 0; i < n; ++i) {
      out[2 * (done + i)] = std::clamp(left_[i], -1.0f, 1.0f);
      out[2 * (done + i) + 1] = std::clamp(right_[i], -1.0f, 1.0f);
    }
  }
}

uint32_t FluidLayer::PluginLoad(const std::string& path, uint32_t flags) {
  // MIDI synthesis is built in: the add-on is there as soon as the synthesizer can be set up.
  fluid_settings_t* probe = new_fluid_settings();
  if (probe == nullptr) return 0;
  delete_fluid_settings(probe);
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t handle = nextHandle_++;
  plugins_.insert(handle);
  return handle;
}

uint32_t FluidLayer::FontInit(const std::string& path, uint32_t flags) {
  TELLMESSAGES tell;
  if (!fluid_is_soundfont(path.c_str())) return 0;
  // Opened once here so that a damaged font fails now rather than silently in every stream.
  fluid_settings_t* settings = newSettings(rate_);
  if (settings == nullptr) return 0;
  fluid_synth_t* synth = new_fluid_synth(settings);
  bool loaded = synth != nullptr && fluid_synth_sfload(synth, path.c_str(), 0) != FLUID_FAILED;
  if (synth != nullptr) delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  if (!loaded) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t handle = nextHandle_++;
  fonts_[handle] = path;
  return handle;
}

uint32_t FluidLayer::MidiStreamCreateFile(const std::string& path, uint64_t offset, uint64_t length,
                                          uint32_t flags, uint32_t frequency) {
  TELLMESSAGES tell;
  if (!initialised_) return 0;
  std::vector<uint8_t> bytes = readWholeFile(path);
  if (offset > bytes.size()) return 0;
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  if (length != 0 && length < bytes.size()) bytes.resize(length);
  // The loader refuses some valid files as they are; it gets a plain copy of every song.
  std::optional<std::vector<uint8_t>> song = normaliseMidi(bytes);
  if (!song) return 0;
  bytes = std::move(*song);
  std::optional<MidiTiming> timing = readMidiTiming(bytes);
  if (!timing) return 0;

  auto stream = std::make_unique<Stream>();
  stream->timing = *timing;
  stream->rate = frequency != 0 ? frequency : rate_;
  stream->settings = newSettings(stream->rate);
  if (stream->settings == nullptr) return 0;
  stream->synth = new_fluid_synth(stream->settings);
  if (stream->synth == nullptr) return 0;
  stream->player = new_fluid_player(stream->synth);
  if (stream->player == nullptr) return 0;
  // A looping player whose file fails to load retries it for ever inside the mixing call, and one
  // whose song lasts no time at all restarts it for ever: so the file is first loaded once on its
  // own, and only a song that loads and lasts is looped.
  int loadedTicks = 0;
  if (!loadsOnItsOwn(stream->settings, bytes, loadedTicks)) return 0;
  if (fluid_player_add_mem(stream->player, bytes.data(), bytes.size()) != FLUID_OK) return 0;
  const bool loop = (flags & STREAM_LOOP) != 0 && loadedTicks > 0 && timing->totalTicks > 0;
  fluid_player_set_loop(stream->player, loop ? -1 : 1);

  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t handle = nextHandle_++;
  streams_[handle] = std::move(stream);
  return handle;
}

FluidLayer::Stream* FluidLayer::findStream(uint32_t handle) {
  auto it = streams_.find(handle);
  return it == streams_.end() ? nullptr : it->second.get();
}

bool FluidLayer::MidiStreamSetFonts(uint32_t stream, const FONTENTRY* fonts, uint32_t count) {
  TELLMESSAGES tell;
  Stream* s = nullptr;
  std::vector<std::string> paths;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    s = findStream(stream);
    if (s == nullptr || (count > 0 && fonts == nullptr)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      auto font = fonts_.find(fonts[i].font);
      // Only whole fonts are offered: every preset, in the font's own banks.
      if (font == fonts_.end() || fonts[i].preset != -1) return false;
      paths.push_back(font->second);
    }
  }
  // Loading a font takes a while; the synthesizer guards itself, and streams are only freed on
  // this thread, so the device keeps mixing meanwhile.
  for (int id : s->fontIds) fluid_synth_sfunload(s->synth, id, 0);
  s->fontIds.clear();
  // The first entry wins where fonts overlap, so it is loaded last (on top of the stack).
  for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
    int id = fluid_synth_sfload(s->synth, path->c_str(), 1);
    if (id == FLUID_FAILED) return false;
    s->fontIds.push_back(id);
  }
  return true;
}

bool FluidLayer::MidiStreamEvent(uint32_t stream, uint32_t channel, uint32_t event, uint32_t value) {
  TELLMESSAGES tell;
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = findStream(stream);
  if (s == nullptr || channel > 15 || event != EVENT_VOLUME) return false;
  return fluid_synth_cc(s->synth, static_cast<int>(channel), VOLUME_CONTROLLER,
                        static_cast<int>(std::min<uint32_t>(value, 127))) == FLUID_OK;
}

bool FluidLayer::ChannelPlay(uint32_t stream, bool restart) {
  TELLMESSAGES tell;
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = findStream(stream);
  if (s == nullptr) return false;
  if (restart) s->seekTick = 0;
  if (!s->started) {
    s->applySeek();  // still allowed at any tick before the first play
    fluid_player_play(s->player);
    s->started = true;
  }
  s->playing = true;
  return true;
}

bool FluidLayer::ChannelStop(uint32_t stream) {
  TELLMESSAGES tell;
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = findStream(stream);
  if (s == nullptr) return false;
  s->playing = false;  // frozen where it is; play resumes from there
  return true;
}

uint64_t FluidLayer::ChannelGetLength(uint32_t stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = findStream(stream);
  return s == nullptr ? 0 : s->bytesAt(s->timing.totalTicks);
}

uint64_t FluidLayer::ChannelGetPosition(uint32_t stream) {
  TELLMESSAGES tell;
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = findStream(stream);
  return s == nullptr ? 0 : s->bytesAt(s->currentTick());
}

bool FluidLayer::ChannelSetPosition(uint32_t stream, uint64_t position) {
  TELLMESSAGES tell;
  std::lock_guard<std::mutex> lock(mutex_);
  Stream* s = findStream(stream);
  if (s == nullptr || position > s->bytesAt(s->timing.totalTicks)) return false;
  s->seekTick = s->tickAtBytes(position);
  return true;
}

bool FluidLayer::MusicFree(uint32_t stream) {
  TELLMESSAGES tell;
  std::lock_guard<std::mutex> lock(mutex_);
  return streams_.erase(stream) > 0;
}

bool FluidLayer::Stop() {
  if (!initialised_) return false;
  if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
  return true;
}

bool FluidLayer::FontFree(uint32_t font) {
  std::lock_guard<std::mutex> lock(mutex_);
  return fonts_.erase(font) > 0;
}

bool FluidLayer::PluginFree(uint32_t plugin) {
  std::lock_guard<std::mutex> lock(mutex_);
  return plugins_.erase(plugin) > 0;
}

bool FluidLayer::Free() {
  if (!initialised_) return false;
  closeDevice();  // the mixing thread has ended once this returns
  std::lock_guard<std::mutex> lock(mutex_);
  streams_.clear();
  fonts_.clear();
  plugins_.clear();
  initialised_ = false;
  return true;
}

}  // namespace AUDIO
