#include "platform/dialog_draw.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

namespace DIALOGDRAW {
namespace {

using DIALOG::CONTROL;
using DIALOG::KIND;
using DIALOG::WINDOW;

bool ready = false;
std::vector<std::function<void()>> actions;
// Dialogs drawn before, so a new one is placed, raised and given its focused field once.
std::map<uint64_t, bool> seen;

// A proportional font close to the size the dialog tables were laid out for; ImGui's own font
// when the system has none of these.
const char* const FONT_FILES[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
};
constexpr float FONT_PIXELS = 13.0f;  // at scale 1
double uiScale = 1.0;
ImGuiStyle unscaledStyle;  // the style at scale 1, scaled from anew at each change

// The font at the scale's size, rasterised at that size rather than magnified, and the dialogs'
// base units measured from it.
void loadFont() {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  const float pixels = std::round(FONT_PIXELS * static_cast<float>(uiScale));
  for (const char* file : FONT_FILES) {
    std::error_code ec;
    if (std::filesystem::exists(file, ec) && io.Fonts->AddFontFromFileTTF(file, pixels) != nullptr) break;
  }
  if (io.Fonts->Fonts.empty()) {
    ImFontConfig config;
    config.SizePixels = pixels;
    io.Fonts->AddFontDefault(&config);
  }
  io.Fonts->Build();
}

// Base units as a dialog font gives them: average width of the letters, and the line height.
void measureBaseUnits(int32_t& width, int32_t& height) {
  ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  width = static_cast<int32_t>(std::lround(font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, letters).x / 52.0f));
  height = static_cast<int32_t>(std::lround(font->FontSize));
}

void queue(std::function<void()> action) { actions.push_back(std::move(action)); }

ImVec2 at(int originX, int originY, const DIALOG::RECT& r) {
  return ImVec2(static_cast<float>(originX + r.left), static_cast<float>(originY + r.top));
}

// The text before a tab; what follows it is shown as the item's shortcut.
std::string beforeTab(const std::string& text) { return text.substr(0, text.find('\t')); }
std::string afterTab(const std::string& text) {
  size_t tab = text.find('\t');
  return tab == std::string::npos ? "" : text.substr(tab + 1);
}

int filterChar(ImGuiInputTextCallbackData* data) {
  uint32_t styles = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data->UserData));
  if (data->EventChar > 127) return 1;  // single-byte text only
  return DIALOG::ACCEPTSCHAR(styles, static_cast<char>(data->EventChar)) ? 0 : 1;
}

// The typing in a field ended: with Escape it gets its text back, and either way the focus leaves it.
void leave(WINDOW* w, int32_t id) {
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) queue([w, id] { DIALOG::USERREVERT(w, id); });
  else queue([w, id] { DIALOG::USERLEAVE(w, id); });
}

void drawEdit(WINDOW* w, CONTROL& c, const ImVec2& origin, bool focusNow) {
  const float width = static_cast<float>(c.rect.width());
  ImGui::SetCursorScreenPos(origin);
  ImGui::SetNextItemWidth(width);
  if (focusNow) ImGui::SetKeyboardFocusHere();
  std::string text = c.text;
  ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackCharFilter;
  const int32_t id = c.def.id;
  if (ImGui::InputText("##edit", &text, flags, filterChar,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(c.def.styles)))) {
    queue([w, id, text] { DIALOG::USEREDIT(w, id, text); });
  }
  if (ImGui::IsItemActivated()) queue([w, id] { DIALOG::USERFOCUS(w, id); });
  // Enter, Escape or a click elsewhere ended the typing: the field lets go of the focus, and the
  // program may show its own text in it again. Escape takes the typing back first.
  if (ImGui::IsItemDeactivated()) leave(w, id);
}

// The draggable integer field under way, by its ImGui id (0: none), and where its press began.
ImGuiID draggingField = 0;
constexpr float DRAGSTART = 3.0f;  // pixels the pointer moves with the button down before it drags

ImU32 hueColour(int32_t degrees) {
  float h = std::fmod(static_cast<float>(degrees), 360.0f);
  if (h < 0.0f) h += 360.0f;
  float r = 0.0f, g = 0.0f, b = 0.0f;
  ImGui::ColorConvertHSVtoRGB(h / 360.0f, 1.0f, 1.0f, r, g, b);
  return ImGui::GetColorU32(ImVec4(r, g, b, 1.0f));
}

