#include "platform/gl_window.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

thread_local uint64_t currentSerial = 0;  // of the context made current last on this thread

// Where an entry point comes from: a GL version (major * 10 + minor) or an extension.
struct Provider {
  const char* name;
  int coreVersion;        // 0 when only the extension provides it
  const char* extension;  // nullptr when only the version does
};

const Provider PROVIDERS[] = {
    // Shader objects: the handle-based names come with the extension, the others are GL 2.0.
    {"glCreateShaderObjectARB", 0, "GL_ARB_shader_objects"},
    {"glDeleteObjectARB", 0, "GL_ARB_shader_objects"},
    {"glCreateProgramObjectARB", 0, "GL_ARB_shader_objects"},
    {"glAttachObjectARB", 0, "GL_ARB_shader_objects"},
    {"glUseProgramObjectARB", 0, "GL_ARB_shader_objects"},
    {"glGetObjectParameterivARB", 0, "GL_ARB_shader_objects"},
    {"glGetInfoLogARB", 0, "GL_ARB_shader_objects"},
    {"glShaderSource", 20, nullptr},
    {"glGetShaderSource", 20, nullptr},
    {"glCompileShader", 20, nullptr},
    {"glLinkProgram", 20, nullptr},
    {"glValidateProgram", 20, nullptr},
    {"glGetUniformLocation", 20, nullptr},
    {"glUniform1i", 20, nullptr},
    {"glUniform1f", 20, nullptr},
    {"glUniform2fv", 20, nullptr},
    {"glUniform3fv", 20, nullptr},
    {"glDrawBuffers", 20, nullptr},
    // Framebuffer objects.
    {"glGenFramebuffersEXT", 0, "GL_EXT_framebuffer_object"},
    {"glBindFramebufferEXT", 0, "GL_EXT_framebuffer_object"},
    {"glGenRenderbuffersEXT", 0, "GL_EXT_framebuffer_object"},
    {"glBindRenderbufferEXT", 0, "GL_EXT_framebuffer_object"},
    {"glRenderbufferStorageEXT", 0, "GL_EXT_framebuffer_object"},
    {"glFramebufferRenderbufferEXT", 0, "GL_EXT_framebuffer_object"},
    {"glFramebufferTexture2DEXT", 0, "GL_EXT_framebuffer_object"},
    {"glCheckFramebufferStatusEXT", 0, "GL_EXT_framebuffer_object"},
    {"glGenerateMipmapEXT", 0, "GL_EXT_framebuffer_object"},
    {"glDeleteFramebuffersEXT", 0, "GL_EXT_framebuffer_object"},
    {"glDeleteRenderbuffersEXT", 0, "GL_EXT_framebuffer_object"},
    // Fence objects.
    {"glFenceSync", 32, "GL_ARB_sync"},
    {"glClientWaitSync", 32, "GL_ARB_sync"},
    {"glDeleteSync", 32, "GL_ARB_sync"},
};

// Major * 10 + minor from a version text such as "4.5 (Compatibility Profile) Mesa 22.3.6".
int parseVersion(const char* text) {
  if (text == nullptr) return 0;
  int major = 0;
  int minor = 0;
  const char* p = text;
  if (*p < '0' || *p > '9') return 0;
  while (*p >= '0' && *p <= '9') major = major * 10 + (*p++ - '0');
  if (*p == '.') {
    ++p;
    if (*p >= '0' && *p <= '9') minor = *p - '0';
  }
  return major * 10 + minor;
}

// Builds the attribute set for one attempt; SDL reads it when the window is made.
void setAttributes(const APP::PIXELFORMATREQUEST& request, int alphaBits, int depthBits) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (request.dwFlags & APP::PFD_DOUBLEBUFFER) ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, alphaBits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, request.cStencilBits);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, 0);
}

// Starts SDL's video with a real display. Without one SDL falls back to a driver that draws
// nowhere; a window nobody can see is a failure unless that driver was asked for by name. An X
// server refuses a connection now and then when clients come and go quickly, so a failed start
// is tried again a few times before it counts.
bool startVideo(std::string& error) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) SDL_Delay(Uint32(40 * attempt));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("SDL video: ") + SDL_GetError();
      continue;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool nowhere = driver != nullptr &&
                         (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (!nowhere || (asked != nullptr && std::strstr(asked, driver) != nullptr)) return true;
    error = std::string("no display: SDL fell back to its ") + driver + " video driver";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  return false;
}

}  // namespace

