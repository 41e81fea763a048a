/*
 * Draws a game frame through offscreen square buffers and composes it into the window. FRAMESETUP
 * must compile the two programs before FRAME runs; FRAME then makes or remakes the buffers
 * whenever the side they need changes. Each frame fades the previous scene into the other scene
 * buffer, adds the particles, blurs a copy in the glow buffer and adds that over the scene in the
 * window. The scene buffers swap roles each frame, so trails build up from one call to the next.
 */
#include "reference_frame.h"

#include <GL/gl.h>

#include "render/fbo.h"
#include "render/frame_renderer.h"
#include "render/gl_entry_points.h"
#include "render/shader.h"
#include "tools/particles.h"
#include "vecmath/vec_types.h"

namespace reference {

namespace {

constexpr GLenum COLOR_ATTACHMENT0 = 0x8CE0;
constexpr GLenum COLOR_ATTACHMENT1 = 0x8CE1;

SHADERPROGRAM blur, trail;
FBO scenes[2];
FBO glow;
// Index of the scene drawn last; FRAME reads it as the previous picture and then flips it between
// 0 and 1.
int current = 0;
// 0 means no buffers, so the first FRAME after FRAMERELEASE builds them anew.
int32_t side = 0;

void clearAttachment(GLenum attachment) {
  glDrawBuffer(attachment);
  glClear(GL_COLOR_BUFFER_BIT);
}

void makeBuffers(int32_t s) {
  FBO::DELETE(glow);
  FBO::CREATE(glow, s, s);
  FBO::NEWTEXTURE(glow);
  FBO::NEWTEXTURE(glow);
  for (FBO& scene : scenes) {
    FBO::DELETE(scene);
    FBO::CREATE(scene, s, s);
    FBO::NEWTEXTURE(scene);
  }
  // A scissor box left enabled would limit the clears below to part of the textures.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  FBO::BIND(glow);
  clearAttachment(COLOR_ATTACHMENT1);
  clearAttachment(COLOR_ATTACHMENT0);
  for (FBO& scene : scenes) {
    FBO::BIND(scene);
    clearAttachment(COLOR_ATTACHMENT0);
  }
  FBO::UNBIND();
  current = 0;
  side = s;
}

// The game fills only the lower left of the square texture: 640 x 400 in a side of 1024 gives s =
// 0.625 and t = 0.390625.
void fullQuad(int32_t W, int32_t H) {
  const float s = static_cast<float>(W / static_cast<double>(side));
  const float t = static_cast<float>(H / static_cast<double>(side));
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(0.0f, 0.0f);
  glTexCoord2f(s, 0.0f);
  glVertex2f(static_cast<float>(W), 0.0f);
  glTexCoord2f(s, t);
  glVertex2f(static_cast<float>(W), static_cast<float>(H));
  glTexCoord2f(0.0f, t);
  glVertex2f(0.0f, static_cast<float>(H));
  glEnd();
}

void gameProjection(int32_t W, int32_t H) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, W, 0.0, H, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void texturedQuad(uint32_t texture, int32_t W, int32_t H) {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  fullQuad(W, H);
  glDisable(GL_TEXTURE_2D);
}

}  // namespace

void FRAMESETUP(const std::string& blurProgram, const std::string& trailProgram) {
  SHADER::COMPILE(blur, blurProgram);
  SHADER::COMPILE(trail, trailProgram);
}

void FRAMERELEASE() {
  for (FBO& scene : scenes) FBO::DELETE(scene);
  FBO::DELETE(glow);
  side = 0;
  SHADER::DELETE(blur);
  SHADER::DELETE(trail);
}

void FRAME(int32_t right, int32_t bottom, int32_t W, int32_t H) {
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glViewport(0, 0, right, bottom);
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, right, bottom);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  const RENDER::VIEWRECT rect = RENDER::FIT(0, 0, right, bottom, W, H);
  const int32_t s = static_cast<int32_t>(RENDER::BUFFERSIDE(W, H));
  if (s != side) makeBuffers(s);

  // The trail pass samples one scene while drawing into the other, since a texture must not be
  // read while it is the render target.
  const FBO& previous = scenes[current];
  current = 1 - current;
  const FBO& scene = scenes[current];
  FBO::BIND(scene);
  glViewport(0, 0, W, H);
  gameProjection(W, H);
  SHADER::USE(trail);
  texturedQuad(FBO::TEXTURE(previous, 1), W, H);
  SHADER::STOP();

  // Must run while the scene is still bound, so the particles land on top of the faded trails.
  PARTICLES::UPDATE();

  FBO::UNBIND();
  FBO::BIND(glow);
  glDrawBuffer(COLOR_ATTACHMENT1);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor3f(1.0f, 1.0f, 1.0f);
  texturedQuad(FBO::TEXTURE(scene, 1), W, H);
  glDisable(GL_BLEND);

  SHADER::USE(blur);
  // Vertical pass from texture 2 into attachment 0, then horizontal from texture 1 back into
  // attachment 1; the step is one texel, 1 / side.
  SHADER::SETVEC2(blur, "ushift", VEC2(0.0f, static_cast<float>(1.0 / side)));
  glDrawBuffer(COLOR_ATTACHMENT0);
  texturedQuad(FBO::TEXTURE(glow, 2), W, H);
  SHADER::SETVEC2(blur, "ushift", VEC2(static_cast<float>(1.0 / side), 0.0f));
  glDrawBuffer(COLOR_ATTACHMENT1);
  texturedQuad(FBO::TEXTURE(glow, 1), W, H);
  SHADER::STOP();
  FBO::UNBIND();

  glViewport(rect.x, rect.y, rect.width, rect.height);
  gameProjection(W, H);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  texturedQuad(FBO::TEXTURE(scene, 1), W, H);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  texturedQuad(FBO::TEXTURE(glow, 2), W, H);
  glDisable(GL_BLEND);
  glFlush();
}

}  // namespace reference
