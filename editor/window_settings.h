#pragma once
// The editor window as the user left it, kept across runs in the user's settings folder
// ($XDG_CONFIG_HOME/halcyra-editor/window, one "name value" a line): its size and place when not
// maximised, whether it was maximised, the interface's zoom (View > Zoom) and the level panel's
// width in dialog units.
#include <cstdint>
#include <string>

namespace WINDOWSETTINGS {

struct STATE {
  bool placed = false;  // x and y known
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;    // 0: not known, the editor's own size
  int32_t height = 0;
  bool maximised = false;
  double interfaceZoom = 1.0;
  double panelWidth = 0.0;  // dialog units; 0: not known, the panel's own width
  bool operator==(const STATE&) const = default;
};

// View > Zoom's steps, from 75 % to 250 %.
constexpr double ZOOMS[] = {0.75, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5};
// steps up (positive) or down the steps from zoom, staying within them.
double STEPZOOM(double zoom, int32_t steps);

// The settings as stored, and read back: unknown names and lines that do not read are skipped,
// values out of range are not taken (a window of at least 200 x 150, a zoom among ZOOMS, a panel
// wider than nothing and narrower than the largest window; whether it fits the window is the
// window's to say).
std::string TEXT(const STATE& state);
STATE PARSE(const std::string& text);

// From the settings folder; defaults when there is nothing (yet) or it cannot be read.
STATE LOAD();
// Into the settings folder, through a temporary file renamed over the old one. False (and an ERROR
// line in the log) when it cannot be written; the editor carries on.
bool SAVE(const STATE& state);

}  // namespace WINDOWSETTINGS
