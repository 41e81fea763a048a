#pragma once
// The tool host: loads the tool libraries of the configured tool folder, keeps them in a list and
// drives them through their entry point Main with numbered messages.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/tree.h"
#include "tools/include/halcyra_tool.h"

// One loaded tool library. Owned by the host.
struct TOOL {
  void* library = nullptr;      // handle from LIBRARY::LOAD
  TOOLMAINPROC main = nullptr;  // the library's Main
  uint32_t texture = 0;         // GL texture made from the tool's "texture" answer; 0 for none
  mutable double seconds = 0.0; // wall time spent in its Main since it was loaded (calls made from
                                // inside another tool's call count for that one)
  TOOL* next = nullptr;
  std::string file;             // its file name in the tool folder
  std::string folder;           // the folder it was loaded from (the configured one or the user's)
  std::string textureName;      // its "texture" answer; empty for none
  TOOLPARAMRANGEPROC paramRange = nullptr;  // its optional ParamRange export; null when it has none
  TOOLWANTSKEYPROC wantsKey = nullptr;      // its optional WantsKey export; null when it has none
};

// Finds, loads, checks and links in every "*.so" of the configuration's "ToolFile" folder and of
// the user's own tools folder (tools/tool_folders.h; a user's file of the same name is loaded in
// place of the configured one, and the log says so). The texture of a tool is loaded from the
// user's textures folder when it holds the answer, else from "TextureFile" + its answer, so a GL
// context must be current. Relative folders are taken from the program directory (APP::PROGRAMPATH).
void LOADTOOLS();

