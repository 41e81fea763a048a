// The viewer in a web page (Emscripten): the picture goes into the page's canvas, keys come by their
// physical code, the mouse through pointer lock, and the frame loop waits for the browser's
// animation frames. The page (web.html) holds the canvas, the line above it and the output panel.
//
// The viewer's loop is an ordinary loop; Asyncify lets the calls that wait (Sleep, PrintLine and, in
// the benchmark, an occasional BlitToWindow) hand control back to the browser and resume where they
// were, so the page stays live and shows each picture.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "voxel/image/font8x8.h"
#include "voxel/platform/platform.h"
#include "voxel/platform/screen_fit.h"

namespace voxel::platform {

namespace {

struct Set1Entry {
  int set1;
  const char* code;  // KeyboardEvent.code: the key's place on the keyboard, whatever its layout
};

// PC set-1 make codes to the page's key codes (extended keys share the code of their keypad twin),
// every key that the desktop build knows.
constexpr Set1Entry kSet1Table[] = {
    {0x01, "Escape"},      {0x02, "Digit1"},         {0x03, "Digit2"},        {0x04, "Digit3"},
    {0x05, "Digit4"},      {0x06, "Digit5"},         {0x07, "Digit6"},        {0x08, "Digit7"},
    {0x09, "Digit8"},      {0x0A, "Digit9"},         {0x0B, "Digit0"},        {0x0C, "Minus"},
    {0x0D, "Equal"},       {0x0E, "Backspace"},      {0x0F, "Tab"},           {0x10, "KeyQ"},
    {0x11, "KeyW"},        {0x12, "KeyE"},           {0x13, "KeyR"},          {0x14, "KeyT"},
    {0x15, "KeyY"},        {0x16, "KeyU"},           {0x17, "KeyI"},          {0x18, "KeyO"},
    {0x19, "KeyP"},        {0x1A, "BracketLeft"},    {0x1B, "BracketRight"},  {0x1C, "Enter"},
    {0x1C, "NumpadEnter"}, {0x1D, "ControlLeft"},    {0x1D, "ControlRight"},  {0x1E, "KeyA"},
    {0x1F, "KeyS"},        {0x20, "KeyD"},           {0x21, "KeyF"},          {0x22, "KeyG"},
    {0x23, "KeyH"},        {0x24, "KeyJ"},           {0x25, "KeyK"},          {0x26, "KeyL"},
    {0x27, "Semicolon"},   {0x28, "Quote"},          {0x29, "Backquote"},     {0x2A, "ShiftLeft"},
    {0x2B, "Backslash"},   {0x2C, "KeyZ"},           {0x2D, "KeyX"},          {0x2E, "KeyC"},
    {0x2F, "KeyV"},        {0x30, "KeyB"},           {0x31, "KeyN"},          {0x32, "KeyM"},
    {0x33, "Comma"},       {0x34, "Period"},         {0x35, "Slash"},         {0x35, "NumpadDivide"},
    {0x36, "ShiftRight"},  {0x37, "NumpadMultiply"}, {0x38, "AltLeft"},       {0x38, "AltRight"},
    {0x39, "Space"},       {0x3A, "CapsLock"},       {0x3B, "F1"},            {0x3C, "F2"},
    {0x3D, "F3"},          {0x3E, "F4"},             {0x3F, "F5"},            {0x40, "F6"},
    {0x41, "F7"},          {0x42, "F8"},             {0x43, "F9"},            {0x44, "F10"},
    {0x45, "NumLock"},     {0x46, "ScrollLock"},     {0x47, "Home"},          {0x47, "Numpad7"},
    {0x48, "ArrowUp"},     {0x48, "Numpad8"},        {0x49, "PageUp"},        {0x49, "Numpad9"},
    {0x4A, "NumpadSubtract"}, {0x4B, "ArrowLeft"},   {0x4B, "Numpad4"},       {0x4C, "Numpad5"},
    {0x4D, "ArrowRight"},  {0x4D, "Numpad6"},        {0x4E, "NumpadAdd"},     {0x4F, "End"},
    {0x4F, "Numpad1"},     {0x50, "ArrowDown"},      {0x50, "Numpad2"},       {0x51, "PageDown"},
    {0x51, "Numpad3"},     {0x52, "Insert"},         {0x52, "Numpad0"},       {0x53, "Delete"},
    {0x53, "NumpadDecimal"}, {0x57, "F11"},          {0x58, "F12"},
};

constexpr int KEY_COUNT = 0x59;
constexpr uint32_t CONSOLE_COLOUR = 0xFFC0C0C0u;
// While the benchmark draws as fast as it can, the page is given a turn this often, so that it
// shows the walk and stays responsive; each turn costs up to one animation frame.
constexpr double BENCHMARK_TURN_SECONDS = 0.5;

struct PageState {
  bool open = false;
  Image picture;  // what the canvas shows; the console writes into it
  std::vector<uint32_t> pictureStore;
  std::vector<uint8_t> rgba;  // the picture in the canvas's byte order
  int32_t cursorY = 0;
  bool held[KEY_COUNT] = {};
  bool tapped[KEY_COUNT] = {};  // went down since the last PumpEvents, perhaps up again already
  bool tappedNext[KEY_COUNT] = {};
  std::deque<char> typed;
  int32_t wheel = 0;
  int32_t buttons = 0;
  bool locked = false;                  // the pointer is locked to the canvas: mouse look is on
  double pointerX = 0, pointerY = 0;    // picture pixels, moved by the locked pointer's motion
  double lastTurn = 0;                  // when the page last had a turn
  double placedWidth = 0, placedHeight = 0;  // the stage's size (device pixels) the canvas was fitted to
  double settleUntil = 0;      // pointer readings are new starts until then,
  int32_t settleReadings = 0;  // and for this many readings however long they take
};

PageState gPage;

int set1For(const char* code) {
  for (const Set1Entry& e : kSet1Table) {
    if (std::strcmp(e.code, code) == 0) return e.set1;
  }
  return -1;
}

// --- the page's side -----------------------------------------------------------------------------

// Waits for the next animation frame and at least the given time; the browser runs meanwhile.
EM_ASYNC_JS(void, web_wait_frame, (double milliseconds), {
  var start = performance.now();
  await new Promise(function(resolve) { requestAnimationFrame(resolve); });
  var left = milliseconds - (performance.now() - start);
  if (left > 0) await new Promise(function(resolve) { setTimeout(resolve, left); });
});

EM_JS(void, web_show_picture, (const uint8_t* rgba, int width, int height), {
  var canvas = Module.canvas;
  if (!canvas) return;
  if (!Module.dunmarkImage || Module.dunmarkImage.width != width || Module.dunmarkImage.height != height) {
    canvas.width = width;
    canvas.height = height;
    Module.dunmarkContext = canvas.getContext('2d', {alpha: false});
    Module.dunmarkImage = Module.dunmarkContext.createImageData(width, height);
  }
  Module.dunmarkImage.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
  Module.dunmarkContext.putImageData(Module.dunmarkImage, 0, 0);
});

// Places the canvas in its stage (CSS pixels) and draws it sharp when it is a whole multiple.
EM_JS(void, web_place_canvas, (double x, double y, double width, double height, int sharp), {
  var canvas = Module.canvas;
  if (!canvas) return;
  canvas.style.left = x + 'px';
  canvas.style.top = y + 'px';
  canvas.style.width = width + 'px';
  canvas.style.height = height + 'px';
  canvas.style.imageRendering = sharp ? 'pixelated' : 'auto';
});

// The stage's size in device pixels and the device pixels per CSS pixel.
EM_JS(void, web_stage_size, (double* width, double* height, double* ratio), {
  var stage = Module.canvas ? Module.canvas.parentElement : null;
  var r = window.devicePixelRatio || 1;
  setValue(width, stage ? stage.clientWidth * r : 0, 'double');
  setValue(height, stage ? stage.clientHeight * r : 0, 'double');
  setValue(ratio, r, 'double');
});

EM_JS(void, web_set_title, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(void, web_toggle_fullscreen, (), {
  if (Module.dunmarkToggleFullscreen) Module.dunmarkToggleFullscreen();
});

EM_JS(void, web_pointer_state, (int locked), {
  if (Module.dunmarkPointerState) Module.dunmarkPointerState(!!locked);
});

EM_JS(void, web_closed, (), {
  if (Module.dunmarkClosed) Module.dunmarkClosed();
});

EM_JS(void, web_failure, (const char* message), {
  if (Module.dunmarkFailure) Module.dunmarkFailure(UTF8ToString(message));
});

// Hands the PNG that F12 wrote to the browser as a download, and takes it out of the page's files.
EM_JS(void, web_hand_over_picture, (const char* path), {
  var name = UTF8ToString(path);
  var bytes;
  try { bytes = FS.readFile(name); FS.unlink(name); } catch (e) { return; }
  var base = name.split('/').pop();
  var link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], {type: 'image/png'}));
  link.download = base;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
  if (Module.dunmarkDownloaded) Module.dunmarkDownloaded(base);
});

