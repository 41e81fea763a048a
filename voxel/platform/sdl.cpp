/*
 * Shows a picture in one SDL window and collects that window's input, with all state in the single
 * gWin. Console lines and viewer images are both written into the same picture in memory, which
 * present uploads to a texture and draws scaled between bars. PumpEvents moves SDL's events into
 * gWin, where KeyHeld, KeyTyped, ReadMouse and CloseRequested find them, so input stands still
 * unless it is called regularly. OpenWindow comes first, and CloseWindow puts gWin back to its
 * starting state, in which the calls do without a window.
 */
#include "voxel/platform/sdl.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>

#include "voxel/image/font8x8.h"
#include "voxel/platform/screen_fit.h"

namespace voxel::platform {

namespace {

// One set-1 code can stand in several rows, as 0x1C does for Return and keypad Enter, so searches
// must go through the whole table and not stop at the first row with the code.
struct Set1Entry {
  int set1;
  SDL_Scancode sdl;
};

// PC set-1 make codes (extended keys share the code of their keypad twin) to SDL scancodes.
constexpr Set1Entry kSet1Table[] = {
    {0x01, SDL_SCANCODE_ESCAPE},    {0x02, SDL_SCANCODE_1},           {0x03, SDL_SCANCODE_2},
    {0x04, SDL_SCANCODE_3},         {0x05, SDL_SCANCODE_4},           {0x06, SDL_SCANCODE_5},
    {0x07, SDL_SCANCODE_6},         {0x08, SDL_SCANCODE_7},           {0x09, SDL_SCANCODE_8},
    {0x0A, SDL_SCANCODE_9},         {0x0B, SDL_SCANCODE_0},           {0x0C, SDL_SCANCODE_MINUS},
    {0x0D, SDL_SCANCODE_EQUALS},    {0x0E, SDL_SCANCODE_BACKSPACE},   {0x0F, SDL_SCANCODE_TAB},
    {0x10, SDL_SCANCODE_Q},         {0x11, SDL_SCANCODE_W},           {0x12, SDL_SCANCODE_E},
    {0x13, SDL_SCANCODE_R},         {0x14, SDL_SCANCODE_T},           {0x15, SDL_SCANCODE_Y},
    {0x16, SDL_SCANCODE_U},         {0x17, SDL_SCANCODE_I},           {0x18, SDL_SCANCODE_O},
    {0x19, SDL_SCANCODE_P},         {0x1A, SDL_SCANCODE_LEFTBRACKET}, {0x1B, SDL_SCANCODE_RIGHTBRACKET},
    {0x1C, SDL_SCANCODE_RETURN},    {0x1C, SDL_SCANCODE_KP_ENTER},    {0x1D, SDL_SCANCODE_LCTRL},
    {0x1D, SDL_SCANCODE_RCTRL},     {0x1E, SDL_SCANCODE_A},           {0x1F, SDL_SCANCODE_S},
    {0x20, SDL_SCANCODE_D},         {0x21, SDL_SCANCODE_F},           {0x22, SDL_SCANCODE_G},
    {0x23, SDL_SCANCODE_H},         {0x24, SDL_SCANCODE_J},           {0x25, SDL_SCANCODE_K},
    {0x26, SDL_SCANCODE_L},         {0x27, SDL_SCANCODE_SEMICOLON},   {0x28, SDL_SCANCODE_APOSTROPHE},
    {0x29, SDL_SCANCODE_GRAVE},     {0x2A, SDL_SCANCODE_LSHIFT},      {0x2B, SDL_SCANCODE_BACKSLASH},
    {0x2C, SDL_SCANCODE_Z},         {0x2D, SDL_SCANCODE_X},           {0x2E, SDL_SCANCODE_C},
    {0x2F, SDL_SCANCODE_V},         {0x30, SDL_SCANCODE_B},           {0x31, SDL_SCANCODE_N},
    {0x32, SDL_SCANCODE_M},         {0x33, SDL_SCANCODE_COMMA},       {0x34, SDL_SCANCODE_PERIOD},
    {0x35, SDL_SCANCODE_SLASH},     {0x35, SDL_SCANCODE_KP_DIVIDE},   {0x36, SDL_SCANCODE_RSHIFT},
    {0x37, SDL_SCANCODE_KP_MULTIPLY}, {0x38, SDL_SCANCODE_LALT},      {0x38, SDL_SCANCODE_RALT},
    {0x39, SDL_SCANCODE_SPACE},     {0x3A, SDL_SCANCODE_CAPSLOCK},    {0x3B, SDL_SCANCODE_F1},
    {0x3C, SDL_SCANCODE_F2},        {0x3D, SDL_SCANCODE_F3},          {0x3E, SDL_SCANCODE_F4},
    {0x3F, SDL_SCANCODE_F5},        {0x40, SDL_SCANCODE_F6},          {0x41, SDL_SCANCODE_F7},
    {0x42, SDL_SCANCODE_F8},        {0x43, SDL_SCANCODE_F9},          {0x44, SDL_SCANCODE_F10},
    {0x45, SDL_SCANCODE_NUMLOCKCLEAR}, {0x46, SDL_SCANCODE_SCROLLLOCK}, {0x47, SDL_SCANCODE_HOME},
    {0x47, SDL_SCANCODE_KP_7},      {0x48, SDL_SCANCODE_UP},          {0x48, SDL_SCANCODE_KP_8},
    {0x49, SDL_SCANCODE_PAGEUP},    {0x49, SDL_SCANCODE_KP_9},        {0x4A, SDL_SCANCODE_KP_MINUS},
    {0x4B, SDL_SCANCODE_LEFT},      {0x4B, SDL_SCANCODE_KP_4},        {0x4C, SDL_SCANCODE_KP_5},
    {0x4D, SDL_SCANCODE_RIGHT},     {0x4D, SDL_SCANCODE_KP_6},        {0x4E, SDL_SCANCODE_KP_PLUS},
    {0x4F, SDL_SCANCODE_END},       {0x4F, SDL_SCANCODE_KP_1},        {0x50, SDL_SCANCODE_DOWN},
    {0x50, SDL_SCANCODE_KP_2},      {0x51, SDL_SCANCODE_PAGEDOWN},    {0x51, SDL_SCANCODE_KP_3},
    {0x52, SDL_SCANCODE_INSERT},    {0x52, SDL_SCANCODE_KP_0},        {0x53, SDL_SCANCODE_DELETE},
    {0x53, SDL_SCANCODE_KP_PERIOD}, {0x57, SDL_SCANCODE_F11},         {0x58, SDL_SCANCODE_F12},
};

constexpr uint32_t CONSOLE_COLOUR = 0xFFC0C0C0u;

// picture.pixels points into pictureStore, so whoever resizes the store must rebuild picture
// straight after. The texture has to have the picture's size too, because present uploads the
// picture whole. The default values describe a closed window.
struct WindowState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  Image picture;  // what the window shows; the console writes into it
  std::vector<uint32_t> pictureStore;
  int32_t cursorY = 0;
  bool tapped[SDL_NUM_SCANCODES] = {};
  std::deque<char> typed;
  int32_t wheel = 0;
  bool closeRequested = false;
  bool fullscreen = false;
  int windowedX = 0, windowedY = 0, windowedWidth = 0, windowedHeight = 0;  // to go back to
  double settleUntil = 0;  // pointer readings are new starts until then,
  int32_t settleReadings = 0;  // and for this many readings however long they take
};

WindowState gWin;

// The picture's place in the window's own pixels (what the mouse reports) ...
PictureFit windowFit() {
  int w = 0, h = 0;
  SDL_GetWindowSize(gWin.window, &w, &h);
  return FitPicture(gWin.picture.width, gWin.picture.height, w, h);
}

// ... and in the renderer's pixels, which differ from them on high-density screens.
PictureFit outputFit() {
  int w = 0, h = 0;
  // Falls back to the window's size when the renderer cannot tell its own.
  if (SDL_GetRendererOutputSize(gWin.renderer, &w, &h) != 0) SDL_GetWindowSize(gWin.window, &w, &h);
  return FitPicture(gWin.picture.width, gWin.picture.height, w, h);
}

void present() {
  if (!gWin.renderer) return;
  SDL_UpdateTexture(gWin.texture, nullptr, gWin.picture.pixels, gWin.picture.pitch);
  const PictureFit fit = outputFit();
  // Chosen anew each time because the window may have changed: a 640x480 picture in a 1280x960
  // window is exactly doubled and stays sharp, while in 1000x750 the pixels would come out uneven,
  // so they are smoothed.
  SDL_SetTextureScaleMode(gWin.texture, fit.wholeMultiple ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  SDL_SetRenderDrawColor(gWin.renderer, 0, 0, 0, 255);
  // The copy below covers only the fitted rectangle, and what the back buffer holds after the last
  // present is undefined, so the whole of it is cleared first.
  SDL_RenderClear(gWin.renderer);  // the bars
  const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
  SDL_RenderCopy(gWin.renderer, gWin.texture, nullptr, &target);
  SDL_RenderPresent(gWin.renderer);
}

bool windowHasKeyboard() { return gWin.window && SDL_GetKeyboardFocus() == gWin.window; }

// The window changed under the pointer: its next readings are new starts for a moment, long enough
// for the window system's own follow-up events (a move after a resize, the pointer's re-entry).
void settlePointer() {
  // Each further change starts both limits again, so a long drag of the window's edge keeps the
  // pointer settling until after its last event.
  gWin.settleUntil = Timer() + 0.25;
  gWin.settleReadings = 4;
}

}  // namespace

// Gives the codes in table order, such as Up and keypad 8 for 0x48, and an empty list for a code
// that is not in the table.
std::vector<int> ScancodesForSet1(int set1Code) {
  std::vector<int> out;
  for (const Set1Entry& e : kSet1Table) {
    if (e.set1 == set1Code) out.push_back(int(e.sdl));
  }
  return out;
}

bool OpenWindow(int32_t width, int32_t height, int32_t scale, const std::string& title, std::string* failure) {
  auto fail = [&](const char* what) {
    // The message is built before CloseWindow runs, since the SDL calls in there can change or
    // clear the error text.
    if (failure) *failure = std::string(what) + ": " + SDL_GetError();
    CloseWindow();
    return false;
  };
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) return fail("SDL could not start");
  // With no display SDL falls back to drawing off screen: a window nobody sees and no keyboard to
  // quit it with. Only a user who asks for such a driver gets one.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) && !(asked && *asked)) {
    // Puts a reason of our own where fail reads SDL's.
    SDL_SetError("no display (dunmark --benchmark --headless runs without one)");
    return fail("the window could not be opened");
  }
  // The window opens inside the usable screen, its frame included once the frame is known (a
  // larger picture is shown scaled down in it).
  SDL_Rect usable{0, 0, 0, 0};
  // An empty rectangle stands for an unknown screen: FitWindow then sets no limit, and place
  // leaves the centring to SDL.
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
  // Sizes and centres the window's inner area, leaving room for a frame of the given widths. With
  // a usable area of 1920x1040 at (0, 0), a title bar of 30 and a 640x480 picture at scale 2, the
  // size is 1280x960, x is 640 / 2 = 320 and y is 30 + 50 / 2 = 55.
  auto place = [&](int top, int left, int bottom, int right, int* x, int* y) {
    const WindowSize size = FitWindow(width, height, scale, usable.w - left - right, usable.h - top - bottom);
    *x = usable.w > 0 ? usable.x + left + std::max(0, (usable.w - left - right - size.width) / 2) : int(SDL_WINDOWPOS_CENTERED);
    *y = usable.h > 0 ? usable.y + top + std::max(0, (usable.h - top - bottom - size.height) / 2) : int(SDL_WINDOWPOS_CENTERED);
    return size;
  };
  int x = 0, y = 0;
  // The frame's widths can only be asked of an existing window, so the first placing counts
  // without a frame and is put right below.
  WindowSize size = place(0, 0, 0, 0, &x, &y);
  gWin.window = SDL_CreateWindow(title.c_str(), x, y, size.width, size.height,
                                 SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!gWin.window) return fail("the window could not be opened");
  int top = 0, left = 0, bottom = 0, right = 0;
  // Where the frame is not reported, or all its widths are 0, the first placing stands.
  if (SDL_GetWindowBordersSize(gWin.window, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0) {
    const WindowSize framed = place(top, left, bottom, right, &x, &y);
    if (framed.width != size.width || framed.height != size.height) SDL_SetWindowSize(gWin.window, framed.width, framed.height);
    SDL_SetWindowPosition(gWin.window, x, y);
  }
  gWin.renderer = SDL_CreateRenderer(gWin.window, -1, 0);
  if (!gWin.renderer) return fail("the window has no renderer");
  // A streaming texture, as present rewrites it on each call; its format matches the picture's
  // 32-bit pixel words.
  gWin.texture = SDL_CreateTexture(gWin.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!gWin.texture) return fail("the window picture could not be made");
  // The picture replaces what is under it, whatever its alpha bytes hold.
  SDL_SetTextureBlendMode(gWin.texture, SDL_BLENDMODE_NONE);
  gWin.pictureStore.assign(size_t(width) * size_t(height), OPAQUE_BLACK);
  // The pitch is in bytes, four to a pixel with no gap between rows. PrintLine and BlitToWindow
  // count on that when they step by width.
  gWin.picture = Image{width, height, width * 4, gWin.pictureStore.data()};
  gWin.cursorY = 0;
  // SDL sends the text events that fill the typed queue only while text input is on.
  SDL_StartTextInput();
  present();
  PumpEvents();
  return true;
}

