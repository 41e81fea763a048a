// The editor's one loop: each pass handles the pending SDL events (the dialogs' clicks and keys,
// mouse moves over the view, closing), renders a frame of the level view, draws the menu, the
// dialogs and the status line over it, presents, and then carries out what the user's input asked
// for. Modal dialogs run the same pass as their loop, so the view keeps running while they are open.
#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "editor/crash_guard.h"
#include "editor/live_tools.h"
#include "editor/live_view.h"
#include "editor/main_window.h"
#include "editor/live_values.h"
#include "editor/panel.h"
#include "editor/record_dialog.h"
#include "editor/recent_games.h"
#include "editor/recovery.h"
#include "editor/resources.h"
#include "editor/statistics.h"
#include "editor/start_failure.h"
#include "editor/status_line.h"
#include "editor/timeline.h"
#include "editor/timeline_draw.h"
#include "editor/tool_guard.h"
#include "editor/window_settings.h"
#include "foundation/app_state.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/path_text.h"
#include "foundation/user_folders.h"
#include "platform/dialog_draw.h"
#include "platform/display_scale.h"
#include "platform/gl_window.h"
#include "platform/stop_request.h"
#include "platform/timer.h"
#include "render/view.h"
#include "tools/tool_host.h"

namespace MAINWINDOW {

std::function<void()> passHook;

namespace {

constexpr double MIN_PASS_SECONDS = 0.010;  // the view's 10 ms repaint period

platform::GlWindow* glWindow = nullptr;
std::vector<SDL_Event> heldEvents;  // input held back to the next pass, in order
int menuHeight = 0;
int barHeight = 0;
bool pointerInView = false;  // the pointer is over the view, not over a dialog
bool swallowText = false;    // the character of a view key must not reach the text field
bool pictureAsked = false;   // F12: the view's picture is saved right after the next frame of it
bool spaceHeld = false;      // Space went down as the view's key: a drag meanwhile pans, else it pauses

// The window as the user leaves it (its size and place while not maximised), and the interface's
// zoom, on top of the display's own scale.
WINDOWSETTINGS::STATE settings;
double displayScale = 1.0;

// The normal size and place, followed while the window is neither maximised nor minimised.
void noteGeometry() {
  if (sdlWindow == nullptr) return;
  if ((SDL_GetWindowFlags(sdlWindow) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED | SDL_WINDOW_FULLSCREEN)) != 0) return;
  SDL_GetWindowPosition(sdlWindow, &settings.x, &settings.y);
  SDL_GetWindowSize(sdlWindow, &settings.width, &settings.height);
  settings.placed = true;
}

// The dialog that takes a close request or a key now: an open modal dialog, else the main window.
DIALOG::WINDOW* activeDialog() {
  DIALOG::WINDOW* modal = DIALOG::ACTIVEMODAL();
  return modal != nullptr ? modal : mainWindow;
}

// The statistics line, when shown, sits above the status line.
bool statisticsShown = false;
int statisticsHeight() { return statisticsShown ? barHeight : 0; }

// The main window's client area: below the menu bar, above the status line (and the statistics).
void clientSize(int& width, int& height) {
  int w = 0, h = 0;
  glWindow->drawableSize(w, h);
  width = w;
  height = std::max(0, h - menuHeight - barHeight - statisticsHeight());
}

VIEW::AREA viewArea() {
  const DIALOG::RECT r = DIALOG::CONTROLRECT(mainWindow, RESOURCE::IDC_VIEW);
  return VIEW::AREA{r.left, r.top + menuHeight, r.width(), r.height()};
}

void handleEvent(const SDL_Event& event, std::vector<std::function<void()>>& keys, bool& closeAsked) {
  const bool taken = DIALOGDRAW::PROCESSEVENT(event);
  switch (event.type) {
    case SDL_QUIT:
      // SDL follows the window's close request with a quit request: one close for the two.
      if (!closeAsked) keys.push_back([] { DIALOG::USERCLOSE(activeDialog()); });
      closeAsked = true;
      return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        if (!closeAsked) keys.push_back([] { DIALOG::USERCLOSE(activeDialog()); });
        closeAsked = true;
      } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
        pointerInView = false;
      } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && spaceHeld) {
        // Its release goes elsewhere: the left button must not go on panning.
        spaceHeld = false;
        VIEW::SETPANKEY(false);
      } else if (event.window.event == SDL_WINDOWEVENT_MOVED) {
        noteGeometry();
      } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        noteGeometry();
        int w = 0, h = 0;
        clientSize(w, h);
        DIALOG::MOVE(mainWindow, 0, 0, w, h);
      }
      return;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      if (key == SDLK_F4 && (event.key.keysym.mod & KMOD_ALT) != 0) {
        keys.push_back([] { DIALOG::USERCLOSE(activeDialog()); });
      } else if (key == SDLK_F3 && (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT | KMOD_GUI)) == 0) {
        if (event.key.repeat == 0) keys.push_back([] { DIALOG::USERMENU(mainWindow, RESOURCE::CMD_STATISTICS); });
      } else if (const int32_t command = SHORTCUT(key, event.key.keysym.mod, taken)) {
        // Held keys repeat only undo and redo; the menu's commands act only when it can be reached.
        if (event.key.repeat == 0 || command == RESOURCE::CMD_UNDO || command == RESOURCE::CMD_REDO)
          keys.push_back([command] { DIALOG::USERMENU(mainWindow, command); });
      } else if (key == SDLK_DELETE && event.key.repeat == 0 && !taken && DIALOG::ACTIVEMODAL() == nullptr &&
                 TIMELINE::KEYBOARD()) {
        keys.push_back([] { TIMELINE::DELETESELECTED(); });  // the timeline's selected key
      } else if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && event.key.repeat == 0) {
        keys.push_back([] { DIALOG::USERENTER(activeDialog()); });
      } else if (key == SDLK_ESCAPE && event.key.repeat == 0) {
        // An open menu or drop-down takes Escape first and closes.
        if (!DIALOGDRAW::CLOSEPOPUPS()) keys.push_back([] { DIALOG::USERESCAPE(activeDialog()); });
      }
      return;
    }
    case SDL_MOUSEMOTION: {
      const VIEW::AREA area = viewArea();
      pointerInView = !taken && event.motion.x >= area.x && event.motion.x < area.x + area.width &&
                      event.motion.y >= area.y && event.motion.y < area.y + area.height;
      if (!taken) VIEW::WNDPROC(event, area);
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (!taken) VIEW::WNDPROC(event, viewArea());
      return;
    case SDL_MOUSEBUTTONUP:  // a drag that began in the view ends there wherever the pointer is
      VIEW::WNDPROC(event, viewArea());
      return;
    case SDL_MOUSEWHEEL:  // over the view it zooms; over a list it scrolls the list
      if (!taken) VIEW::WNDPROC(event, viewArea());
      return;
    default:
      VIEW::WNDPROC(event, viewArea());
      return;
  }
}

