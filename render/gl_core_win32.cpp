// Windows' opengl32.dll exports OpenGL 1.1 alone. The few later core calls that the renderer makes
// plainly, as on Linux, are fetched from the driver at their first call (a context is current by
// then); without the driver's entry point they do nothing, as the multitexture passes then need.
#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

namespace {

template <typename PROC>
PROC entry(const char* name) {
  return reinterpret_cast<PROC>(SDL_GL_GetProcAddress(name));
}

}  // namespace

extern "C" {

void APIENTRY glActiveTexture(GLenum texture) {
  static const PFNGLACTIVETEXTUREPROC call = entry<PFNGLACTIVETEXTUREPROC>("glActiveTexture");
  if (call != nullptr) call(texture);
}

void APIENTRY glMultiTexCoord2f(GLenum target, GLfloat s, GLfloat t) {
  static const PFNGLMULTITEXCOORD2FPROC call = entry<PFNGLMULTITEXCOORD2FPROC>("glMultiTexCoord2f");
  if (call != nullptr) call(target, s, t);
}

void APIENTRY glClientActiveTexture(GLenum texture) {
  static const PFNGLCLIENTACTIVETEXTUREPROC call = entry<PFNGLCLIENTACTIVETEXTUREPROC>("glClientActiveTexture");
  if (call != nullptr) call(texture);
}

}  // extern "C"
