/*
 * Stands in for a real audio layer by turning each call into a line of text and answering from
 * fields the test sets. Every override formats its arguments and passes them to record, which
 * stores the line, runs the callback and then decides between success and failure. Calls that hand
 * out something new go through handle, which adds a number from the shared counter.
 */
#include "music/recording_audio_layer.h"

#include <sstream>

namespace AUDIO {
namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Writes the values in order with ", " between them: 3, 0, 12 and 100 give "3, 0, 12, 100". The
// separator is empty until the first value is out.
template <typename... T>
std::string join(const T&... values) {
  std::ostringstream out;
  const char* separator = "";
  ((out << separator << values, separator = ", "), ...);
  return out.str();
}

}  // namespace

std::vector<std::string> RecordingLayer::callsNamed(const std::string& name) const {
  std::vector<std::string> out;
  for (const std::string& c : calls_) {
    // Matching the bracket too keeps a name from finding longer ones: "ChannelGet" does not match
    // "ChannelGetLength(3)".
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}

bool RecordingLayer::record(const std::string& name, const std::string& arguments) {
  std::string line = name + "(" + arguments + ")";
  calls_.push_back(line);
  if (onCall) onCall(line);
  // Looked up after the callback, so a callback can still change whether this very call fails. It
  // was given a local copy of the line, so it may also clear the log.
  return failing.count(name) == 0;
}

uint32_t RecordingLayer::handle(const std::string& name, const std::string& arguments) {
  // A failed call uses up no number, so the handles given out stay consecutive.
  return record(name, arguments) ? nextHandle++ : 0;
}

uint32_t RecordingLayer::GetVersion() { return record("GetVersion", "") ? version : 0; }

bool RecordingLayer::Init(int32_t device, uint32_t frequency, uint32_t flags) {
  return record("Init", join(device, frequency, flags));
}

uint32_t RecordingLayer::PluginLoad(const std::string& path, uint32_t flags) {
  return handle("PluginLoad", join(quoted(path), flags));
}

uint32_t RecordingLayer::FontInit(const std::string& path, uint32_t flags) {
  return handle("FontInit", join(quoted(path), flags));
}

uint32_t RecordingLayer::MidiStreamCreateFile(const std::string& path, uint64_t offset,
                                              uint64_t length, uint32_t flags, uint32_t frequency) {
  return handle("MidiStreamCreateFile", join(quoted(path), offset, length, flags, frequency));
}

// Writes the fonts out by value, so a test sees their contents and not an address, as in
// "MidiStreamSetFonts(3, {{2, -1, 0}}, 1)".
bool RecordingLayer::MidiStreamSetFonts(uint32_t stream, const FONTENTRY* fonts, uint32_t count) {
  std::string list = "{";
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) list += ", ";
    list += "{" + join(fonts[i].font, fonts[i].preset, fonts[i].bank) + "}";
  }
  list += "}";
  return record("MidiStreamSetFonts", join(stream, list, count));
}

bool RecordingLayer::MidiStreamEvent(uint32_t stream, uint32_t channel, uint32_t event,
                                     uint32_t value) {
  return record("MidiStreamEvent", join(stream, channel, event, value));
}

bool RecordingLayer::ChannelPlay(uint32_t stream, bool restart) {
  return record("ChannelPlay", join(stream, restart ? 1 : 0));
}

bool RecordingLayer::ChannelStop(uint32_t stream) { return record("ChannelStop", join(stream)); }

uint64_t RecordingLayer::ChannelGetLength(uint32_t stream) {
  return record("ChannelGetLength", join(stream)) ? length : 0;
}

uint64_t RecordingLayer::ChannelGetPosition(uint32_t stream) {
  return record("ChannelGetPosition", join(stream)) ? position : 0;
}

bool RecordingLayer::ChannelSetPosition(uint32_t stream, uint64_t newPosition) {
  // A failing call leaves the old position in place. There is one position for all streams, and it
  // is not checked against length.
  if (!record("ChannelSetPosition", join(stream, newPosition))) return false;
  position = newPosition;
  return true;
}

bool RecordingLayer::MusicFree(uint32_t stream) { return record("MusicFree", join(stream)); }

bool RecordingLayer::Stop() { return record("Stop", ""); }

bool RecordingLayer::FontFree(uint32_t font) { return record("FontFree", join(font)); }

bool RecordingLayer::PluginFree(uint32_t plugin) { return record("PluginFree", join(plugin)); }

bool RecordingLayer::Free() { return record("Free", ""); }

}  // namespace AUDIO