// --- the picture ---------------------------------------------------------------------------------

double nowSeconds() { return emscripten_get_now() / 1000.0; }

// After a size change, fullscreen, focus or pointer-lock change the pointer's place is a new start.
void settlePointer() {
  gPage.settleUntil = nowSeconds() + 0.25;
  gPage.settleReadings = 4;
}

void placeCanvas() {
  double width = 0, height = 0, ratio = 1;
  web_stage_size(&width, &height, &ratio);
  if (width <= 0 || height <= 0) return;
  if (width == gPage.placedWidth && height == gPage.placedHeight) return;
  gPage.placedWidth = width;
  gPage.placedHeight = height;
  settlePointer();
  // Fitted in device pixels, so that "a whole multiple" means whole screen pixels per picture pixel.
  const PictureFit fit = FitPicture(gPage.picture.width, gPage.picture.height, int32_t(width), int32_t(height));
  web_place_canvas(fit.x / ratio, fit.y / ratio, fit.width / ratio, fit.height / ratio, fit.wholeMultiple ? 1 : 0);
}

void present() {
  if (!gPage.open) return;
  placeCanvas();  // the stage changes size with the page's other parts, not only with the window
  const Image& pic = gPage.picture;
  uint8_t* out = gPage.rgba.data();
  for (size_t k = 0, n = size_t(pic.width) * size_t(pic.height); k < n; ++k) {
    const uint32_t c = pic.pixels[k];
    out[4 * k + 0] = uint8_t(c >> 16);
    out[4 * k + 1] = uint8_t(c >> 8);
    out[4 * k + 2] = uint8_t(c);
    out[4 * k + 3] = 255;
  }
  web_show_picture(out, pic.width, pic.height);
}

