/*
 * Applies tool changes to the running editor and keeps the panel in step. START comes first: it
 * empties the notice and switches the reloader on or off by APP::liveReload. PASS then asks
 * TOOLRELOAD::CHECK for changes and, when there are some, keeps a text for the last one and has
 * refillPanel rebuild the lists around the user's selections.
 */
#include "editor/live_tools.h"

#include <vector>

#include "editor/main_window.h"
#include "editor/panel.h"
#include "editor/resources.h"
#include "foundation/app_state.h"
#include "foundation/log.h"
#include "platform/dialog_layer.h"
#include "render/frame_renderer.h"
#include "tools/tool_host.h"
#include "tools/tool_reload.h"

namespace LIVETOOLS {

namespace {

std::string notice;

std::string selectedText(int32_t id) {
  const int32_t i = DIALOG::GETSELECTION(PANEL::window, id);
  return i < 0 ? std::string() : DIALOG::GETENTRY(PANEL::window, id, i);
}

void select(int32_t id, const std::string& text) {
  const int32_t i = DIALOG::FINDENTRY(PANEL::window, id, text);
  if (i >= 0) DIALOG::SETSELECTION(PANEL::window, id, i);
}

// The tool list, the instances and the parameters anew, keeping what the user had selected where
// it is still there.
void refillPanel() {
  using namespace RESOURCE;
  DIALOG::WINDOW* panel = PANEL::window;
  if (!DIALOG::ISWINDOW(panel)) return;
  // Selections are kept as text, since a loaded or removed tool can shift the row numbers.
  const std::string tool = selectedText(IDC_TOOLS);
  const std::string instance = selectedText(IDC_INSTANCES);
  const std::string parameter = selectedText(IDC_PARAMS);
  // A copy, taken before LISTINSTANCES, so the tool and number to select again do not depend on
  // what refilling does to the panel's own.
  const PANEL::CURRENTINSTANCE current = PANEL::currentInstance;

  DIALOG::RESETCONTENT(panel, IDC_TOOLS);
  for (const std::string& name : TOOLS::NAMES()) DIALOG::ADDENTRY(panel, IDC_TOOLS, name);
  select(IDC_TOOLS, tool);

  PANEL::LISTINSTANCES();
  if (!instance.empty() && DIALOG::FINDENTRY(panel, IDC_INSTANCES, instance) >= 0) {
    select(IDC_INSTANCES, instance);
    PANEL::SELECTINSTANCE(current.tool, current.number);
  }
  if (!parameter.empty() && DIALOG::FINDENTRY(panel, IDC_PARAMS, parameter) >= 0) {
    select(IDC_PARAMS, parameter);
    PANEL::SHOWPARAM(parameter);
  }
}

std::string describe(const TOOLRELOAD::CHANGE& change) {
  const std::string file = LOG::QUOTED(change.file);
  switch (change.kind) {
    case TOOLRELOAD::CHANGE::LOADED: return "Tool " + file + " loaded";
    case TOOLRELOAD::CHANGE::RELOADED: return "Tool " + file + " reloaded";
    case TOOLRELOAD::CHANGE::UNLOADED: return "Tool " + file + " unloaded";
    case TOOLRELOAD::CHANGE::FAILED: return "Tool " + file + " failed to load: left out";
  }
  return "";
}

}  // namespace

void START() {
  notice.clear();
  if (APP::liveReload) {
    TOOLRELOAD::START();
  } else {
    TOOLRELOAD::STOP();
  }
}

void PASS(double now) {
  // A modal dialog runs inside a handler of the panel or the menu: changes wait until it is closed.
  if (!APP::liveReload || !DIALOG::ISWINDOW(MAINWINDOW::mainWindow) || DIALOG::ACTIVEMODAL() != nullptr) return;
  const std::vector<TOOLRELOAD::CHANGE> changes = TOOLRELOAD::CHECK(now, RENDER::currentLevel);
  if (changes.empty()) return;
  // Several changes in one pass leave one notice: after A reloaded and B unloaded, it names B.
  notice = describe(changes.back());
  refillPanel();
}

// A reference to the live text: it changes with the next START, or the next PASS that finds
// changes.
const std::string& NOTICE() { return notice; }

}  // namespace LIVETOOLS
