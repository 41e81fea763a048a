/*
 * Renders frames into an off-screen framebuffer and hands their pixels back to memory in the order
 * they were read. OPEN comes first, then RENDER starts a read-back and TAKE collects it. The slot
 * index and the pending count link the two, and both run on the thread that owns the GL context.
 * When the pixel buffer calls cannot be had, one plain memory buffer replaces the pair.
 */
#include "record/frame_capture.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <cstring>

#include "platform/gl_window.h"
#include "render/frame_renderer.h"
#include "render/gl_entry_points.h"

namespace RECORD {
namespace {

// Shared by all captures and null until fetchPixelBuffers fills them, so they are called only
// where pixelBuffers_ is true.
PFNGLGENBUFFERSPROC genBuffers = nullptr;
PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
PFNGLBINDBUFFERPROC bindBuffer = nullptr;
PFNGLBUFFERDATAPROC bufferData = nullptr;
PFNGLMAPBUFFERPROC mapBuffer = nullptr;
PFNGLUNMAPBUFFERPROC unmapBuffer = nullptr;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Pixel buffer objects are core in GL 2.1.
bool fetchPixelBuffers() {
  if (platform::currentGlVersion() < 21) return false;
  genBuffers = reinterpret_cast<PFNGLGENBUFFERSPROC>(SDL_GL_GetProcAddress("glGenBuffers"));
  deleteBuffers = reinterpret_cast<PFNGLDELETEBUFFERSPROC>(SDL_GL_GetProcAddress("glDeleteBuffers"));
  bindBuffer = reinterpret_cast<PFNGLBINDBUFFERPROC>(SDL_GL_GetProcAddress("glBindBuffer"));
  bufferData = reinterpret_cast<PFNGLBUFFERDATAPROC>(SDL_GL_GetProcAddress("glBufferData"));
  mapBuffer = reinterpret_cast<PFNGLMAPBUFFERPROC>(SDL_GL_GetProcAddress("glMapBuffer"));
  unmapBuffer = reinterpret_cast<PFNGLUNMAPBUFFERPROC>(SDL_GL_GetProcAddress("glUnmapBuffer"));
  // A single missing entry point sends OPEN down the direct path.
  return genBuffers && deleteBuffers && bindBuffer && bufferData && mapBuffer && unmapBuffer;
}

}  // namespace

FrameCapture::~FrameCapture() { CLOSE(); }

bool FrameCapture::OPEN(int width, int height, std::string& error) {
  // Releases an earlier picture first, so OPEN can be repeated with another size. The timing
  // totals carry on.
  CLOSE();
  if (GLEXT::framebufferSupport == 0) {
    error = "the GL driver has no off-screen framebuffers";
    return false;
  }
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  if (width > largest || height > largest) {
    error = "the GL driver makes pictures of at most " + std::to_string(largest) + " pixels a side";
    return false;
  }
  width_ = width;
  height_ = height;
  FBO::CREATE(target_, width, height);
  FBO::NEWTEXTURE(target_);
  FBO::UNBIND();
  if (target_.framebuffer == 0 || target_.textureCount != 1) {
    error = "cannot make the recording's off-screen picture";
    CLOSE();
    return false;
  }
  pixelBuffers_ = fetchPixelBuffers();
  if (pixelBuffers_) {
    genBuffers(2, buffers_);
    for (uint32_t buffer : buffers_) {
      bindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
      // Null data only reserves the storage. Widening width before the multiplication keeps the
      // size out of int arithmetic.
      bufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(width) * height * 4, nullptr, GL_STREAM_READ);
    }
    // While a pack buffer stays bound, glReadPixels takes its pointer as an offset into that
    // buffer, which would upset other readers.
    bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  next_ = 0;
  pending_ = 0;
  return true;
}

void FrameCapture::CLOSE() {
  if (pixelBuffers_ && buffers_[0] != 0) deleteBuffers(2, buffers_);
  buffers_[0] = buffers_[1] = 0;
  pixelBuffers_ = false;
  if (target_.framebuffer != 0 || !target_.textures.empty()) FBO::DELETE(target_);
  target_ = FBO{};
  width_ = height_ = 0;
  pending_ = 0;
}

// At most two reads may be pending with pixel buffers, and one without, or an untaken picture is
// overwritten.
void FrameCapture::RENDER(bool read) {
  double start = now();
  RENDER::FRAMETO(target_.framebuffer, width_, height_);
  renderSeconds += now() - start;
  if (!read) return;
  start = now();
  readInto(next_);
  next_ = 1 - next_;
  ++pending_;
  readSeconds += now() - start;
}

void FrameCapture::readInto(int slot) {
  FBO::BIND(target_);
  glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
  // Keeps rows tightly packed: at an alignment of 8, a 3 pixel row of 12 bytes would be padded to
  // 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (pixelBuffers_) {
    // The driver copies into the buffer when it gets to it; the mapping later waits only for that.
    bindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[slot]);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  } else {
    direct_.resize(static_cast<size_t>(width_) * height_ * 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, direct_.data());
  }
  FBO::UNBIND();
}

bool FrameCapture::TAKE(std::vector<uint8_t>& out, bool wait) {
  const int inFlight = pixelBuffers_ ? 1 : 0;  // one picture may stay behind while the next renders
  // Without wait, the first buffered read returns false and the second releases the first. At the
  // end, calling with wait until false drains the rest.
  if (pending_ == 0 || (!wait && pending_ <= inFlight)) return false;
  const double start = now();
  const size_t bytes = static_cast<size_t>(width_) * height_ * 4;
  out.resize(bytes);
  if (pixelBuffers_) {
    // After two reads next_ is 0 and pending_ 2, giving slot 0; once that is taken, pending_ is 1,
    // giving slot 1.
    const int slot = (next_ + 2 - pending_) % 2;  // the oldest pending
    bindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[slot]);
    const void* pixels = mapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    if (pixels != nullptr) std::memcpy(out.data(), pixels, bytes);
    else std::memset(out.data(), 0, bytes);
    unmapBuffer(GL_PIXEL_PACK_BUFFER);
    bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  } else {
    std::memcpy(out.data(), direct_.data(), bytes);
  }
  --pending_;
  readSeconds += now() - start;
  return true;
}

}  // namespace RECORD