// Picture pixels per CSS pixel of pointer motion.
double pointerScale() {
  double width = 0;
  double height = 0;
  emscripten_get_element_css_size("#canvas", &width, &height);
  return width > 0 ? gPage.picture.width / width : 1.0;
}

// --- the page's events -----------------------------------------------------------------------------

bool functionKeyOfTheBrowser(int set1) { return set1 == 0x01 || (set1 >= 0x3B && set1 <= 0x44); }

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  const int set1 = set1For(e->code);
  // Esc with the pointer locked is the browser's: it frees the pointer, and the viewer runs on.
  if (set1 == 0x01 && gPage.locked) return false;
  if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
    if (set1 >= 0 && !e->repeat) {
      gPage.held[set1] = true;
      gPage.tappedNext[set1] = true;
    }
    if (!e->ctrlKey && !e->metaKey && !e->altKey && std::strlen(e->key) == 1 && e->key[0] >= 0x20 && e->key[0] < 0x7F) {
      gPage.typed.push_back(e->key[0]);
    }
  } else if (set1 >= 0) {
    gPage.held[set1] = false;
  }
  // The viewer's keys stay the viewer's (no scrolling, no F11 or F12 of the browser); Esc, F1 to
  // F10 and shortcuts with Ctrl or Meta stay the browser's as well.
  return set1 >= 0 && !e->ctrlKey && !e->metaKey && !functionKeyOfTheBrowser(set1);
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
  // Keys let go while another window had the keyboard never report it: forget them all.
  std::fill(std::begin(gPage.held), std::end(gPage.held), false);
  gPage.buttons = 0;
  settlePointer();
  return false;
}

int buttonBit(unsigned short button) { return button == 0 ? 1 : button == 2 ? 2 : 0; }

EM_BOOL onMouseDown(int, const EmscriptenMouseEvent* e, void*) {
  if (!gPage.locked) {
    emscripten_request_pointerlock("#canvas", EM_TRUE);  // the click only starts looking around
    return true;
  }
  gPage.buttons |= buttonBit(e->button);
  return true;
}