// A draggable integer field: a text field that a press and a sideways move turns into a drag (each
// pixel a step, Shift a tenth, Alt ten); a click without moving types into it, as does a double-click
// or Ctrl+click. With limits it shows how far along the range its value is, and a hue field shows
// a swatch of its colour.
void drawNumber(WINDOW* w, CONTROL& c, const ImVec2& origin, bool focusNow) {
  const ImVec2 size(static_cast<float>(c.rect.width()), ImGui::GetFrameHeight());
  const ImVec2 end(origin.x + size.x, origin.y + size.y);
  const int32_t id = c.def.id;
  const ImGuiID dragId = ImGui::GetID("##drag");
  ImDrawList* list = ImGui::GetWindowDrawList();
  const DIALOG::NUMBERRANGE& range = c.range;
  const float swatch = range.hue ? size.y : 0.0f;
  const bool marked = c.marked;
  char* stop = nullptr;
  const long value = std::strtol(c.text.c_str(), &stop, 10);
  const bool number = stop != c.text.c_str();

  // The frame and what it shows of the value, drawn under the text.
  list->AddRectFilled(origin, end, ImGui::GetColorU32(ImGuiCol_FrameBg), ImGui::GetStyle().FrameRounding);
  if (range.slider && number && range.greatest > range.least) {
    const float t = std::clamp(static_cast<float>(value - range.least) / static_cast<float>(range.greatest - range.least), 0.0f, 1.0f);
    list->AddRectFilled(origin, ImVec2(origin.x + (size.x - swatch) * t, end.y),
                        ImGui::GetColorU32(marked ? ImGuiCol_FrameBgHovered : ImGuiCol_SliderGrab, marked ? 1.0f : 0.55f),
                        ImGui::GetStyle().FrameRounding);
  }
  if (range.hue && number) {
    list->AddRectFilled(ImVec2(end.x - swatch + 2.0f, origin.y + 2.0f), ImVec2(end.x - 2.0f, end.y - 2.0f),
                        hueColour(static_cast<int32_t>(value)), 2.0f);
  }

  if (draggingField == dragId) {
    // The drag owns the pointer until the button comes up: ImGui keeps the id active meanwhile.
    ImGui::KeepAliveID(dragId);
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 textSize = ImGui::CalcTextSize(c.text.c_str());
    list->AddText(ImVec2(origin.x + (size.x - swatch - textSize.x) * 0.5f, origin.y + (size.y - textSize.y) * 0.5f),
                  ImGui::GetColorU32(ImGuiCol_Text), c.text.c_str());
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    if (!io.MouseDown[0]) {
      draggingField = 0;
      ImGui::ClearActiveID();
      queue([w, id] { DIALOG::USERDRAGEND(w, id); });
    } else if (io.MouseDelta.x != 0.0f) {
      const DIALOG::DRAGPACE pace = io.KeyShift ? DIALOG::DRAGPACE::FINE : io.KeyAlt ? DIALOG::DRAGPACE::COARSE : DIALOG::DRAGPACE::PLAIN;
      const double moved = io.MouseDelta.x;
      queue([w, id, moved, pace] { DIALOG::USERDRAGBY(w, id, moved, pace); });
    }
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(size);
    return;
  }

  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(1.0f, 1.0f, 1.0f, 0.06f));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(1.0f, 1.0f, 1.0f, 0.10f));
  ImGui::SetCursorScreenPos(origin);
  ImGui::SetNextItemWidth(size.x - swatch);
  if (focusNow) ImGui::SetKeyboardFocusHere();
  std::string text = c.text;
  if (ImGui::InputText("##edit", &text, ImGuiInputTextFlags_CallbackCharFilter, filterChar,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(c.def.styles)))) {
    queue([w, id, text] { DIALOG::USEREDIT(w, id, text); });
  }
  ImGui::PopStyleColor(3);
  const ImGuiIO& io = ImGui::GetIO();
  if (ImGui::IsItemActivated()) {
    queue([w, id] { DIALOG::USERFOCUS(w, id); });
  }
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  // A press that moves sideways before the button comes up is a drag, unless Ctrl asks to type.
  const bool pressedHere = ImGui::IsItemActive() && io.MouseDown[0] && io.MouseClickedPos[0].x >= origin.x &&
                           io.MouseClickedPos[0].x < end.x && io.MouseClickedPos[0].y >= origin.y &&
                           io.MouseClickedPos[0].y < end.y;
  if (pressedHere && !io.KeyCtrl && std::fabs(io.MousePos.x - io.MouseClickedPos[0].x) >= DRAGSTART) {
    draggingField = dragId;
    ImGui::ClearActiveID();
    ImGui::SetActiveID(dragId, ImGui::GetCurrentWindow());
    const double moved = io.MousePos.x - io.MouseClickedPos[0].x;
    const DIALOG::DRAGPACE pace = io.KeyShift ? DIALOG::DRAGPACE::FINE : io.KeyAlt ? DIALOG::DRAGPACE::COARSE : DIALOG::DRAGPACE::PLAIN;
    queue([w, id, moved, pace] {
      DIALOG::USERDRAGBEGIN(w, id);
      DIALOG::USERDRAGBY(w, id, moved, pace);
    });
    return;
  }
  // Enter, Escape or a click elsewhere ended the typing: the field lets go of the focus (Escape
  // takes the typing back first).
  if (ImGui::IsItemDeactivated()) leave(w, id);
}

