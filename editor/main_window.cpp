#include "editor/main_window.h"

#include <SDL.h>
#include <GL/gl.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <algorithm>
#include <system_error>
#include <vector>

#include "editor/document.h"
#include "editor/start_failure.h"
#include "editor/edit_history.h"
#include "editor/file_chooser.h"
#include "editor/live_tools.h"
#include "editor/live_view.h"
#include "editor/message_box.h"
#include "editor/panel.h"
#include "editor/recent_games.h"
#include "editor/record_dialog.h"
#include "editor/recovery.h"
#include "editor/resources.h"
#include "editor/save_question.h"
#include "editor/statistics.h"
#include "editor/timeline.h"
#include "foundation/app_state.h"
#include "foundation/log.h"
#include "foundation/path_text.h"
#include "foundation/tree_check.h"
#include "foundation/tree_text.h"
#include "music/music_player.h"
#include "music/music_volumes.h"
#include "platform/file_list.h"
#include "platform/gl_window.h"
#include "platform/sys_file.h"
#include "platform/window_icon.h"
#include "render/frame_renderer.h"
#include "render/gl_context.h"
#include "render/shader.h"
#include "render/view.h"
#include "tools/tool_host.h"

namespace MAINWINDOW {

const std::string FILTER = std::string("Halcyra Particle Game (*.hlv)") + '\0' + "*.hlv" + '\0' + '\0';

DIALOG::WINDOW* mainWindow = nullptr;
DIALOG::WINDOW* panelWindow = nullptr;
SDL_Window* sdlWindow = nullptr;

namespace {

using namespace RESOURCE;

bool musicStarted = false;
bool closingAtOnce = false;
std::string caption;

const std::string TITLE = "Halcyra Particle Editor";

// The game's file is APP::documentPath, changed here only and only once an open or a save has
// succeeded; "" while the game has no file (new, or the readable part of a damaged file), when it is
// shown by this name.
std::string untitledName = "Untitled";

// What the game's file was when it was last opened or saved, to tell whether something else has
// written it since.
struct FILESTAMP {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified = 0;  // nanoseconds
  bool operator==(const FILESTAMP&) const = default;
};
FILESTAMP fileStamp;

FILESTAMP stampOf(const std::string& file) {
  const std::optional<FILELIST::STAMP> stamp = FILELIST::STAMPOF(file);
  if (!stamp) return FILESTAMP{};
  return FILESTAMP{true, stamp->device, stamp->file, stamp->size, stamp->modified};
}

std::string gameName() {
  return APP::documentPath.empty() ? untitledName : std::filesystem::path(APP::documentPath).filename().string();
}

// From now on the game is this file's ("" for none: then it is shown as label).
void setGameFile(const std::string& file, const std::string& label = "Untitled") {
  APP::documentPath = file;
  untitledName = label;
  fileStamp = stampOf(file);
}

static_assert(RECENTGAMES::MOST == 8, "File > Recent has eight items");
std::vector<std::string> recentShown;  // the games behind File > Recent's items, in their order

void showRecent() {
  if (!DIALOG::ISWINDOW(mainWindow)) return;
  recentShown = RECENTGAMES::LIST();
  for (size_t i = 0; i < RECENTGAMES::MOST; ++i) {
    std::string text;
    if (i < recentShown.size()) {
      const std::filesystem::path game(recentShown[i]);
      // The name first; the folder tells apart games of the same name and keeps each item unique.
      text = game.filename().string() + "   " + game.parent_path().string();
    }
    DIALOG::SETMENUITEM(mainWindow, CMD_RECENT + static_cast<int32_t>(i), text, true);
  }
}

// A game the user opened or saved goes first in File > Recent.
void remember(const std::string& game) {
  RECENTGAMES::ADD(game);
  showRecent();
}

// The caption and the Edit menu follow the history.
void showState() {
  const std::string text = TITLE + " - " + gameName() + (HISTORY::MODIFIED() ? " *" : "");
  if (text != caption) {
    caption = text;
    if (sdlWindow != nullptr) SDL_SetWindowTitle(sdlWindow, caption.c_str());
  }
  if (!DIALOG::ISWINDOW(mainWindow)) return;
  const std::string undo = HISTORY::UNDOLABEL(), redo = HISTORY::REDOLABEL();
  DIALOG::SETMENUITEM(mainWindow, CMD_UNDO, (undo.empty() ? "Undo" : "Undo " + undo) + "\tCtrl+Z", HISTORY::CANUNDO());
  DIALOG::SETMENUITEM(mainWindow, CMD_REDO, (redo.empty() ? "Redo" : "Redo " + redo) + "\tCtrl+Y", HISTORY::CANREDO());
}

double panelUnits = 0.0;  // PANELWIDTH

// The panel's width in pixels for one it is asked to take, in a client area this wide: at least its
// table's width, at most what leaves the view VIEWLEAST pixels.
int32_t panelPixels(int32_t wanted, int32_t clientWidth) {
  const int32_t least = DIALOG::DLUTOPIXELX(PANELDIALOG().width);
  return std::max(least, std::min(wanted, clientWidth - VIEWLEAST));
}

// Panel at the right edge with its width and the full height; the view takes the rest, below the
// slim toolbar of its controls.
void layout(DIALOG::WINDOW* dialog) {
  const DIALOG::RECT client = DIALOG::CLIENTRECT(dialog);
  const int32_t W = client.width(), H = client.height();
  const int32_t P = panelPixels(panelUnits > 0.0 ? DIALOG::WIDTHTOPIXELS(panelUnits) : 0, W);
  const int32_t T = LIVEVIEW::toolbar != nullptr ? std::min(LIVEVIEW::HEIGHT(), H) : 0;
  DIALOG::MOVE(panelWindow, W - P, 0, P, H);
  if (LIVEVIEW::toolbar != nullptr) DIALOG::MOVE(LIVEVIEW::toolbar, 0, 0, std::max(0, W - P), T);
  // The timeline, while shown, takes a strip below the view.
  const int32_t L = TIMELINE::HEIGHT(H - T);
  DIALOG::MOVECONTROL(dialog, IDC_VIEW, 0, T, W - P, H - T - L);
}

void showNewGame();

void startUp(DIALOG::WINDOW* dialog) {
  mainWindow = dialog;
  if (sdlWindow != nullptr) platform::setWindowIcon(sdlWindow, RESOURCE::ICON1());

  INIT_GL(platform::lookupGlEntryPoint);
  const std::string shaders = APP::PROGRAMPATH(TREE::GETSTRING(APP::config, "ShaderFile"));
  SHADER::COMPILE(RENDER::blurProgram, shaders + "Blur");
  SHADER::COMPILE(RENDER::trailProgram, shaders + "Schweif");
  // BlurScene stays unused: on the software driver the scene blended over the glow in a pass of its
  // own, then the plain vertical blur, cost less than reading the scene and the glow at all nine
  // taps (bench_view_frame).
  LIVETOOLS::START();
  LOADTOOLS();

  // Only the first state: every frame sets its own viewports and projections.
  glViewport(0, 0, APP::screenWidth, APP::screenHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, APP::screenWidth, 0.0, APP::screenHeight, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  // A failed start closes the window at once; the panel and the music are never started then.
  if (LOG::HASERROR() != 0) {
    STARTFAILURE::TELL();
    DIALOG::SEND(dialog, DIALOG::MSG_CLOSE);
    return;
  }

  APP::windowStarted = true;
  panelWindow = PANEL::CREATE(dialog);
  LIVEVIEW::CREATE(dialog);
  layout(dialog);

  MUSIC::INIT(TREE::GETSTRING(APP::config, "SoundFont"));
  musicStarted = true;
  RENDER::musicPlayer = MUSIC::CREATE();
  TOOLS::SETMUSIC(MUSICVOLUMES);

  closingAtOnce = false;
  caption.clear();
  // Each change also prepares the recovery copy (and what a crash would write).
  HISTORY::onChange = [] {
    showState();
    RECOVERY::CHANGED();
  };

  // The editor starts with a whole new game, untitled, as File > New makes it (a recovery copy
  // waiting to be offered stays); a game named on the command line opens now instead, with tools,
  // panel and music all there.
  showNewGame();
  HISTORY::RESET();
  showRecent();
  if (!APP::startGame.empty()) OPENGAME(APP::startGame);
}

// Music first, then the renderer's GL objects while the context is still current, then the tools;
// the context itself goes with the SDL window when the loop ends. The document is not saved.
void closeDown(DIALOG::WINDOW* dialog) {
  // A signal keeps unsaved work in the recovery copy; a close the user agreed to needs none.
  RECOVERY::CLOSE(closingAtOnce && HISTORY::MODIFIED());
  closingAtOnce = false;
  HISTORY::onChange = nullptr;
  PANEL::FORGET();
  if (RENDER::musicPlayer != nullptr) {
    MUSIC::RELEASE(RENDER::musicPlayer);
    RENDER::musicPlayer = nullptr;
  }
  if (musicStarted) MUSIC::SHUTDOWN();
  musicStarted = false;
  RENDER::RELEASE();
  TOOLS::UNLOAD();
  DIALOG::DESTROY(dialog);
  mainWindow = nullptr;
  panelWindow = nullptr;
  PANEL::window = nullptr;
  LIVEVIEW::toolbar = nullptr;
}

bool hasDot(const std::string& name) { return name.find('.') != std::string::npos; }

// The panel shows the game that was just put in place, and its own writing of its fields is not an
// edit. A game without levels shows no level's Next and Music either.
void showGame() {
  HISTORY::QUIET quiet;
  VIEW::FITGAME();  // another game is seen whole first
  DIALOG::SETTEXT(panelWindow, IDC_WIDTH, TREE::GETSTRING(APP::document, "width"));
  DIALOG::SETTEXT(panelWindow, IDC_HIGHT, TREE::GETSTRING(APP::document, "hight"));
  PANEL::REFRESH();
  if (RENDER::currentLevel == nullptr) {
    DIALOG::SETTEXT(panelWindow, IDC_NEXT, "");
    DIALOG::SETTEXT(panelWindow, IDC_MUSIC, "");
    // No level, no song.
    if (RENDER::musicPlayer != nullptr && RENDER::musicPlayer->stream != 0) MUSIC::UNLOAD(RENDER::musicPlayer);
  }
}

// A written file is what the game now is: its file, no longer modified, no recovery copy needed.
// A save that failed says why, and the work stays here, still modified.
bool saved(DIALOG::WINDOW* dialog, bool written, const std::string& file, const std::string& why) {
  if (!written) {
    MESSAGEBOX::ASK(dialog, std::filesystem::path(file).filename().string() + " could not be saved: " + why +
                                ". The game stays open here, not saved.",
                    {"OK"});
    return false;
  }
  setGameFile(file);
  remember(file);
  HISTORY::MARKSAVED();
  RECOVERY::REMOVE();
  showState();
  return true;
}

bool saveAs(DIALOG::WINDOW* dialog) {
  // The chooser gives the name its ".hlv" and asks before an existing file is replaced.
  const std::string name = FILECHOOSER::SAVEDIALOG(dialog, FILTER, "Save File");
  if (name.empty()) return false;
  std::string why;
  const bool written = DOCUMENT::SAVE(name, &why);
  return saved(dialog, written, name, why);
}

bool save(DIALOG::WINDOW* dialog) {
  if (APP::documentPath.empty()) return saveAs(dialog);
  const std::string file = APP::documentPath;
  const FILESTAMP now = stampOf(file);
  // Written by something else since it was opened or saved here: another editor, a text editor, a
  // sync program. A file that is gone is simply written again.
  if (now.exists && now != fileStamp) {
    const int32_t answer =
        MESSAGEBOX::ASK(dialog, gameName() + " was changed on disk since it was opened or saved here. Overwrite it?",
                        {"Overwrite", "Save As...", "Cancel"});
    if (answer == 1) return saveAs(dialog);
    if (answer != 0) return false;
  }
  // A file of another user is never taken over: the replaced file would be the saver's.
  if (now.exists && SYSFILE::OTHERUSERS(PATHTEXT::PATH(file))) {
    const int32_t answer = MESSAGEBOX::ASK(
        dialog, std::filesystem::path(file).filename().string() + " belongs to another user; it is not replaced.",
        {"Save As...", "Cancel"});
    return answer == 0 && saveAs(dialog);
  }
  // A file nobody may write is not replaced without a word.
  using std::filesystem::perms;
  std::error_code ec;
  const perms mode = std::filesystem::status(file, ec).permissions();
  if (!ec && now.exists && (mode & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none) {
    const int32_t answer = MESSAGEBOX::ASK(dialog, std::filesystem::path(file).filename().string() + " is read-only.",
                                           {"Save anyway", "Save As...", "Cancel"});
    if (answer == 1) return saveAs(dialog);
    if (answer != 0) return false;
  }
  std::string why;
  const bool written = DOCUMENT::SAVE(file, &why);
  return saved(dialog, written, file, why);
}

// Before unsaved changes would be lost: asks, and saves when told to. False when the user
// cancelled or the save did not happen; then nothing may be lost.
bool keepWork(DIALOG::WINDOW* dialog) {
  if (!HISTORY::MODIFIED()) return true;
  switch (SAVEQUESTION::ASK(dialog, gameName())) {
    case SAVEQUESTION::ANSWER::SAVE: return save(dialog);
    case SAVEQUESTION::ANSWER::DONTSAVE: return true;
    default: return false;
  }
}

void showNewGame() {
  {
    HISTORY::QUIET quiet;
    PANEL::FORGET();
    DOCUMENT::NEW();
    // The example games' size, so that the first level added shows at once.
    TREE::SETINT(APP::document, "width", NEWGAMEWIDTH);
    TREE::SETINT(APP::document, "hight", NEWGAMEHEIGHT);
  }
  showGame();
  setGameFile("");
}

void newDocument() {
  showNewGame();
  RECOVERY::REMOVE();
  HISTORY::RESET(true);
}

// Puts a tree read from a file in place of the game and shows it; savedGame: the tree is what its
// file holds.
void showTree(TREE::HEADER tree, bool savedGame) {
  {
    HISTORY::QUIET quiet;
    PANEL::FORGET();
    DOCUMENT::REPLACE(tree);
  }
  showGame();
  RECOVERY::REMOVE();
  HISTORY::RESET(savedGame);
}

enum class READRESULT { WHOLE, PART, NOTHING };

// Reads a game file and checks that it is a whole game: WHOLE with the tree. Anything else is not
// opened: the user hears why (the file's name as shown), the log has one ERROR line, and when whole
// levels come before the damage the user may take that part: PART with the tree. NOTHING leaves
// everything as it was.
READRESULT readGame(DIALOG::WINDOW* owner, const std::string& name, const std::string& shown, TREE::HEADER& tree) {
  std::string bytes, problem;
  TREE::CHECKRESULT check;
  errno = 0;
  if (!TREE::READFILE(name, bytes)) {
    problem = shown + " cannot be opened: " + std::string(errno != 0 ? std::strerror(errno) : "read failed");
  } else if (bytes.find_first_not_of(" \t\r\n\v\f") == std::string::npos) {
    problem = shown + " is not a game the editor can read: the file is empty";
  } else {
    check = TREE::CHECK(bytes);
    if (!check.whole)
      problem = shown + " is not a game the editor can read: line " + std::to_string(check.line) + ": " + check.problem;
  }
  if (problem.empty()) {
    tree = TREE::READ(bytes);
    return READRESULT::WHOLE;
  }
  LOG::ERROR("DOCUMENT.OPEN", problem);
  std::vector<std::string> buttons{"OK"};
  if (!check.whole && check.readableSections > 0) buttons.push_back("Open Readable Part");
  if (MESSAGEBOX::ASK(owner, problem, buttons) != 1) return READRESULT::NOTHING;
  tree = TREE::READ(std::string_view(bytes).substr(0, check.readable));
  return READRESULT::PART;
}

// Opens a game file when it is a whole game, which then is the game's file. A damaged game's
// readable part opens as a game without a file, named after the damaged one.
bool openGame(DIALOG::WINDOW* owner, const std::string& name) {
  const std::string file = std::filesystem::path(name).filename().string();
  TREE::HEADER tree{};
  switch (readGame(owner, name, file, tree)) {
    case READRESULT::WHOLE:
      setGameFile(name);  // first: the history's reset tells the recovery copy's note the name
      showTree(tree, true);
      remember(name);
      showState();
      return true;
    case READRESULT::PART:
      setGameFile("", file + " (recovered)");
      showTree(tree, false);
      showState();
      return false;
    default: return false;
  }
}

// A recovery copy, checked as any game is (a copy cut short by a full disk is refused, and stays):
// shown as a modified game without a file, named after the game it is a copy of. False when nothing
// was opened.
bool openRecovered(const std::string& copy, const std::string& game) {
  // A copy of a recovered game names it as recovered already.
  const std::string suffix = " (recovered)";
  std::string name = game.empty() ? "Untitled" : game;
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  TREE::HEADER tree{};
  if (readGame(mainWindow, copy, name + " (recovered)", tree) == READRESULT::NOTHING) return false;
  setGameFile("", name + " (recovered)");
  showTree(tree, false);
  showState();
  return true;
}

void command(DIALOG::WINDOW* dialog, int32_t id) {
  // A command given while a field of the panel is being typed into (a shortcut key) takes what was
  // typed first, as a click elsewhere would: Save saves the name just typed.
  if (DIALOG::ISWINDOW(panelWindow) && panelWindow->focus != 0) {
    const DIALOG::CONTROL* field = DIALOG::ITEM(panelWindow, panelWindow->focus);
    if (field != nullptr && field->def.kind == DIALOG::KIND::EDIT) DIALOG::USERLEAVE(panelWindow, panelWindow->focus);
  }
  switch (id) {
    case CMD_NEW:
      if (keepWork(dialog)) newDocument();
      break;
    case CMD_OPEN: {
      if (!keepWork(dialog)) break;
      std::string name = FILECHOOSER::OPENDIALOG(dialog, FILTER, "Open File");
      if (name.empty()) break;
      if (!hasDot(name)) name += ".hlv";
      openGame(dialog, name);
      break;
    }
    case CMD_SAVE: save(dialog); break;
    case CMD_SAVEAS: saveAs(dialog); break;
    case CMD_RECORD: RECORDDIALOG::RUN(dialog); break;
    case CMD_EXIT: DIALOG::SEND(dialog, DIALOG::MSG_CLOSE); break;
    case CMD_ZOOMIN: STEPINTERFACEZOOM(1); break;
    case CMD_ZOOMOUT: STEPINTERFACEZOOM(-1); break;
    case CMD_ZOOMRESET: STEPINTERFACEZOOM(0); break;
    case CMD_UNDO: HISTORY::UNDO(); break;
    case CMD_STATISTICS: STATISTICS::SETSHOWN(!STATISTICS::SHOWN()); break;
    case CMD_TIMELINE:
      TIMELINE::SETWANTED(!TIMELINE::WANTED());
      layout(dialog);
      break;
    case CMD_REDO: HISTORY::REDO(); break;
    default:
      if (id >= CMD_RECENT && id < CMD_RECENT + static_cast<int32_t>(RECENTGAMES::MOST)) {
        const size_t index = static_cast<size_t>(id - CMD_RECENT);
        if (index >= recentShown.size()) break;
        const std::string game = recentShown[index];
        std::error_code ec;
        if (!std::filesystem::is_regular_file(game, ec)) {
          showRecent();  // gone since the menu was filled
          break;
        }
        if (keepWork(dialog)) OPENGAME(game);  // as File > Open would, the file then being the game's
      }
      break;  // Enter and Escape (commands 1 and 2) do nothing
  }
}

}  // namespace

bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code) {
  switch (message) {
    case DIALOG::MSG_INIT: startUp(dialog); return true;
    case DIALOG::MSG_CLOSE:
      // A failed start-up and signals close at once; the user's close asks first about unsaved work.
      if (!closingAtOnce && musicStarted && !keepWork(dialog)) return true;
      closeDown(dialog);
      return true;
    case DIALOG::MSG_SIZE: layout(dialog); return true;
    case DIALOG::MSG_EDGE:
      // The panel's edge dragged: the width it takes now is the one kept.
      if (id != IDD_PANEL) return false;
      panelUnits = DIALOG::WIDTHTODLU(panelPixels(code, DIALOG::CLIENTRECT(dialog).width()));
      layout(dialog);
      return true;
    case DIALOG::MSG_COMMAND: command(dialog, id); return true;
    default: return false;
  }
}

bool OPENGAME(const std::string& name) {
  if (panelWindow == nullptr) return false;
  return openGame(mainWindow, name);
}

void CLOSEATONCE() {
  if (!DIALOG::ISWINDOW(mainWindow)) return;
  closingAtOnce = true;
  DIALOG::SEND(mainWindow, DIALOG::MSG_CLOSE);
}

void OFFERRECOVERY() {
  if (DIALOG::ISWINDOW(mainWindow)) RECOVERY::OFFER(mainWindow, openRecovered);
}

const std::string& CAPTION() { return caption; }

double PANELWIDTH() { return panelUnits; }

void SETPANELWIDTH(double units) {
  panelUnits = std::isfinite(units) && units > 0.0 ? units : 0.0;
  if (DIALOG::ISWINDOW(mainWindow) && DIALOG::ISWINDOW(panelWindow)) layout(mainWindow);
}

std::string GAMENAME() { return gameName(); }

int32_t SHORTCUT(int32_t key, uint16_t modifiers, bool inTextField) {
  if ((modifiers & KMOD_CTRL) == 0 || (modifiers & (KMOD_ALT | KMOD_GUI)) != 0) return 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  switch (key) {
    case SDLK_n: return shift ? 0 : CMD_NEW;
    case SDLK_o: return shift ? 0 : CMD_OPEN;
    case SDLK_s: return shift ? CMD_SAVEAS : CMD_SAVE;
    case SDLK_q: return shift ? 0 : CMD_EXIT;
    // In a text field these undo and redo the field's own typing.
    case SDLK_z: return inTextField ? 0 : shift ? CMD_REDO : CMD_UNDO;
    case SDLK_y: return inTextField || shift ? 0 : CMD_REDO;
    // With or without Shift, as keyboards put "+" over "=".
    case SDLK_EQUALS:
    case SDLK_PLUS:
    case SDLK_KP_PLUS: return CMD_ZOOMIN;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return shift ? 0 : CMD_ZOOMOUT;
    case SDLK_0:
    case SDLK_KP_0: return shift ? 0 : CMD_ZOOMRESET;
    default: return 0;
  }
}

DIALOG::WINDOW* OPEN(int32_t clientWidth, int32_t clientHeight) {
  const DIALOG::RECT client{0, 0, clientWidth, clientHeight};
  return DIALOG::CREATE(MAINDIALOG(), PROC, nullptr, &MAINMENU(), &client);
}

}  // namespace MAINWINDOW
