/*
 * Turns a window STATE into "name value" lines and back, and keeps that text in the user's
 * settings folder. SAVE passes what TEXT makes to FILES::REPLACE; LOAD reads the file and hands it
 * to PARSE, which passes over lines it cannot take and leaves the defaults in their place.
 * STEPZOOM touches no file, but finds its step with the same nearestStep that PARSE checks a
 * stored zoom with.
 */
#include "editor/window_settings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <system_error>

#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/path_text.h"
#include "foundation/user_folders.h"
#include "platform/sys_file.h"

namespace WINDOWSETTINGS {
namespace {

namespace fs = std::filesystem;

constexpr int32_t SMALLEST_WIDTH = 200;
constexpr int32_t SMALLEST_HEIGHT = 150;
constexpr int32_t LARGEST_SIDE = 32767;  // what X takes as a window's side

// Without create the path is only put together, which is enough for reading and for naming the
// file in an error. With it the path is empty when EDITORFOLDER gives no folder, and SAVE takes
// that as a failure.
fs::path settingsFile(bool create) {
  const fs::path base = USERFOLDERS::CONFIGHOME();
  if (!create) return base / "halcyra-editor" / "window";
  const fs::path folder = USERFOLDERS::EDITORFOLDER(base);
  return folder.empty() ? fs::path() : folder / "window";
}

// The step nearest to zoom.
size_t nearestStep(double zoom) {
  // A tie keeps the lower step, as only a smaller distance replaces best: 1.375 gives 1.25, not
  // 1.5.
  size_t best = 0;
  for (size_t i = 1; i < std::size(ZOOMS); ++i)
    if (std::fabs(ZOOMS[i] - zoom) < std::fabs(ZOOMS[best] - zoom)) best = i;
  return best;
}

}  // namespace

double STEPZOOM(double zoom, int32_t steps) {
  const long last = static_cast<long>(std::size(ZOOMS)) - 1;
  // Signed, so that a step down from index 0 gives -1 and is clamped to 0 instead of wrapping
  // round. A zoom between steps counts from its nearest: 1.3 with one step up gives 1.5.
  const long i = std::clamp(static_cast<long>(nearestStep(zoom)) + steps, 0L, last);
  return ZOOMS[i];
}

std::string TEXT(const STATE& state) {
  std::ostringstream out;
  if (state.placed) out << "x " << state.x << "\ny " << state.y << '\n';
  if (state.width > 0 && state.height > 0) out << "width " << state.width << "\nheight " << state.height << '\n';
  out << "maximised " << (state.maximised ? 1 : 0) << '\n';
  out << "zoom " << state.interfaceZoom << '\n';
  // A hundredth of a unit is well within a pixel at any scale.
  if (state.panelWidth > 0.0) out << "panel " << std::setprecision(8) << std::round(state.panelWidth * 100.0) / 100.0 << '\n';
  return out.str();
}

STATE PARSE(const std::string& text) {
  STATE state;
  std::istringstream in(text);
  std::string line;
  bool haveX = false, haveY = false;
  int32_t width = 0, height = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    double value = 0.0;
    std::string rest;
    // Exactly one name and one number: "width 800 px" is skipped whole.
    if (!(fields >> name >> value) || (fields >> rest)) continue;
    // The bound, 131068 either way, keeps the casts to int32_t in range; x and y may be negative.
    const bool whole = value == std::floor(value) && std::fabs(value) <= LARGEST_SIDE * 4.0;
    if (name == "x" && whole) {
      state.x = static_cast<int32_t>(value);
      haveX = true;
    } else if (name == "y" && whole) {
      state.y = static_cast<int32_t>(value);
      haveY = true;
    } else if (name == "width" && whole && value >= SMALLEST_WIDTH && value <= LARGEST_SIDE) {
      width = static_cast<int32_t>(value);
    } else if (name == "height" && whole && value >= SMALLEST_HEIGHT && value <= LARGEST_SIDE) {
      height = static_cast<int32_t>(value);
    } else if (name == "maximised" && (value == 0.0 || value == 1.0)) {
      state.maximised = value == 1.0;
    } else if (name == "panel" && std::isfinite(value) && value > 0.0 && value <= LARGEST_SIDE) {
      state.panelWidth = value;
    } else if (name == "zoom" && std::fabs(ZOOMS[nearestStep(value)] - value) < 1e-6) {
      state.interfaceZoom = ZOOMS[nearestStep(value)];
    }
  }
  state.placed = haveX && haveY;  // a place is both or none
  // A lone "x 40" must leave no trace, or the state would differ from an unplaced one under
  // operator==.
  if (!state.placed) state.x = state.y = 0;
  if (width > 0 && height > 0) {  // a size is both sides or none
    state.width = width;
    state.height = height;
  }
  return state;
}

STATE LOAD() {
  std::ifstream in(settingsFile(false));
  if (!in) return STATE{};
  std::ostringstream text;
  text << in.rdbuf();
  return PARSE(text.str());
}

bool SAVE(const STATE& state) {
  const fs::path file = settingsFile(true);
  auto failed = [&] {
    LOG::ERROR("WINDOWSETTINGS.SAVE",
               "Write " + LOG::QUOTED(file.empty() ? settingsFile(false).string() : file.string()) + " failed");
    return false;
  };
  if (file.empty()) return failed();
  // Written aside and renamed: a crash or a full disk leaves the old settings whole.
  const std::string text = TEXT(state);
  if (!FILES::REPLACE(PATHTEXT::UTF8(file), [&](std::FILE* out) {
        return std::fwrite(text.data(), 1, text.size(), out) == text.size();
      }))
    return failed();
  return true;
}

}  // namespace WINDOWSETTINGS