namespace TOOLS {

// Head of the tool list: the library loaded last comes first.
extern TOOL* toolList;

// The view record shared with the tools (and with the renderer, which writes the view rectangle,
// the game size and the mouse fields).
extern VIEWSTATE viewState;
// The view record as it is, given back later (a recording keeps the live view's while it runs), and
// the pointer taken away from the tools (a recording does not depend on where it is).
VIEWSTATE VIEW();
void SETVIEW(const VIEWSTATE& view);
void NOPOINTER();

// Simulation clock value (platform/sim_clock.h) read after the previous frame's message 2; while
// messages 7 to 9 are being sent, the seconds since then (0.0 in the first frame). The painter uses
// it as its time step.
extern double frameClock;

// The tool whose Main is running now and the message it was sent, or a null file between calls.
// Plain memory, written around every call, so that a crash handler can name the tool that crashed.
struct RUNNING {
  const char* volatile file;    // the tool's file name (its record's text)
  volatile intptr_t message;
};
extern RUNNING running;

// The last outermost call that returned, copied as it ends (so that no pointer dangles once the
// tool is gone): a fault found later, in the allocator, may have been caused there.
struct LASTCALL {
  char file[256];
  volatile intptr_t message;
};
extern LASTCALL lastCall;

// One message to one tool, noted in running while it runs; the wall time it takes is added to the
// tool's seconds.
intptr_t SEND(const TOOL* tool, intptr_t message, intptr_t a, intptr_t b, intptr_t c);

// Memory the tools take: around each outermost frame or drawing call (messages 2, 7, 8, 9, 10)
// the process's resident bytes are read and what a call grew them by is added to its tool. Once
// they pass memoryAsk (0: never), memoryPassed is told, on the caller's thread after the call, the
// tool whose calls grew them most and the resident bytes. While holdTools is set those messages
// are not sent, so nothing grows further while the user is asked.
extern std::atomic<uint64_t> memoryAsk;
extern void (*memoryPassed)(const std::string& file, uint64_t resident);
extern std::atomic<bool> holdTools;

// An exception that escapes a tool's Main (or ParamRange) is caught at the boundary: an ERROR line
// names the tool, the message and the exception's text, and the call answers 0. The first such
// failure since the last call, as that line ("" for none).
std::string TAKEFAILURE();

// Changes whenever a tool may have dropped or made instances (messages 0, 1, 3 and 4): what was
// sent to the instances before may be gone.
uint64_t INSTANCEGENERATION();

// Sends message 0 to each tool and releases it, head first, until the list is empty.
void UNLOAD();

// Message 5 (0, "music", volumes) to all tools: the 16 channel volumes they may raise.
void SETMUSIC(float* volumes);

// Message 3 to all tools: they drop every instance.
void RESET();

// The answer of the first tool named toolName to message 4 (its new instance handle); 0 when no
// tool has the name.
int32_t CREATEINSTANCE(const std::string& toolName);

// Message 5 (instance, parameter, value) to the first tool named toolName, if any.
void SETPARAM(const std::string& toolName, int32_t instance, const std::string& parameter, int32_t value);

// The answer of the first tool named toolName to message 6 (key, instance, 0), as it came; 0 when no
// tool has the name. For keys answered with a text this is the tool's pointer: use GETTEXT.
intptr_t GETPARAM(const std::string& toolName, int32_t instance, const std::string& key);

// A text answer of message 6, copied at once ("" for a null answer or no such tool).
std::string GETTEXT(const std::string& toolName, int32_t instance, const std::string& key);

// The tool's "numparam" answer and the name of its parameter k (1 .. NUMPARAM) from "param" k.
int32_t NUMPARAM(const std::string& toolName);
std::string PARAMNAME(const std::string& toolName, int32_t k);

// What the first tool named toolName says of a parameter through its optional ParamRange export.
// known is false for a tool without the export, a parameter it gives no range for, or an answer
// the editor cannot use (least above greatest); a step below 1 is taken as 1, and a help text that
// is not a short line of readable text is left out.
struct PARAMRANGE {
  bool known = false;
  int32_t least = 0, greatest = 0, step = 1, initial = 0;
  int32_t look = TOOL_LOOK_SLIDER;
  std::string help;
};
PARAMRANGE RANGEOF(const std::string& toolName, const std::string& parameter);
// Whether a help text is one line of readable UTF-8 of at most TOOL_HELP_LIMIT bytes.
bool READABLE(const char* text);

// The "Name" answers of the loaded tools in list order.
std::vector<std::string> NAMES();

// Recreates every instance stored in the level subtree (tool name + "[1]", "[2]", ... up to the first
// missing number) and sends it the stored parameters in the subtree's order.
void LOADLEVEL(const TREE::HEADER& level);

// The per-frame pass: messages 2, 7, 8 and 9, with the particle list's head and frameClock.
void FRAME(VIEWSTATE* view);
// Its drawing part alone, messages 7, 8 and 9 with frameClock: the frames of a paused view, in which
// the tools draw their instances as they stand but do not run (no message 2).
void DRAW(VIEWSTATE* view);

// Which instance the view shows as hovered, and which one it marks as selected. A tool paints its
// instances with the painter in messages 7 to 9, one paint per instance in the order of its handles
// 1, 2, 3 ...; the paint that carries handles is the instance under the pointer.
struct PAINTED {
  const TOOL* tool = nullptr;  // null: none
  int32_t instance = 0;        // the ordinal of the paint within its message: the instance handle
};
// The painter reports each paint (its handles) here; true when the instance is the highlighted one.
bool NOTEPAINT(int32_t handles);
// The instance painted with handles in the last frame drawn.
PAINTED HOVERED();
// The instance the painter marks as selected (instance 0: none).
void HIGHLIGHT(const std::string& toolName, int32_t instance);
// The instance marked as selected, and that mark given back as it was (a recording takes it away
// while it draws, so that it shows the game and none of the editor's marks).
PAINTED HIGHLIGHTED();
void HIGHLIGHT(PAINTED marked);

// Message 10 to all tools, while the glow picture is the drawing target.
void BLURPASS();

// ---- Tools that come, change and go while the editor runs --------------------------------------

// Load each library from a private copy of its file, so that a file rewritten in place (same path,
// same inode) is loaded afresh and the running copy is never the one being written. Off by default.
extern bool privateCopies;

// Loads one file of the tool folders (the user's when it holds the name) as LOADTOOLS does (message 1, texture, the same log lines, then
// "toolpaint" and, once SETMUSIC has run, "music") and links it in at *at (the list's head when
// null). Gives the new record, or null when it failed: the ERROR line is logged and nothing stays
// loaded.
TOOL* LOADFILE(const std::string& fileName, TOOL** at = nullptr);

// Takes one tool off the list: message 0, its texture deleted, its library released. Gives the
// link where it was, for a replacement to go to the same place.
TOOL** UNLOADTOOL(TOOL* tool);

// Rebuilds the live instances of the named tools only: message 3 to every tool answering one of the
// names, then, with a level, that level's instances of those names as LOADLEVEL creates them. The
// other tools keep their instances.
void REBUILD(const std::vector<std::string>& names, const TREE::HEADER* level);

}  // namespace TOOLS