EM_BOOL onMouseUp(int, const EmscriptenMouseEvent* e, void*) {
  gPage.buttons &= ~buttonBit(e->button);
  return false;
}

EM_BOOL onMouseMove(int, const EmscriptenMouseEvent* e, void*) {
  if (!gPage.locked) return false;
  const double scale = pointerScale();
  gPage.pointerX += e->movementX * scale;
  gPage.pointerY += e->movementY * scale;
  return true;
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent* e, void*) {
  if (e->deltaY < 0) ++gPage.wheel;
  if (e->deltaY > 0) --gPage.wheel;
  return true;
}

EM_BOOL onPointerLock(int, const EmscriptenPointerlockChangeEvent* e, void*) {
  gPage.locked = e->isActive;
  if (!gPage.locked) gPage.buttons = 0;
  settlePointer();
  web_pointer_state(gPage.locked ? 1 : 0);
  return false;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
  placeCanvas();
  return false;
}

EM_BOOL onFullscreen(int, const EmscriptenFullscreenChangeEvent*, void*) {
  settlePointer();
  placeCanvas();
  return false;
}

void listen() {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  const char* document = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
  emscripten_set_keydown_callback(window, nullptr, EM_TRUE, onKey);
  emscripten_set_keyup_callback(window, nullptr, EM_TRUE, onKey);
  emscripten_set_blur_callback(window, nullptr, EM_TRUE, onBlur);
  emscripten_set_mousedown_callback("#canvas", nullptr, EM_TRUE, onMouseDown);
  emscripten_set_mouseup_callback(document, nullptr, EM_TRUE, onMouseUp);
  emscripten_set_mousemove_callback(document, nullptr, EM_TRUE, onMouseMove);
  emscripten_set_wheel_callback("#canvas", nullptr, EM_TRUE, onWheel);
  emscripten_set_pointerlockchange_callback(document, nullptr, EM_TRUE, onPointerLock);
  emscripten_set_resize_callback(window, nullptr, EM_TRUE, onResize);
  emscripten_set_fullscreenchange_callback(document, nullptr, EM_TRUE, onFullscreen);
}

