#include "editor/panel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editor/document.h"
#include "editor/document_host.h"
#include "editor/edit_history.h"
#include "editor/music_chooser.h"
#include "editor/resources.h"
#include "foundation/app_state.h"
#include "music/music_player.h"
#include "music/music_volumes.h"
#include "platform/sim_clock.h"
#include "platform/sim_random.h"
#include "render/frame_renderer.h"
#include "tools/tool_host.h"

namespace PANEL {

DIALOG::WINDOW* window = nullptr;
CURRENTINSTANCE currentInstance;
bool updating = false;

namespace {

using namespace RESOURCE;

std::string cut(std::string text) {
  if (text.size() > TEXTLIMIT) text.resize(TEXTLIMIT);
  return text;
}

std::string fieldText(int32_t id) { return cut(DIALOG::GETTEXT(window, id)); }

TREE::HEADER*& currentLevel() { return RENDER::currentLevel; }

// The parameters the inspector rows show, in order; rows past the last are hidden.
std::vector<std::string> inspected;

// Sets a field's text as the panel's own writing, which its handler does not take for the user's.
void setOwnText(int32_t id, const std::string& text) {
  const bool was = updating;
  updating = true;
  DIALOG::SETTEXT(window, id, text);
  updating = was;
}

int32_t rowOf(const std::string& parameter) {
  for (size_t i = 0; i < inspected.size(); ++i)
    if (inspected[i] == parameter) return static_cast<int32_t>(i);
  return -1;
}

int32_t liveValue(const std::string& parameter) {
  return static_cast<int32_t>(TOOLS::GETPARAM(currentInstance.tool, currentInstance.number, parameter));
}

// Names and live values of the current instance's parameters; an unused row is an empty label.
void fillInspector(const std::vector<std::string>& names) {
  inspected.assign(names.begin(), names.begin() + static_cast<long>(std::min<size_t>(names.size(), INSPECTROWS)));
  for (int32_t i = 0; i < INSPECTROWS; ++i) {
    const bool used = i < static_cast<int32_t>(inspected.size());
    if (DIALOG::CONTROL* value = DIALOG::ITEM(window, IDC_INSPECTVALUE + i))
      value->def.kind = used ? DIALOG::KIND::EDIT : DIALOG::KIND::READONLY;
    setOwnText(IDC_INSPECTNAME + i, used ? inspected[static_cast<size_t>(i)] : "");
    setOwnText(IDC_INSPECTVALUE + i, used ? std::to_string(liveValue(inspected[static_cast<size_t>(i)])) : "");
  }
}

// A value entered for a parameter, from the value field or an inspector row: sent to the tool and
// stored in the instance.
void enterValue(const std::string& parameter, const std::string& text, int32_t control) {
  const int32_t value = TREE::ROUNDTOINT(TREE::TEXTTONUMBER(text));
  TOOLS::SETPARAM(currentInstance.tool, currentInstance.number, parameter, value);
  const TREE::NODE* old = TREE::FIND(*currentInstance.subtree, parameter);
  const bool change = old == nullptr || TREE::NODEKIND(old) != TREE::KIND_INT || TREE::NODEINT(old) != value;
  if (DOCUMENT::SETPARAM(currentInstance.subtree, parameter, value) && change) HISTORY::CHANGED("Set Value", control);
}

void onName() {
  const std::string newName = fieldText(IDC_NAME);
  const std::string oldName = fieldText(IDC_LEVELS);
  // An empty name is the passing state of a retyped name; the level keeps its old name meanwhile.
  if (newName.empty() || !DOCUMENT::RENAMELEVEL(oldName, newName)) return;
  const int32_t i = DIALOG::GETSELECTION(window, IDC_LEVELS);
  DIALOG::DELETEENTRY(window, IDC_LEVELS, i);
  const int32_t at = DIALOG::INSERTENTRY(window, IDC_LEVELS, i, newName);
  DIALOG::SETSELECTION(window, IDC_LEVELS, at);
  HISTORY::CHANGED("Rename Level", IDC_NAME);
}

// Whether storing text under the path would change the document.
bool differs(const TREE::HEADER& tree, const char* path, const std::string& text) {
  return TREE::FIND(tree, path) == nullptr || TREE::GETSTRING(tree, path) != text;
}

void onNext() {
  if (currentLevel() == nullptr) return;
  const std::string text = fieldText(IDC_NEXT);
  const bool change = differs(*currentLevel(), "NextLevel", text);
  if (DOCUMENT::SETNEXTLEVEL(currentLevel(), text) && change) HISTORY::CHANGED("Set Next Level", IDC_NEXT);
}

void onFirstLevel() {
  const std::string text = fieldText(IDC_FIRSTLEVEL);
  const bool change = differs(APP::document, "StartLevel", text);
  if (DOCUMENT::SETFIRSTLEVEL(text) && change) HISTORY::CHANGED("Set First Level", IDC_FIRSTLEVEL);
}

// Width and height are stored as numbers: "640" over the integer 640 changes nothing.
void onSize(int32_t id) {
  const char* path = id == IDC_WIDTH ? "width" : "hight";
  const TREE::NODE* old = TREE::FIND(APP::document, path);
  const double before = TREE::NODEDOUBLE(old);
  if (id == IDC_WIDTH) DOCUMENT::SETWIDTH(fieldText(id)); else DOCUMENT::SETHEIGHT(fieldText(id));
  if (old == nullptr || before != TREE::NODEDOUBLE(TREE::FIND(APP::document, path)))
    HISTORY::CHANGED(id == IDC_WIDTH ? "Set Width" : "Set Height", id);
}

void onMusic() {
  if (currentLevel() == nullptr) return;
  const std::string file = fieldText(IDC_MUSIC);
  const bool change = differs(*currentLevel(), "MusicFile", file);
  if (DOCUMENT::SETMUSIC(currentLevel(), file) && change) HISTORY::CHANGED("Set Music", IDC_MUSIC);
  MUSIC::PLAYER* player = RENDER::musicPlayer;
  if (player == nullptr) return;  // the music starts after the panel; nothing to play into yet
  if (file.empty()) {
    // A level without a song is no fault: the last level's song stops, and nothing is opened.
    MUSIC::UNLOAD(player);
  } else {
    MUSIC::LOAD(player, APP::PROGRAMPATH(TREE::GETSTRING(APP::config, "MusicFile")) + file, true);
    if (!SIMCLOCK::PAUSED()) MUSIC::PLAY(player);  // a paused view starts it when it resumes
  }
  for (int32_t c = 0; c < 16; ++c) {
    MUSIC::SETCHANNELVOLUME(player, c, 0.0f);
    MUSICVOLUMES[c] = 0.0f;
  }
}

void onAddLevel() {
  const std::string name = DOCUMENT::ADDLEVEL();
  // A game without a start level starts with the first level it gets; the field stores it.
  if (TREE::GETSTRING(APP::document, "StartLevel").empty()) DIALOG::SETTEXT(window, IDC_FIRSTLEVEL, name);
  const int32_t at = DIALOG::ADDENTRY(window, IDC_LEVELS, name);
  DIALOG::SETSELECTION(window, IDC_LEVELS, at);
  SELECTLEVEL(name);
  HISTORY::CHANGED("Add Level");
}

void onDeleteLevel() {
  const int32_t i = DIALOG::GETSELECTION(window, IDC_LEVELS);
  if (i < 0) return;
  const std::string name = DIALOG::GETENTRY(window, IDC_LEVELS, i);
  if (currentLevel() == DOCUMENT::FINDLEVEL(name)) FORGET();
  const bool deleted = DOCUMENT::DELETELEVEL(name);
  DIALOG::DELETEENTRY(window, IDC_LEVELS, i);
  DIALOG::SETSELECTION(window, IDC_LEVELS, i > 0 ? i - 1 : 0);
  SELECTLEVEL(fieldText(IDC_LEVELS));
  if (deleted) HISTORY::CHANGED("Delete Level");
}

void onAddTool() {
  const std::string tool = fieldText(IDC_TOOLS);
  int32_t n = 0;
  if (DIALOG::GETSELECTION(window, IDC_TOOLS) >= 0) {
    n = DOCUMENT::ADDINSTANCE(DOCUMENT::LOADEDTOOLS(), currentLevel(), tool);
    // A tool that made no instance (or a name the document cannot hold) gets no label.
    if (n > 0) {
      const int32_t at = DIALOG::ADDENTRY(window, IDC_INSTANCES, DOCUMENT::LABEL(tool, n));
      DIALOG::SETSELECTION(window, IDC_INSTANCES, at);
    }
  }
  SELECTINSTANCE(tool, n);
  // A tool without parameters leaves nothing in the document.
  if (n > 0 && DOCUMENT::FINDINSTANCE(currentLevel(), tool, n) != nullptr) HISTORY::CHANGED("Add Tool");
}

void onDeleteTool() {
  std::string tool;
  int32_t number = 0;
  DOCUMENT::SPLITLABEL(fieldText(IDC_INSTANCES), tool, number);
  bool deleted = false;
  if (currentLevel() != nullptr) {
    currentInstance.subtree = nullptr;  // the node may be gone or renumbered
    deleted = DOCUMENT::DELETEINSTANCE(currentLevel(), tool, number);
  }
  SELECTLEVEL(fieldText(IDC_LEVELS));
  if (deleted) HISTORY::CHANGED("Delete Tool");
}

void onInstance() {
  std::string tool;
  int32_t number = 0;
  DOCUMENT::SPLITLABEL(fieldText(IDC_INSTANCES), tool, number);
  SELECTINSTANCE(tool, number);
}

void onValue() {
  if (currentInstance.subtree == nullptr || updating) return;
  const std::string text = fieldText(IDC_VALUE);
  const std::string parameter = fieldText(IDC_PARAMS);
  enterValue(parameter, text, IDC_VALUE);
  // The inspector's row shows what the value field shows.
  const int32_t row = rowOf(parameter);
  if (row >= 0) setOwnText(IDC_INSPECTVALUE + row, text);
}

void onInspect(int32_t row) {
  if (currentInstance.subtree == nullptr || updating) return;
  if (row < 0 || row >= static_cast<int32_t>(inspected.size())) return;
  const std::string& parameter = inspected[static_cast<size_t>(row)];
  const std::string text = fieldText(IDC_INSPECTVALUE + row);
  enterValue(parameter, text, IDC_INSPECTVALUE + row);
  // The value field follows while it shows this parameter.
  if (fieldText(IDC_PARAMS) == parameter) setOwnText(IDC_VALUE, text);
}

void onCommand(int32_t id, int32_t code) {
  switch (id) {
    case IDC_LEVELS: SELECTLEVEL(fieldText(IDC_LEVELS)); break;
    case IDC_ADDLEVEL: onAddLevel(); break;
    case IDC_DELETELEVEL: onDeleteLevel(); break;
    case IDC_NAME: onName(); break;
    case IDC_NEXT: onNext(); break;
    case IDC_MUSIC: onMusic(); break;
    case IDC_CHOOSEMUSIC: MUSICCHOOSER::RUN(window); break;
    case IDC_FIRSTLEVEL: onFirstLevel(); break;
    case IDC_WIDTH:
    case IDC_HIGHT: onSize(id); break;
    case IDC_TOOLS: break;
    case IDC_ADDTOOL: onAddTool(); break;
    case IDC_INSTANCES: onInstance(); break;
    case IDC_DELETETOOL: onDeleteTool(); break;
    case IDC_PARAMS: SHOWPARAM(fieldText(IDC_PARAMS)); break;
    case IDC_VALUE: onValue(); break;
    default:
      // The rows act on a changed text only, not on every notification as the Part's fields do.
      if (id >= IDC_INSPECTVALUE && id < IDC_INSPECTVALUE + INSPECTROWS && code == DIALOG::NOTIFY_CHANGE)
        onInspect(id - IDC_INSPECTVALUE);
      break;
  }
}

}  // namespace

bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code) {
  switch (message) {
    case DIALOG::MSG_INIT:
      window = dialog;
      for (const std::string& name : TOOLS::NAMES()) DIALOG::ADDENTRY(dialog, IDC_TOOLS, name);
      return true;
    case DIALOG::MSG_CLOSE:
      DIALOG::DESTROY(dialog);
      return true;
    case DIALOG::MSG_COMMAND: {
      HISTORY::COMMANDSCOPE scope(id, code);  // what the command changes is one step
      if (dialog == window) onCommand(id, code);
      return true;
    }
    default:
      return false;
  }
}