void drawLabel(const CONTROL& c, const ImVec2& origin) {
  // Vertically centred in its box, as a one-line read-only field shows its text.
  const float lineHeight = ImGui::GetTextLineHeight();
  const float dy = std::max(0.0f, (static_cast<float>(c.rect.height()) - lineHeight) * 0.5f);
  ImGui::SetCursorScreenPos(ImVec2(origin.x + 2.0f, origin.y + dy));
  ImGui::PushClipRect(origin, ImVec2(origin.x + c.rect.width(), origin.y + c.rect.height()), true);
  ImGui::TextUnformatted(c.text.c_str());
  ImGui::PopClipRect();
}

void drawGroup(const CONTROL& c, const ImVec2& origin) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float half = ImGui::GetTextLineHeight() * 0.5f;
  const ImU32 line = ImGui::GetColorU32(ImGuiCol_Border);
  const ImVec2 end(origin.x + c.rect.width(), origin.y + c.rect.height());
  list->AddRect(ImVec2(origin.x, origin.y + half), end, line, 3.0f);
  if (!c.text.empty()) {
    const ImVec2 size = ImGui::CalcTextSize(c.text.c_str());
    const ImVec2 textAt(origin.x + 8.0f, origin.y);
    list->AddRectFilled(ImVec2(textAt.x - 3.0f, textAt.y), ImVec2(textAt.x + size.x + 3.0f, textAt.y + size.y),
                        ImGui::GetColorU32(ImGuiCol_WindowBg));
    list->AddText(textAt, ImGui::GetColorU32(ImGuiCol_Text), c.text.c_str());
  }
}

void drawButton(WINDOW* w, const CONTROL& c, const ImVec2& origin) {
  // A pixel of air above and below, so that buttons stacked edge to edge read as separate.
  ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + 1.0f));
  const int32_t id = c.def.id;
  const float height = std::max(1.0f, static_cast<float>(c.rect.height()) - 2.0f);
  if (ImGui::Button(c.text.c_str(), ImVec2(static_cast<float>(c.rect.width()), height)))
    queue([w, id] { DIALOG::USERCLICK(w, id); });
}

void drawCheckBox(WINDOW* w, const CONTROL& c, const ImVec2& origin) {
  const float dy = std::max(0.0f, (static_cast<float>(c.rect.height()) - ImGui::GetFrameHeight()) * 0.5f);
  ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + dy));
  bool checked = c.selection == 1;
  const int32_t id = c.def.id;
  if (ImGui::Checkbox(c.text.c_str(), &checked)) queue([w, id] { DIALOG::USERCLICK(w, id); });
}

