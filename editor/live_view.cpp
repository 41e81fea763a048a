#include "editor/live_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>

#include "editor/panel.h"
#include "editor/resources.h"
#include "foundation/app_state.h"
#include "foundation/tree.h"
#include "music/music_player.h"
#include "platform/sim_clock.h"
#include "platform/sim_random.h"
#include "render/frame_renderer.h"
#include "render/level_start.h"
#include "render/view.h"
#include "tools/tool_host.h"

namespace LIVEVIEW {

DIALOG::WINDOW* toolbar = nullptr;

namespace {

using namespace RESOURCE;

bool editRestarts = true;
bool sliding = false;   // the time slider's thumb is held: it shows the time it is dragged to
bool ownText = false;   // the toolbar writes its seed field itself
// The furthest time the level shown has reached since it was picked or restarted: the slider reaches
// it, so a seek back can go forward again.
double furthest = 0.0;
const TREE::HEADER* furthestLevel = nullptr;

// The slider covers a minute, or more in whole half minutes once the level has run longer.
constexpr int32_t MINIMUMRANGE = 60 * TIMETICKS;
constexpr int32_t RANGESTEP = 30 * TIMETICKS;

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", std::max(0.0, seconds));
  return text;
}

void showSeed() {
  if (toolbar == nullptr) return;
  ownText = true;
  DIALOG::SETTEXT(toolbar, IDC_SEED, std::to_string(SIMRANDOM::SEED()));
  ownText = false;
  DIALOG::MARK(toolbar, IDC_SEED, false, "The seed of the level's randomness: each start of the level uses it.");
}

void showState() {
  if (toolbar == nullptr) return;
  DIALOG::SETTEXT(toolbar, IDC_PAUSE, SIMCLOCK::PAUSED() ? "Resume" : "Pause");
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(SPEEDS)); ++i)
    if (SPEEDS[i] == SIMCLOCK::SPEED()) DIALOG::SETSELECTION(toolbar, IDC_SPEED, i);
  DIALOG::SETCHECK(toolbar, IDC_EDITRESTARTS, editRestarts);
}

// The seed field: a whole number from 0 to 4294967295, taken when the typing ends.
void onSeed(int32_t code) {
  if (ownText || code != DIALOG::NOTIFY_KILLFOCUS) return;
  const std::string text = DIALOG::GETTEXT(toolbar, IDC_SEED);
  const bool digits = !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos;
  const unsigned long long value = digits ? std::stoull(text) : 0;
  if (!digits || value > 0xFFFFFFFFull) {
    showSeed();  // the level keeps its seed
    return;
  }
  if (static_cast<uint32_t>(value) == SIMRANDOM::SEED()) return;
  SETSEED(static_cast<uint32_t>(value));
}

// The slider is dragged (it shows where) or let go (the level runs there).
void onTime(int32_t code) {
  const int32_t position = DIALOG::GETPOS(toolbar, IDC_TIME);
  if (code == DIALOG::NOTIFY_CHANGE) {
    sliding = true;
    DIALOG::SETTEXT(toolbar, IDC_TIME, secondsText(static_cast<double>(position) / TIMETICKS));
  } else if (code == DIALOG::NOTIFY_SELCHANGE) {
    sliding = false;
    SEEK(static_cast<double>(position) / TIMETICKS);
  }
}

// The level from its start, leaving the panel as it is: what restarting the simulation takes. The
// song starts from its beginning too, its channels silent until the tools raise them, as when the
// level is shown.
void fromStart(double fixedStep = 0.0) { RENDER::STARTLEVEL(RENDER::currentLevel, RENDER::STARTWAY{fixedStep, true}); }

// The zoom's text and the Fit button at the right end of the toolbar, where they stay whatever
// the other controls on its left.
void placeZoom(DIALOG::WINDOW* dialog) {
  const int32_t right = DIALOG::CLIENTRECT(dialog).width() - DIALOG::DLUTOPIXELX(2);
  const DIALOG::RECT fit = DIALOG::CONTROLRECT(dialog, IDC_FIT);
  const DIALOG::RECT text = DIALOG::CONTROLRECT(dialog, IDC_ZOOMTEXT);
  const int32_t gap = DIALOG::DLUTOPIXELX(2);
  // Never over the controls on their left: a toolbar too narrow for all cuts them off at its end.
  int32_t left = right - fit.width() - gap - text.width();
  for (const DIALOG::CONTROL& c : dialog->controls)
    if (c.def.id != IDC_FIT && c.def.id != IDC_ZOOMTEXT) left = std::max(left, c.rect.right + gap);
  DIALOG::MOVECONTROL(dialog, IDC_ZOOMTEXT, left, text.top, text.width(), text.height());
  DIALOG::MOVECONTROL(dialog, IDC_FIT, left + text.width() + gap, fit.top, fit.width(), fit.height());
}

}  // namespace

