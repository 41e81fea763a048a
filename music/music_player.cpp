/*
 * Keeps a linked list of players and drives each one's stream through a replaceable audio layer.
 * Volume and fade calls only change a player's fields; UPDATE works out the current loudness from
 * them and sends it as sixteen channel events. INIT comes before LOAD, because LOAD gives every
 * stream the font handle that INIT stored. The list head, the plugin and font handles and the
 * installed layer are shared by all players.
 */
#include "music/music_player.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "music/fluid_audio_layer.h"
#include "platform/timer.h"

namespace MUSIC {
namespace {

constexpr uint32_t OUTPUT_RATE = 44100;
constexpr uint32_t MINIMUM_VERSION = 0x20002;
constexpr double VOLUME_SCALE = 100.0;
constexpr double POSITION_SCALE = 255.0;
constexpr const char* PLUGIN_FILE = "bassmidi.dll";

uint32_t pluginHandle = 0;
uint32_t fontHandle = 0;
// The newest player; changed only by CREATE and RELEASE.
PLAYER* head = nullptr;
// Null means that the default layer is used.
AUDIO::Layer* installedLayer = nullptr;

float clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

// The fade's fraction at the previous step.
float fadeFraction(const PLAYER* p) {
  // Callers make sure fadeSeconds is above 0, as it is the divisor. A fade begun at 10.0 for 2
  // seconds, with the last step at 10.5, gives 0.25. Right after FADE the last step is usually
  // older than the start, and the clamp turns that negative fraction into 0.
  return clamp01(static_cast<float>((p->lastUpdate - p->fadeStart) / p->fadeSeconds));
}

float mix(const PLAYER* p, float t) { return (1.0f - t) * p->volume + t * p->target; }

}  // namespace

// The event value for a loudness; tools may write any float, so NaN and huge values are kept
// from reaching an integer conversion.
uint32_t EVENTVALUE(float volume, float factor) {
  double x = static_cast<double>(volume) * static_cast<double>(factor) * VOLUME_SCALE;
  // The negated test also catches NaN, which x <= 0.0 would let through. The cap below brings
  // infinity down to a value that fits the result type.
  if (!(x > 0.0)) return 0;
  if (x > 1.0e9) x = 1.0e9;
  return static_cast<uint32_t>(std::llround(x));
}

AUDIO::Layer& AUDIOLAYER() {
  if (installedLayer != nullptr) return *installedLayer;
  // Built on the first call that finds no installed layer, so a test that installs its own
  // beforehand does not create the device layer.
  static AUDIO::FluidLayer defaultLayer(AUDIO::FluidLayer::Output::Device);
  return defaultLayer;
}

// Only the pointer is kept: the caller owns the layer and must keep it alive while it is
// installed.
void SETAUDIOLAYER(AUDIO::Layer* layer) { installedLayer = layer; }

PLAYER* HEAD() { return head; }

bool INIT(const std::string& soundFont) {
  AUDIO::Layer& audio = AUDIOLAYER();
  uint32_t version = audio.GetVersion();
  LOG::INFO("MUSIC.INIT", "BASS_Version: " + std::to_string((version >> 8) & 0xFF) + "." +
                              std::to_string(version & 0xFF));
  if (version < MINIMUM_VERSION) {
    LOG::ERROR("MUSIC.INIT", "Bass Version must be higher or 2.2");
    return false;
  }
  if (!audio.Init(AUDIO::DEFAULT_DEVICE, OUTPUT_RATE, 0)) {
    LOG::ERROR("MUSIC.INIT", "Bass Init failed");
    return false;
  }
  pluginHandle = audio.PluginLoad(APP::PROGRAMDIR() + "/" + PLUGIN_FILE, 0);
  if (pluginHandle == 0) {
    LOG::ERROR("MUSIC.INIT", "Bassmidi Init failed");
    return false;
  }
  fontHandle = audio.FontInit(APP::PROGRAMPATH(soundFont), 0);
  if (fontHandle == 0) {
    LOG::ERROR("MUSIC.INIT", "Bassmidi Font load failed");
    return false;
  }
  return true;
}

// Undoes INIT in reverse order, font, then plugin, then output. The player list is left as it is.
void SHUTDOWN() {
  AUDIO::Layer& audio = AUDIOLAYER();
  audio.Stop();
  audio.FontFree(fontHandle);
  audio.PluginFree(pluginHandle);
  audio.Free();
  // Forgotten so that a later start does not free them a second time.
  fontHandle = 0;
  pluginHandle = 0;
}

PLAYER* CREATE() {
  // Zeroed memory supplies the null links, the absent stream and the cleared release flag. No
  // constructor runs, so PLAYER must stay a plain struct, and RELEASE pairs this with free.
  PLAYER* p = static_cast<PLAYER*>(std::calloc(1, sizeof(PLAYER)));
  if (p == nullptr) throw std::bad_alloc();
  for (float& v : p->channelVolume) v = 1.0f;
  SETVOLUME(p, 1.0f);
  p->next = head;
  if (head != nullptr) head->prev = p;
  head = p;
  return p;
}

// Unlinks the player from both neighbours and moves the head on if it was the newest. The pointer
// is dead afterwards.
void RELEASE(PLAYER* player) {
  STOP(player);
  AUDIOLAYER().MusicFree(player->stream);
  if (player->prev != nullptr) player->prev->next = player->next;
  if (player->next != nullptr) player->next->prev = player->prev;
  if (head == player) head = player->next;
  std::free(player);
}

// Replaces the current stream but does not start the new one; that takes PLAY. Volume, channel
// factors and a running fade belong to the player and carry over. On failure the stream stays 0
// and only the log tells.
void LOAD(PLAYER* player, const std::string& path, bool loop) {
  AUDIO::Layer& audio = AUDIOLAYER();
  if (player->stream != 0) {
    STOP(player);
    audio.MusicFree(player->stream);
    player->stream = 0;
  }
  LOG::INFO("MUSIC.LOAD", "Midi opened" + LOG::QUOTED(path));
  player->stream = audio.MidiStreamCreateFile(path, 0, 0, loop ? AUDIO::STREAM_LOOP : 0, 0);
  if (player->stream == 0) LOG::ERROR("MUSIC.LOAD", "Midi opened failed " + LOG::QUOTED(path));
  AUDIO::FONTENTRY font{fontHandle, -1, 0};
  audio.MidiStreamSetFonts(player->stream, &font, 1);
}

void UNLOAD(PLAYER* player) {
  if (player->stream != 0) {
    STOP(player);
    AUDIOLAYER().MusicFree(player->stream);
    player->stream = 0;
  }
  LOG::INFO("MUSIC.UNLOAD", "No song: music stopped");
}

void PLAY(PLAYER* player) { AUDIOLAYER().ChannelPlay(player->stream, false); }

void STOP(PLAYER* player) { AUDIOLAYER().ChannelStop(player->stream); }

void SETCHANNELVOLUME(PLAYER* player, int32_t channel, float factor) {
  if (channel < 0 || channel > 15) return;
  player->channelVolume[channel] = factor;
}

// Also cancels a running fade, since negative fadeSeconds means idle.
void SETVOLUME(PLAYER* player, float volume) {
  player->volume = volume;
  player->target = volume;
  player->fadeSeconds = -1.0f;
  player->fadeStart = -1.0;
}

void FADE(PLAYER* player, float target, float seconds) {
  // A new fade starts from the loudness reached so far, so there is no jump: halfway from 1 to 0
  // it starts at 0.5. This must be worked out before the start time and target are overwritten
  // below.
  float c = player->volume;
  if (player->fadeSeconds > 0.0f) c = mix(player, fadeFraction(player));
  player->fadeStart = TIMER::SECONDS();
  player->target = target;
  if (seconds > 0.0f) {
    player->volume = c;
    player->fadeSeconds = seconds;
  } else {
    // A fade of no length acts at once and completes at the next step.
    player->volume = target;
    player->fadeSeconds = 0.0f;
  }
}

void FADEOUT(PLAYER* player, float seconds) {
  FADE(player, 0.0f, seconds);
  // Looked at only when a fade completes in UPDATE, so the player stays in the list until then.
  player->releaseWhenFaded = -1;
}

void SETPOSITION(PLAYER* player, float position) {
  AUDIO::Layer& audio = AUDIOLAYER();
  // Outside 0..255 the byte position would be negative or past the end.
  double p = std::isnan(position) ? 0.0 : std::fmin(std::fmax(position, 0.0f), POSITION_SCALE);
  uint64_t length = audio.ChannelGetLength(player->stream);
  // Scales to the stream's length: position 127.5 in a stream of 1000 bytes gives byte 500.
  double bytes = std::round(static_cast<double>(length) * p / POSITION_SCALE);
  audio.ChannelSetPosition(player->stream, static_cast<uint64_t>(bytes));
}

float GETPOSITION(PLAYER* player) {
  AUDIO::Layer& audio = AUDIOLAYER();
  uint64_t position = audio.ChannelGetPosition(player->stream);
  uint64_t length = audio.ChannelGetLength(player->stream);
  // Without a length the division below would have no meaning.
  if (length == 0) return 0.0f;
  return static_cast<float>(POSITION_SCALE *
                            (static_cast<double>(position) / static_cast<double>(length)));
}

// The fade is measured at the previous step's time, because lastUpdate is renewed only after the
// fraction is taken.
void UPDATE(PLAYER* player) {
  double now = TIMER::SECONDS();
  float v = player->volume;
  if (player->fadeSeconds >= 0.0f) {
    float t = player->fadeSeconds > 0.0f ? fadeFraction(player) : 1.0f;
    v = mix(player, t);
    // An exact comparison works here, because the clamp returns exactly 1 once the fade time has
    // passed. The target is then in v and is still sent below.
    if (t == 1.0f) {
      player->volume = player->target;
      player->fadeSeconds = -1.0f;
      player->fadeStart = -1.0;
      if (player->releaseWhenFaded != 0) {
        // This frees the player, so nothing after it may touch the player, not even to send the
        // final volume.
        RELEASE(player);
        return;
      }
    }
  }
  player->lastUpdate = now;
  AUDIO::Layer& audio = AUDIOLAYER();
  for (uint32_t c = 0; c < 16; ++c) {
    audio.MidiStreamEvent(player->stream, c, AUDIO::EVENT_VOLUME, EVENTVALUE(v, player->channelVolume[c]));
  }
}

void UPDATEALL() {
  PLAYER* p = head;
  while (p != nullptr) {
    // Read before UPDATE, which may free p at the end of a fade-out.
    PLAYER* next = p->next;
    UPDATE(p);
    p = next;
  }
}

}  // namespace MUSIC