// The slider writes its control's text on itself (a "%" in it is shown as it is). Each move of the
// thumb is told as it happens, and the position it was let go at once more.
void drawTrackbar(WINDOW* w, const CONTROL& c, const ImVec2& origin) {
  ImGui::SetCursorScreenPos(origin);
  ImGui::SetNextItemWidth(static_cast<float>(c.rect.width()));
  std::string format;
  for (char ch : c.text) format += ch == '%' ? std::string("%%") : std::string(1, ch);
  int position = std::max(0, c.selection);
  const int32_t id = c.def.id;
  if (ImGui::SliderInt("##track", &position, 0, std::max(1, c.maximum), format.c_str(), ImGuiSliderFlags_AlwaysClamp))
    queue([w, id, position] { DIALOG::USERSLIDE(w, id, position, false); });
  if (ImGui::IsItemDeactivated()) queue([w, id, position] { DIALOG::USERSLIDE(w, id, position, true); });
}

void drawList(WINDOW* w, const CONTROL& c, const ImVec2& origin) {
  ImGui::SetCursorScreenPos(origin);
  const int32_t id = c.def.id;
  const ImVec2 size(static_cast<float>(c.rect.width()), static_cast<float>(c.rect.height()));
  if (!ImGui::BeginListBox("##list", size)) return;
  for (size_t i = 0; i < c.entries.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    const int32_t index = static_cast<int32_t>(i);
    if (ImGui::Selectable(c.entries[i].c_str(), c.selection == index, ImGuiSelectableFlags_AllowDoubleClick)) {
      if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
        queue([w, id, index] { DIALOG::USERDOUBLECLICK(w, id, index); });
      else
        queue([w, id, index] { DIALOG::USERSELECT(w, id, index); });
    }
    ImGui::PopID();
  }
  ImGui::EndListBox();
}

void drawDropDown(WINDOW* w, const CONTROL& c, const ImVec2& origin) {
  ImGui::SetCursorScreenPos(origin);
  ImGui::SetNextItemWidth(static_cast<float>(c.rect.width()));
  // The table's height is that of the opened list.
  ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, static_cast<float>(c.rect.height())));
  const std::string shown = c.selection >= 0 && c.selection < static_cast<int32_t>(c.entries.size())
                                ? c.entries[static_cast<size_t>(c.selection)]
                                : "";
  const int32_t id = c.def.id;
  if (!ImGui::BeginCombo("##drop", shown.c_str())) return;
  for (size_t i = 0; i < c.entries.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    const int32_t index = static_cast<int32_t>(i);
    if (ImGui::Selectable(c.entries[i].c_str(), c.selection == index))
      queue([w, id, index] { DIALOG::USERSELECT(w, id, index); });
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

// A marked control is drawn in red; a greyed one is drawn disabled.
int pushLook(const CONTROL& c) {
  if (!c.enabled) ImGui::BeginDisabled(true);
  if (!c.marked) return 0;
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.45f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.45f, 0.08f, 0.08f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0.55f, 0.12f, 0.12f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.45f, 0.08f, 0.08f, 1.0f));
  return 4;
}

void popLook(const CONTROL& c, int colors) {
  ImGui::PopStyleColor(colors);
  if (!c.enabled) ImGui::EndDisabled();
}

// The control's tooltip while the pointer rests on its rectangle (greyed controls included).
void tooltipFor(const CONTROL& c, const ImVec2& origin) {
  if (c.tooltip.empty()) return;
  const float height = c.def.kind == KIND::DROPDOWN ? ImGui::GetFrameHeight() : static_cast<float>(c.rect.height());
  const ImVec2 end(origin.x + static_cast<float>(c.rect.width()), origin.y + height);
  // The window's own hover test (greyed controls do not change it).
  if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) return;
  if (!ImGui::IsMouseHoveringRect(origin, end, false)) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
  ImGui::TextUnformatted(c.tooltip.c_str());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

void drawControls(WINDOW* w, int originX, int originY, bool firstTime) {
  for (CONTROL& c : w->controls) {
    const ImVec2 origin = at(originX, originY, c.rect);
    ImGui::PushID(c.def.id > 0 ? c.def.id : -static_cast<int>(&c - w->controls.data()) - 1);
    const int colors = pushLook(c);
    switch (c.def.kind) {
      case KIND::EDIT:
        if (c.def.styles & DIALOG::STYLE_DRAG)
          drawNumber(w, c, origin, firstTime && w->focus == c.def.id);
        else
          drawEdit(w, c, origin, firstTime && w->focus == c.def.id);
        break;
      case KIND::READONLY: drawLabel(c, origin); break;
      case KIND::GROUPBOX: drawGroup(c, origin); break;
      case KIND::BUTTON: drawButton(w, c, origin); break;
      case KIND::LISTBOX: drawList(w, c, origin); break;
      case KIND::DROPDOWN: drawDropDown(w, c, origin); break;
      case KIND::CHECKBOX: drawCheckBox(w, c, origin); break;
      case KIND::TRACKBAR: drawTrackbar(w, c, origin); break;
      case KIND::STATIC:
        if (!(c.def.styles & DIALOG::STYLE_BLACKRECT)) drawLabel(c, origin);
        break;
    }
    popLook(c, colors);
    tooltipFor(c, origin);
    ImGui::PopID();
  }
}