void SHOWZOOM() {
  if (toolbar == nullptr) return;
  const std::string text = VIEW::ZOOMTEXT();
  if (DIALOG::GETTEXT(toolbar, IDC_ZOOMTEXT) != text) DIALOG::SETTEXT(toolbar, IDC_ZOOMTEXT, text);
}

DIALOG::WINDOW* CREATE(DIALOG::WINDOW* mainWindow) {
  SIMCLOCK::RESET();
  sliding = false;
  editRestarts = true;
  furthest = 0.0;
  furthestLevel = nullptr;
  return DIALOG::CREATE(TOOLBARDIALOG(), PROC, mainWindow);
}

int32_t HEIGHT() { return DIALOG::DLUTOPIXELY(TOOLBARDIALOG().height); }

void PAUSE() {
  if (SIMCLOCK::PAUSED()) return;
  SIMCLOCK::PAUSE();
  if (RENDER::musicPlayer != nullptr) MUSIC::STOP(RENDER::musicPlayer);
  showState();
}

void RESUME() {
  if (!SIMCLOCK::PAUSED()) return;
  SIMCLOCK::RESUME();
  if (RENDER::musicPlayer != nullptr) MUSIC::PLAY(RENDER::musicPlayer);
  showState();
}

void TOGGLEPAUSE() {
  if (SIMCLOCK::PAUSED()) RESUME(); else PAUSE();
}

void STEP() { SIMCLOCK::STEP(); }

void RESTART() {
  furthest = 0.0;
  // As when the level is picked in the panel: started clean, its song from the start.
  if (RENDER::currentLevel != nullptr && PANEL::window != nullptr)
    PANEL::SELECTLEVEL(DIALOG::GETTEXT(PANEL::window, IDC_LEVELS));
  else
    fromStart();
}

void SETSPEED(double speed) {
  SIMCLOCK::SETSPEED(speed);
  showState();
}

bool EDITRESTARTS() { return editRestarts; }

void SETEDITRESTARTS(bool on) {
  editRestarts = on;
  showState();
}

void EDITED() {
  if (editRestarts) RERUN();
}

void RERUN() {
  if (RENDER::currentLevel == nullptr) return;
  if (SIMCLOCK::PAUSED()) SEEK(LEVELSECONDS());
  else fromStart();
}

void SETSEED(uint32_t seed) {
  SIMRANDOM::SETSEED(seed);
  showSeed();
  RERUN();
}

void NEWSEED() {
  // Not from the level's own sequence, which the seed is about to restart.
  static std::mt19937 dice{std::random_device{}()};
  uint32_t seed = SIMRANDOM::SEED();
  while (seed == SIMRANDOM::SEED()) seed = std::uniform_int_distribution<uint32_t>(1, 999999)(dice);
  SETSEED(seed);
}

double LEVELSECONDS() { return std::max(0.0, SIMCLOCK::LEVELSECONDS()); }

void SEEK(double seconds) {
  if (RENDER::currentLevel == nullptr) return;
  const double speed = SIMCLOCK::SPEED();
  const long frames = std::max(0L, std::lround(std::max(0.0, seconds) / SIMCLOCK::STEPSECONDS));
  // The run ahead sees the pointer where it was, but no button held: nothing is dragged meanwhile.
  const VIEWSTATE kept = TOOLS::viewState;
  TOOLS::viewState.mouseButtons = 0;
  TOOLS::viewState.prevMouseButtons = 0;
  // Frames of one fixed length from 0, as a recording takes them: the same seed and the same edits
  // always reach the same moment alike.
  fromStart(SIMCLOCK::STEPSECONDS);
  if (RENDER::musicPlayer != nullptr) MUSIC::STOP(RENDER::musicPlayer);  // the view ends paused

  const int32_t W = TREE::GETINT(APP::document, "width");
  const int32_t H = TREE::GETINT(APP::document, "hight");
  const long hidden = frames - std::min<long>(frames, SEEKDRAWNFRAMES);
  for (long k = 0; k < frames; ++k) {
    SIMCLOCK::STEP();
    if (k + 1 < frames) {
      // Unseen; the last second's frames leave their trails in the scene picture.
      SIMCLOCK::TAKESTEP();
      RENDER::SIMULATE(k >= hidden);
    } else {
      // The moment itself, whole (the glow too); the window's next frame covers what it drew there.
      RENDER::FRAME(0, 0, W, H);
    }
  }
  const VIEWSTATE ran = TOOLS::viewState;
  TOOLS::viewState = kept;
  // What the tools picked and hold stays theirs; the view's own fields are those of the window.
  TOOLS::viewState.hoverItem = ran.hoverItem;
  TOOLS::viewState.pickItem = ran.pickItem;
  TOOLS::viewState.pickDistance = ran.pickDistance;
  TOOLS::viewState.heldItem = ran.heldItem;
  SIMCLOCK::SETSPEED(speed);
  showState();
  TICK();
}