void unlisten() {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  const char* document = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
  emscripten_set_keydown_callback(window, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(window, nullptr, EM_TRUE, nullptr);
  emscripten_set_blur_callback(window, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousedown_callback("#canvas", nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(document, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(document, nullptr, EM_TRUE, nullptr);
  emscripten_set_wheel_callback("#canvas", nullptr, EM_TRUE, nullptr);
  emscripten_set_pointerlockchange_callback(document, nullptr, EM_TRUE, nullptr);
  emscripten_set_resize_callback(window, nullptr, EM_TRUE, nullptr);
  emscripten_set_fullscreenchange_callback(document, nullptr, EM_TRUE, nullptr);
}

}  // namespace

bool OpenWindow(int32_t width, int32_t height, int32_t, const std::string& title, std::string*) {
  // The page's canvas is the window; --scale has no say, the canvas fills the page's room.
  gPage = PageState{};
  gPage.pictureStore.assign(size_t(width) * size_t(height), OPAQUE_BLACK);
  gPage.picture = Image{width, height, width * 4, gPage.pictureStore.data()};
  gPage.rgba.assign(size_t(width) * size_t(height) * 4, 0);
  gPage.open = true;
  listen();
  SetTitle(title);
  placeCanvas();
  present();
  return true;
}

void CloseWindow() {
  if (!gPage.open) return;
  unlisten();
  if (gPage.locked) emscripten_exit_pointerlock();
  gPage = PageState{};
  web_closed();
}

void SetTitle(const std::string& title) { web_set_title(title.c_str()); }

bool SetPictureSize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  if (width == gPage.picture.width && height == gPage.picture.height) return true;
  gPage.pictureStore.assign(size_t(width) * size_t(height), OPAQUE_BLACK);
  gPage.picture = Image{width, height, width * 4, gPage.pictureStore.data()};
  gPage.rgba.assign(size_t(width) * size_t(height) * 4, 0);
  gPage.cursorY = 0;
  gPage.placedWidth = gPage.placedHeight = 0;  // fitted again for the new size
  placeCanvas();
  settlePointer();
  return true;
}

void WindowPixelSize(int32_t* width, int32_t* height) {
  double w = 0, h = 0, ratio = 1;
  if (gPage.open) web_stage_size(&w, &h, &ratio);
  *width = int32_t(w);
  *height = int32_t(h);
}

void ToggleFullscreen() {
  if (gPage.open) web_toggle_fullscreen();
}

void PrintLine(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  if (!gPage.open) return;
  Image& pic = gPage.picture;
  if (gPage.cursorY + GLYPH_SIZE > pic.height) {  // scroll the console up by one line
    const size_t rowWords = size_t(pic.width);
    std::memmove(pic.pixels, pic.pixels + GLYPH_SIZE * rowWords, (pic.height - GLYPH_SIZE) * rowWords * 4);
    std::fill(pic.pixels + (pic.height - GLYPH_SIZE) * rowWords, pic.pixels + pic.height * rowWords, OPAQUE_BLACK);
    gPage.cursorY = pic.height - GLYPH_SIZE;
  }
  DrawText(pic, 0, gPage.cursorY, text, CONSOLE_COLOUR);
  gPage.cursorY += GLYPH_SIZE;
  present();
  web_wait_frame(0);  // the line shows before the work it announces
  gPage.lastTurn = Timer();
}

void ShowFailure(const std::string& message) { web_failure(message.c_str()); }

void BlitToWindow(const Image& image) {
  Image& pic = gPage.picture;
  if (!gPage.open || !pic.pixels) return;
  const int32_t w = std::min(image.width, pic.width), h = std::min(image.height, pic.height);
  for (int32_t y = 0; y < h; ++y) {
    std::memcpy(pic.pixels + size_t(y) * pic.width, image.pixels + size_t(y) * image.width, size_t(w) * 4);
  }
  present();
  // The viewer's loop gives the page its turn in Sleep; a loop that never sleeps (the benchmark)
  // gets one here now and then.
  if (Timer() - gPage.lastTurn >= BENCHMARK_TURN_SECONDS) {
    web_wait_frame(0);
    gPage.lastTurn = Timer();
  }
}

void PumpEvents() {
  // A key that went down and up again between two frames still counts as held in the next one.
  std::copy(std::begin(gPage.tappedNext), std::end(gPage.tappedNext), std::begin(gPage.tapped));
  std::fill(std::begin(gPage.tappedNext), std::end(gPage.tappedNext), false);
}

void PictureSaved(const std::string& path) {
  if (gPage.open) web_hand_over_picture(path.c_str());
}

bool KeyHeld(int set1Code) {
  if (!gPage.open || set1Code < 0 || set1Code >= KEY_COUNT) return false;
  return gPage.held[set1Code] || gPage.tapped[set1Code];
}

char KeyTyped() {
  if (gPage.typed.empty()) return 0;
  const char c = gPage.typed.front();
  gPage.typed.pop_front();
  return c;
}

bool CloseRequested() { return false; }  // a page is closed with the viewer in it

MouseReading ReadMouse() {
  MouseReading m;
  if (!gPage.open) return m;
  // Only a locked pointer looks around: a free one crosses the page, and turning with it would
  // jump each time the viewer puts it back in the middle.
  if (gPage.locked) {
    m.x = std::clamp(int32_t(std::lround(gPage.pointerX)), 0, gPage.picture.width - 1);
    m.y = std::clamp(int32_t(std::lround(gPage.pointerY)), 0, gPage.picture.height - 1);
    m.buttons = gPage.buttons;
  }
  m.wheel = gPage.wheel;
  gPage.wheel = 0;
  m.settling = nowSeconds() < gPage.settleUntil || gPage.settleReadings > 0;
  if (gPage.settleReadings > 0) --gPage.settleReadings;
  return m;
}

void SetMouse(int32_t x, int32_t y, bool visible, bool confined, bool) {
  if (!gPage.open) return;
  if (visible && !confined) {
    if (gPage.locked) emscripten_exit_pointerlock();
    return;
  }
  // Less than one picture pixel of motion stays, so slow movements add up.
  if (std::lround(gPage.pointerX) != x) gPage.pointerX = x;
  if (std::lround(gPage.pointerY) != y) gPage.pointerY = y;
}

double Timer() { return nowSeconds(); }

void Sleep(int milliseconds) {
  web_wait_frame(milliseconds);
  gPage.lastTurn = Timer();
}

std::string ProgramFolder() { return ""; }  // the bitmaps are in the working folder of the page

}  // namespace voxel::platform
