// Any bytes as a level's song: opened through the audio layer on FluidSynth with the shipped
// SoundFont, looped, and a second of samples rendered. A song that makes the mixing hang is a
// finding (libFuzzer's per-input time limit, or the replay's).
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "music/fluid_audio_layer.h"

namespace {

struct Audio {
  AUDIO::FluidLayer layer{AUDIO::FluidLayer::Output::None};
  uint32_t font = 0;
  Audio() {
    if (!layer.Init(AUDIO::DEFAULT_DEVICE, 44100, 0)) std::abort();
    font = layer.FontInit(FUZZ_SOUNDFONT, 0);
    if (font == 0) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Audio audio;
  FuzzFile file(data, size);
  const uint32_t stream = audio.layer.MidiStreamCreateFile(file.path(), 0, 0, AUDIO::STREAM_LOOP, 0);
  if (stream == 0) return 0;
  const AUDIO::FONTENTRY entry{audio.font, -1, 0};
  audio.layer.MidiStreamSetFonts(stream, &entry, 1);
  audio.layer.ChannelPlay(stream, false);
  std::vector<float> samples(2 * 4410);
  for (int i = 0; i < 10; ++i) audio.layer.RENDER(samples.data(), 4410);
  audio.layer.ChannelGetPosition(stream);
  audio.layer.MusicFree(stream);
  return 0;
}