// Also clears up after an OpenWindow that failed halfway, hence the test of each handle. The
// texture goes before its renderer and the renderer before its window. Resetting gWin also drops
// typed characters and a pending close request.
void CloseWindow() {
  if (gWin.texture) SDL_DestroyTexture(gWin.texture);
  if (gWin.renderer) SDL_DestroyRenderer(gWin.renderer);
  if (gWin.window) SDL_DestroyWindow(gWin.window);
  gWin = WindowState{};
  SDL_Quit();
}

void SetTitle(const std::string& title) {
  if (gWin.window) SDL_SetWindowTitle(gWin.window, title.c_str());
}

void ToggleFullscreen() {
  if (!gWin.window) return;
  if (!gWin.fullscreen) {
    // The window is also made borderless and laid over its display by hand: with no window manager
    // (or one that ignores the request) the fullscreen request alone changes nothing.
    SDL_GetWindowPosition(gWin.window, &gWin.windowedX, &gWin.windowedY);
    SDL_GetWindowSize(gWin.window, &gWin.windowedWidth, &gWin.windowedHeight);
    SDL_Rect bounds;
    // A negative index means SDL could not tell the display, and the first one is used. If its
    // bounds cannot be had either, the function leaves before the window has been touched.
    const int display = SDL_GetWindowDisplayIndex(gWin.window);
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
    SDL_SetWindowBordered(gWin.window, SDL_FALSE);
    SDL_SetWindowPosition(gWin.window, bounds.x, bounds.y);
    SDL_SetWindowSize(gWin.window, bounds.w, bounds.h);
    SDL_SetWindowFullscreen(gWin.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    gWin.fullscreen = true;
  } else {
    // Fullscreen mode ends first; then the border, size and place saved on the way in are put
    // back.
    SDL_SetWindowFullscreen(gWin.window, 0);
    SDL_SetWindowBordered(gWin.window, SDL_TRUE);
    SDL_SetWindowSize(gWin.window, gWin.windowedWidth, gWin.windowedHeight);
    SDL_SetWindowPosition(gWin.window, gWin.windowedX, gWin.windowedY);
    gWin.fullscreen = false;
  }
  // The same pointer place now falls on another picture pixel, and the picture has to be fitted to
  // the new size at once.
  settlePointer();
  present();
}

bool SetPictureSize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  // Asking for the present size succeeds without clearing the picture.
  if (width == gWin.picture.width && height == gWin.picture.height) return true;
  if (gWin.renderer) {
    // The new texture is made before the old one is destroyed, so a failure here leaves the old
    // picture working.
    SDL_Texture* texture = SDL_CreateTexture(gWin.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) return false;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    if (gWin.texture) SDL_DestroyTexture(gWin.texture);
    gWin.texture = texture;
  }
  gWin.pictureStore.assign(size_t(width) * size_t(height), OPAQUE_BLACK);
  gWin.picture = Image{width, height, width * 4, gWin.pictureStore.data()};
  gWin.cursorY = 0;
  // With the picture's size the pointer's reading changes too: in a 1280x960 window, window column
  // 640 is picture column 320 of a 640x480 picture but 640 of a 1280x960 one. Nothing is presented
  // here, so the new picture appears with the next line or image.
  settlePointer();
  return true;
}