// Whether anything of the dialog is drawn by ImGui (the level view is drawn by GL underneath).
bool hasDrawnControls(const WINDOW* w) {
  for (const CONTROL& c : w->controls)
    if (!(c.def.kind == KIND::STATIC && (c.def.styles & DIALOG::STYLE_BLACKRECT))) return true;
  return false;
}

// Screen position of a dialog's client area.
void clientOrigin(const WINDOW* w, int rootX, int rootY, int& x, int& y) {
  x = rootX;
  y = rootY;
  for (const WINDOW* p = w; p != nullptr; p = p->parent) {
    if (p->parent == nullptr && !p->modal) break;  // the top-level dialog's client is the root
    x += p->rect.left;
    y += p->rect.top;
  }
}

// The left edge of a dialog that has one (the panel's, against the view): a strip inside the
// dialog, left of its controls, that shows the sideways resize cursor and drags the edge. The
// distance is taken from where the press was, so a frame that misses a move loses nothing.
float edgeReported = 0.0f;  // of the drag under way: the distance already handed to the layer

void drawEdge(WINDOW* w, int x, int y) {
  const float grip = static_cast<float>(std::max(3, DIALOG::DLUTOPIXELX(3)));
  const ImVec2 from(static_cast<float>(x), static_cast<float>(y));
  const ImVec2 to(from.x + grip, from.y + static_cast<float>(w->rect.height()));
  // The window's clip rectangle leaves out its padding, where the strip lies.
  ImGui::PushClipRect(from, to, false);
  ImGui::SetCursorScreenPos(from);
  ImGui::InvisibleButton("##leftedge", ImVec2(grip, std::max(1.0f, to.y - from.y)));
  const ImGuiIO& io = ImGui::GetIO();
  const bool hovered = ImGui::IsItemHovered(), active = ImGui::IsItemActive();
  if (hovered || active) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    ImGui::GetWindowDrawList()->AddRectFilled(from, ImVec2(from.x + std::max(1.0f, grip * 0.4f), to.y),
                                              ImGui::GetColorU32(active ? ImGuiCol_SeparatorActive : ImGuiCol_SeparatorHovered));
  }
  if (ImGui::IsItemActivated()) {
    edgeReported = 0.0f;
    queue([w] { DIALOG::USEREDGEBEGIN(w); });
  }
  if (active) {
    const float moved = io.MousePos.x - io.MouseClickedPos[0].x;
    if (moved != edgeReported) {
      const double by = moved - edgeReported;
      edgeReported = moved;
      queue([w, by] { DIALOG::USEREDGEBY(w, by); });
    }
  }
  if (ImGui::IsItemDeactivated()) queue([w] { DIALOG::USEREDGEEND(w); });
  ImGui::PopClipRect();
}

void drawPlain(WINDOW* w, int rootX, int rootY) {
  if (!hasDrawnControls(w)) return;
  int x = 0, y = 0;
  clientOrigin(w, rootX, rootY, x, y);
  const bool first = !seen[w->serial];
  seen[w->serial] = true;
  ImGui::SetNextWindowPos(ImVec2(static_cast<float>(x), static_cast<float>(y)));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(w->rect.width()), static_cast<float>(w->rect.height())));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                 ImGuiWindowFlags_NoScrollWithMouse;
  const std::string name = "##dialog" + std::to_string(w->serial);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::BeginDisabled(!DIALOG::TAKESINPUT(w));
  if (ImGui::Begin(name.c_str(), nullptr, flags)) {
    drawControls(w, x, y, first);
    if ((w->def->styles & DIALOG::DS_LEFTEDGE) != 0 && w->parent != nullptr) drawEdge(w, x, y);
  }
  ImGui::End();
  ImGui::EndDisabled();
  ImGui::PopStyleVar();
}

