#include "editor/panel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "animation/playback.h"
#include "animation/timeline_section.h"
#include "editor/document.h"
#include "editor/document_host.h"
#include "editor/edit_history.h"
#include "editor/live_view.h"
#include "editor/music_chooser.h"
#include "editor/resources.h"
#include "foundation/app_state.h"
#include "music/music_player.h"
#include "music/music_volumes.h"
#include "platform/sim_clock.h"
#include "render/frame_renderer.h"
#include "render/level_start.h"
#include "tools/tool_host.h"

namespace PANEL {

DIALOG::WINDOW* window = nullptr;
CURRENTINSTANCE currentInstance;
bool updating = false;

namespace {

using namespace RESOURCE;

// What the panel last said in the status line, and the control it is about (0: a command's report).
std::string notice;
int32_t noticeFrom = 0;

void say(const std::string& text, int32_t from = 0) {
  notice = text;
  noticeFrom = from;
}
// The control's problem is gone: so is what the status line says of it.
void unsay(int32_t from) {
  if (noticeFrom == from) notice.clear();
}

// The levels the First L and Next drop-downs offer, in the level list's order; Next has "(none)"
// before them.
std::vector<std::string> linkLevels;
const std::string NOLINK = "(none)";

std::string cut(std::string text) {
  if (text.size() > TEXTLIMIT) text.resize(TEXTLIMIT);
  return text;
}

std::string fieldText(int32_t id) { return cut(DIALOG::GETTEXT(window, id)); }

TREE::HEADER*& currentLevel() { return RENDER::currentLevel; }

// The parameters the inspector rows show, in order; rows past the last are hidden.
std::vector<std::string> inspected;

// What the current tool says of its parameters' ranges (asked once per listing), and the help text
// each value field shows as its tooltip while it is not marked.
std::map<std::string, TOOLS::PARAMRANGE> ranges;
std::map<int32_t, std::string> fieldHelp;

const std::string DRAGHINT = "Drag sideways to change (Shift: fine, Alt: coarse), or click to type.";

const TOOLS::PARAMRANGE* rangeOf(const std::string& parameter) {
  const auto found = ranges.find(parameter);
  return found != ranges.end() && found->second.known ? &found->second : nullptr;
}

DIALOG::NUMBERRANGE fieldRange(const TOOLS::PARAMRANGE* r) {
  DIALOG::NUMBERRANGE field;
  if (r == nullptr) return field;
  field.limited = true;
  field.least = r->least;
  field.greatest = r->greatest;
  field.step = r->step;
  field.slider = r->look == TOOL_LOOK_SLIDER;
  field.hue = r->look == TOOL_LOOK_HUE;
  return field;
}

// A value field's tooltip while it is not marked: what marking said is gone with the mark.
void unmark(int32_t id) { DIALOG::MARK(window, id, false, fieldHelp[id]); }

// Gives a value field the range and help of the parameter it shows ("" for none).
void describeField(int32_t id, const std::string& parameter) {
  const TOOLS::PARAMRANGE* r = parameter.empty() ? nullptr : rangeOf(parameter);
  DIALOG::SETRANGE(window, id, fieldRange(r));
  std::string help;
  if (r != nullptr) {
    if (!r->help.empty()) help = r->help + "\n";
    help += std::to_string(r->least) + " to " + std::to_string(r->greatest) +
            (r->step > 1 ? " in steps of " + std::to_string(r->step) : "") + "; a new one has " +
            std::to_string(r->initial) + ".\n";
  }
  if (!parameter.empty()) help += DRAGHINT;
  fieldHelp[id] = help;
  if (!DIALOG::ISMARKED(window, id)) DIALOG::SETTOOLTIP(window, id, help);
}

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

// Whether the current instance's parameter follows keys of the level.
bool animated(const std::string& parameter) {
  return currentLevel() != nullptr && currentInstance.subtree != nullptr &&
         ANIMATION::ANIMATED(*currentLevel(), currentInstance.tool, currentInstance.number, parameter);
}

// An inspector row's label: the parameter's name, marked "~" when it is animated (its value is the
// one its keys give at the level's time).
std::string rowLabel(const std::string& parameter) { return animated(parameter) ? "~" + parameter : parameter; }

// The timeline's moment now: keys set from the panel land there.
double keyTime() { return ANIMATION::TIMELINESECONDS(*currentLevel(), LIVEVIEW::LEVELSECONDS()); }

// Names and live values of the current instance's parameters; an unused row is an empty label.
void fillInspector(const std::vector<std::string>& names) {
  inspected.assign(names.begin(), names.begin() + static_cast<long>(std::min<size_t>(names.size(), INSPECTROWS)));
  for (int32_t i = 0; i < INSPECTROWS; ++i) {
    const bool used = i < static_cast<int32_t>(inspected.size());
    if (DIALOG::CONTROL* value = DIALOG::ITEM(window, IDC_INSPECTVALUE + i))
      value->def.kind = used ? DIALOG::KIND::EDIT : DIALOG::KIND::READONLY;
    setOwnText(IDC_INSPECTNAME + i, used ? rowLabel(inspected[static_cast<size_t>(i)]) : "");
    DIALOG::ENABLE(window, IDC_INSPECTKEY + i, used);
    setOwnText(IDC_INSPECTKEY + i, used ? "K" : "");  // an unused row shows no button
    DIALOG::SETTOOLTIP(window, IDC_INSPECTKEY + i,
                       used ? "Sets a key of this value at the level's time; between keys the value follows them." : "");
    setOwnText(IDC_INSPECTVALUE + i, used ? std::to_string(liveValue(inspected[static_cast<size_t>(i)])) : "");
    describeField(IDC_INSPECTVALUE + i, used ? inspected[static_cast<size_t>(i)] : "");
    unmark(IDC_INSPECTVALUE + i);
    unsay(IDC_INSPECTVALUE + i);
  }
}

// A value entered for a parameter, from the value field or an inspector row: sent to the tool, read
// back, and what the tool holds (it may keep a value in its range) is stored and shown. The field
// being typed into keeps the typed text, marked, until the typing ends: rewriting it under the
// cursor would turn the next keystrokes into another number (typing 50 where 10 is the least would
// give 100). Every other place shows the tool's value at once.
void enterValue(const std::string& parameter, const std::string& text, int32_t control) {
  // A tool that gives the parameter's range is sent nothing outside it: a number beyond either end,
  // however large, is sent as that end.
  const double number = TREE::TEXTTONUMBER(text);
  const int32_t typed = TREE::ROUNDTOINT(number);
  const TOOLS::PARAMRANGE* range = rangeOf(parameter);
  const int64_t whole = std::isfinite(number) ? static_cast<int64_t>(std::nearbyint(std::clamp(number, -1e15, 1e15))) : typed;
  const int32_t value = range == nullptr ? typed : DIALOG::CLAMP(fieldRange(range), whole);
  TOOLS::SETPARAM(currentInstance.tool, currentInstance.number, parameter, value);
  const int32_t held = liveValue(parameter);
  const TREE::NODE* old = TREE::FIND(*currentInstance.subtree, parameter);
  const bool change = old == nullptr || TREE::NODEKIND(old) != TREE::KIND_INT || TREE::NODEINT(old) != held;
  if (animated(parameter)) {
    // An animated value typed is a key at the level's time; the instance's own entry stays.
    ANIMATION::SETKEY(*currentLevel(), currentInstance.tool, currentInstance.number, parameter, keyTime(), held);
    HISTORY::CHANGED("Set Key " + parameter, control);
  } else if (DOCUMENT::SETPARAM(currentInstance.subtree, parameter, held) && change) {
    HISTORY::CHANGED("Set " + parameter, control);
    LIVEVIEW::EDITED();  // the level may start again, to show the change from its start
  }
  const std::string shown = std::to_string(held);
  if (held != typed) {
    say(parameter + ": " + text + " is out of range; the tool keeps " + shown, control);
    DIALOG::MARK(window, control, true, "The tool keeps " + shown + " (out of range: " + text + ").");
  } else {
    unsay(control);
    unmark(control);
  }
  const int32_t row = rowOf(parameter);
  if (control != IDC_VALUE && fieldText(IDC_PARAMS) == parameter) setOwnText(IDC_VALUE, shown);
  if (row >= 0 && control != IDC_INSPECTVALUE + row) setOwnText(IDC_INSPECTVALUE + row, shown);
  if (window->focus != control) {
    setOwnText(control, shown);
    unmark(control);
  }
}

// Fills the First L and Next drop-downs with the game's levels and selects the links the document
// holds. A link to a level that is not there is shown as it stands, marked, until it is changed.
void showLinks() {
  linkLevels = DOCUMENT::LEVELS();
  auto fill = [](int32_t id, bool withNone, const std::string& link, const std::string& help) {
    DIALOG::RESETCONTENT(window, id);
    if (withNone) DIALOG::ADDENTRY(window, id, NOLINK);
    for (const std::string& level : linkLevels) DIALOG::ADDENTRY(window, id, level);
    const int32_t offset = withNone ? 1 : 0;
    if (link.empty()) {
      DIALOG::SETSELECTION(window, id, withNone ? 0 : -1);
      DIALOG::MARK(window, id, false, help);
      return;
    }
    for (size_t i = 0; i < linkLevels.size(); ++i) {
      if (DOCUMENT::FINDLEVEL(linkLevels[i]) == DOCUMENT::FINDLEVEL(link)) {
        DIALOG::SETSELECTION(window, id, static_cast<int32_t>(i) + offset);
        DIALOG::MARK(window, id, false, help);
        return;
      }
    }
    DIALOG::SETSELECTION(window, id, DIALOG::ADDENTRY(window, id, link));
    DIALOG::MARK(window, id, true, "No level is named " + link + ": pick one of the game's levels.");
  };
  fill(IDC_FIRSTLEVEL, false, TREE::GETSTRING(APP::document, "StartLevel"), "The level the game starts with.");
  if (currentLevel() != nullptr) {
    fill(IDC_NEXT, true, TREE::GETSTRING(*currentLevel(), "NextLevel"), "The level that follows this one.");
  } else {
    DIALOG::RESETCONTENT(window, IDC_NEXT);
    DIALOG::MARK(window, IDC_NEXT, false, "The level that follows this one.");
  }
}

// The level the link drop-down's entry i names: "" for "(none)"; false for the marked entry of a
// missing level, which changes nothing.
bool linkOf(int32_t id, int32_t i, std::string& level) {
  const int32_t offset = id == IDC_NEXT ? 1 : 0;
  if (id == IDC_NEXT && i == 0) {
    level.clear();
    return true;
  }
  if (i < offset || i - offset >= static_cast<int32_t>(linkLevels.size())) return false;
  level = linkLevels[static_cast<size_t>(i - offset)];
  return true;
}

// The level's name is checked as it is typed (a name it cannot have marks the field and says why)
// and taken when the typing ends (Enter, or leaving the field): until then the level keeps its
// name, and so do the links to it. A refused name leaves the last good one, shown again in the field,
// which stays marked with its reason until the next edit.
void onName(int32_t code) {
  const std::string newName = DIALOG::GETTEXT(window, IDC_NAME);
  const std::string oldName = fieldText(IDC_LEVELS);
  const bool typing = code == DIALOG::NOTIFY_CHANGE && window->focus == IDC_NAME;
  if (updating && code == DIALOG::NOTIFY_CHANGE) return;  // the panel's own writing: a refused name shown back
  if (oldName.empty() || currentLevel() == nullptr || newName == oldName) {
    if (code == DIALOG::NOTIFY_KILLFOCUS && DIALOG::ISMARKED(window, IDC_NAME)) return;  // refused: stays marked
    DIALOG::MARK(window, IDC_NAME, false);
    unsay(IDC_NAME);
    return;
  }
  if (code != DIALOG::NOTIFY_KILLFOCUS && !typing) return;
  const std::string problem = DOCUMENT::LEVELNAMEPROBLEM(oldName, newName, TEXTLIMIT);
  if (!problem.empty()) {
    DIALOG::MARK(window, IDC_NAME, true, problem);
    say(problem, IDC_NAME);
    if (code == DIALOG::NOTIFY_KILLFOCUS) setOwnText(IDC_NAME, oldName);
    return;
  }
  DIALOG::MARK(window, IDC_NAME, false);
  unsay(IDC_NAME);
  if (typing) return;
  if (!DOCUMENT::RENAMELEVEL(oldName, newName)) return;
  const int32_t i = DIALOG::GETSELECTION(window, IDC_LEVELS);
  DIALOG::DELETEENTRY(window, IDC_LEVELS, i);
  const int32_t at = DIALOG::INSERTENTRY(window, IDC_LEVELS, i, newName);
  DIALOG::SETSELECTION(window, IDC_LEVELS, at);
  showLinks();
  HISTORY::CHANGED("Rename Level", IDC_NAME);
}

// Whether storing text under the path would change the document.
bool differs(const TREE::HEADER& tree, const char* path, const std::string& text) {
  return TREE::FIND(tree, path) == nullptr || TREE::GETSTRING(tree, path) != text;
}

// Next and First L are picked from the game's levels, so they name no level that is not there.
void onNext() {
  std::string level;
  if (currentLevel() == nullptr || !linkOf(IDC_NEXT, DIALOG::GETSELECTION(window, IDC_NEXT), level)) return;
  const bool change = differs(*currentLevel(), "NextLevel", level);
  if (DOCUMENT::SETNEXTLEVEL(currentLevel(), level) && change) HISTORY::CHANGED("Set Next Level");
  showLinks();
}

void onFirstLevel() {
  std::string level;
  if (!linkOf(IDC_FIRSTLEVEL, DIALOG::GETSELECTION(window, IDC_FIRSTLEVEL), level)) return;
  const bool change = differs(APP::document, "StartLevel", level);
  if (DOCUMENT::SETFIRSTLEVEL(level) && change) HISTORY::CHANGED("Set First Level");
  showLinks();
}

// Width and height are numbers from 1 to what the view can draw, taken when the typing ends (Enter,
// or leaving the field) or as a drag goes; anything else is refused at the field, which says why,
// and the game keeps its size: the field shows it again, marked with the reason until the next edit.
// A new game's 0 ("no size yet") is shown plainly until the user types. Stored as numbers: "640"
// over the integer 640 changes nothing.
void onSize(int32_t id, int32_t code) {
  const char* path = id == IDC_WIDTH ? "width" : "hight";
  const std::string text = DIALOG::GETTEXT(window, id);
  const DIALOG::CONTROL* field = DIALOG::ITEM(window, id);
  const bool dragging = field != nullptr && field->drag.active;
  const bool typing = code == DIALOG::NOTIFY_CHANGE && window->focus == id && !dragging;
  if (updating && code == DIALOG::NOTIFY_CHANGE) return;  // the panel's own writing: the game's size shown back
  if (code != DIALOG::NOTIFY_CHANGE && code != DIALOG::NOTIFY_KILLFOCUS) return;
  const std::string held = TREE::GETSTRING(APP::document, path);
  if (code == DIALOG::NOTIFY_KILLFOCUS && text == held) return;  // nothing typed, or refused already
  const std::string problem = DOCUMENT::SIZEPROBLEM(id == IDC_WIDTH ? "Width" : "Height", text);
  if (!problem.empty()) {
    const bool typed = window->focus == id || code == DIALOG::NOTIFY_KILLFOCUS;
    DIALOG::MARK(window, id, typed || text != "0", problem);
    if (typed) say(problem, id);
    if (code == DIALOG::NOTIFY_KILLFOCUS) setOwnText(id, held);
    return;
  }
  unmark(id);
  unsay(id);
  if (typing) return;
  const TREE::NODE* old = TREE::FIND(APP::document, path);
  const double before = TREE::NODEDOUBLE(old);
  if (id == IDC_WIDTH) DOCUMENT::SETWIDTH(text); else DOCUMENT::SETHEIGHT(text);
  if (old == nullptr || before != TREE::NODEDOUBLE(TREE::FIND(APP::document, path)))
    HISTORY::CHANGED(id == IDC_WIDTH ? "Set Width" : "Set Height", id);
}

void onMusic() {
  if (currentLevel() == nullptr) return;
  const std::string file = fieldText(IDC_MUSIC);
  // A song whose name the game file cannot hold is refused at the field, which says why.
  if (const std::string problem = DOCUMENT::TEXTPROBLEM(file); !problem.empty()) {
    const std::string why = "Not a song for this game: " + problem + " (the game file could not keep it).";
    DIALOG::MARK(window, IDC_MUSIC, true, why);
    say(why, IDC_MUSIC);
    return;
  }
  unmark(IDC_MUSIC);
  unsay(IDC_MUSIC);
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
  // A game without a start level starts with the first level it gets.
  if (TREE::GETSTRING(APP::document, "StartLevel").empty()) DOCUMENT::SETFIRSTLEVEL(name);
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
  DOCUMENT::UNLINKED unlinked;
  const bool deleted = DOCUMENT::DELETELEVEL(name, &unlinked);
  DIALOG::DELETEENTRY(window, IDC_LEVELS, i);
  DIALOG::SETSELECTION(window, IDC_LEVELS, i > 0 ? i - 1 : 0);
  SELECTLEVEL(fieldText(IDC_LEVELS));
  if (!deleted) return;
  // The links that named it went with it; the user hears which.
  std::string said;
  if (!unlinked.nextCleared.empty()) {
    std::string levels;
    for (const std::string& level : unlinked.nextCleared) levels += (levels.empty() ? "" : ", ") + level;
    said = "Deleted " + name + "; the Next of " + levels + " named it and is now (none)";
  }
  if (unlinked.startMoved) {
    said += said.empty() ? "Deleted " + name + ", the start level; " : "; ";
    said += unlinked.newStart.empty() ? "the game has no start level now" : unlinked.newStart + " is the start level now";
  }
  say(said);
  HISTORY::CHANGED("Delete Level");
}

// A new instance goes to the middle of the game, or where the pointer is when the view has it, and
// steps aside from the instances already there. The position is the parameters "x" and "y" (game
// units), which tools that place their instances name so; other tools keep their own choice.
void place(const std::string& tool, int32_t n) {
  TREE::HEADER* subtree = DOCUMENT::FINDINSTANCE(currentLevel(), tool, n);
  if (subtree == nullptr || !TREE::EXISTS(*subtree, "x") || !TREE::EXISTS(*subtree, "y")) return;
  double cx = TREE::GETINT(APP::document, "width") / 2.0, cy = TREE::GETINT(APP::document, "hight") / 2.0;
  if (pointer != nullptr) pointer(cx, cy);
  std::vector<std::pair<double, double>> taken;
  for (const DOCUMENT::INSTANCE& other : DOCUMENT::INSTANCES(DOCUMENT::LOADEDTOOLS(), currentLevel())) {
    if (other.subtree == subtree || other.subtree == nullptr) continue;
    if (TREE::EXISTS(*other.subtree, "x") && TREE::EXISTS(*other.subtree, "y"))
      taken.emplace_back(TREE::GETINT(*other.subtree, "x"), TREE::GETINT(*other.subtree, "y"));
  }
  // The first free spot of rings of eight around the middle, 48 units apart.
  constexpr double STEP = 48.0;
  double x = cx, y = cy;
  for (int32_t k = 0; k < 8 * 12; ++k) {
    const int32_t ring = (k + 7) / 8;
    const double angle = 6.283185307179586 * (k % 8) / 8.0;
    x = cx + ring * STEP * std::cos(angle);
    y = cy + ring * STEP * std::sin(angle);
    const bool free = std::none_of(taken.begin(), taken.end(), [&](const auto& at) {
      return std::hypot(at.first - x, at.second - y) < STEP * 0.75;
    });
    if (free) break;
  }
  for (const auto& [parameter, value] : {std::pair{"x", x}, std::pair{"y", y}}) {
    TOOLS::SETPARAM(tool, n, parameter, TREE::ROUNDTOINT(value));
    DOCUMENT::SETPARAM(subtree, parameter, static_cast<int32_t>(TOOLS::GETPARAM(tool, n, parameter)));
  }
}

void onAddTool() {
  const std::string tool = fieldText(IDC_TOOLS);
  int32_t n = 0;
  // Without a level an instance would be drawn nowhere and kept nowhere; the button is greyed then.
  if (currentLevel() != nullptr && DIALOG::GETSELECTION(window, IDC_TOOLS) >= 0) {
    n = DOCUMENT::ADDINSTANCE(DOCUMENT::LOADEDTOOLS(), currentLevel(), tool);
    if (n > 0) place(tool, n);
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
  enterValue(fieldText(IDC_PARAMS), fieldText(IDC_VALUE), IDC_VALUE);
}

void onInspect(int32_t row, int32_t code) {
  if (currentInstance.subtree == nullptr || updating) return;
  if (row < 0 || row >= static_cast<int32_t>(inspected.size())) return;
  const std::string& parameter = inspected[static_cast<size_t>(row)];
  // Leaving a row shows what the tool holds.
  if (code == DIALOG::NOTIFY_KILLFOCUS) {
    if (DIALOG::ISMARKED(window, IDC_INSPECTVALUE + row)) {
      setOwnText(IDC_INSPECTVALUE + row, std::to_string(liveValue(parameter)));
      unmark(IDC_INSPECTVALUE + row);
    }
    return;
  }
  if (code != DIALOG::NOTIFY_CHANGE) return;
  enterValue(parameter, fieldText(IDC_INSPECTVALUE + row), IDC_INSPECTVALUE + row);
}

// The row's key button: a key at the level's time with the value the tool holds now.
void onKey(int32_t row) {
  if (currentInstance.subtree == nullptr || currentLevel() == nullptr) return;
  if (row < 0 || row >= static_cast<int32_t>(inspected.size())) return;
  const std::string& parameter = inspected[static_cast<size_t>(row)];
  ANIMATION::SETKEY(*currentLevel(), currentInstance.tool, currentInstance.number, parameter, keyTime(),
                    liveValue(parameter));
  HISTORY::CHANGED("Set Key " + parameter);
  setOwnText(IDC_INSPECTNAME + row, rowLabel(parameter));
}

int commandDepth = 0;

void dispatch(int32_t id, int32_t code);

void onCommand(int32_t id, int32_t code) {
  // A new action of the user elsewhere: what the status line said of the last one is done with.
  // Focus moves are no action, and the field a report is about keeps it until its problem is gone.
  if (commandDepth == 0 && id != noticeFrom &&
      (code == DIALOG::NOTIFY_CLICKED || code == DIALOG::NOTIFY_SELCHANGE || code == DIALOG::NOTIFY_CHANGE))
    notice.clear();
  ++commandDepth;
  dispatch(id, code);
  --commandDepth;
}

void dispatch(int32_t id, int32_t code) {
  switch (id) {
    case IDC_LEVELS: SELECTLEVEL(fieldText(IDC_LEVELS)); break;
    case IDC_ADDLEVEL: onAddLevel(); break;
    case IDC_DELETELEVEL: onDeleteLevel(); break;
    case IDC_NAME: onName(code); break;
    case IDC_NEXT:
      if (code == DIALOG::NOTIFY_SELCHANGE) onNext();
      break;
    case IDC_MUSIC: onMusic(); break;
    case IDC_CHOOSEMUSIC: MUSICCHOOSER::RUN(window); break;
    case IDC_FIRSTLEVEL:
      if (code == DIALOG::NOTIFY_SELCHANGE) onFirstLevel();
      break;
    case IDC_WIDTH:
    case IDC_HIGHT: onSize(id, code); break;
    case IDC_TOOLS: break;
    case IDC_ADDTOOL: onAddTool(); break;
    case IDC_INSTANCES: onInstance(); break;
    case IDC_DELETETOOL: onDeleteTool(); break;
    case IDC_PARAMS: SHOWPARAM(fieldText(IDC_PARAMS)); break;
    case IDC_VALUE: onValue(); break;
    default:
      // The rows act on a changed text and on being left only.
      if (id >= IDC_INSPECTVALUE && id < IDC_INSPECTVALUE + INSPECTROWS) onInspect(id - IDC_INSPECTVALUE, code);
      if (id >= IDC_INSPECTKEY && id < IDC_INSPECTKEY + INSPECTROWS && code == DIALOG::NOTIFY_CLICKED)
        onKey(id - IDC_INSPECTKEY);
      break;
  }
}

// Wider than its table, the panel gives the room to what holds text: frames, lists and fields
// stretch, the music's "..." keeps to the right of its field, an inspector row shares it between
// the parameter's name and its value; labels and buttons keep their size and place.
DIALOG::FOLLOW follows(const DIALOG::CONTROL& c) {
  const int32_t id = c.def.id;
  if (id == IDC_CHOOSEMUSIC) return {1.0, 1.0};
  if (id >= IDC_INSPECTKEY && id < IDC_INSPECTKEY + INSPECTROWS) return {1.0, 1.0};
  if (id >= IDC_INSPECTNAME && id < IDC_INSPECTNAME + INSPECTROWS) return {0.0, 0.5};
  if (id >= IDC_INSPECTVALUE && id < IDC_INSPECTVALUE + INSPECTROWS) return {0.5, 1.0};
  switch (c.def.kind) {
    case DIALOG::KIND::GROUPBOX:
    case DIALOG::KIND::LISTBOX:
    case DIALOG::KIND::DROPDOWN:
    case DIALOG::KIND::EDIT: return {0.0, 1.0};
    default: return {};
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
    case DIALOG::MSG_SIZE: DIALOG::FOLLOWWIDTH(dialog, follows); return true;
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
  notice.clear();
  noticeFrom = 0;
  linkLevels.clear();
  ranges.clear();
  fieldHelp.clear();
  DIALOG::WINDOW* made = DIALOG::CREATE(PANELDIALOG(), PROC, mainWindow);
  // The game's size is dragged like a value, within what the view can draw.
  DIALOG::NUMBERRANGE size;
  size.limited = true;
  size.least = 1;
  size.greatest = static_cast<int32_t>(DOCUMENT::MAXSIZE);
  for (int32_t id : {IDC_WIDTH, IDC_HIGHT}) {
    DIALOG::SETRANGE(made, id, size);
    fieldHelp[id] = DRAGHINT;
    DIALOG::SETTOOLTIP(made, id, DRAGHINT);
  }
  return made;
}

void REFRESH() {
  FORGET();
  // Another game, or the game as a step of the history had it: what the panel said is past, and so
  // are the marks of what was typed.
  notice.clear();
  noticeFrom = 0;
  DIALOG::MARK(window, IDC_NAME, false);
  DIALOG::RESETCONTENT(window, IDC_LEVELS);
  // The levels in the file's order; the first is shown.
  const std::vector<std::string> levels = DOCUMENT::LEVELS();
  for (const std::string& name : levels) DIALOG::ADDENTRY(window, IDC_LEVELS, name);
  const std::string first = levels.empty() ? "" : levels.front();
  DIALOG::SETSELECTION(window, IDC_LEVELS, levels.empty() ? -1 : 0);
  // With two of one name, the lookup gives the one with [1]. It starts clean from its seed: the
  // same particles every time, none of the last game's.
  RENDER::STARTLEVEL(levels.empty() ? nullptr : DOCUMENT::FINDLEVEL(first));
  DIALOG::SETTEXT(window, IDC_NAME, first);
  if (currentLevel() != nullptr) DIALOG::SETTEXT(window, IDC_MUSIC, TREE::GETSTRING(*currentLevel(), "MusicFile"));
  showLinks();
  LISTINSTANCES();
}

void SELECTLEVEL(const std::string& name) {
  // Started clean from its seed: the same particles every time, none of the last level's (or of a
  // deleted instance's).
  RENDER::STARTLEVEL(DOCUMENT::FINDLEVEL(name));
  DIALOG::SETTEXT(window, IDC_NAME, name);
  showLinks();
  if (currentLevel() != nullptr) DIALOG::SETTEXT(window, IDC_MUSIC, TREE::GETSTRING(*currentLevel(), "MusicFile"));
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
  // An instance lives in a level: without one, Add Tool is greyed and says why.
  const bool level = currentLevel() != nullptr;
  DIALOG::ENABLE(window, IDC_ADDTOOL, level);
  DIALOG::SETTOOLTIP(window, IDC_ADDTOOL, level ? "Adds an instance of the selected tool to this level."
                                                : "Add a level first: an instance is placed in a level.");
  TOOLS::HIGHLIGHT(currentInstance.tool, currentInstance.subtree != nullptr ? currentInstance.number : 0);
  LISTPARAMS();
}

void SELECTINSTANCE(const std::string& tool, int32_t number) {
  if (currentLevel() != nullptr) currentInstance.subtree = DOCUMENT::FINDINSTANCE(currentLevel(), tool, number);
  currentInstance.tool = tool;
  currentInstance.number = number;
  // The view marks the instance the panel shows.
  TOOLS::HIGHLIGHT(tool, currentInstance.subtree != nullptr ? number : 0);
  LISTPARAMS();
}

bool PICK(const std::string& tool, int32_t number) {
  if (!DIALOG::ISWINDOW(window) || currentLevel() == nullptr) return false;
  if (DOCUMENT::FINDINSTANCE(currentLevel(), tool, number) == nullptr) return false;
  const int32_t at = DIALOG::FINDENTRY(window, IDC_INSTANCES, DOCUMENT::LABEL(tool, number));
  if (at < 0) return false;
  if (currentInstance.subtree != nullptr && currentInstance.tool == tool && currentInstance.number == number)
    return true;
  DIALOG::SETSELECTION(window, IDC_INSTANCES, at);
  SELECTINSTANCE(tool, number);
  return true;
}

bool PICKHOVERED() {
  const TOOLS::PAINTED hovered = TOOLS::HOVERED();
  if (hovered.tool == nullptr) return false;
  // The tool that painted it answers its name now, outside its paint.
  for (const TOOL* t = TOOLS::toolList; t != nullptr; t = t->next) {
    if (t != hovered.tool) continue;
    const auto name = reinterpret_cast<const char*>(TOOLS::SEND(t, TOOL_MSG_GET, reinterpret_cast<intptr_t>("Name"), 0, 0));
    return PICK(name != nullptr ? name : "", hovered.instance);
  }
  return false;
}

std::string NOTICE() { return notice; }

std::function<void(double&, double&)> pointer;

void LISTPARAMS() {
  DIALOG::RESETCONTENT(window, IDC_PARAMS);
  const int32_t count = TOOLS::NUMPARAM(currentInstance.tool);
  std::string last;
  std::vector<std::string> names;
  ranges.clear();
  for (int32_t k = 1; k <= count; ++k) {
    last = cut(TOOLS::PARAMNAME(currentInstance.tool, k));
    names.push_back(last);
    ranges[last] = TOOLS::RANGEOF(currentInstance.tool, last);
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
  // What the tool holds now: no typed text is left to mark.
  DIALOG::SETTEXT(window, IDC_VALUE, std::to_string(value));
  describeField(IDC_VALUE, currentInstance.subtree != nullptr ? name : "");
  unmark(IDC_VALUE);
  unsay(IDC_VALUE);
  const int32_t row = rowOf(name);
  if (row >= 0) {
    DIALOG::SETTEXT(window, IDC_INSPECTVALUE + row, std::to_string(value));
    unmark(IDC_INSPECTVALUE + row);
    unsay(IDC_INSPECTVALUE + row);
  }
  updating = false;
}

void SYNCVALUES() {
  if (window == nullptr) return;
  // A field being typed into keeps the user's text; the others show the live values.
  for (size_t i = 0; i < inspected.size(); ++i) {
    const int32_t id = IDC_INSPECTVALUE + static_cast<int32_t>(i);
    const std::string live = std::to_string(liveValue(inspected[i]));
    if (window->focus != id && DIALOG::GETTEXT(window, id) != live) setOwnText(id, live);
    const std::string label = rowLabel(inspected[i]);
    if (DIALOG::GETTEXT(window, IDC_INSPECTNAME + static_cast<int32_t>(i)) != label)
      setOwnText(IDC_INSPECTNAME + static_cast<int32_t>(i), label);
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
