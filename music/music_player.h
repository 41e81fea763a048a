#pragma once
// The music player: a list of players, each a looping MIDI stream whose 16 channel loudnesses are
// the player volume (which can fade linearly) times a factor per channel, re-sent every frame.
#include <cstdint>
#include <string>

#include "music/audio_layer.h"

namespace MUSIC {

struct PLAYER {
  PLAYER* next;           // older player, null at the end
  PLAYER* prev;           // newer player, null for the head
  uint32_t stream;        // 0 = none
  float channelVolume[16];
  float volume;           // during a fade: the value the fade started from
  float target;           // the value a fade ends at
  float fadeSeconds;      // > 0 fading; 0 an instant fade that completes at the next step; < 0 idle
  double fadeStart;       // timer seconds when the fade began; -1 when idle
  double lastUpdate;      // timer seconds at the start of the previous UPDATE
  int32_t releaseWhenFaded;
};

// Starts output and loads the MIDI add-on and the SoundFont (an absolute file name, or one relative
// to the program directory). Logs and returns false on the first failure; what was started stays for SHUTDOWN.
bool INIT(const std::string& soundFont);
void SHUTDOWN();

PLAYER* CREATE();
void RELEASE(PLAYER* player);
void LOAD(PLAYER* player, const std::string& path, bool loop);
// Stops and frees the player's stream, so it plays nothing until the next LOAD (a level with no
// song); logs one INFO line.
void UNLOAD(PLAYER* player);
void PLAY(PLAYER* player);
void STOP(PLAYER* player);
// Takes effect at the next UPDATE. Channels outside 0..15 are ignored.
void SETCHANNELVOLUME(PLAYER* player, int32_t channel, float factor);
void SETVOLUME(PLAYER* player, float volume);
void FADE(PLAYER* player, float target, float seconds);
void FADEOUT(PLAYER* player, float seconds);
// Positions run from 0.0 (start) to 255.0 (end of the stream).
void SETPOSITION(PLAYER* player, float position);
float GETPOSITION(PLAYER* player);
// Per-frame step; may release the player at the end of a fade-out.
void UPDATE(PLAYER* player);
void UPDATEALL();

// The channel-volume event value UPDATE sends for a player volume and a channel factor: their
// product times 100, rounded; 0 for NaN or a negative product. A recording's sound uses it too.
uint32_t EVENTVALUE(float volume, float factor);

// The newest player, null when there is none.
PLAYER* HEAD();

// The audio layer the player calls. By default the FluidSynth layer with output on the default
// device, made on first use; tests install another (nullptr restores the default).
AUDIO::Layer& AUDIOLAYER();
void SETAUDIOLAYER(AUDIO::Layer* layer);

}  // namespace MUSIC
