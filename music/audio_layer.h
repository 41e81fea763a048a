#pragma once
// The audio library as the music player sees it: exactly the calls the player makes, with the
// values it passes and relies on. Handles are 32-bit and 0 means "none" or "failed".
#include <cstdint>
#include <string>

namespace AUDIO {

// Stream creation flag: loop the file for ever.
constexpr uint32_t STREAM_LOOP = 4;
// Stream event type: MIDI channel volume (controller 7), value 0..127.
constexpr uint32_t EVENT_VOLUME = 12;
// Output device number that means "the system's default device".
constexpr int32_t DEFAULT_DEVICE = -1;

// One SoundFont assignment of a stream: preset -1 means every preset of the font.
struct FONTENTRY {
  uint32_t font;
  int32_t preset;
  int32_t bank;
};

class Layer {
 public:
  virtual ~Layer() = default;

  // Version word; the player reads bits 8-15 as major and 0-7 as minor.
  virtual uint32_t GetVersion() = 0;
  // Starts audio output on a device at a sample rate; false on failure.
  virtual bool Init(int32_t device, uint32_t frequency, uint32_t flags) = 0;
  // Loads the MIDI add-on from a file path; its handle, or 0.
  virtual uint32_t PluginLoad(const std::string& path, uint32_t flags) = 0;
  // Opens a SoundFont file; its handle, or 0.
  virtual uint32_t FontInit(const std::string& path, uint32_t flags) = 0;
  // Opens a MIDI file as a stream (length 0 = the whole file; frequency 0 = the output's rate);
  // its handle, or 0.
  virtual uint32_t MidiStreamCreateFile(const std::string& path, uint64_t offset, uint64_t length,
                                        uint32_t flags, uint32_t frequency) = 0;
  virtual bool MidiStreamSetFonts(uint32_t stream, const FONTENTRY* fonts, uint32_t count) = 0;
  virtual bool MidiStreamEvent(uint32_t stream, uint32_t channel, uint32_t event, uint32_t value) = 0;
  // Starts or resumes (restart = false) a stream.
  virtual bool ChannelPlay(uint32_t stream, bool restart) = 0;
  // Pauses a stream where it is.
  virtual bool ChannelStop(uint32_t stream) = 0;
  // Length and position in bytes of 16-bit stereo output; proportional to playing time.
  virtual uint64_t ChannelGetLength(uint32_t stream) = 0;
  virtual uint64_t ChannelGetPosition(uint32_t stream) = 0;
  virtual bool ChannelSetPosition(uint32_t stream, uint64_t position) = 0;
  virtual bool MusicFree(uint32_t stream) = 0;
  // Stops all output.
  virtual bool Stop() = 0;
  virtual bool FontFree(uint32_t font) = 0;
  virtual bool PluginFree(uint32_t plugin) = 0;
  // Closes the output and frees everything still open.
  virtual bool Free() = 0;
};

}  // namespace AUDIO