void drawModal(WINDOW* w, int rootX, int rootY) {
  int ownerX = rootX, ownerY = rootY;
  if (w->parent != nullptr) clientOrigin(w->parent, rootX, rootY, ownerX, ownerY);
  const bool first = !seen[w->serial];
  seen[w->serial] = true;
  const float titleHeight = ImGui::GetFrameHeight();
  if (first) {
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(ownerX + w->rect.left), static_cast<float>(ownerY + w->rect.top)));
    ImGui::SetNextWindowFocus();
  }
  // Client area of the table's size below the title bar.
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(w->rect.width()), static_cast<float>(w->rect.height()) + titleHeight));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
                           ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar;
  const std::string title = w->def->caption + "###modal" + std::to_string(w->serial);
  bool open = true;
  const bool closable = (w->def->styles & DIALOG::DS_SYSMENU) != 0;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  const bool shown = ImGui::Begin(title.c_str(), closable ? &open : nullptr, flags);
  ImGui::PopStyleVar();
  if (shown) {
    const ImVec2 pos = ImGui::GetWindowPos();
    const int x = static_cast<int>(pos.x), y = static_cast<int>(pos.y + titleHeight);
    ImGui::BeginDisabled(!DIALOG::TAKESINPUT(w));
    drawControls(w, x, y, first);
    ImGui::EndDisabled();
    // Keep the layer's placement where the user moved the window.
    w->rect = DIALOG::RECT{x - ownerX, y - ownerY, x - ownerX + w->rect.width(), y - ownerY + w->rect.height()};
  }
  ImGui::End();
  if (!open) queue([w] { DIALOG::USERCLOSE(w); });
}

}  // namespace

bool INIT(SDL_Window* window, void* glContext) {
  if (ready) return true;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the layout is kept between runs
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  // Dialogs are opaque, as dialogs are: the running view must not show through them.
  style.Colors[ImGuiCol_WindowBg].w = 1.0f;
  style.Colors[ImGuiCol_PopupBg].w = 1.0f;
  style.FramePadding = ImVec2(4.0f, 3.0f);
  style.ItemSpacing = ImVec2(6.0f, 3.0f);
  style.WindowBorderSize = 1.0f;
  unscaledStyle = style;
  style.ScaleAllSizes(static_cast<float>(uiScale));
  loadFont();

  if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext)) {
    ImGui::DestroyContext();
    return false;
  }
  if (!ImGui_ImplOpenGL2_Init()) {
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    return false;
  }
  int32_t width = 0, height = 0;
  measureBaseUnits(width, height);
  DIALOG::SETBASEUNITS(width, height);
  ready = true;
  return true;
}

void SETSCALE(double scale) {
  if (!(scale > 0.0)) return;
  uiScale = scale;
  if (!ready) return;  // INIT takes it
  ImGui_ImplOpenGL2_DestroyFontsTexture();  // made again from the new atlas at the next frame
  loadFont();
  ImGui::GetStyle() = unscaledStyle;
  ImGui::GetStyle().ScaleAllSizes(static_cast<float>(scale));
  int32_t width = 0, height = 0;
  measureBaseUnits(width, height);
  DIALOG::RESCALE(width, height);
}

double SCALE() { return uiScale; }

void SHUTDOWN() {
  if (!ready) return;
  ImGui_ImplOpenGL2_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  ready = false;
  seen.clear();
  actions.clear();
}

bool READY() { return ready; }

namespace {
// Whether the pointer at this pixel is the dialogs', for a press or a move. ImGui's own answer
// (WantCaptureMouse) is that of the last frame, with the pointer where it was then: a hand that
// comes from the panel or a menu and moves into the view, or presses there, before a frame has run
// would have the event taken from the view, which then picks with a pointer where it no longer is.
// So the event is judged by where it is: over a window the dialogs drew in the last frame, or
// anywhere while a popup is open or an item is held with the button. A text field that has the
// keyboard is active too, but holds nothing: a press in the view then is the view's (and ends the
// typing).
bool pointerIsOurs(int x, int y) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const bool held = g.ActiveId != 0 && (g.IO.MouseDown[0] || g.IO.MouseDown[1] || g.IO.MouseDown[2]);
  if (g.OpenPopupStack.Size > 0 || held) return true;
  const ImVec2 at(static_cast<float>(x), static_cast<float>(y));
  for (const ImGuiWindow* window : g.Windows) {
    if (!window->WasActive || window->Hidden || (window->Flags & ImGuiWindowFlags_NoMouseInputs) != 0) continue;
    if (window->OuterRectClipped.Contains(at)) return true;
  }
  return false;
}
}  // namespace