void WindowPixelSize(int32_t* width, int32_t* height) {
  int w = 0, h = 0;
  // A failed or missing renderer size is left at 0, which sends the next line to the window's
  // size; that may be smaller than the real pixel count on a high-density screen.
  if (gWin.renderer && SDL_GetRendererOutputSize(gWin.renderer, &w, &h) != 0) w = h = 0;
  if (gWin.window && (w <= 0 || h <= 0)) SDL_GetWindowSize(gWin.window, &w, &h);
  *width = w;
  *height = h;
}

void PrintLine(const std::string& text) {
  std::printf("%s\n", text.c_str());
  // Flushed so that the line is out at once, even when standard output is a pipe or a file.
  std::fflush(stdout);
  if (!gWin.window) return;
  Image& pic = gWin.picture;
  // True when a whole line no longer fits below the cursor. Once the bottom line is written the
  // cursor stands past it, so each further line scrolls again.
  if (gWin.cursorY + GLYPH_SIZE > pic.height) {  // scroll the console up by one line
    const size_t rowWords = size_t(pic.width);
    // The two areas overlap, which memmove allows and memcpy does not. The pointers advance in
    // pixels, but the length is in bytes, hence the 4.
    std::memmove(pic.pixels, pic.pixels + GLYPH_SIZE * rowWords, (pic.height - GLYPH_SIZE) * rowWords * 4);
    // The move leaves a copy of the old last line at the bottom, which would show through under
    // the new text.
    std::fill(pic.pixels + (pic.height - GLYPH_SIZE) * rowWords, pic.pixels + pic.height * rowWords, OPAQUE_BLACK);
    gWin.cursorY = pic.height - GLYPH_SIZE;
  }
  DrawText(pic, 0, gWin.cursorY, text, CONSOLE_COLOUR);
  gWin.cursorY += GLYPH_SIZE;
  present();
  // Keeps the window answering while lines are printed outside a frame loop. It also forgets the
  // taps of the previous pump, so a key tap should be read before a line is printed.
  PumpEvents();
}

