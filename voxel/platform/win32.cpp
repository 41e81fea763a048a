// The viewer's window, console, keyboard, mouse, timer and sleep on plain Win32: one window
// class and window, the picture shown with StretchDIBits, keys by the scan code field of the key
// messages (Windows reports PC set-1 codes there), typed characters from WM_CHAR.
#include "voxel/platform/platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <windowsx.h>
// windows.h maps these names to its own A/W functions; the viewer has functions of the same names.
#undef DrawText
#undef LoadBitmap

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "voxel/image/font8x8.h"
#include "voxel/platform/screen_fit.h"

namespace voxel::platform {

namespace {

constexpr uint32_t CONSOLE_COLOUR = 0xFFC0C0C0u;
constexpr wchar_t CLASS_NAME[] = L"DunmarkViewer";
constexpr int KEY_CODES = 128;  // set-1 make codes are 7 bits; bit 7 marks a release

struct WindowState {
  HWND window = nullptr;
  Image picture;  // what the window shows; the console writes into it
  std::vector<uint32_t> pictureStore;
  int32_t cursorY = 0;
  bool held[KEY_CODES] = {};
  bool tapped[KEY_CODES] = {};  // went down since the last PumpEvents, even if already up again
  std::deque<char> typed;
  int32_t wheel = 0;
  int32_t buttons = 0;
  bool closeRequested = false;
  bool active = false;
  bool cursorVisible = true;
  bool fullscreen = false;
  WINDOWPLACEMENT windowed = {};  // to go back to from fullscreen
  double settleUntil = 0;         // pointer readings are new starts until then,
  int32_t settleReadings = 0;     // and for this many readings however long they take
  bool pointerInside = false;     // at the last reading
};

WindowState gWin;

std::wstring widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
  return out;
}

std::string lastError() {
  const DWORD code = GetLastError();
  char buffer[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer, sizeof buffer, nullptr);
  std::string text = buffer;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "error " + std::to_string(code) : text;
}

void paint(HDC dc) {
  const Image& pic = gWin.picture;
  if (!pic.pixels) return;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = pic.width;
  info.bmiHeader.biHeight = -pic.height;  // top row first, as the image stores it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;  // ARGB words are B, G, R, A bytes: what a 32-bit DIB holds
  info.bmiHeader.biCompression = BI_RGB;
  // Scaled to fill the client area with the aspect kept: nearest-neighbour at whole multiples,
  // smoothed otherwise, black bars on the sides left over.
  RECT client;
  GetClientRect(gWin.window, &client);
  const int cw = client.right - client.left, ch = client.bottom - client.top;
  const PictureFit fit = FitPicture(pic.width, pic.height, cw, ch);
  if (fit.width <= 0) return;
  PatBlt(dc, 0, 0, cw, fit.y, BLACKNESS);
  PatBlt(dc, 0, fit.y + fit.height, cw, ch - fit.y - fit.height, BLACKNESS);
  PatBlt(dc, 0, fit.y, fit.x, fit.height, BLACKNESS);
  PatBlt(dc, fit.x + fit.width, fit.y, cw - fit.x - fit.width, fit.height, BLACKNESS);
  SetStretchBltMode(dc, fit.wholeMultiple ? COLORONCOLOR : HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchDIBits(dc, fit.x, fit.y, fit.width, fit.height, 0, 0, pic.width, pic.height, pic.pixels, &info, DIB_RGB_COLORS, SRCCOPY);
}

PictureFit clientFit() {
  RECT client;
  GetClientRect(gWin.window, &client);
  return FitPicture(gWin.picture.width, gWin.picture.height, client.right - client.left, client.bottom - client.top);
}

void present() {
  if (!gWin.window) return;
  HDC dc = GetDC(gWin.window);
  paint(dc);
  ReleaseDC(gWin.window, dc);
}

// The window changed under the pointer: its next readings are new starts for a moment.
void settlePointer() {
  gWin.settleUntil = Timer() + 0.25;
  gWin.settleReadings = 4;
}

void releaseAll() {
  std::fill(std::begin(gWin.held), std::end(gWin.held), false);
  gWin.buttons = 0;
}

void keyMessage(LPARAM lParam, bool down) {
  // Bits 16 to 23 hold the scan code; extended keys (the arrow block) share the code of their
  // keypad twin, as the viewer expects.
  const int code = int((lParam >> 16) & 0x7F);
  if (down) {
    gWin.held[code] = true;
    gWin.tapped[code] = true;
  } else {
    gWin.held[code] = false;
  }
}

bool pointerInClient(POINT* client) {
  POINT p;
  if (!gWin.window || !GetCursorPos(&p)) return false;
  if (WindowFromPoint(p) != gWin.window) return false;
  ScreenToClient(gWin.window, &p);
  RECT r;
  GetClientRect(gWin.window, &r);
  if (p.x < r.left || p.y < r.top || p.x >= r.right || p.y >= r.bottom) return false;
  *client = p;
  return true;
}

void confine(bool on) {
  if (!on) {
    ClipCursor(nullptr);
    return;
  }
  RECT r;
  GetClientRect(gWin.window, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  MapWindowPoints(gWin.window, nullptr, corners, 2);
  RECT screen = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  ClipCursor(&screen);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      gWin.closeRequested = true;  // the frame loop ends and closes the window itself
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      paint(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SIZE:
      InvalidateRect(hwnd, nullptr, FALSE);  // the picture is fitted to the new size when painted
      settlePointer();
      break;
    case WM_MOVE:
    case WM_EXITSIZEMOVE:
      settlePointer();
      break;
    case WM_ERASEBKGND:
      return 1;  // the picture covers the whole client area
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!(lParam & (1 << 30))) keyMessage(lParam, true);  // bit 30: auto-repeat of a held key
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      keyMessage(lParam, false);
      break;
    case WM_CHAR:
      if (wParam >= 0x20 && wParam < 0x7F) gWin.typed.push_back(char(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      gWin.wheel += GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      gWin.buttons |= message == WM_LBUTTONDOWN ? 1 : 2;
      SetCapture(hwnd);  // the release arrives even outside the window
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      gWin.buttons &= message == WM_LBUTTONUP ? ~1 : ~2;
      if (!gWin.buttons) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      if (HWND(lParam) != hwnd) gWin.buttons = 0;
      break;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && !gWin.cursorVisible) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      gWin.active = LOWORD(wParam) != WA_INACTIVE;
      settlePointer();
      if (!gWin.active) confine(false);
      break;
    case WM_SYSCOMMAND:
      // Alt or F10 alone would open the window menu and take the keys from the viewer; Alt+F4
      // still closes.
      if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_KILLFOCUS:
      releaseAll();  // keys let go elsewhere send no key-up here
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

bool OpenWindow(int32_t width, int32_t height, int32_t scale, const std::string& title, std::string* failure) {
  auto fail = [&](const char* what) {
    if (failure) *failure = std::string(what) + ": " + lastError();
    CloseWindow();
    return false;
  };
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = CLASS_NAME;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return fail("the window class could not be registered");

  const DWORD style = WS_OVERLAPPEDWINDOW;  // resizable and maximisable
  // Inside the work area (the screen without the task bar), frame included; a larger picture is
  // shown scaled down.
  RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT border = {0, 0, 0, 0};
  AdjustWindowRectEx(&border, style, FALSE, 0);
  const int borderW = border.right - border.left, borderH = border.bottom - border.top;
  const WindowSize size = FitWindow(width, height, scale, work.right - work.left - borderW, work.bottom - work.top - borderH);
  RECT frame = {0, 0, size.width, size.height};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  const int frameW = frame.right - frame.left, frameH = frame.bottom - frame.top;
  const int x = work.left + std::max(0, int((work.right - work.left - frameW) / 2));
  const int y = work.top + std::max(0, int((work.bottom - work.top - frameH) / 2));
  gWin.window = CreateWindowExW(0, CLASS_NAME, widen(title).c_str(), style, x, y, frameW, frameH, nullptr, nullptr, instance, nullptr);
  if (!gWin.window) return fail("the window could not be opened");

  gWin.pictureStore.assign(size_t(width) * size_t(height), OPAQUE_BLACK);
  gWin.picture = Image{width, height, width * 4, gWin.pictureStore.data()};
  gWin.cursorY = 0;
  ShowWindow(gWin.window, SW_SHOW);
  SetForegroundWindow(gWin.window);
  UpdateWindow(gWin.window);
  PumpEvents();
  return true;
}

void CloseWindow() {
  if (gWin.window) {
    ClipCursor(nullptr);
    DestroyWindow(gWin.window);
  }
  gWin = WindowState{};
}

void SetTitle(const std::string& title) {
  if (gWin.window) SetWindowTextW(gWin.window, widen(title).c_str());
}

void PrintLine(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  if (!gWin.window) return;
  Image& pic = gWin.picture;
  if (gWin.cursorY + GLYPH_SIZE > pic.height) {  // scroll the console up by one line
    const size_t rowWords = size_t(pic.width);
    std::memmove(pic.pixels, pic.pixels + GLYPH_SIZE * rowWords, (pic.height - GLYPH_SIZE) * rowWords * 4);
    std::fill(pic.pixels + (pic.height - GLYPH_SIZE) * rowWords, pic.pixels + pic.height * rowWords, OPAQUE_BLACK);
    gWin.cursorY = pic.height - GLYPH_SIZE;
  }
  DrawText(pic, 0, gWin.cursorY, text, CONSOLE_COLOUR);
  gWin.cursorY += GLYPH_SIZE;
  present();
  PumpEvents();
}

void ShowFailure(const std::string& message) {
  ClipCursor(nullptr);
  MessageBoxW(gWin.window, widen(message).c_str(), L"Dunmark", MB_OK | MB_ICONERROR);
  gWin.closeRequested = true;
}

void ToggleFullscreen() {
  if (!gWin.window) return;
  if (!gWin.fullscreen) {
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    gWin.windowed.length = sizeof gWin.windowed;
    if (!GetWindowPlacement(gWin.window, &gWin.windowed) ||
        !GetMonitorInfoW(MonitorFromWindow(gWin.window, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
      return;
    }
    SetWindowLongW(gWin.window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    const RECT& r = monitor.rcMonitor;
    SetWindowPos(gWin.window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    gWin.fullscreen = true;
  } else {
    SetWindowLongW(gWin.window, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetWindowPlacement(gWin.window, &gWin.windowed);
    SetWindowPos(gWin.window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    gWin.fullscreen = false;
  }
  settlePointer();
  present();
}

bool SetPictureSize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  if (width == gWin.picture.width && height == gWin.picture.height) return true;
  gWin.pictureStore.assign(size_t(width) * size_t(height), OPAQUE_BLACK);
  gWin.picture = Image{width, height, width * 4, gWin.pictureStore.data()};
  gWin.cursorY = 0;
  settlePointer();
  return true;
}

void WindowPixelSize(int32_t* width, int32_t* height) {
  *width = *height = 0;
  RECT client;
  if (!gWin.window || !GetClientRect(gWin.window, &client)) return;
  *width = client.right - client.left;
  *height = client.bottom - client.top;
}

void BlitToWindow(const Image& image) {
  Image& pic = gWin.picture;
  if (!pic.pixels) return;
  const int32_t w = std::min(image.width, pic.width), h = std::min(image.height, pic.height);
  for (int32_t y = 0; y < h; ++y) {
    std::memcpy(pic.pixels + size_t(y) * pic.width, image.pixels + size_t(y) * image.width, size_t(w) * 4);
  }
  present();
}

void PictureSaved(const std::string&) {}

void PumpEvents() {
  std::fill(std::begin(gWin.tapped), std::end(gWin.tapped), false);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      gWin.closeRequested = true;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool KeyHeld(int set1Code) {
  if (set1Code < 0 || set1Code >= KEY_CODES) return false;
  return gWin.held[set1Code] || gWin.tapped[set1Code];
}

char KeyTyped() {
  if (gWin.typed.empty()) return 0;
  char c = gWin.typed.front();
  gWin.typed.pop_front();
  return c;
}

bool CloseRequested() { return gWin.closeRequested; }

MouseReading ReadMouse() {
  MouseReading m;
  POINT p;
  const bool inside = pointerInClient(&p);
  if (inside) WindowToPicture(clientFit(), gWin.picture.width, gWin.picture.height, p.x, p.y, &m.x, &m.y);
  if (inside && !gWin.pointerInside) settlePointer();  // come in from elsewhere
  gWin.pointerInside = inside;
  m.settling = Timer() < gWin.settleUntil || gWin.settleReadings > 0;
  if (gWin.settleReadings > 0) --gWin.settleReadings;
  m.buttons = gWin.buttons;
  m.wheel = gWin.wheel;
  gWin.wheel = 0;
  return m;
}

void SetMouse(int32_t x, int32_t y, bool visible, bool confined, bool force) {
  if (!gWin.window) return;
  if (gWin.cursorVisible != visible) {
    gWin.cursorVisible = visible;
    POINT p;
    if (pointerInClient(&p)) SetCursor(visible ? LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)) : nullptr);
  }
  if (!force && !gWin.active) {
    confine(false);
    return;
  }
  confine(confined);
  // Compared in picture pixels: a pointer that moved less than one picture pixel in a scaled
  // window stays where it is, so slow movements add up instead of being put back.
  const PictureFit fit = clientFit();
  POINT now;
  bool same = false;
  if (GetCursorPos(&now)) {
    ScreenToClient(gWin.window, &now);
    int32_t px = 0, py = 0;
    WindowToPicture(fit, gWin.picture.width, gWin.picture.height, now.x, now.y, &px, &py);
    same = px == x && py == y;
  }
  if (force || !same) {
    int32_t wx = 0, wy = 0;
    PictureToWindow(fit, gWin.picture.width, gWin.picture.height, x, y, &wx, &wy);
    POINT target = {wx, wy};
    ClientToScreen(gWin.window, &target);
    SetCursorPos(target.x, target.y);
  }
}

double Timer() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / frequency;
}

void Sleep(int milliseconds) { ::Sleep(DWORD(std::max(0, milliseconds))); }

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (n == 0) return "";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // cut short: a longer buffer
  }
  const size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return "";
  path.resize(separator);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, path.data(), int(path.size()), nullptr, 0, nullptr, nullptr);
  std::string folder(size_t(std::max(bytes, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.data(), int(path.size()), folder.data(), bytes, nullptr, nullptr);
  return folder;
}

}  // namespace voxel::platform