// Space (pause and resume), period (one step while paused), F5 (restart), Home (the game fitted
// into the view) and F12 (save the picture) steer the live view
// while the pointer is over the view or no text field has the keyboard; the key, and the character
// it would type, then stays away from the dialogs. Never while a modal dialog is open. Held, Space
// lets the left button drag the picture; it pauses or resumes when let go without such a drag.
bool viewKey(const SDL_Event& event, std::vector<std::function<void()>>& keys) {
  if (event.type == SDL_TEXTINPUT && swallowText) {
    swallowText = false;
    const std::string text = event.text.text;
    return text == " " || text == ".";
  }
  if (event.type == SDL_KEYUP && event.key.keysym.sym == SDLK_SPACE && spaceHeld) {
    spaceHeld = false;
    VIEW::SETPANKEY(false);
    if (!VIEW::TAKEPANNED()) keys.push_back(LIVEVIEW::TOGGLEPAUSE);
    return true;
  }
  if (event.type != SDL_KEYDOWN) return false;
  swallowText = false;
  if ((event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return false;
  if (DIALOG::ACTIVEMODAL() != nullptr) return false;
  const bool typing = DIALOGDRAW::TYPING();
  if (typing && !pointerInView) return false;
  const bool repeat = event.key.repeat != 0;
  switch (event.key.keysym.sym) {
    case SDLK_SPACE:
      if (!repeat) {
        spaceHeld = true;
        VIEW::SETPANKEY(true);
        VIEW::TAKEPANNED();  // only a drag from now on counts
      }
      swallowText = typing;
      return true;
    case SDLK_HOME:
      if (!repeat) keys.push_back(VIEW::FITGAME);
      return true;
    case SDLK_PERIOD:
    case SDLK_KP_PERIOD:
      keys.push_back(LIVEVIEW::STEP);  // held down, it steps on
      swallowText = typing;
      return true;
    case SDLK_F5:
      if (!repeat) keys.push_back(LIVEVIEW::RESTART);
      return true;
    case SDLK_F12:
      if (!repeat) keys.push_back([] { pictureAsked = true; });
      return true;
    default:
      return false;
  }
}

// The timeline's strip below the view, laid out anew when it comes, goes or gains a row.
void placeTimeline() {
  const DIALOG::RECT view = DIALOG::CONTROLRECT(mainWindow, RESOURCE::IDC_VIEW);
  const DIALOG::RECT client = DIALOG::CLIENTRECT(mainWindow);
  const int32_t below = client.height() - view.bottom;
  if (TIMELINE::HEIGHT(client.height() - view.top) != below) {
    DIALOG::SEND(mainWindow, DIALOG::MSG_SIZE);
    return;  // placed in the next pass
  }
  TIMELINE::SETAREA(TIMELINE::AREA{view.left, view.bottom + menuHeight, view.width(), below});
}

// One pass of the loop; also the pump of modal dialogs.
void pass() {
  const double start = TIMER::SECONDS();
  std::vector<std::function<void()>> keys;
  bool closeAsked = false;
  // The user interface sees key states once per frame, so a key pressed and released between two
  // frames (a quick tap while frames are slow, or keys typed faster than frames come) would be lost
  // or counted once: from a key's second change in this pass on, events wait for the next.
  std::vector<SDL_Event> events;
  events.swap(heldEvents);
  SDL_Event polled;
  while (SDL_PollEvent(&polled)) events.push_back(polled);
  std::vector<SDL_Scancode> changed;
  for (size_t i = 0; i < events.size(); ++i) {
    const SDL_Event& event = events[i];
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
      const SDL_Scancode key = event.key.keysym.scancode;
      if (std::find(changed.begin(), changed.end(), key) != changed.end()) {
        heldEvents.assign(events.begin() + static_cast<long>(i), events.end());
        break;
      }
      changed.push_back(key);
    }
    if (viewKey(event, keys)) continue;
    handleEvent(event, keys, closeAsked);
  }
  if (STOPREQUEST::ASKED()) {
    // Open modal dialogs end first (a question answers Cancel), then the window closes at once.
    if (DIALOG::WINDOW* modal = DIALOG::ACTIVEMODAL()) DIALOG::SEND(modal, DIALOG::MSG_CLOSE);
    else CLOSEATONCE();
  }
  if (!DIALOG::ISWINDOW(mainWindow)) return;

  int width = 0, height = 0;
  glWindow->drawableSize(width, height);
  glViewport(0, 0, width, height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);  // the view is a black area until a level is shown
  glClear(GL_COLOR_BUFFER_BIT);
  if (VIEW::TAKEPRESS()) {
    PANEL::PICKHOVERED();  // the instance under the pointer is the one the panel shows
    LIVEVALUES::BEGIN();
  }
  VIEW::PAINT(viewArea(), height);
  if (pictureAsked) {
    // The game area as just drawn, before the dialogs are drawn over the window.
    pictureAsked = false;
    const VIEW::AREA area = viewArea();
    const VIEWSTATE& view = TOOLS::viewState;
    // The game as the fitted view shows it, whatever the zoom; then the view as the user sees it.
    if (!VIEW::FITTED()) VIEW::REDRAW(area, height, true);
    RECORDDIALOG::SAVEPICTURE(area.x + view.viewX, height - area.y - area.height + view.viewY, view.viewWidth,
                              view.viewHeight);
    if (!VIEW::FITTED()) VIEW::REDRAW(area, height, false);
  }
  // The frame let the tools apply the last move of a drag that ended: the document takes it now.
  if (VIEW::TAKERELEASE()) LIVEVALUES::STORE();
  LIVEVIEW::SHOWZOOM();

  DIALOGDRAW::BEGINFRAME();
  DIALOGDRAW::MENUBAR(mainWindow);
  DIALOGDRAW::DIALOGS(0, menuHeight);
  placeTimeline();
  TIMELINEDRAW::DRAW();
  DIALOGDRAW::STATUSBAR(STATUSLINE::PIECES(), height - barHeight, width, barHeight);
  if (statisticsShown) DIALOGDRAW::INFOBAR(STATISTICS::PIECES(), height - barHeight - statisticsHeight(), width, barHeight);
  DIALOGDRAW::ENDFRAME();
  glWindow->swap();
  STATUSLINE::FRAME(TIMER::SECONDS());
  STATISTICS::FRAME(TIMER::SECONDS());
  LIVEVIEW::TICK();

  const double spent = TIMER::SECONDS() - start;
  if (spent < MIN_PASS_SECONDS) SDL_Delay(static_cast<uint32_t>((MIN_PASS_SECONDS - spent) * 1000.0) + 1);

  // What the clicks asked for, then the keys, so that text typed before an Enter is in its field.
  for (auto& action : DIALOGDRAW::TAKEACTIONS()) action();
  for (auto& key : keys) key();
  if (DIALOG::ISWINDOW(mainWindow)) RECOVERY::TICK(TIMER::SECONDS());
  LIVETOOLS::PASS(TIMER::SECONDS());
  PANEL::SYNCVALUES();  // values the tools changed in this frame (drags in the view)
  if (statisticsShown != STATISTICS::SHOWN() && DIALOG::ISWINDOW(mainWindow)) {
    // The statistics line came or went: the window's client area is laid out again.
    statisticsShown = STATISTICS::SHOWN();
    int w = 0, h = 0;
    clientSize(w, h);
    DIALOG::MOVE(mainWindow, 0, 0, w, h);
  }
  RETURNFREEDMEMORY(TIMER::SECONDS());
  if (passHook && DIALOG::ISWINDOW(mainWindow)) passHook();
}

}  // namespace

