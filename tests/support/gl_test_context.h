#pragma once
// A hidden SDL window with an OpenGL compatibility-profile context, current for the lifetime of
// the object: every GL test draws in one. Without a display the constructor throws, so the test
// fails instead of being skipped.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gl_window.h"

namespace testsupport {

class GlTestContext {
 public:
  explicit GlTestContext(int width = 256, int height = 256);
  ~GlTestContext();
  GlTestContext(const GlTestContext&) = delete;
  GlTestContext& operator=(const GlTestContext&) = delete;

  platform::GlWindow& window() { return *window_; }
  // The real entry-point lookup of the program.
  static platform::GlProcLookup lookup() { return platform::lookupGlEntryPoint; }

  // Viewport, projection and an identity model-view for drawing in pixels (game units) over the
  // width x height bottom-left corner of the picture.
  static void drawInPixels(int width, int height);
  // RGBA bytes of a rectangle of the current read buffer, bottom row first.
  static std::vector<uint8_t> readPixels(int x, int y, int width, int height);
  // RGBA bytes of level 0 of a 2D texture, bottom row first; leaves texture 0 bound.
  static std::vector<uint8_t> readTexture(uint32_t texture, int& width, int& height);
  // The first GL error recorded since the last call (0 when none); clears them all.
  static uint32_t takeGlError();

 private:
  std::unique_ptr<platform::GlWindow> window_;
};

}  // namespace testsupport
