#pragma once
// Off-screen framebuffers with colour textures attached, on the framebuffer-object entry points.
// Every operation except WIDTH, HEIGHT and TEXTURE does nothing while GLEXT::framebufferSupport
// is 0.
#include <cstdint>
#include <vector>

#include "platform/gl_window.h"

struct FBO {
  uint32_t framebuffer = 0;        // GL framebuffer name, 0 when none
  int32_t textureCount = 0;        // colour textures attached so far
  std::vector<uint32_t> textures;  // entry k is attached at colour attachment k
  int32_t width = 0;
  int32_t height = 0;

  // Fetches the 12 framebuffer entry points in table order; when none is missing sets
  // GLEXT::framebufferSupport to -1 and reads GLEXT::maxColorAttachments.
  static void INIT(const platform::GlProcLookup& lookup);

  // Stores the size, starts an empty texture list, makes the framebuffer and binds it.
  static void CREATE(FBO& fbo, int32_t width, int32_t height);
  // Makes one RGBA colour texture of the record's size (GL_CLAMP, GL_LINEAR, GL_MODULATE) and
  // attaches it at the next colour attachment; the texture stays bound and the framebuffer
  // stays the drawing target.
  static void NEWTEXTURE(FBO& fbo);
  static void BIND(const FBO& fbo);
  // Makes the window the drawing target again.
  static void UNBIND();
  // Deletes the framebuffer and its textures; the record is left empty (name 0, no textures).
  static void DELETE(FBO& fbo);
  // The texture at 1-based index, 0 when index is outside 1..textureCount.
  static uint32_t TEXTURE(const FBO& fbo, int32_t index);
  static int32_t WIDTH(const FBO& fbo);
  static int32_t HEIGHT(const FBO& fbo);
};