DIALOG::WINDOW* CREATE(DIALOG::WINDOW* mainWindow) {
  currentInstance = CURRENTINSTANCE{};
  inspected.clear();
  updating = false;
  return DIALOG::CREATE(PANELDIALOG(), PROC, mainWindow);
}

void REFRESH() {
  FORGET();
  DIALOG::RESETCONTENT(window, IDC_LEVELS);
  std::string last;
  bool any = false;
  for (const std::string& name : DOCUMENT::LEVELS()) {
    const int32_t at = DIALOG::ADDENTRY(window, IDC_LEVELS, name);
    DIALOG::SETSELECTION(window, IDC_LEVELS, at);
    last = name;
    any = true;
  }
  // The walk ends at the oldest level; with two of one name, the lookup gives the one with [1].
  currentLevel() = any ? DOCUMENT::FINDLEVEL(last) : nullptr;

  SIMRANDOM::LEVELSTART();  // the level starts from its seed: the same particles every time
  TOOLS::RESET();
  if (currentLevel() != nullptr) TOOLS::LOADLEVEL(*currentLevel());
  DIALOG::SETTEXT(window, IDC_NAME, last);
  DIALOG::SETTEXT(window, IDC_FIRSTLEVEL, TREE::GETSTRING(APP::document, "StartLevel"));
  if (currentLevel() != nullptr) {
    DIALOG::SETTEXT(window, IDC_NEXT, TREE::GETSTRING(*currentLevel(), "NextLevel"));
    DIALOG::SETTEXT(window, IDC_MUSIC, TREE::GETSTRING(*currentLevel(), "MusicFile"));
  }
  LISTINSTANCES();
}

