#pragma once
// The editor's SDL2 window with an OpenGL compatibility-profile context (immediate mode, glOrtho,
// the shader-object and framebuffer-object entry points), current on the one thread that renders.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/app_state.h"

struct SDL_Window;

namespace platform {

// Finds a GL entry point of the current context by name; null when the context does not offer
// it. The program passes lookupGlEntryPoint, tests pass fakes.
using GlProcLookup = std::function<void*(const char* name)>;

// The real lookup. GLX answers a non-null address for any name that starts with "gl", so an
// address alone proves nothing: an entry point counts as present only when the current
// context's GL version or extension string provides it (shader objects: GL_ARB_shader_objects
// for the ARB names, GL 2.0 for the core names; framebuffer objects: GL_EXT_framebuffer_object;
// glDrawBuffers: GL 2.0). Names it cannot vouch for are answered null.
void* lookupGlEntryPoint(const char* name);

// A number for the GL context that is current on this thread, different for every context the
// process ever made (0 when none of ours is current). Objects made in one context (a program, a
// buffer) are reused only while the same number is current.
uint64_t currentGlContextSerial();

// The GL version of the current context as major * 10 + minor (20 for 2.0), 0 without a context.
int currentGlVersion();

// Lets the process keep the memory it frees for its next use instead of handing it back to the
// system straight away. The software GL driver takes megabytes for each frame's queue of
// primitives and frees them when the frame is drawn; handed back at once, every frame would fault
// the same pages in again, zero-filled by the system (twenty thousand lines: some thousand page
// faults, a few milliseconds, per frame). The editor's loop still hands freed memory back twice a
// minute (MAINWINDOW::RETURNFREEDMEMORY). Does nothing where the C library offers no such setting.
void keepFreedMemoryForReuse();

struct GlWindowOptions {
  std::string title = "Halcyra";
  int width = 1024;
  int height = 720;
  bool hidden = false;     // tests draw into a window nobody sees
  bool resizable = true;
};

// Opens the window, creates the context from the pixel-format request (double buffer when asked,
// the requested colour bits as 8 bits per channel with alpha for 32, the requested depth bits or
// the deepest the display offers, no stencil or accumulation) and makes it current. Failure
// leaves ok() false and error() saying why; nothing is thrown.
class GlWindow {
 public:
  GlWindow(const GlWindowOptions& options, const APP::PIXELFORMATREQUEST& request);
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  bool ok() const { return context_ != nullptr; }
  const std::string& error() const { return error_; }

  SDL_Window* sdlWindow() const { return window_; }
  void* glContext() const { return context_; }

  // Makes this window's context current again (after another window took it).
  bool makeCurrent();
  // Presents the back buffer.
  void swap();
  // Drawable size in pixels.
  void drawableSize(int& width, int& height) const;
  // Window size in screen coordinates (the units of mouse events).
  void windowSize(int& width, int& height) const;

  // What the display actually gave.
  int depthBits() const { return depthBits_; }
  int colorBits() const { return colorBits_; }
  bool doubleBuffered() const { return doubleBuffered_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  uint64_t serial_ = 0;
  std::string error_;
  bool videoStarted_ = false;
  int depthBits_ = 0;
  int colorBits_ = 0;
  bool doubleBuffered_ = false;
};

}  // namespace platform