void ShowFailure(const std::string&) {}

void BlitToWindow(const Image& image) {
  Image& pic = gWin.picture;
  if (!pic.pixels) return;
  // Only the part both pictures share is copied, from the top left. A 320x240 image in a 640x480
  // picture replaces the upper left quarter and leaves the rest as it was.
  const int32_t w = std::min(image.width, pic.width), h = std::min(image.height, pic.height);
  for (int32_t y = 0; y < h; ++y) {
    // Rows are found by width and not by pitch, so the image's rows must follow each other without
    // gaps.
    std::memcpy(pic.pixels + size_t(y) * pic.width, image.pixels + size_t(y) * image.width, size_t(w) * 4);
  }
  present();
}

void PictureSaved(const std::string&) {}

void PumpEvents() {
  // A tap lives from one call to the next. Calling this twice in a frame would hide taps from
  // KeyHeld.
  std::fill(std::begin(gWin.tapped), std::end(gWin.tapped), false);
  if (!gWin.window) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        // Stays set until CloseWindow, so a caller that looks late still sees it.
        gWin.closeRequested = true;
        break;
      case SDL_KEYDOWN:
        // Catches a key pressed and released between two calls, which the keyboard state would
        // show as up. Automatic repeats are not new taps.
        if (!event.key.repeat && event.key.keysym.scancode < SDL_NUM_SCANCODES) gWin.tapped[event.key.keysym.scancode] = true;
        break;
      case SDL_TEXTINPUT:
        for (const char* c = event.text.text; *c; ++c) {
          // The text is UTF-8, and only printable ASCII is queued. Bytes of longer characters fail
          // the test whether char is signed or not.
          if (*c >= 0x20 && *c < 0x7F) gWin.typed.push_back(*c);
        }
        break;
      case SDL_MOUSEWHEEL:
        // Added up, as several wheel events can arrive before ReadMouse takes the sum.
        gWin.wheel += event.wheel.y;
        break;
      case SDL_WINDOWEVENT:
        // A new size or an uncovered window shows the picture again at once (the console during
        // start-up has no frame loop to do it).
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED) present();
        switch (event.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
          case SDL_WINDOWEVENT_MOVED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_ENTER:
            settlePointer();
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
}

