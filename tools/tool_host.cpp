#include "tools/tool_host.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>

#include "foundation/app_state.h"
#include "foundation/log.h"
#include "platform/file_list.h"
#include "platform/library.h"
#include "platform/process_memory.h"
#include "platform/sim_clock.h"
#include "platform/timer.h"
#include "render/texture.h"
#include "tools/particles.h"
#include "tools/tool_folders.h"
#include "tools/tool_paint.h"
#include "tools/tool_watch.h"
#include "vecmath/vec_types.h"

namespace TOOLS {

TOOL* toolList = nullptr;
VIEWSTATE viewState{};

VIEWSTATE VIEW() { return viewState; }
void SETVIEW(const VIEWSTATE& view) { viewState = view; }
void NOPOINTER() {
  viewState.mouseX = viewState.mouseY = viewState.prevMouseX = viewState.prevMouseY = 0.0f;
  viewState.mouseButtons = viewState.prevMouseButtons = 0;
  viewState.mouseCarryX = viewState.mouseCarryY = 0.0f;
}
double frameClock = 0.0;
bool privateCopies = false;
RUNNING running{nullptr, 0};
LASTCALL lastCall{{0}, 0};
std::atomic<uint64_t> memoryAsk{0};
void (*memoryPassed)(const std::string& file, uint64_t resident) = nullptr;
std::atomic<bool> holdTools{false};

namespace {
uint64_t instancesMade = 0;
}  // namespace

uint64_t INSTANCEGENERATION() { return instancesMade; }

// Every call into a tool goes through here, noting which one runs (a crash inside it is named).
namespace {
// The tool whose Main runs now and how many instances it painted in this call.
const TOOL* paintingTool = nullptr;
int32_t paintsInCall = 0;
PAINTED hovered;         // of the frame drawn last
PAINTED drawnHovered;    // being gathered in the frame that is drawn now
const TOOL* highlightedTool = nullptr;
int32_t highlightedInstance = 0;
std::string failure;  // the first failure of a tool call not yet taken

// An exception that escaped the tool: the call answers 0 and the failure is told.
void threw(const TOOL* tool, intptr_t message, const std::string& what) {
  const std::string line = "The tool " + LOG::QUOTED(tool->file) + " threw " + what + " while it was sent message " +
                           std::to_string(message) + "; the call answers 0";
  LOG::ERROR("TOOLS", line);
  if (failure.empty()) failure = line;
}
}  // namespace

std::string TAKEFAILURE() {
  std::string taken;
  taken.swap(failure);
  return taken;
}

namespace {

bool framely(intptr_t message) {
  return message == TOOL_MSG_FRAME || message == TOOL_MSG_DRAW1 || message == TOOL_MSG_DRAW2 ||
         message == TOOL_MSG_DRAW3 || message == TOOL_MSG_BLURPASS;
}

// The growth of the process in each tool's calls, by file name.
std::vector<std::pair<std::string, uint64_t>> grownIn;

void noteGrowth(const TOOL* tool, uint64_t before, uint64_t after) {
  if (after > before) {
    auto it = std::find_if(grownIn.begin(), grownIn.end(), [&](const auto& g) { return g.first == tool->file; });
    if (it == grownIn.end()) it = grownIn.insert(grownIn.end(), {tool->file, 0});
    it->second += after - before;
  }
  const uint64_t ask = memoryAsk;
  if (ask == 0 || after <= ask || memoryPassed == nullptr || grownIn.empty()) return;
  const auto most = std::max_element(grownIn.begin(), grownIn.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  memoryAsk = 0;  // told once; the one told sets the next
  memoryPassed(most->first, after);
}

}  // namespace

intptr_t SEND(const TOOL* tool, intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  const bool watched = running.file == nullptr && framely(message);
  if (watched && holdTools) return 0;
  const uint64_t residentBefore = watched && memoryAsk != 0 ? PROCESSMEMORY::RESIDENT() : 0;
  const char* const outerFile = running.file;
  const intptr_t outerMessage = running.message;
  const TOOL* const outerTool = paintingTool;
  const int32_t outerPaints = paintsInCall;
  if (message == TOOL_MSG_UNLOAD || message == TOOL_MSG_LOAD || message == TOOL_MSG_RESET ||
      message == TOOL_MSG_CREATEINSTANCE)
    ++instancesMade;
  running.message = message;
  running.file = tool->file.c_str();
  paintingTool = tool;
  paintsInCall = 0;
  // What each tool costs, on the wall timer: two reads per call. A call from inside another tool's
  // call is part of that one's time.
  const bool outermost = outerFile == nullptr;
  const double start = outermost ? TIMER::SECONDS() : 0.0;
  if (outermost) TOOLWATCH::BEGIN(tool->file.c_str(), message);
  intptr_t answer = 0;
  // An exception must not unwind through the editor's frames: it ends here, named.
  try {
    answer = tool->main(message, a, b, c);
  } catch (const std::exception& e) {
    threw(tool, message, "\"" + std::string(e.what()) + "\"");
  } catch (...) {
    threw(tool, message, "an exception");
  }
  if (outermost) {
    TOOLWATCH::END();
    tool->seconds += TIMER::SECONDS() - start;
    const size_t length = std::min(tool->file.size(), sizeof lastCall.file - 1);
    std::memcpy(lastCall.file, tool->file.data(), length);
    lastCall.file[length] = 0;
    lastCall.message = message;
  }
  running.file = outerFile;
  running.message = outerMessage;
  paintingTool = outerTool;
  paintsInCall = outerPaints;
  if (watched && memoryAsk != 0) noteGrowth(tool, residentBefore, PROCESSMEMORY::RESIDENT());
  return answer;
}

bool NOTEPAINT(int32_t handles) {
  if (paintingTool == nullptr) return false;
  const int32_t ordinal = ++paintsInCall;
  // A later paint with handles replaces an earlier one, so the last painted wins.
  if (handles != 0) drawnHovered = PAINTED{paintingTool, ordinal};
  return paintingTool == highlightedTool && ordinal == highlightedInstance;
}

PAINTED HOVERED() { return hovered; }

namespace {

intptr_t send(const TOOL* tool, intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  return SEND(tool, message, a, b, c);
}

// The pointer is borrowed from the string, which must live until the message returns. A temporary
// made within the send expression does.
intptr_t textArg(const std::string& text) { return reinterpret_cast<intptr_t>(text.c_str()); }

// Texts answered by a tool stay the tool's: copy them before the next message.
std::string copyText(intptr_t answer) {
  return answer == 0 ? std::string() : std::string(reinterpret_cast<const char*>(answer));
}

// Instance 0 addresses the tool itself instead of one of its instances.
std::string nameOf(const TOOL* tool) {
  return copyText(send(tool, TOOL_MSG_GET, textArg(TOOL_KEY_NAME), 0, 0));
}

// The first tool, from the head, whose "Name" answer is the name; each one is asked anew.
TOOL* find(const std::string& toolName) {
  for (TOOL* tool = toolList; tool != nullptr; tool = tool->next) {
    if (nameOf(tool) == toolName) return tool;
  }
  return nullptr;
}

// The next link is read after the message returns, so a tool's record must still exist then.
void sendAll(intptr_t message, intptr_t a, intptr_t b, intptr_t c) {
  for (TOOL* tool = toolList; tool != nullptr; tool = tool->next) send(tool, message, a, b, c);
}

void sendAllWithTexture(intptr_t message, VIEWSTATE* view) {
  for (TOOL* tool = toolList; tool != nullptr; tool = tool->next) {
    send(tool, message, reinterpret_cast<intptr_t>(view), 0, static_cast<intptr_t>(tool->texture));
  }
}

// Message 1 refused, no Main, or no library at all: the same line for each, with why.
void reportFailed(const std::string& fileName, const std::string& why) {
  LOG::ERROR("LOADTOOLS", "Load Tool " + LOG::QUOTED(fileName) + " failed" + (why.empty() ? "" : ": " + why));
}

float* musicVolumes = nullptr;  // what SETMUSIC handed out, for tools loaded later

// Loads, checks and asks one library of the tool folders; the record is not linked in yet. Null
// when it failed (logged).
TOOL* loadOne(const TOOLFOLDERS::FOUND& found) {
  const std::string& fileName = found.file;
  const std::string textureKey = TOOL_KEY_TEXTURE;
  if (found.shadows) {
    LOG::INFO("LOADTOOLS", "Tool " + LOG::QUOTED(fileName) + " of the user's folder " + LOG::QUOTED(found.folder) +
                               " is used in place of the one in " + LOG::QUOTED(TOOLFOLDERS::CONFIGURED()));
  }

  TOOL* tool = new TOOL{};
  tool->file = fileName;
  tool->folder = found.folder;
  const std::string path = found.folder + fileName;
  tool->library = privateCopies ? LIBRARY::LOADPRIVATE(path) : LIBRARY::LOAD(path);
  if (tool->library == nullptr) {
    reportFailed(fileName, LIBRARY::LASTERROR());  // the loader's own words
    delete tool;
    return nullptr;
  }
  tool->main = reinterpret_cast<TOOLMAINPROC>(LIBRARY::SYMBOL(tool->library, "Main"));
  if (tool->main == nullptr || send(tool, TOOL_MSG_LOAD, 0, 0, 0) == 0) {
    reportFailed(fileName, tool->main == nullptr ? "it has no Main" : "its Main answered 0 to message 1");
    LIBRARY::RELEASE(tool->library);
    delete tool;
    return nullptr;
  }
  // Optional exports: looked up once, asked only of the tools that define them.
  tool->paramRange = reinterpret_cast<TOOLPARAMRANGEPROC>(LIBRARY::SYMBOL(tool->library, "ParamRange"));
  tool->wantsKey = reinterpret_cast<TOOLWANTSKEYPROC>(LIBRARY::SYMBOL(tool->library, "WantsKey"));
  const intptr_t texture = send(tool, TOOL_MSG_GET, textArg(textureKey), 0, 0);
  if (texture != 0) {
    tool->textureName = copyText(texture);
    TEXTURE::LOAD(tool->texture, TOOLFOLDERS::TEXTURE(tool->textureName), PACKRGB(255, 0, 255));
    LOG::INFO("LOADTOOLS", "Create Texture con ID " + std::to_string(tool->texture));
  }
  LOG::INFO("LOADTOOLS", "Tool " + LOG::QUOTED(fileName) + " instalized");
  return tool;
}

// Whether the tool asks for a key of this editor's through its WantsKey; a tool without that export
// is never asked. Noted like a message, so that a crash in it is put down to the tool.
// One call of a tool's optional export, noted like a message (as message -1), so that a crash in it
// is put down to the tool; an exception escaping it ends here, named, and the call answers 0.
template <typename CALL>
int32_t optionalCall(const TOOL* tool, CALL call) {
  const char* const outerFile = running.file;
  const intptr_t outerMessage = running.message;
  running.file = tool->file.c_str();
  running.message = -1;
  int32_t answer = 0;
  try {
    answer = call();
  } catch (const std::exception& e) {
    threw(tool, -1, "\"" + std::string(e.what()) + "\"");
  } catch (...) {
    threw(tool, -1, "an exception");
  }
  running.file = outerFile;
  running.message = outerMessage;
  return answer;
}

bool wants(const TOOL* tool, const std::string& key) {
  if (tool->wantsKey == nullptr) return false;
  return optionalCall(tool, [&] { return tool->wantsKey(key.c_str()); }) != 0;
}

void handPainter(TOOL* tool) {
  const std::string key = TOOL_KEY_TOOLPAINT;
  send(tool, TOOL_MSG_SET, 0, textArg(key), reinterpret_cast<intptr_t>(&TOOLPAINT));
  const std::string shapeKey = TOOL_KEY_TOOLSHAPE;
  if (wants(tool, shapeKey)) send(tool, TOOL_MSG_SET, 0, textArg(shapeKey), reinterpret_cast<intptr_t>(&TOOLSHAPE));
}

// The instances of one name stored in the level, created in the first tool with that name.
void createInstances(const std::string& toolName, const TREE::HEADER& level) {
  // Counts up from 1 and stops at the first gap: with Fountain[1], Fountain[2] and Fountain[4]
  // stored, only two instances are made.
  for (int32_t i = 1;; ++i) {
    const std::string key = toolName + "[" + std::to_string(i) + "]";
    if (!TREE::EXISTS(level, key)) break;
    TREE::NODE* node = TREE::FIND(level, key);
    TREE::HEADER* parameters = TREE::SUBTREE(node);
    const int32_t instance = CREATEINSTANCE(toolName);
    // The instance is created before this test, so an entry without parameters keeps the tool's
    // defaults and later entries keep their handles.
    if (parameters == nullptr) continue;
    for (uint32_t j = 1;; ++j) {
      TREE::NODE* child = TREE::CHILD(*parameters, j);
      if (child == nullptr) break;
      SETPARAM(toolName, instance, TREE::NODENAME(child), TREE::NODEINT(child));
    }
  }
}

}  // namespace

void UNLOAD() {
  musicVolumes = nullptr;
  // The record is unlinked before its tool hears the unload message, and the library is released
  // only after that, because Main's code lives in it.
  while (toolList != nullptr) {
    TOOL* tool = toolList;
    toolList = tool->next;
    send(tool, TOOL_MSG_UNLOAD, 0, 0, 0);
    LIBRARY::RELEASE(tool->library);
    delete tool;
  }
}

// Tools get the pointer itself, so the array must outlive their use of it. LOADFILE passes it to
// later tools; LOADTOOLS does not, so call this after LOADTOOLS.
void SETMUSIC(float* volumes) {
  musicVolumes = volumes;
  const std::string key = TOOL_KEY_MUSIC;
  sendAll(TOOL_MSG_SET, 0, textArg(key), reinterpret_cast<intptr_t>(volumes));
}

void RESET() { sendAll(TOOL_MSG_RESET, 0, 0, 0); }

// Returns 0 if no tool has the name or the tool makes none, as fountain.c does once it holds 64.
int32_t CREATEINSTANCE(const std::string& toolName) {
  TOOL* tool = find(toolName);
  if (tool == nullptr) return 0;
  return static_cast<int32_t>(send(tool, TOOL_MSG_CREATEINSTANCE, 0, 0, 0));
}

void SETPARAM(const std::string& toolName, int32_t instance, const std::string& parameter, int32_t value) {
  TOOL* tool = find(toolName);
  if (tool == nullptr) return;
  send(tool, TOOL_MSG_SET, instance, textArg(parameter), value);
}

intptr_t GETPARAM(const std::string& toolName, int32_t instance, const std::string& key) {
  TOOL* tool = find(toolName);
  if (tool == nullptr) return 0;
  // The get message takes key then instance, the reverse of the set message in SETPARAM.
  return send(tool, TOOL_MSG_GET, textArg(key), instance, 0);
}

// Only for keys answered with text or 0: a numeric answer such as 400 would be read as an address.
std::string GETTEXT(const std::string& toolName, int32_t instance, const std::string& key) {
  return copyText(GETPARAM(toolName, instance, key));
}

int32_t NUMPARAM(const std::string& toolName) {
  return static_cast<int32_t>(GETPARAM(toolName, 0, TOOL_KEY_NUMPARAM));
}

std::string PARAMNAME(const std::string& toolName, int32_t k) {
  return GETTEXT(toolName, 0, TOOL_KEY_PARAM + std::to_string(k));
}

// Accepts text of at most TOOL_HELP_LIMIT bytes, without control characters and with whole UTF-8
// sequences. Empty text passes, null does not.
bool READABLE(const char* text) {
  if (text == nullptr) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  size_t length = 0;
  while (length <= TOOL_HELP_LIMIT && p[length] != 0) ++length;
  if (length > TOOL_HELP_LIMIT) return false;
  for (size_t i = 0; i < length;) {
    const unsigned char c = p[i];
    if (c < 0x20 || c == 0x7F) return false;
    // Continuation bytes expected after this lead byte, 9 marking a byte that cannot lead. For C3
    // A9 it is 1, and i moves on by 2; C3 as the last byte is refused as cut.
    size_t more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    if (more == 9 || (more == 1 && c < 0xC2) || i + more >= length) return false;  // a cut or bad sequence
    for (size_t k = 1; k <= more; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

PARAMRANGE RANGEOF(const std::string& toolName, const std::string& parameter) {
  PARAMRANGE range;
  const TOOL* tool = find(toolName);
  if (tool == nullptr || tool->paramRange == nullptr) return range;
  TOOLPARAMRANGE answer{};
  answer.size = static_cast<int32_t>(sizeof answer);
  const int32_t given = optionalCall(tool, [&] { return tool->paramRange(parameter.c_str(), &answer); });
  if (given == 0 || answer.least > answer.greatest) return range;
  range.known = true;
  range.least = answer.least;
  range.greatest = answer.greatest;
  range.step = std::max<int32_t>(1, answer.step);
  range.initial = answer.initial;
  range.look = answer.look == TOOL_LOOK_NUMBER || answer.look == TOOL_LOOK_HUE ? answer.look : TOOL_LOOK_SLIDER;
  if (READABLE(answer.help)) range.help = answer.help;
  return range;
}

std::vector<std::string> NAMES() {
  std::vector<std::string> names;
  for (TOOL* tool = toolList; tool != nullptr; tool = tool->next) names.push_back(nameOf(tool));
  return names;
}

// Adds to the instances the tools already hold; send RESET first to start from none.
void LOADLEVEL(const TREE::HEADER& level) {
  for (TOOL* tool = toolList; tool != nullptr; tool = tool->next) createInstances(nameOf(tool), level);
}

void FRAME(VIEWSTATE* view) {
  // An item is held only while mouseButtons is exactly 1. The pick fields are cleared before the
  // tools run, so old values do not carry over.
  view->heldItem = view->mouseButtons == 1 ? view->hoverItem : 0;
  view->pickItem = 0;
  view->pickDistance = -1.0f;
  // Passes the address of the head pointer, so that tools can link new particles in front.
  sendAll(TOOL_MSG_FRAME, reinterpret_cast<intptr_t>(view), reinterpret_cast<intptr_t>(&PARTICLES::particleList), 0);
  DRAW(view);
}

void DRAW(VIEWSTATE* view) {
  const double now = SIMCLOCK::SECONDS();
  // The first draw thus sees zero elapsed time. Later, a last draw at 10.00 and now at 10.02 give
  // 0.02 during the messages.
  if (frameClock == 0.0) frameClock = now;
  frameClock = now - frameClock;
  drawnHovered = PAINTED{};
  // Each pass goes through the whole list before the next begins, so one tool's second pass
  // follows all first passes.
  sendAllWithTexture(TOOL_MSG_DRAW1, view);
  sendAllWithTexture(TOOL_MSG_DRAW2, view);
  sendAllWithTexture(TOOL_MSG_DRAW3, view);
  hovered = drawnHovered;
  frameClock = now;
}

// An instance of 0 or less, or an unknown name, turns the highlight off. NOTEPAINT only compares
// the pointer and does not follow it.
void HIGHLIGHT(const std::string& toolName, int32_t instance) {
  highlightedTool = instance > 0 ? find(toolName) : nullptr;
  highlightedInstance = instance;
}

PAINTED HIGHLIGHTED() { return PAINTED{highlightedTool, highlightedInstance}; }

void HIGHLIGHT(PAINTED marked) {
  highlightedTool = marked.tool;
  highlightedInstance = marked.tool != nullptr ? marked.instance : 0;
}

void BLURPASS() { sendAll(TOOL_MSG_BLURPASS, 0, 0, 0); }

TOOL* LOADFILE(const std::string& fileName, TOOL** at) {
  TOOL* tool = loadOne(TOOLFOLDERS::FIND(fileName));
  if (tool == nullptr) return nullptr;
  TOOL** link = at != nullptr ? at : &toolList;
  tool->next = *link;
  *link = tool;
  handPainter(tool);
  if (musicVolumes != nullptr) {
    const std::string key = TOOL_KEY_MUSIC;
    send(tool, TOOL_MSG_SET, 0, textArg(key), reinterpret_cast<intptr_t>(musicVolumes));
  }
  return tool;
}

// Returns the link that pointed to the tool, now pointing to its successor. For a tool not in the
// list it returns the null end link and frees nothing.
TOOL** UNLOADTOOL(TOOL* tool) {
  TOOL** link = &toolList;
  while (*link != nullptr && *link != tool) link = &(*link)->next;
  if (*link == nullptr) return link;
  *link = tool->next;
  send(tool, TOOL_MSG_UNLOAD, 0, 0, 0);
  // Needs the GL context current.
  if (tool->texture != 0) glDeleteTextures(1, &tool->texture);
  LIBRARY::RELEASE(tool->library);
  delete tool;
  return link;
}

// Resets only the named tools, and others keep their instances. With a null level the named ones
// stay empty.
void REBUILD(const std::vector<std::string>& names, const TREE::HEADER* level) {
  auto named = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
  for (TOOL* tool = toolList; tool != nullptr; tool = tool->next) {
    if (named(nameOf(tool))) send(tool, TOOL_MSG_RESET, 0, 0, 0);
  }
  if (level == nullptr) return;
  // As LOADLEVEL: once per tool record with the name, into the first tool with the name.
  for (TOOL* tool = toolList; tool != nullptr; tool = tool->next) {
    const std::string toolName = nameOf(tool);
    if (named(toolName)) createInstances(toolName, *level);
  }
}

}  // namespace TOOLS

void LOADTOOLS() {
  for (const TOOLFOLDERS::FOUND& found : TOOLFOLDERS::LIST()) {
    TOOL* tool = TOOLS::loadOne(found);
    if (tool == nullptr) continue;
    tool->next = TOOLS::toolList;
    TOOLS::toolList = tool;
    TOOLS::handPainter(tool);
  }
}