void RETURNFREEDMEMORY(double now) {
#if defined(__GLIBC__)
  // The driver's frames and every open, undo or reload allocate and free megabytes at a time; the
  // allocator keeps the freed pages for the process, so over hours the editor's resident memory
  // would creep up to its highest moment. Twice a minute they go back to the system.
  static double lastReturned = -1.0;
  if (lastReturned >= 0.0 && now - lastReturned < 30.0 && now >= lastReturned) return;
  lastReturned = now;
  malloc_trim(0);
#else
  (void)now;
#endif
}

void STEPINTERFACEZOOM(int32_t steps) {
  settings.interfaceZoom = steps == 0 ? 1.0 : WINDOWSETTINGS::STEPZOOM(settings.interfaceZoom, steps);
  if (!DIALOGDRAW::READY()) return;
  DIALOGDRAW::SETSCALE(displayScale * settings.interfaceZoom);
  menuHeight = DIALOGDRAW::BARHEIGHT();
  barHeight = DIALOGDRAW::BARHEIGHT();
  if (glWindow != nullptr && DIALOG::ISWINDOW(mainWindow)) {
    int width = 0, height = 0;
    clientSize(width, height);
    DIALOG::MOVE(mainWindow, 0, 0, width, height);
    DIALOG::SEND(mainWindow, DIALOG::MSG_SIZE);  // the same size, the children's new widths
  }
  LOG::INFO("MAINWINDOW", "Interface at " + std::to_string(static_cast<int>(std::lround(DIALOGDRAW::SCALE() * 100.0))) +
                              " %");
}