void SELECTLEVEL(const std::string& name) {
  currentLevel() = DOCUMENT::FINDLEVEL(name);
  DIALOG::SETTEXT(window, IDC_NAME, name);
  if (currentLevel() != nullptr) {
    DIALOG::SETTEXT(window, IDC_NEXT, TREE::GETSTRING(*currentLevel(), "NextLevel"));
    DIALOG::SETTEXT(window, IDC_MUSIC, TREE::GETSTRING(*currentLevel(), "MusicFile"));
  }
  SIMRANDOM::LEVELSTART();  // the level starts from its seed: the same particles every time
  TOOLS::RESET();
  if (currentLevel() != nullptr) TOOLS::LOADLEVEL(*currentLevel());
  LISTINSTANCES();
}

void LISTINSTANCES() {
  DIALOG::RESETCONTENT(window, IDC_INSTANCES);
  currentInstance.subtree = nullptr;
  if (currentLevel() != nullptr) {
    for (const DOCUMENT::INSTANCE& instance : DOCUMENT::INSTANCES(DOCUMENT::LOADEDTOOLS(), currentLevel())) {
      const int32_t at = DIALOG::ADDENTRY(window, IDC_INSTANCES, instance.label);
      DIALOG::SETSELECTION(window, IDC_INSTANCES, at);
      currentInstance = CURRENTINSTANCE{instance.tool, instance.number, instance.subtree};
    }
  }
  LISTPARAMS();
}

