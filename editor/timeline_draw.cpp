/*
 * Draws the strip each frame with ImGui and passes the pointer's actions on to TIMELINE, which
 * holds the selection and the drag. Drawing comes first and input after it, so a press or move
 * shows in the next frame. PRESS, MOVE and SELECT touch only TIMELINE's own state and are called
 * directly; what may edit the level or seek (RELEASE, ease, delete, a typed value) goes through
 * DIALOGDRAW::QUEUE with its arguments copied.
 */
#include "editor/timeline_draw.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "animation/playback.h"
#include "editor/timeline.h"
#include "platform/dialog_draw.h"
#include "platform/dialog_layer.h"
#include "render/frame_renderer.h"

namespace TIMELINEDRAW {

namespace {

// Several bits may be set at once; TIMELINE decides which wins: VALUE before the others in MOVE,
// FREE before SUBDIVIDE in SNAPPED.
uint16_t modifiers() {
  const ImGuiIO& io = ImGui::GetIO();
  uint16_t m = 0;
  if (io.KeyShift) m |= TIMELINE::SUBDIVIDE;
  if (io.KeyAlt) m |= TIMELINE::FREE;
  if (io.KeyCtrl) m |= TIMELINE::VALUE;
  return m;
}

int32_t typed = 0;  // the value field's number while it is typed into
// The key that typed belongs to, as row * 100000 + key (row 2, key 7 is 200007); -1 before the
// first.
int32_t typedFor = -1;

}  // namespace

void DRAW() {
  if (!TIMELINE::SHOWN() || RENDER::currentLevel == nullptr) return;
  const TIMELINE::AREA a = TIMELINE::GETAREA();
  if (a.width <= 0 || a.height <= 0) return;
  const std::vector<TIMELINE::ROW> rows = TIMELINE::ROWS();
  const ANIMATION::BEATMAP& map = ANIMATION::BEATMAPOF(*RENDER::currentLevel);
  const float scale = static_cast<float>(DIALOGDRAW::SCALE());

  ImGui::SetNextWindowPos(ImVec2(static_cast<float>(a.x), static_cast<float>(a.y)));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(a.width), static_cast<float>(a.height)));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                 ImGuiWindowFlags_NoScrollWithMouse;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  // While a modal dialog is up the strip is still drawn but takes no input.
  ImGui::BeginDisabled(DIALOG::ACTIVEMODAL() != nullptr);
  if (ImGui::Begin("##timeline", nullptr, flags)) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const int32_t left = a.x + TIMELINE::LABELWIDTH();
    const int32_t right = a.x + a.width;
    const int32_t rulerBottom = a.y + TIMELINE::RULERHEIGHT();
    const int32_t rowHeight = TIMELINE::ROWHEIGHT();
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    const ImU32 faint = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    const ImU32 line = ImGui::GetColorU32(ImGuiCol_Border);
    auto fx = [](int32_t v) { return static_cast<float>(v); };

    // The ruler: a tick every beat, a longer one with the bar's number at each bar (seconds
    // without a song).
    draw->AddRectFilled(ImVec2(fx(a.x), fx(a.y)), ImVec2(fx(right), fx(rulerBottom)), ImGui::GetColorU32(ImGuiCol_MenuBarBg));
    const double span = TIMELINE::SPAN();
    // 800 pixels over 16 s are 50 pixels a second; used only to decide whether second labels fit.
    const float pixelsPerSecond = static_cast<float>(right - left) / static_cast<float>(span);
    for (const ANIMATION::BEATMAP::MARK& mark : map.MARKS(0.0, span)) {
      const float x = fx(TIMELINE::XOF(mark.seconds));
      // Without a song each mark counts as a bar and gets the full line. With one, only beat 1
      // does; the other beats start a third of a row above the ruler's lower edge, and all run on
      // down through the rows.
      const bool bar = !map.HASSONG() || mark.beat == 1;
      draw->AddLine(ImVec2(x, fx(bar ? a.y : rulerBottom - rowHeight / 3)), ImVec2(x, fx(a.y + a.height)),
                    bar ? line : ImGui::GetColorU32(ImGuiCol_Separator, 0.35f));
      if (bar) {
        const std::string label = map.HASSONG() ? std::to_string(mark.bar) : std::to_string(static_cast<int>(mark.seconds)) + " s";
        // At 20 pixels a second only 0, 5, 10 s and so on are labelled; from 30 on each second is.
        // Bar numbers are not thinned out.
        if (map.HASSONG() || pixelsPerSecond >= 30.0f || static_cast<int>(mark.seconds) % 5 == 0)
          draw->AddText(ImVec2(x + 3.0f * scale, fx(a.y)), text, label.c_str());
      }
    }

    // The rows: the parameter's label, its keys as diamonds, the selected one filled bright.
    int32_t selectedRow = -1, selectedKey = -1;
    // Leaves both at -1 when nothing is selected, so no key below matches.
    TIMELINE::SELECTED(selectedRow, selectedKey);
    for (size_t r = 0; r < rows.size(); ++r) {
      const TIMELINE::ROW& row = rows[r];
      const int32_t top = rulerBottom + static_cast<int32_t>(r) * rowHeight;
      // The strip's height is capped, so rows past its lower edge are left out.
      if (top >= a.y + a.height) break;
      draw->AddLine(ImVec2(fx(a.x), fx(top + rowHeight)), ImVec2(fx(right), fx(top + rowHeight)), line);
      const std::string label = row.tool + " " + std::to_string(row.instance) + " " + row.parameter;
      // Keeps a long label from running over the keys. The clip must be popped before the keys are
      // drawn, or they would be cut off too.
      draw->PushClipRect(ImVec2(fx(a.x), fx(top)), ImVec2(fx(left - 2), fx(top + rowHeight)), true);
      draw->AddText(ImVec2(fx(a.x) + 4.0f * scale, fx(top)), text, label.c_str());
      draw->PopClipRect();
      // A 20 pixel row gives 7 pixels to each side; small rows still get 3.
      const float half = std::max(3.0f, fx(rowHeight) * 0.35f);
      for (size_t k = 0; k < row.keys.size(); ++k) {
        double seconds = 0.0;
        int32_t value = 0;
        // Asked of TIMELINE and not read from row.keys, so a dragged key appears where it would
        // land. A key no longer there is skipped.
        if (!TIMELINE::DRAWNKEY(static_cast<int32_t>(r), static_cast<int32_t>(k), seconds, value)) continue;
        const float x = fx(TIMELINE::XOF(seconds));
        const float y = fx(top) + fx(rowHeight) * 0.5f;
        const bool selected = static_cast<int32_t>(r) == selectedRow && static_cast<int32_t>(k) == selectedKey;
        const ImU32 colour = selected ? IM_COL32(255, 214, 64, 255) : IM_COL32(96, 196, 255, 255);
        // Drawn in index order, so a later key covers an earlier one; HITTEST breaks ties the same
        // way, and the two must stay in step.
        draw->AddQuadFilled(ImVec2(x, y - half), ImVec2(x + half, y), ImVec2(x, y + half), ImVec2(x - half, y), colour);
        if (selected) {
          const std::string shown = map.LABEL(seconds) + "  " + std::to_string(value);
          draw->AddText(ImVec2(x + half + 2.0f * scale, fx(top)), text, shown.c_str());
        }
      }
    }

    // The playhead over all.
    const float px = fx(TIMELINE::XOF(TIMELINE::PLAYHEAD()));
    // Drawn after the keys and so over them, though a key still wins the hit test.
    draw->AddLine(ImVec2(px, fx(a.y)), ImVec2(px, fx(a.y + a.height)), IM_COL32(255, 80, 80, 255), 2.0f * scale);
    draw->AddText(ImVec2(fx(a.x) + 4.0f * scale, fx(a.y)), faint, map.LABEL(TIMELINE::PLAYHEAD()).c_str());

    // The pointer over the rows and the ruler.
    ImGui::SetCursorScreenPos(ImVec2(fx(left), fx(a.y)));
    // One invisible item takes the pointer for the ruler and all rows, leaving the label column
    // free for the value field. ImGui does not accept a zero size, hence the least width of 1.
    ImGui::InvisibleButton("##strip", ImVec2(std::max(1.0f, fx(right - left)), fx(a.height)),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const int32_t mx = static_cast<int32_t>(mouse.x), my = static_cast<int32_t>(mouse.y);
    const uint16_t m = modifiers();
    // The button also activates on a right press, so the left button is checked to keep the menu's
    // click from starting a drag.
    if (ImGui::IsItemActivated() && ImGui::IsMouseDown(ImGuiMouseButton_Left)) TIMELINE::PRESS(mx, my, m);
    // Either button gives the strip the Delete key. A click in the value field lies outside this
    // item and takes it away again, so Delete there does not remove the key.
    if (ImGui::IsItemActivated()) TIMELINE::SETKEYBOARD(true);
    else if ((ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right)) &&
             !ImGui::IsItemHovered())
      TIMELINE::SETKEYBOARD(false);
    // ImGui keeps the item active while the button is held, even outside the strip, so this runs
    // each frame of the drag and picks up modifiers pressed midway.
    if (ImGui::IsItemActive() && TIMELINE::DRAGGING()) TIMELINE::MOVE(mx, my, m);
    // Position and modifiers are captured by value, as they were when the button came up.
    if (ImGui::IsItemDeactivated() && TIMELINE::DRAGGING()) DIALOGDRAW::QUEUE([mx, my, m] { TIMELINE::RELEASE(mx, my, m); });
    if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
      const TIMELINE::HIT hit = TIMELINE::HITTEST(mx, my);
      if (hit.kind == TIMELINE::HIT::KEY) {
        // Selected before the menu opens, because its entries act on the selected key.
        TIMELINE::SELECT(hit.row, hit.key);
        ImGui::OpenPopup("##keymenu");
      }
    }
    if (ImGui::BeginPopup("##keymenu")) {
      // How the value goes on to the next key.
      const ANIMATION::EASE current = TIMELINE::SELECTEDEASE();
      for (const auto& [ease, label] : {std::pair{ANIMATION::EASE::STEP, "Step: held to the next key"},
                                        std::pair{ANIMATION::EASE::LINEAR, "Linear: a straight line to the next key"},
                                        std::pair{ANIMATION::EASE::SMOOTH, "Smooth: eased to the next key"}}) {
        // The init capture copies the ease, so the queued call does not depend on the loop's
        // variable.
        if (ImGui::MenuItem(label, nullptr, current == ease))
          DIALOGDRAW::QUEUE([ease = ease] { TIMELINE::SETSELECTEDEASE(ease); });
      }
      ImGui::Separator();
      // ImGui only displays the "Delete" shortcut text; it does not handle the key.
      if (ImGui::MenuItem("Delete Key", "Delete")) DIALOGDRAW::QUEUE([] { TIMELINE::DELETESELECTED(); });
      ImGui::EndPopup();
    }

    // The selected key's value, typed below the playhead's label.
    if (TIMELINE::SELECTED(selectedRow, selectedKey) && rulerBottom + rowHeight <= a.y + a.height) {
      const int32_t id = selectedRow * 100000 + selectedKey;
      double seconds = 0.0;
      int32_t value = 0;
      TIMELINE::DRAWNKEY(selectedRow, selectedKey, seconds, value);
      // The number follows the key while no ImGui item is active or when another key is selected.
      // Reading it at other times would overwrite what is being typed.
      if (typedFor != id || !ImGui::IsAnyItemActive()) {
        typed = value;
        typedFor = id;
      }
      ImGui::SetCursorScreenPos(ImVec2(fx(a.x) + 4.0f * scale, fx(a.y + a.height - rowHeight) - 4.0f * scale));
      ImGui::SetNextItemWidth(fx(TIMELINE::LABELWIDTH()) - 8.0f * scale);
      ImGui::InputInt("##keyvalue", &typed, 0, 0);
      // True once, when the field is left after a change, so a number typed digit by digit makes
      // at most one history step.
      if (ImGui::IsItemDeactivatedAfterEdit()) {
        const int32_t v = typed;
        DIALOGDRAW::QUEUE([v] { TIMELINE::SETSELECTEDVALUE(v); });
      }
    }
  }
  // ImGui wants End even when Begin returned false, and EndDisabled even when nothing was
  // disabled. They close in reverse order of opening, and the 2 matches the two pushed style
  // variables.
  ImGui::End();
  ImGui::EndDisabled();
  ImGui::PopStyleVar(2);
}

}  // namespace TIMELINEDRAW
