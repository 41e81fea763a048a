#pragma once
// What a check asks for: the tool freshly loaded in this child process and driven as the editor
// drives it (messages, the view record, the music volumes), the checker's own particle list, and a
// painter that checks what a tool hands it instead of drawing. Not here: the checks themselves
// (checks.cpp) and the child processes they run in (check_runner).
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tools/include/halcyra_tool.h"
#include "toolcheck/check_runner.h"

namespace TOOLCHECK {

struct SETUP;

std::string INQUOTES(const std::string& text);
std::string PLURAL(int n, const char* one);
bool UNIT(float v);  // within 0..1

// Faults found by a check: the first few are told, each once.
class FAULTS {
 public:
  void add(const std::string& fault);
  bool any() const { return count_ != 0; }
  std::string text() const;

 private:
  std::vector<std::string> all_;
  int count_ = 0;
};

// The checker's own particles, and what a tool linked in beside them.
class PARTICLELIST {
 public:
  // Records of the checker's own, alive and well, slow enough to stay in the view.
  void fill(int count);
  // After message 2: the records the tool linked in are sound, and ours are all still there.
  void inspect(FAULTS& faults) const;
  // The editor's part: the tool's new records are taken (freed), the checker's own stay.
  void tidy();
  PARTICLE* head = nullptr;

 private:
  std::vector<PARTICLE*> ours_;
  std::set<const PARTICLE*> ourSet_;
};

// One call of the painter: where, and with which pulse (the instance's own).
struct PAINT {
  int32_t x = 0, y = 0;
  const float* pulse = nullptr;
};

// What the editor's painter saw of a tool's calls.
struct PAINTED {
  FAULTS faults;
  int calls = 0;
  // The paints of the last frame's messages 7, 8 and 9, each in the order they came.
  std::vector<PAINT> byMessage[3];
};

// What the editor's shape painter saw of a tool's calls (tools that asked for "toolshape").
struct SHAPED {
  bool asked = false;  // the tool's WantsKey answered 1 for "toolshape" and was handed the painter
  FAULTS faults;
  int calls = 0;
};

// The 16 channel volumes handed with "music", between guards that a tool must leave alone.
struct VOLUMERECORD {
  static constexpr int GUARD = 16;
  static constexpr float UNTOUCHED = -12345.0f;
  float before[GUARD];
  float channels[TOOL_MUSIC_CHANNELS];
  float after[GUARD];
  VOLUMERECORD();
  // What the tool wrote outside the channels since the last look ("wrote MUSICVOLUMES[16], past the
  // 16 channels"), the guards then made whole again; "" when nothing.
  std::string overrun();
};

class TOOLFIXTURE {
 public:
  TOOLFIXTURE(REPORTER& reporter, const SETUP& setup);
  ~TOOLFIXTURE();
  TOOLFIXTURE(const TOOLFIXTURE&) = delete;
  TOOLFIXTURE& operator=(const TOOLFIXTURE&) = delete;

  // Loads the library and sends 1, then "toolpaint" (and "toolshape" when its WantsKey asks for it)
  // and "music". False, with the reason, when the
  // tool cannot be loaded or refuses.
  bool open(std::string& failure);
  // Message 0 and the library released.
  void unload();

  // An export of the library beside Main (an optional one), or null.
  void* symbol(const char* name) const;

  intptr_t send(int message, intptr_t a, intptr_t b, intptr_t c, const std::string& context = "");
  intptr_t get(const std::string& key, intptr_t instance);
  void set(intptr_t instance, const std::string& key, intptr_t value);
  // Message 3, then up to count instances; gives how many the tool made.
  int instances(int count);
  int made = 0;  // how many instances the last instances() made
  // One frame: 10, then 2, then (when drawing) 7, 8, 9, as the editor sends them.
  void frame(bool draw, const std::string& context);

  const SETUP& setup;
  intptr_t loadAnswer = 0;
  VOLUMERECORD music;
  float* const volumes = music.channels;
  PARTICLELIST list;
  PAINTED painted;
  SHAPED shaped;

 private:
  friend void PAINTERCALLED(PAINTITEM* item, VIEWSTATE* view);
  friend void SHAPECALLED(const SHAPEITEM* item, VIEWSTATE* view);
  REPORTER& reporter_;
  void* library_ = nullptr;
  TOOLMAINPROC main_ = nullptr;
  int inMessage_ = -1;
  VIEWSTATE view_;
};

// The painter handed to tools (a plain function: it finds the fixture of this process).
void PAINTERCALLED(PAINTITEM* item, VIEWSTATE* view);
// The shape painter handed with "toolshape" to the tools that ask for it.
void SHAPECALLED(const SHAPEITEM* item, VIEWSTATE* view);

}  // namespace TOOLCHECK
