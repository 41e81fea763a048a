#include "editor/live_view.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "editor/panel.h"
#include "editor/resources.h"
#include "music/music_player.h"
#include "platform/sim_clock.h"
#include "render/frame_renderer.h"
#include "render/view.h"
#include "tools/particles.h"

namespace LIVEVIEW {

DIALOG::WINDOW* toolbar = nullptr;

namespace {

using namespace RESOURCE;

void showState() {
  if (toolbar == nullptr) return;
  DIALOG::SETTEXT(toolbar, IDC_PAUSE, SIMCLOCK::PAUSED() ? "Resume" : "Pause");
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(SPEEDS)); ++i)
    if (SPEEDS[i] == SIMCLOCK::SPEED()) DIALOG::SETSELECTION(toolbar, IDC_SPEED, i);
}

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
  PARTICLES::CLEAR();
  RENDER::CLEARTRAILS();
  // As when the level is picked in the panel: the tools reset and rebuilt, its song from the start.
  if (RENDER::currentLevel != nullptr && PANEL::window != nullptr)
    PANEL::SELECTLEVEL(DIALOG::GETTEXT(PANEL::window, IDC_LEVELS));
}

void SETSPEED(double speed) {
  SIMCLOCK::SETSPEED(speed);
  showState();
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
      showState();
      return true;
    case DIALOG::MSG_CLOSE:
      DIALOG::DESTROY(dialog);
      return true;
    case DIALOG::MSG_SIZE:
      placeZoom(dialog);
      return true;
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
      return true;
    default:
      return false;
  }
}

}  // namespace LIVEVIEW