void SELECTINSTANCE(const std::string& tool, int32_t number) {
  if (currentLevel() != nullptr) currentInstance.subtree = DOCUMENT::FINDINSTANCE(currentLevel(), tool, number);
  currentInstance.tool = tool;
  currentInstance.number = number;
  LISTPARAMS();
}

void LISTPARAMS() {
  DIALOG::RESETCONTENT(window, IDC_PARAMS);
  const int32_t count = TOOLS::NUMPARAM(currentInstance.tool);
  std::string last;
  std::vector<std::string> names;
  for (int32_t k = 1; k <= count; ++k) {
    last = cut(TOOLS::PARAMNAME(currentInstance.tool, k));
    names.push_back(last);
    const int32_t at = DIALOG::ADDENTRY(window, IDC_PARAMS, last);
    DIALOG::SETSELECTION(window, IDC_PARAMS, at);
  }
  // Rows only for an instance of the level (after a level without instances the lists above still
  // name the last tool's parameters).
  fillInspector(currentInstance.subtree != nullptr ? names : std::vector<std::string>{});
  SHOWPARAM(last);
}

void SHOWPARAM(const std::string& name) {
  const int32_t value = liveValue(name);
  updating = true;
  DIALOG::SETTEXT(window, IDC_VALUE, std::to_string(value));
  const int32_t row = rowOf(name);
  if (row >= 0) DIALOG::SETTEXT(window, IDC_INSPECTVALUE + row, std::to_string(value));
  updating = false;
}

void SYNCVALUES() {
  if (window == nullptr) return;
  // A field being typed into keeps the user's text; the others show the live values.
  for (size_t i = 0; i < inspected.size(); ++i) {
    const int32_t id = IDC_INSPECTVALUE + static_cast<int32_t>(i);
    const std::string live = std::to_string(liveValue(inspected[i]));
    if (window->focus != id && DIALOG::GETTEXT(window, id) != live) setOwnText(id, live);
  }
  const std::string selected = fieldText(IDC_PARAMS);
  if (rowOf(selected) < 0 || window->focus == IDC_VALUE) return;
  const std::string live = std::to_string(liveValue(selected));
  if (DIALOG::GETTEXT(window, IDC_VALUE) != live) setOwnText(IDC_VALUE, live);
}

void FORGET() {
  RENDER::currentLevel = nullptr;
  currentInstance.subtree = nullptr;
}

}  // namespace PANEL
