/*
 * Turns pointer presses, moves and releases on the strip into edits of the level's animation keys
 * or into a seek. Rows are read afresh from the level at each use, so a key is known only by its
 * row and index, checked against the current rows. PRESS records the key it grabs, MOVE changes
 * just the drag's time and value, which DRAWNKEY reports for drawing, and RELEASE writes the
 * result through rewrite or calls LIVEVIEW::SEEK. Edits write the level first, then call
 * HISTORY::CHANGED and LIVEVIEW::EDITED.
 */
#include "editor/timeline.h"

#include <algorithm>
#include <cmath>

#include "animation/playback.h"
#include "animation/timeline_section.h"
#include "editor/edit_history.h"
#include "editor/live_view.h"
#include "platform/dialog_layer.h"
#include "render/frame_renderer.h"
#include "tools/tool_host.h"

namespace TIMELINE {

namespace {

bool wanted = true;
bool keyboard = false;
AREA area;

// Indices into what ROWS returns now, -1 for none. SELECT stores them unchecked, so read them
// through selectedKeyOf, which refuses an index past the end.
int32_t selectedRow = -1, selectedKey = -1;
// What the held button drags.
enum class DRAG { NONE, KEY, PLAYHEAD } drag = DRAG::NONE;
int32_t pressX = 0, pressY = 0;
double grabOffset = 0.0;  // the key's time minus the time under the pointer at the press
// Where the dragged key or playhead would land; both kinds of drag share it, and the level keeps
// its keys until RELEASE.
double dragSeconds = 0.0;
int32_t dragValue = 0;
// The grabbed key as it was at the press. Value drags count from it and not from the last move, so
// clamping does not build up, and RELEASE compares with it to see whether anything changed.
ANIMATION::KEY original;

constexpr double LEASTSPAN = 8.0;
constexpr int32_t KEYREACH = 5;  // pixels either side of a key that still hit it

// The key's own identity while the document is copied by undo: its row's parameter.
bool rowOf(int32_t row, ROW& out) {
  const std::vector<ROW> rows = ROWS();
  if (row < 0 || row >= static_cast<int32_t>(rows.size())) return false;
  out = rows[static_cast<size_t>(row)];
  return true;
}

// The row may be filled in even when the key index is bad, so test the result and not the row.
bool selectedKeyOf(ROW& row) {
  if (!rowOf(selectedRow, row)) return false;
  return selectedKey >= 0 && selectedKey < static_cast<int32_t>(row.keys.size());
}

// The bounds are put in order first because std::clamp is undefined when its low bound exceeds its
// high one: a range given as 100 to -100 still clamps 150 to 100. Without a known range the value
// passes unchanged.
int32_t keptInRange(const ROW& row, int32_t value) {
  const TOOLS::PARAMRANGE range = TOOLS::RANGEOF(row.tool, row.parameter);
  if (!range.known) return value;
  return std::clamp(value, std::min(range.least, range.greatest), std::max(range.least, range.greatest));
}

// The key of the row moved to a time and given a value, as one change; a key it lands on goes.
void rewrite(const ROW& row, int32_t index, double seconds, int32_t value, const std::string& label) {
  TREE::HEADER* level = RENDER::currentLevel;
  if (level == nullptr) return;
  std::vector<ANIMATION::TRACK> tracks = ANIMATION::TRACKS(*level);
  ANIMATION::TRACK* track = ANIMATION::FINDTRACK(tracks, row.tool, row.instance, row.parameter);
  if (track == nullptr || index < 0 || index >= static_cast<int32_t>(track->keys.size())) return;
  ANIMATION::KEY moved = track->keys[static_cast<size_t>(index)];
  // Nothing changed after rounding: leave before the history gets a step.
  if (moved.seconds == ANIMATION::QUANTISE(seconds) && moved.value == value) return;
  moved.seconds = ANIMATION::QUANTISE(seconds);
  moved.value = value;
  // The key itself goes first, by index, and then whatever sits at its new time, so two keys of a
  // row never share the moved key's time. With keys at 1, 2 and 3 s, moving the first to 2 s
  // leaves 2 and 3 s, the one at 2 s being the moved key.
  track->keys.erase(track->keys.begin() + index);
  std::erase_if(track->keys, [&](const ANIMATION::KEY& k) { return k.seconds == moved.seconds; });
  track->keys.push_back(moved);
  ANIMATION::SORT(track->keys);
  ANIMATION::SETTRACKS(*level, tracks);
  // Sorting may have changed the index, so it is looked up again; otherwise the selection would
  // name a neighbour.
  selectedKey = static_cast<int32_t>(std::find(track->keys.begin(), track->keys.end(), moved) - track->keys.begin());
  HISTORY::CHANGED(label);
  LIVEVIEW::EDITED();
}

}  // namespace

bool WANTED() { return wanted; }
void SETWANTED(bool on) { wanted = on; }
bool SHOWN() { return wanted && !ROWS().empty(); }

// Nothing is cached: undo or a level change is seen at the next call, and a row index holds only
// as long as the level's tracks stay the same.
std::vector<ROW> ROWS() {
  std::vector<ROW> rows;
  if (RENDER::currentLevel == nullptr) return rows;
  for (ANIMATION::TRACK& t : ANIMATION::TRACKS(*RENDER::currentLevel))
    rows.push_back(ROW{t.tool, t.instance, t.parameter, std::move(t.keys)});
  return rows;
}

void SETAREA(const AREA& a) { area = a; }
AREA GETAREA() { return area; }
int32_t RULERHEIGHT() { return DIALOG::DLUTOPIXELY(10); }
int32_t ROWHEIGHT() { return DIALOG::DLUTOPIXELY(10); }
int32_t LABELWIDTH() { return DIALOG::DLUTOPIXELX(90); }

// With 20 pixel rows and ruler, an 8 pixel margin and three rows this asks for 20 + 80 + 10 + 8 =
// 118 pixels; if only 200 are available it gets 100.
int32_t HEIGHT(int32_t available) {
  if (!SHOWN()) return 0;
  const auto rows = static_cast<int32_t>(ROWS().size());
  // A line below the rows for the selected key's value.
  return std::max(0, std::min(RULERHEIGHT() + (rows + 1) * ROWHEIGHT() + ROWHEIGHT() / 2 + DIALOG::DLUTOPIXELY(4),
                              available / 2));
}

// A last key at 10 s gives 12.5 with its quarter of room, rounded up to 16 s; a level at 0 s with
// no key past 6.4 s gets 8. The dragged key counts at its drag time, so the strip can grow under
// it.
double SPAN() {
  double last = 0.0;
  for (const ROW& row : ROWS())
    for (const ANIMATION::KEY& k : row.keys) last = std::max(last, k.seconds);
  if (drag == DRAG::KEY) last = std::max(last, dragSeconds);
  const double now = RENDER::currentLevel != nullptr
                         ? ANIMATION::TIMELINESECONDS(*RENDER::currentLevel, LIVEVIEW::LEVELSECONDS())
                         : 0.0;
  // Whole 4 s steps, so the ruler stays still while a key is dragged within them.
  const double wantedSpan = std::max({LEASTSPAN, last * 1.25, now + 1.0});
  return std::ceil(wantedSpan / 4.0) * 4.0;
}

// Not limited on the right, so a pointer beyond the strip gives a time past SPAN. With 800 pixels
// beside the labels and a span of 16 s, 200 pixels in is 4 s. The least width of 1 avoids dividing
// by zero when the labels fill the strip.
double TIMEAT(int32_t x) {
  const int32_t left = area.x + LABELWIDTH();
  const int32_t width = std::max(1, area.width - LABELWIDTH());
  return std::max(0.0, static_cast<double>(x - left) / width * SPAN());
}

int32_t XOF(double seconds) {
  const int32_t width = std::max(1, area.width - LABELWIDTH());
  return area.x + LABELWIDTH() + static_cast<int32_t>(std::lround(seconds / SPAN() * width));
}

double SNAPPED(double seconds, uint16_t modifiers) {
  seconds = std::max(0.0, seconds);
  // FREE is tested first, so it wins when both bits are set.
  if ((modifiers & FREE) != 0 || RENDER::currentLevel == nullptr) return ANIMATION::QUANTISE(seconds);
  const ANIMATION::BEATMAP& map = ANIMATION::BEATMAPOF(*RENDER::currentLevel);
  return map.SNAP(seconds, (modifiers & SUBDIVIDE) != 0 ? SUBDIVISIONS : 1);
}

HIT HITTEST(int32_t x, int32_t y) {
  HIT hit;
  // The right and bottom edges are outside. The label column is inside the area but hits NONE.
  if (x < area.x || x >= area.x + area.width || y < area.y || y >= area.y + area.height) return hit;
  if (x >= area.x + LABELWIDTH()) {
    const int32_t rowsTop = area.y + RULERHEIGHT();
    if (y >= rowsTop) {
      const int32_t row = (y - rowsTop) / ROWHEIGHT();
      const std::vector<ROW> rows = ROWS();
      if (row < static_cast<int32_t>(rows.size())) {
        hit.kind = HIT::ROW;
        hit.row = row;
        int32_t best = KEYREACH + 1;
        const ROW& r = rows[static_cast<size_t>(row)];
        for (size_t k = 0; k < r.keys.size(); ++k) {
          const int32_t d = std::abs(XOF(r.keys[k].seconds) - x);
          if (d <= best) {  // of keys alike near, the later one: it is drawn on top
            best = d;
            hit.kind = HIT::KEY;
            hit.key = static_cast<int32_t>(k);
          }
        }
        if (hit.kind == HIT::KEY) return hit;
      }
    }
    // Also reached from a row where no key was hit; hit.row then stays set although the kind is
    // PLAYHEAD.
    if (std::abs(XOF(PLAYHEAD()) - x) <= KEYREACH) {
      hit.kind = HIT::PLAYHEAD;
      return hit;
    }
    if (y < rowsTop) hit.kind = HIT::RULER;
  }
  return hit;
}

void PRESS(int32_t x, int32_t y, uint16_t modifiers) {
  (void)modifiers;
  drag = DRAG::NONE;
  const HIT hit = HITTEST(x, y);
  pressX = x;
  pressY = y;
  if (hit.kind == HIT::KEY) {
    ROW row;
    if (!rowOf(hit.row, row)) return;
    selectedRow = hit.row;
    selectedKey = hit.key;
    original = row.keys[static_cast<size_t>(hit.key)];
    // Keeps the key from jumping to the pointer when grabbed off its centre: a key at 2.00 s taken
    // at 2.05 s has offset -0.05, so a pointer at 3.05 s asks for 3.00 s.
    grabOffset = original.seconds - TIMEAT(x);
    dragSeconds = original.seconds;
    dragValue = original.value;
    drag = DRAG::KEY;
  } else if (hit.kind == HIT::RULER || hit.kind == HIT::PLAYHEAD) {
    drag = DRAG::PLAYHEAD;
    dragSeconds = hit.kind == HIT::RULER ? TIMEAT(x) : PLAYHEAD();
  } else if (hit.kind == HIT::ROW) {
    // A press on empty row space drops the selection; one on the labels hits NONE and keeps it.
    selectedRow = -1;
    selectedKey = -1;
  }
}

void MOVE(int32_t x, int32_t y, uint16_t modifiers) {
  if (drag == DRAG::PLAYHEAD) {
    dragSeconds = std::max(0.0, TIMEAT(x));
  } else if (drag == DRAG::KEY) {
    ROW row;
    if (!rowOf(selectedRow, row)) return;
    // The bit is read at every move, so Ctrl can switch a drag between value and time midway. Each
    // branch puts the other quantity back, so a drag ends up changing only one of them.
    if ((modifiers & VALUE) != 0) {
      // Up raises the value: a pixel a step of the tool's range (a hundredth of it at least).
      const TOOLS::PARAMRANGE range = TOOLS::RANGEOF(row.tool, row.parameter);
      // For a range of 0 to 1000 with step 1 this is 10, so three pixels up add 30.
      const int32_t step =
          range.known ? std::max({1, range.step, std::abs(range.greatest - range.least) / 100}) : 1;
      // Computed in 64 bits because pixels times step may leave the 32-bit range; it is clamped
      // before narrowing.
      const int64_t value = static_cast<int64_t>(original.value) + static_cast<int64_t>(pressY - y) * step;
      dragValue = keptInRange(row, static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
      dragSeconds = original.seconds;
    } else {
      // The time follows the pointer only once it moved: a click leaves the key where it is.
      if (x != pressX) dragSeconds = SNAPPED(TIMEAT(x) + grabOffset, modifiers);
      dragValue = original.value;
    }
  }
}

void RELEASE(int32_t x, int32_t y, uint16_t modifiers) {
  const DRAG was = drag;
  // The release point counts as a last move. This must come before drag is cleared, since MOVE
  // does nothing without a drag.
  if (was != DRAG::NONE && (x != pressX || y != pressY)) MOVE(x, y, modifiers);
  drag = DRAG::NONE;
  if (was == DRAG::PLAYHEAD) {
    LIVEVIEW::SEEK(dragSeconds);
  } else if (was == DRAG::KEY) {
    ROW row;
    if (!rowOf(selectedRow, row)) return;
    // A plain click leaves both equal to the original, so neither branch runs and no history step
    // is made.
    if (dragValue != original.value)
      rewrite(row, selectedKey, original.seconds, dragValue, "Set Key Value " + row.parameter);
    else if (dragSeconds != original.seconds)
      rewrite(row, selectedKey, dragSeconds, original.value, "Move Key " + row.parameter);
  }
}

bool DRAGGING() { return drag != DRAG::NONE; }

// On false, row and key are left untouched.
bool SELECTED(int32_t& row, int32_t& key) {
  ROW r;
  if (!selectedKeyOf(r)) return false;
  row = selectedRow;
  key = selectedKey;
  return true;
}

void SELECT(int32_t row, int32_t key) {
  selectedRow = row;
  selectedKey = key;
}

// Refused during a drag, because RELEASE still uses selectedKey as an index into the row.
bool DELETESELECTED() {
  ROW row;
  if (drag != DRAG::NONE || !selectedKeyOf(row) || RENDER::currentLevel == nullptr) return false;
  ANIMATION::DELETEKEY(*RENDER::currentLevel, row.tool, row.instance, row.parameter, static_cast<size_t>(selectedKey));
  selectedRow = -1;
  selectedKey = -1;
  HISTORY::CHANGED("Delete Key " + row.parameter);
  LIVEVIEW::EDITED();
  return true;
}

bool SETSELECTEDVALUE(int32_t value) {
  ROW row;
  if (drag != DRAG::NONE || !selectedKeyOf(row)) return false;
  const ANIMATION::KEY& key = row.keys[static_cast<size_t>(selectedKey)];
  // An unchanged value makes no history step, yet the result is still true: it says that a key was
  // selected.
  rewrite(row, selectedKey, key.seconds, keptInRange(row, value), "Set Key Value " + row.parameter);
  return true;
}

bool SETSELECTEDEASE(ANIMATION::EASE ease) {
  ROW row;
  if (drag != DRAG::NONE || !selectedKeyOf(row) || RENDER::currentLevel == nullptr) return false;
  std::vector<ANIMATION::TRACK> tracks = ANIMATION::TRACKS(*RENDER::currentLevel);
  ANIMATION::TRACK* track = ANIMATION::FINDTRACK(tracks, row.tool, row.instance, row.parameter);
  // The tracks are a fresh list, so the index is checked again before use.
  if (track == nullptr || selectedKey >= static_cast<int32_t>(track->keys.size())) return false;
  ANIMATION::KEY& key = track->keys[static_cast<size_t>(selectedKey)];
  if (key.ease == ease) return false;
  key.ease = ease;
  ANIMATION::SETTRACKS(*RENDER::currentLevel, tracks);
  HISTORY::CHANGED("Set Key Ease " + row.parameter);
  LIVEVIEW::EDITED();
  return true;
}

ANIMATION::EASE SELECTEDEASE() {
  ROW row;
  if (!selectedKeyOf(row)) return ANIMATION::EASE::STEP;
  return row.keys[static_cast<size_t>(selectedKey)].ease;
}

bool DRAWNKEY(int32_t row, int32_t key, double& seconds, int32_t& value) {
  ROW r;
  if (!rowOf(row, r) || key < 0 || key >= static_cast<int32_t>(r.keys.size())) return false;
  seconds = r.keys[static_cast<size_t>(key)].seconds;
  value = r.keys[static_cast<size_t>(key)].value;
  // Only the dragged key differs from the level.
  if (drag == DRAG::KEY && row == selectedRow && key == selectedKey) {
    seconds = dragSeconds;
    value = dragValue;
  }
  return true;
}

double PLAYHEAD() {
  if (drag == DRAG::PLAYHEAD) return dragSeconds;
  if (RENDER::currentLevel == nullptr) return 0.0;
  return ANIMATION::TIMELINESECONDS(*RENDER::currentLevel, LIVEVIEW::LEVELSECONDS());
}

bool KEYBOARD() { return keyboard; }
void SETKEYBOARD(bool ours) { keyboard = ours; }

// Dropping the drag makes a later RELEASE do nothing. The View setting and the area are kept.
void RESET() {
  keyboard = false;
  selectedRow = selectedKey = -1;
  drag = DRAG::NONE;
}

}  // namespace TIMELINE