bool KeyHeld(int set1Code) {
  if (!gWin.window) return false;
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  for (const Set1Entry& e : kSet1Table) {
    if (e.set1 != set1Code) continue;
    // One key of the code is enough: 0x1D answers for the left and the right Ctrl. The state array
    // is read only within the length SDL reports.
    if ((int(e.sdl) < count && state[e.sdl]) || gWin.tapped[e.sdl]) return true;
  }
  return false;
}

// Unread characters wait in the queue across PumpEvents calls, and each call takes one. 0 cannot
// be mistaken for a character, as none below 0x20 is queued.
char KeyTyped() {
  if (gWin.typed.empty()) return 0;
  char c = gWin.typed.front();
  gWin.typed.pop_front();
  return c;
}

bool CloseRequested() { return gWin.closeRequested; }

// Reading uses things up: the wheel goes back to 0 and one settling reading is counted off, so a
// second call in the same frame would take them from the first one's user.
MouseReading ReadMouse() {
  MouseReading m;
  if (!gWin.window) return m;
  int x = 0, y = 0;
  Uint32 buttons = SDL_GetMouseState(&x, &y);
  // SDL goes on giving the last place after the pointer has left, so its focus decides whether the
  // place counts.
  if (gWin.window && SDL_GetMouseFocus() == gWin.window) {
    WindowToPicture(windowFit(), gWin.picture.width, gWin.picture.height, x, y, &m.x, &m.y);
  } else {
    m.x = -1;
    // This is a window row, not a picture row, so y means nothing to the picture while x is -1.
    m.y = y;
  }
  m.buttons = ((buttons & SDL_BUTTON_LMASK) ? 1 : 0) | ((buttons & SDL_BUTTON_RMASK) ? 2 : 0);
  // Worked out before the countdown, so four readings settle however slow they are: at one a
  // second, the first four say true and the fifth false.
  m.settling = Timer() < gWin.settleUntil || gWin.settleReadings > 0;
  if (gWin.settleReadings > 0) --gWin.settleReadings;
  m.wheel = gWin.wheel;
  gWin.wheel = 0;
  return m;
}