double INTERFACEZOOM() { return settings.interfaceZoom; }

VIEW::AREA VIEWAREA() { return glWindow != nullptr ? viewArea() : VIEW::AREA{0, 0, 0, 0}; }

namespace {
// Temporaries left by an editor killed while it wrote: beside the recovery copies, the settings and
// the recent list, and the recent games (a game opened later has its folder cleared when it opens).
void removeStaleTemporaries() {
  std::set<std::string> folders;
  for (const std::filesystem::path& base : {USERFOLDERS::STATEHOME(), USERFOLDERS::CONFIGHOME()})
    folders.insert(PATHTEXT::UTF8(base / "halcyra-editor"));
  for (const std::string& game : RECENTGAMES::LIST()) folders.insert(PATHTEXT::UTF8(PATHTEXT::PATH(game).parent_path()));
  for (const std::string& folder : folders) FILES::REMOVESTALE(folder);
}
}  // namespace

void RUN() {
  removeStaleTemporaries();
  STOPREQUEST::INSTALL();
  CRASHGUARD::INSTALL(LOG::FILENAME());
  TOOLGUARD::INSTALL();  // calls into tools are watched from here on
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are ours: they close the window

  // The size the user left the window at, else the configured screen size, else the dialog's own
  // size grown to show the whole panel (at the interface's scale, once the font is known).
  settings = WINDOWSETTINGS::LOAD();
  const bool remembered = settings.width > 0 && settings.height > 0;
  const bool configured = APP::screenWidth > 0 && APP::screenHeight > 0;
  const DIALOG::DIALOGDEF& def = RESOURCE::MAINDIALOG();
  auto ownWidth = [&] { return DIALOG::DLUTOPIXELX(def.width); };
  auto ownHeight = [&] {
    return DIALOG::DLUTOPIXELY(std::max(def.height, RESOURCE::PANELDIALOG().height)) +
           static_cast<int>(std::lround(40 * DIALOGDRAW::SCALE()));
  };
  platform::GlWindowOptions options;
  options.title = def.caption;
  options.width = remembered ? settings.width : APP::screenWidth > 0 ? APP::screenWidth : ownWidth();
  options.height = remembered ? settings.height : APP::screenHeight > 0 ? APP::screenHeight : ownHeight();
  options.resizable = true;
  platform::GlWindow window(options, APP::pixelFormat);
  if (!window.ok()) {
    LOG::ERROR("INIT_GL", "GL Init failed");
    STARTFAILURE::TELL();
    return;
  }
  SDL_GL_SetSwapInterval(1);
  displayScale = DISPLAYSCALE::CURRENT();
  DIALOGDRAW::SETSCALE(displayScale * settings.interfaceZoom);
  if (!DIALOGDRAW::INIT(window.sdlWindow(), window.glContext())) {
    LOG::ERROR("INIT_GL", "GL Init failed");
    STARTFAILURE::TELL();
    return;
  }
  LOG::INFO("MAINWINDOW", "Interface at " + std::to_string(static_cast<int>(std::lround(DIALOGDRAW::SCALE() * 100.0))) +
                              " % (display " + std::to_string(static_cast<int>(std::lround(displayScale * 100.0))) +
                              " %)");
  if (!remembered && !configured && DIALOGDRAW::SCALE() != 1.0)
    SDL_SetWindowSize(window.sdlWindow(), ownWidth(), ownHeight());
  if (settings.placed) SDL_SetWindowPosition(window.sdlWindow(), settings.x, settings.y);
  if (settings.maximised) SDL_MaximizeWindow(window.sdlWindow());
  glWindow = &window;
  sdlWindow = window.sdlWindow();
  menuHeight = DIALOGDRAW::BARHEIGHT();
  barHeight = DIALOGDRAW::BARHEIGHT();
  DIALOG::SETPUMP(pass);
  // A tool added while the pointer rests on the view goes where the pointer is.
  PANEL::pointer = [](double& x, double& y) {
    if (!pointerInView) return;
    x = TOOLS::viewState.mouseX;
    y = TOOLS::viewState.mouseY;
  };

  statisticsShown = STATISTICS::SHOWN();
  SETPANELWIDTH(settings.panelWidth);
  int width = 0, height = 0;
  clientSize(width, height);
  OPEN(width, height);
  // Once the window shows: a recovery copy left by an earlier run is offered.
  DIALOGDRAW::QUEUE([] { OFFERRECOVERY(); });
  if (!settings.maximised) noteGeometry();
  while (DIALOG::ISWINDOW(mainWindow)) pass();

  // Kept for the next start; a run that could not start its window leaves the settings alone.
  settings.maximised = (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_MAXIMIZED) != 0;
  noteGeometry();
  settings.panelWidth = PANELWIDTH();
  WINDOWSETTINGS::SAVE(settings);

  DIALOG::SETPUMP(nullptr);
  PANEL::pointer = nullptr;
  TOOLGUARD::UNINSTALL();
  CRASHGUARD::UNINSTALL();
  DIALOGDRAW::SHUTDOWN();
  sdlWindow = nullptr;
  glWindow = nullptr;
}

}  // namespace MAINWINDOW