int currentGlVersion() {
  if (SDL_GL_GetCurrentContext() == nullptr) return 0;
  return parseVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

void* lookupGlEntryPoint(const char* name) {
  if (name == nullptr || SDL_GL_GetCurrentContext() == nullptr) return nullptr;
  const Provider* provider = nullptr;
  for (const Provider& p : PROVIDERS) {
    if (std::strcmp(p.name, name) == 0) {
      provider = &p;
      break;
    }
  }
  if (provider == nullptr) return nullptr;
  bool offered = false;
  if (provider->coreVersion > 0 && currentGlVersion() >= provider->coreVersion) offered = true;
  if (provider->extension != nullptr && SDL_GL_ExtensionSupported(provider->extension)) offered = true;
  if (!offered) return nullptr;
  return SDL_GL_GetProcAddress(name);
}

GlWindow::GlWindow(const GlWindowOptions& options, const APP::PIXELFORMATREQUEST& request) {
  if (!startVideo(error_)) return;
  videoStarted_ = true;

  Uint32 flags = SDL_WINDOW_OPENGL | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;

  // 32 colour bits are red, green, blue and alpha at 8 bits; fall back to no alpha when the
  // display has none. Depth: the requested bits, else the deepest the display offers.
  std::vector<int> alphaChoices;
  if (request.cColorBits >= 32) alphaChoices.push_back(8);
  alphaChoices.push_back(0);
  std::vector<int> depthChoices;
  for (int bits : {int(request.cDepthBits), 32, 24, 16, 0}) {
    if (bits <= request.cDepthBits &&
        (depthChoices.empty() || depthChoices.back() > bits))
      depthChoices.push_back(bits);
  }

  for (int depth : depthChoices) {
    for (int alpha : alphaChoices) {
      setAttributes(request, alpha, depth);
      window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
      if (window_ == nullptr) {
        error_ = std::string("SDL window: ") + SDL_GetError();
        continue;
      }
      context_ = SDL_GL_CreateContext(window_);
      if (context_ == nullptr) {
        error_ = std::string("GL context: ") + SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        continue;
      }
      break;
    }
    if (context_ != nullptr) break;
  }
  if (context_ == nullptr) return;
  error_.clear();

  static uint64_t contextsMade = 0;
  serial_ = ++contextsMade;
  SDL_GL_MakeCurrent(window_, context_);
  currentSerial = serial_;
  int value = 0;
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &value);
  depthBits_ = value;
  int red = 0, green = 0, blue = 0, alpha = 0;
  SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
  SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &green);
  SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &blue);
  SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha);
  colorBits_ = red + green + blue + alpha;
  value = 0;
  SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &value);
  doubleBuffered_ = value != 0;
}

GlWindow::~GlWindow() {
  if (context_ != nullptr) {
    if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window_, nullptr);
    if (currentSerial == serial_) currentSerial = 0;
    SDL_GL_DeleteContext(context_);
  }
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

uint64_t currentGlContextSerial() { return currentSerial; }

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Up to 64 MB free at the top of the heap stays with the process. Setting either limit also ends
  // the allocator's own moving of the mapping limit, so blocks below 16 MB (the driver's vertex
  // uploads among them) come from the heap as well rather than from mappings of their own, which
  // would be unmapped and faulted in again each frame.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
#endif
}

bool GlWindow::makeCurrent() {
  if (context_ == nullptr || SDL_GL_MakeCurrent(window_, context_) != 0) return false;
  currentSerial = serial_;
  return true;
}

void GlWindow::swap() {
  if (window_ != nullptr) SDL_GL_SwapWindow(window_);
}

void GlWindow::drawableSize(int& width, int& height) const {
  width = height = 0;
  if (window_ != nullptr) SDL_GL_GetDrawableSize(window_, &width, &height);
}

void GlWindow::windowSize(int& width, int& height) const {
  width = height = 0;
  if (window_ != nullptr) SDL_GetWindowSize(window_, &width, &height);
}

}  // namespace platform