namespace {
// Where the window's last motion event put the pointer, while it is over the window or a button
// holds it. The back end reads the display's global pointer state, which can lag behind a pointer
// that was warped rather than moved (remote desktops, xdotool): a drag would stand still and a
// tooltip stay up where the pointer left. The window's own events always follow it.
bool pointerKnown = false;
ImVec2 pointerAt;
}  // namespace

namespace {
// A press that an open list took (an entry picked, the list closed by it) and the press that makes
// it a double-click: the list is gone by the time the second press is drawn, and it would reach the
// control that lay
// hidden under the list (a double-click on a level would pick it and press Delete Level). That
// second press and its release are the list's, as the first was, and reach nobody.
bool firstPressInPopup = false;
bool swallowRelease = false;
bool overOpenPopup(int x, int y) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImVec2 at(static_cast<float>(x), static_cast<float>(y));
  for (const ImGuiPopupData& popup : g.OpenPopupStack)
    if (popup.Window != nullptr && popup.Window->WasActive && popup.Window->OuterRectClipped.Contains(at)) return true;
  return false;
}
}  // namespace

bool PROCESSEVENT(const SDL_Event& event) {
  if (!ready) return false;
  if (event.type == SDL_MOUSEBUTTONDOWN) {
    const bool inPopup = overOpenPopup(event.button.x, event.button.y);
    if (event.button.clicks >= 2 && firstPressInPopup) {
      firstPressInPopup = false;
      swallowRelease = true;
      return true;
    }
    firstPressInPopup = event.button.clicks == 1 && inPopup;
  } else if (event.type == SDL_MOUSEBUTTONUP && swallowRelease) {
    swallowRelease = false;
    return true;
  }
  ImGui_ImplSDL2_ProcessEvent(&event);
  if (event.type == SDL_MOUSEMOTION) {
    pointerKnown = true;
    pointerAt = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
  } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE) {
    pointerKnown = false;
  }
  const ImGuiIO& io = ImGui::GetIO();
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN: return pointerIsOurs(event.button.x, event.button.y);
    case SDL_MOUSEMOTION: return pointerIsOurs(event.motion.x, event.motion.y);
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: return io.WantTextInput;
    default: return false;
  }
}

bool TYPING() { return ready && ImGui::GetIO().WantTextInput; }

namespace {
bool closePopups = false;
}

bool CLOSEPOPUPS() {
  if (!ready || ImGui::GetCurrentContext()->OpenPopupStack.Size == 0) return false;
  closePopups = true;
  return true;
}

void BEGINFRAME() {
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  if (pointerKnown) io.MousePos = pointerAt;
  ImGui::NewFrame();
  if (closePopups) {
    closePopups = false;
    if (ImGui::GetCurrentContext()->OpenPopupStack.Size > 0) ImGui::ClosePopupToLevel(0, true);
  }
}

int BARHEIGHT() {
  // ImGui's frame height, known before the first frame: the font's size and the padding.
  const ImGuiIO& io = ImGui::GetIO();
  const float font = io.Fonts->Fonts.empty() ? 13.0f : io.Fonts->Fonts[0]->FontSize;
  return static_cast<int>(std::ceil(font + ImGui::GetStyle().FramePadding.y * 2.0f));
}

