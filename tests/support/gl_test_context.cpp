#include "gl_test_context.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>

#include <stdexcept>
#include <string>

namespace testsupport {

GlTestContext::GlTestContext(int width, int height) {
  // One display connection for the whole test program: connecting anew for every test makes
  // the X server refuse some of the connections.
  static bool videoHeld = false;
  APP::PIXELFORMATREQUEST request = APP::pixelFormat;
  if (request.cColorBits == 0) {
    // The editor's own request, also when the test never ran the start-up that fills it.
    APP::PIXELFORMATREQUEST saved = APP::pixelFormat;
    APP::FILLPIXELFORMAT();
    request = APP::pixelFormat;
    APP::pixelFormat = saved;
  }
  platform::GlWindowOptions options;
  options.title = "halcyra GL test";
  options.width = width;
  options.height = height;
  options.hidden = true;
  options.resizable = false;
  window_ = std::make_unique<platform::GlWindow>(options, request);
  if (window_->ok() && !videoHeld) videoHeld = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (!window_->ok()) {
    throw std::runtime_error("no OpenGL context for the test (is a display set? run under xvfb-run): " +
                             window_->error());
  }
  takeGlError();
}

GlTestContext::~GlTestContext() = default;

void GlTestContext::drawInPixels(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

std::vector<uint8_t> GlTestContext::readPixels(int x, int y, int width, int height) {
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
  GLint oldAlignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &oldAlignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, oldAlignment);
  return pixels;
}

std::vector<uint8_t> GlTestContext::readTexture(uint32_t texture, int& width, int& height) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  width = w;
  height = h;
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
  GLint oldAlignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &oldAlignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!pixels.empty()) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, oldAlignment);
  glBindTexture(GL_TEXTURE_2D, 0);
  return pixels;
}

uint32_t GlTestContext::takeGlError() {
  GLenum first = glGetError();
  if (first == GL_NO_ERROR) return 0;
  // Drain the rest so the next call starts clean; bounded in case the context is lost.
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
  }
  return first;
}

}  // namespace testsupport
