#pragma once
// The audio layer on FluidSynth. A MIDI stream is a FluidSynth MIDI file player feeding a
// synthesizer of its own that plays with the stream's SoundFonts. Output goes to the default SDL
// audio device; where no device can be opened it falls back to SDL's silent "dummy" output, so the
// editor starts (and time runs) without a sound card. With Output::None no device is opened at all
// and the caller pulls samples with RENDER. All calls come from one thread (the editor's
// user-interface thread); only the mixing runs on the device's own thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "music/audio_layer.h"

namespace AUDIO {

class FluidLayer : public Layer {
 public:
  enum class Output { Device, None };

  // The version word: 2.4 in both the full layout (bits 24-31 major, 16-23 minor) and in the
  // low bytes that the player reads.
  static constexpr uint32_t VERSION = 0x02040204;

  explicit FluidLayer(Output output);
  ~FluidLayer() override;
  FluidLayer(const FluidLayer&) = delete;
  FluidLayer& operator=(const FluidLayer&) = delete;

  uint32_t GetVersion() override;
  bool Init(int32_t device, uint32_t frequency, uint32_t flags) override;
  uint32_t PluginLoad(const std::string& path, uint32_t flags) override;
  uint32_t FontInit(const std::string& path, uint32_t flags) override;
  uint32_t MidiStreamCreateFile(const std::string& path, uint64_t offset, uint64_t length,
                                uint32_t flags, uint32_t frequency) override;
  bool MidiStreamSetFonts(uint32_t stream, const FONTENTRY* fonts, uint32_t count) override;
  bool MidiStreamEvent(uint32_t stream, uint32_t channel, uint32_t event, uint32_t value) override;
  bool ChannelPlay(uint32_t stream, bool restart) override;
  bool ChannelStop(uint32_t stream) override;
  uint64_t ChannelGetLength(uint32_t stream) override;
  uint64_t ChannelGetPosition(uint32_t stream) override;
  bool ChannelSetPosition(uint32_t stream, uint64_t position) override;
  bool MusicFree(uint32_t stream) override;
  bool Stop() override;
  bool FontFree(uint32_t font) override;
  bool PluginFree(uint32_t plugin) override;
  bool Free() override;

  // Mixes the next frames of every playing stream into interleaved stereo floats (overwriting
  // out). Only with Output::None; with a device the device pulls the samples itself.
  void RENDER(float* out, int frames);

  // Whether samples go to a real (not the silent fallback) device.
  bool HASDEVICE() const { return deviceIsReal_; }
  uint32_t SAMPLERATE() const { return rate_; }

 private:
  struct Stream;
  static void audioCallback(void* self, uint8_t* bytes, int length);
  void mixLocked(float* out, int frames);
  bool openDevice();
  void closeDevice();
  Stream* findStream(uint32_t handle);

  Output output_;
  std::mutex mutex_;  // guards the stream table against the device's mixing thread
  bool initialised_ = false;
  uint32_t rate_ = 44100;
  uint32_t nextHandle_ = 1;
  uint32_t device_ = 0;
  bool deviceIsReal_ = false;
  bool dummyDriver_ = false;
  std::set<uint32_t> plugins_;
  std::map<uint32_t, std::string> fonts_;
  std::map<uint32_t, std::unique_ptr<Stream>> streams_;
  std::vector<float> left_, right_;
};

}  // namespace AUDIO
