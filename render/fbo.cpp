/*
 * Manages OpenGL framebuffer objects and their colour textures through the EXT entry points. INIT
 * must run first with a current GL context, since it loads those functions and sets the support
 * flag and attachment limit in GLEXT; without support, the calls that would touch GL return
 * quietly. For each record CREATE comes first, then NEWTEXTURE once per attachment, BIND and
 * UNBIND around drawing, and DELETE at the end.
 */
#include "render/fbo.h"

#include <algorithm>

#include "foundation/log.h"
#include "render/gl_context.h"
#include "render/gl_entry_points.h"

namespace {

constexpr GLenum FRAMEBUFFER = 0x8D40;        // GL_FRAMEBUFFER_EXT
constexpr GLenum COLOR_ATTACHMENT0 = 0x8CE0;  // GL_COLOR_ATTACHMENT0_EXT
constexpr GLenum MAX_COLOR_ATTACHMENTS = 0x8CDF;

bool supported() { return GLEXT::framebufferSupport != 0; }

// Entry is deduced from the pointer variable, so each address is cast to that variable's own
// function type.
template <class Entry>
void load(const platform::GlProcLookup& lookup, Entry& entry, const char* name, int32_t* failed) {
  entry = reinterpret_cast<Entry>(GLLOADFUNCTION(lookup, name, failed));
}

}  // namespace

void FBO::INIT(const platform::GlProcLookup& lookup) {
  using namespace GLEXT;
  int32_t failed = 0;
  // The indexes below must follow the order of this array; a swapped pair would put a function
  // behind the wrong pointer.
  const char* const* names = FRAMEBUFFER_ENTRY_NAMES;
  load(lookup, glGenFramebuffersEXT, names[0], &failed);
  load(lookup, glBindFramebufferEXT, names[1], &failed);
  load(lookup, glGenRenderbuffersEXT, names[2], &failed);
  load(lookup, glBindRenderbufferEXT, names[3], &failed);
  load(lookup, glRenderbufferStorageEXT, names[4], &failed);
  load(lookup, glFramebufferRenderbufferEXT, names[5], &failed);
  load(lookup, glFramebufferTexture2DEXT, names[6], &failed);
  load(lookup, glCheckFramebufferStatusEXT, names[7], &failed);
  load(lookup, glGenerateMipmapEXT, names[8], &failed);
  load(lookup, glDeleteFramebuffersEXT, names[9], &failed);
  load(lookup, glDeleteRenderbuffersEXT, names[10], &failed);
  load(lookup, glDrawBuffers, names[11], &failed);
  // All twelve functions or none: a single failed lookup turns the feature off.
  framebufferSupport = failed == 0 ? -1 : 0;
  maxColorAttachments = 0;
  if (framebufferSupport != 0) {
    GLint count = 0;
    glGetIntegerv(MAX_COLOR_ATTACHMENTS, &count);
    maxColorAttachments = count;
  }
}

// Overwrites the names held in fbo, so a record in use must go through DELETE first. The new
// framebuffer is left bound.
void FBO::CREATE(FBO& fbo, int32_t width, int32_t height) {
  if (!supported()) return;
  fbo.width = width;
  fbo.height = height;
  // One zeroed slot per colour attachment; 0 marks a slot without a texture.
  fbo.textures.assign(GLEXT::maxColorAttachments > 0 ? size_t(GLEXT::maxColorAttachments) : 0, 0u);
  fbo.textureCount = 0;
  GLuint name = 0;
  GLEXT::glGenFramebuffersEXT(1, &name);
  fbo.framebuffer = name;
  if (name == 0) LOG::ERROR("FBO.CREATE", "Framebufferobject create failed");
  BIND(fbo);
}

void FBO::NEWTEXTURE(FBO& fbo) {
  if (!supported()) return;
  // The list holds one entry per colour attachment the driver allows; a record that never went
  // through CREATE has none.
  if (fbo.textureCount + 1 > GLEXT::maxColorAttachments || fbo.textureCount < 0 ||
      size_t(fbo.textureCount) >= fbo.textures.size()) {
    LOG::ERROR("FBO.NEWTEXTURE", "FBO Texture Create Failed");
    return;
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  // Slot k and colour attachment k belong together, both taken from textureCount before it rises.
  fbo.textures[size_t(fbo.textureCount)] = texture;
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // GL's default minifying filter expects mipmaps; with only level 0 present the texture would be
  // incomplete.
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // The null pointer reserves storage without filling it, so the contents are undefined until
  // something is drawn.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, fbo.width, fbo.height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  // Attaching acts on the bound framebuffer, hence this bind, which stays in force on return.
  GLEXT::glBindFramebufferEXT(FRAMEBUFFER, fbo.framebuffer);
  GLEXT::glFramebufferTexture2DEXT(FRAMEBUFFER, COLOR_ATTACHMENT0 + GLenum(fbo.textureCount),
                                   GL_TEXTURE_2D, texture, 0);
  ++fbo.textureCount;
}

void FBO::BIND(const FBO& fbo) {
  if (!supported()) return;
  GLEXT::glBindFramebufferEXT(FRAMEBUFFER, fbo.framebuffer);
}

void FBO::UNBIND() {
  if (!supported()) return;
  // Name 0 is the default framebuffer; an FBO bound earlier is not brought back.
  GLEXT::glBindFramebufferEXT(FRAMEBUFFER, 0);
}

void FBO::DELETE(FBO& fbo) {
  if (!supported()) return;
  if (fbo.framebuffer != 0) {
    GLuint name = fbo.framebuffer;
    GLEXT::glDeleteFramebuffersEXT(1, &name);
  }
  fbo.framebuffer = 0;
  // Names are forgotten as they go, so a second DELETE cannot free textures that GL has
  // meanwhile handed to someone else.
  const size_t count = std::min(size_t(std::max(fbo.textureCount, 0)), fbo.textures.size());
  for (size_t k = 0; k < count; ++k) {
    GLuint texture = fbo.textures[k];
    if (texture != 0) glDeleteTextures(1, &texture);
    fbo.textures[k] = 0;
  }
  fbo.textureCount = 0;
}

// Indexes count from 1, so 1 gives slot 0, the texture on colour attachment 0. Outside the range
// the answer is 0, GL's name for no texture.
uint32_t FBO::TEXTURE(const FBO& fbo, int32_t index) {
  if (index < 1 || index > fbo.textureCount || size_t(index) > fbo.textures.size()) return 0;
  return fbo.textures[size_t(index - 1)];
}

// Set by CREATE and kept by DELETE, so a size does not show that the textures still exist.
int32_t FBO::WIDTH(const FBO& fbo) { return fbo.width; }

int32_t FBO::HEIGHT(const FBO& fbo) { return fbo.height; }
