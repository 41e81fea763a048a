#pragma once
// An audio layer for tests: it logs every call with its arguments as one text line, such as
// "MidiStreamEvent(3, 0, 12, 100)", and answers from values the test sets. Any call can be told
// to fail: it is still logged and answers 0 or false.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "music/audio_layer.h"

namespace AUDIO {

class RecordingLayer : public Layer {
 public:
  // Answered by GetVersion.
  uint32_t version = 0x02040204;
  // Answered by ChannelGetLength; ChannelSetPosition stores what ChannelGetPosition answers.
  uint64_t length = 0;
  uint64_t position = 0;
  // Handles given out by PluginLoad, FontInit and MidiStreamCreateFile, one counter for all.
  uint32_t nextHandle = 1;
  // Names of the calls that fail, e.g. {"Init", "FontInit"}.
  std::set<std::string> failing;
  // Runs after each call is logged, with its line.
  std::function<void(const std::string&)> onCall;

  const std::vector<std::string>& calls() const { return calls_; }
  // The logged lines of calls with this name, in order.
  std::vector<std::string> callsNamed(const std::string& name) const;
  void clear() { calls_.clear(); }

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

 private:
  // Logs the call and tells whether it succeeds.
  bool record(const std::string& name, const std::string& arguments);
  uint32_t handle(const std::string& name, const std::string& arguments);
  std::vector<std::string> calls_;
};

}  // namespace AUDIO