void SetMouse(int32_t x, int32_t y, bool visible, bool confined, bool force) {
  if (!gWin.window) return;
  // Applies even without the keyboard, before the check below can return.
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  if (!force && !windowHasKeyboard()) {
    // Frees the pointer, so that it can reach the window that now has the keyboard.
    SDL_SetWindowGrab(gWin.window, SDL_FALSE);
    return;
  }
  SDL_SetWindowGrab(gWin.window, confined ? SDL_TRUE : SDL_FALSE);
  // Compared in picture pixels: a pointer that moved less than one picture pixel in a scaled
  // window stays where it is, so slow movements add up instead of being put back.
  const PictureFit fit = windowFit();
  int cx = 0, cy = 0;
  SDL_GetMouseState(&cx, &cy);
  int32_t px = 0, py = 0;
  WindowToPicture(fit, gWin.picture.width, gWin.picture.height, cx, cy, &px, &py);
  // In a window at twice the picture's size, a pointer at 201 reads as picture column 100 and a
  // call for 100 leaves it there; one more step to 202 reads as 101. Warping it to 200 each time
  // would swallow such single steps.
  if (force || SDL_GetMouseFocus() != gWin.window || px != x || py != y) {
    int32_t wx = 0, wy = 0;
    PictureToWindow(fit, gWin.picture.width, gWin.picture.height, x, y, &wx, &wy);
    SDL_WarpMouseInWindow(gWin.window, wx, wy);
  }
}

double Timer() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is set. Its starting point is unspecified,
  // so only differences between readings mean anything.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::string ProgramFolder() {
  char* base = SDL_GetBasePath();  // the executable's real folder, with a trailing separator
  if (base == nullptr) return "";
  // Copied first, because SDL hands over the buffer and it is freed on the next line. The loop
  // after that keeps at least one character, so a root folder stays "/".
  std::string folder = base;
  SDL_free(base);
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

}  // namespace voxel::platform