namespace {

// A popup's items; nested popups open to the side. An item whose text is empty is not shown (a list
// the program fills, such as recent files, leaves its unused items empty), and a nested popup with
// nothing to show is greyed.
void menuItems(WINDOW* dialog, const std::vector<DIALOG::MENUITEMDEF>& items) {
  for (const DIALOG::MENUITEMDEF& item : items) {
    if (item.kind == DIALOG::MENUITEMDEF::SEPARATOR) {
      ImGui::Separator();
      continue;
    }
    if (item.kind == DIALOG::MENUITEMDEF::POPUP) {
      const bool any = std::any_of(item.items.begin(), item.items.end(), [dialog](const DIALOG::MENUITEMDEF& i) {
        return i.kind == DIALOG::MENUITEMDEF::POPUP ||
               (i.kind == DIALOG::MENUITEMDEF::ITEM && !DIALOG::MENUITEMTEXT(dialog, i.command).empty());
      });
      if (ImGui::BeginMenu(item.text.c_str(), any)) {
        menuItems(dialog, item.items);
        ImGui::EndMenu();
      }
      continue;
    }
    const std::string text = DIALOG::MENUITEMTEXT(dialog, item.command);
    if (text.empty()) continue;
    const std::string shortcut = afterTab(text);
    const int32_t command = item.command;
    if (ImGui::MenuItem(beforeTab(text).c_str(), shortcut.empty() ? nullptr : shortcut.c_str(), false,
                        DIALOG::MENUITEMENABLED(dialog, command)))
      queue([dialog, command] { DIALOG::USERMENU(dialog, command); });
  }
}

}  // namespace

int MENUBAR(WINDOW* dialog) {
  if (!DIALOG::ISWINDOW(dialog) || dialog->menu == nullptr) return 0;
  int height = 0;
  ImGui::BeginDisabled(!DIALOG::TAKESINPUT(dialog));
  if (ImGui::BeginMainMenuBar()) {
    height = static_cast<int>(std::ceil(ImGui::GetWindowSize().y));
    for (const DIALOG::MENUITEMDEF& popup : dialog->menu->popups) {
      if (popup.kind != DIALOG::MENUITEMDEF::POPUP || !ImGui::BeginMenu(popup.text.c_str())) continue;
      menuItems(dialog, popup.items);
      ImGui::EndMenu();
    }
    ImGui::EndMainMenuBar();
  }
  ImGui::EndDisabled();
  return height;
}

void DIALOGS(int originX, int originY) {
  for (WINDOW* w : DIALOG::ALL()) {
    if (w->modal) continue;
    drawPlain(w, originX, originY);
  }
  // Modal dialogs last, so they lie on top, oldest first.
  for (WINDOW* w : DIALOG::ALL())
    if (w->modal) drawModal(w, originX, originY);
}

namespace {
// The ImGui window the next bar is drawn as: each bar of a frame needs its own.
const char* barName = "##statusbar";
}  // namespace

void STATUSBAR(const std::vector<std::string>& pieces, int y, int width, int height) {
  ImGui::SetNextWindowPos(ImVec2(0.0f, static_cast<float>(y)));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                 ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6.0f * static_cast<float>(uiScale), 3.0f * static_cast<float>(uiScale)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_MenuBarBg));
  bool cut = false;
  if (ImGui::Begin(barName, nullptr, flags)) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0) {
        ImGui::SameLine();
        ImGui::TextDisabled("|");
        ImGui::SameLine();
      }
      ImGui::TextUnformatted(pieces[i].c_str());
    }
    cut = ImGui::GetItemRectMax().x > static_cast<float>(width);
  }
  ImGui::End();
  // A line longer than the window shows whole, wrapped, while the pointer rests on the bar (the bar
  // itself takes no input, so the pointer is looked at here).
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  if (cut && mouse.y >= static_cast<float>(y) && mouse.y < static_cast<float>(y + height) && mouse.x >= 0.0f &&
      mouse.x < static_cast<float>(width) && ImGui::GetCurrentContext()->OpenPopupStack.Size == 0) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(static_cast<float>(width) * 0.6f);
    for (const std::string& piece : pieces) ImGui::TextUnformatted(piece.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
}

void INFOBAR(const std::vector<std::string>& pieces, int y, int width, int height) {
  barName = "##infobar";
  STATUSBAR(pieces, y, width, height);
  barName = "##statusbar";
}

void ENDFRAME() {
  ImGui::Render();
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

std::vector<std::function<void()>> TAKEACTIONS() {
  std::vector<std::function<void()>> taken;
  taken.swap(actions);
  return taken;
}

void QUEUE(std::function<void()> action) { queue(std::move(action)); }

}  // namespace DIALOGDRAW