void TICK() {
  if (toolbar == nullptr) return;
  const double seconds = LEVELSECONDS();
  if (RENDER::currentLevel != furthestLevel) {
    furthestLevel = RENDER::currentLevel;
    furthest = 0.0;
  }
  furthest = std::max(furthest, seconds);
  const int32_t position = static_cast<int32_t>(std::lround(seconds * TIMETICKS));
  const auto reached = static_cast<int32_t>(std::min(std::ceil(furthest * TIMETICKS), 1e9));
  const int32_t range = std::max(MINIMUMRANGE, (reached + RANGESTEP - 1) / RANGESTEP * RANGESTEP);
  if (sliding) {
    DIALOG::SETMAXIMUM(toolbar, IDC_TIME, std::max(range, DIALOG::GETMAXIMUM(toolbar, IDC_TIME)));
    return;
  }
  DIALOG::SETMAXIMUM(toolbar, IDC_TIME, range);
  DIALOG::SETPOS(toolbar, IDC_TIME, position);
  DIALOG::SETTEXT(toolbar, IDC_TIME, secondsText(seconds));
}

std::string SPEEDTEXT(double speed) {
  char text[16];
  std::snprintf(text, sizeof text, "%gx", speed);
  return text;
}

std::string STATUS() {
  if (SIMCLOCK::PAUSED()) return "paused";
  if (SIMCLOCK::SPEED() != 1.0) return SPEEDTEXT(SIMCLOCK::SPEED());
  return "";
}

bool PROC(DIALOG::WINDOW* dialog, int32_t message, int32_t id, int32_t code) {
  switch (message) {
    case DIALOG::MSG_INIT:
      toolbar = dialog;
      for (double speed : SPEEDS) DIALOG::ADDENTRY(dialog, IDC_SPEED, SPEEDTEXT(speed));
      DIALOG::SETTOOLTIP(dialog, IDC_EDITRESTARTS,
                         "On: a changed value restarts the level, so its effect shows from the start. "
                         "Off: the change applies to the level as it runs.");
      DIALOG::SETTOOLTIP(dialog, IDC_NEWSEED, "Picks a new seed at random and starts the level with it.");
      DIALOG::SETTOOLTIP(dialog, IDC_TIME, "The level's time. Drag to run the level to a moment; it pauses there.");
      DIALOG::SETMAXIMUM(dialog, IDC_TIME, MINIMUMRANGE);
      showState();
      showSeed();
      TICK();
      return true;
    case DIALOG::MSG_CLOSE:
      DIALOG::DESTROY(dialog);
      return true;
    case DIALOG::MSG_SIZE: {
      // The time slider takes the toolbar's width up to the zoom's text and Fit button at its end.
      const DIALOG::RECT r = DIALOG::CONTROLRECT(dialog, IDC_TIME);
      const int32_t gap = DIALOG::DLUTOPIXELX(2);
      const int32_t zoomWidth = DIALOG::CONTROLRECT(dialog, IDC_ZOOMTEXT).width() + gap +
                                DIALOG::CONTROLRECT(dialog, IDC_FIT).width() + gap;
      const int32_t right = DIALOG::CLIENTRECT(dialog).width() - gap - zoomWidth;
      DIALOG::MOVECONTROL(dialog, IDC_TIME, r.left, r.top, std::max(DIALOG::DLUTOPIXELX(40), right - r.left),
                          r.height());
      placeZoom(dialog);
      return true;
    }
    case DIALOG::MSG_COMMAND:
      if (dialog != toolbar) return true;
      if (id == IDC_PAUSE && code == DIALOG::NOTIFY_CLICKED) TOGGLEPAUSE();
      if (id == IDC_STEP && code == DIALOG::NOTIFY_CLICKED) STEP();
      if (id == IDC_RESTART && code == DIALOG::NOTIFY_CLICKED) RESTART();
      if (id == IDC_FIT && code == DIALOG::NOTIFY_CLICKED) VIEW::FITGAME();
      if (id == IDC_SPEED && code == DIALOG::NOTIFY_SELCHANGE) {
        const int32_t i = DIALOG::GETSELECTION(dialog, IDC_SPEED);
        if (i >= 0 && i < static_cast<int32_t>(std::size(SPEEDS))) SETSPEED(SPEEDS[i]);
      }
      if (id == IDC_EDITRESTARTS && code == DIALOG::NOTIFY_CLICKED) editRestarts = DIALOG::ISCHECKED(dialog, IDC_EDITRESTARTS);
      if (id == IDC_SEED) onSeed(code);
      if (id == IDC_NEWSEED && code == DIALOG::NOTIFY_CLICKED) NEWSEED();
      if (id == IDC_TIME) onTime(code);
      return true;
    default:
      return false;
  }
}

}  // namespace LIVEVIEW
