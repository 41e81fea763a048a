#include "render/frame_renderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "animation/playback.h"
#include "foundation/app_state.h"
#include "foundation/log.h"
#include "music/music_volumes.h"
#include "platform/sim_clock.h"
#include "render/gl_entry_points.h"
#include "render/processor_blur.h"
#include "tools/particles.h"
#include "tools/tool_host.h"
#include "vecmath/vec_types.h"

namespace RENDER {

TREE::HEADER* currentLevel = nullptr;
SHADERPROGRAM blurProgram;
SHADERPROGRAM trailProgram;
SHADERPROGRAM blurSceneProgram;
MUSIC::PLAYER* musicPlayer = nullptr;
void (*passEnded)(const char* pass) = nullptr;
BLURWAY blurWay = BLURWAY::AUTOMATIC;

namespace {

constexpr GLenum COLOR_ATTACHMENT0 = 0x8CE0;  // GL_COLOR_ATTACHMENT0_EXT: blur texture 1
constexpr GLenum COLOR_ATTACHMENT1 = 0x8CE1;  // GL_COLOR_ATTACHMENT1_EXT: blur texture 2

// The scene lives in two buffers used in turn: the trail pass reads the previous frame's scene
// from one and draws the faded copy into the other, since reading a texture while drawing into it
// is undefined in GL. sceneBuffers[current] holds the latest scene.
FBO sceneBuffers[2];
int current = 0;
FBO blurBuffer;
int32_t bufferWidth = 0;
int32_t bufferHeight = 0;
// The next frame's trail, made on the processor with the blur from the scene it read back: when
// `ready` and the game and the buffer in turn are still the ones it was made for, the next trail
// pass hands the faded scene to the other scene buffer instead of drawing it.
struct PREPAREDTRAIL {
  bool ready = false;
  int32_t W = 0, H = 0;
  int current = 0;
};
PREPAREDTRAIL preparedTrail;
std::vector<uint8_t> fadedScene;  // the prepared trail's bytes, W x H x 4
// Where the frame is composed: 0 for the window, or an off-screen framebuffer while FRAMETO runs,
// whose margins are black instead of white.
uint32_t composeTarget = 0;
// The last side that was too large for the driver, so that it is reported once, not every frame.
int64_t refusedSide = 0;
constexpr int64_t MAXSIDE = 8192;

bool framebuffers() { return GLEXT::framebufferSupport != 0; }

int64_t maxTextureSide() {
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size;
}

// New buffers start empty instead of with whatever memory they were given.
void clearAttachment(GLenum attachment) {
  glDrawBuffer(attachment);
  glClear(GL_COLOR_BUFFER_BIT);
}

void clearNewBuffers() {
  GLfloat previous[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  FBO::BIND(blurBuffer);
  clearAttachment(COLOR_ATTACHMENT1);
  clearAttachment(COLOR_ATTACHMENT0);
  for (FBO& scene : sceneBuffers) {
    FBO::BIND(scene);
    clearAttachment(COLOR_ATTACHMENT0);
  }
  FBO::UNBIND();
  glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

void makeBuffers(int32_t side) {
  FBO::DELETE(blurBuffer);
  FBO::CREATE(blurBuffer, side, side);
  FBO::NEWTEXTURE(blurBuffer);
  FBO::NEWTEXTURE(blurBuffer);
  FBO::UNBIND();
  for (FBO& scene : sceneBuffers) {
    FBO::DELETE(scene);
    FBO::CREATE(scene, side, side);
    FBO::NEWTEXTURE(scene);
    FBO::UNBIND();
  }
  current = 0;
  preparedTrail = PREPAREDTRAIL{};
  if (framebuffers()) clearNewBuffers();
  bufferWidth = side;
  bufferHeight = side;
}

// Keeps the buffers at the side the game needs. A side the driver cannot make leaves no buffers.
void fitBuffers(int32_t W, int32_t H) {
  const int64_t side = BUFFERSIDE(W, H);
  if (side == bufferWidth && side == bufferHeight) return;
  // Four pictures of the side are made; beyond 8192 they would take gigabytes.
  const int64_t limit = framebuffers() ? std::min<int64_t>(maxTextureSide(), MAXSIDE) : MAXSIDE;
  if (side > limit) {
    if (side != refusedSide) {
      LOG::ERROR("RENDER.FIT", "Game size " + std::to_string(W) + " x " + std::to_string(H) +
                                   " needs pictures of side " + std::to_string(side) + ", larger than the " +
                                   std::to_string(limit) + " the view can make");
      refusedSide = side;
    }
    for (FBO& scene : sceneBuffers) FBO::DELETE(scene);
    FBO::DELETE(blurBuffer);
    bufferWidth = 0;
    bufferHeight = 0;
    return;
  }
  refusedSide = 0;
  makeBuffers(static_cast<int32_t>(side));
}

// The quad over the game area that every full-picture pass draws.
void fullQuad(int32_t W, int32_t H) {
  // The buffers' side, as made; the records keep 0 when the driver has no framebuffers.
  const float s = static_cast<float>(W / static_cast<double>(bufferWidth));
  const float t = static_cast<float>(H / static_cast<double>(bufferHeight));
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

constexpr GLint CLAMP_TO_EDGE = 0x812F;  // GL_CLAMP_TO_EDGE

// How a pass reads a picture. The passes inside the buffers read texels at their centres, where the
// nearest texel is what linear filtering gives too, for less work. Reads clamped to the edge texels
// cost the driver far less than reads that mix in the border (GL_CLAMP); they differ only beyond
// the texture's edge, which the blur program makes up for, and for linear reads within half a
// texel of it, which only a magnifying composition makes.
void sampling(uint32_t texture, GLint filter, GLint wrap) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// The pixel store as GL starts it (rows packed, 4-byte aligned), whatever the tools set, for the
// pictures read back and handed over whole.
void defaultPixelStore() {
  for (GLenum name : {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_UNPACK_ROW_LENGTH,
                      GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS})
    glPixelStorei(name, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// The scene with the glow added, in one pass: the glow on a second texture unit, added to the
// scene's colour (each channel saturates at 1, as the additive blend does).
void sceneWithGlow(uint32_t scene, uint32_t glow, int32_t W, int32_t H) {
  glActiveTexture(GL_TEXTURE1);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, glow);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, scene);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  const float s = static_cast<float>(W / static_cast<double>(bufferWidth));
  const float t = static_cast<float>(H / static_cast<double>(bufferHeight));
  const float corners[4][4] = {{0.0f, 0.0f, 0.0f, 0.0f},
                               {s, 0.0f, static_cast<float>(W), 0.0f},
                               {s, t, static_cast<float>(W), static_cast<float>(H)},
                               {0.0f, t, 0.0f, static_cast<float>(H)}};
  glBegin(GL_QUADS);
  for (const auto& c : corners) {
    glMultiTexCoord2f(GL_TEXTURE0, c[0], c[1]);
    glMultiTexCoord2f(GL_TEXTURE1, c[0], c[1]);
    glVertex2f(c[2], c[3]);
  }
  glEnd();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  glActiveTexture(GL_TEXTURE1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

// Whatever the dialogs or the tools left switched on last time must not reach the passes.
void plainState() {
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_SCISSOR_TEST);
}

// Makes the composition's framebuffer the drawing target again.
void bindComposeTarget() {
  if (composeTarget != 0 && framebuffers()) GLEXT::glBindFramebufferEXT(0x8D40 /* GL_FRAMEBUFFER_EXT */, composeTarget);
  else FBO::UNBIND();
}

// The view's rectangle in white where the game area does not cover it (the composition covers the
// game area opaquely). The rest of the window is the dialogs'. An off-screen picture gets black bars.
void whiteMargins(int32_t originX, int32_t originY, int32_t right, int32_t bottom, const VIEWRECT& game) {
  const int32_t strips[4][4] = {
      {0, 0, game.x, bottom},                                               // left
      {game.x + game.width, 0, right - game.x - game.width, bottom},        // right
      {game.x, 0, game.width, game.y},                                      // below
      {game.x, game.y + game.height, game.width, bottom - game.y - game.height},  // above
  };
  bool cleared = false;
  for (const auto& unclipped : strips) {
    // A zoomed game area reaches past the view: its strips stay inside the view.
    const int32_t x0 = std::max(0, unclipped[0]), y0 = std::max(0, unclipped[1]);
    const int32_t x1 = std::min(right, unclipped[0] + unclipped[2]), y1 = std::min(bottom, unclipped[1] + unclipped[3]);
    const int32_t strip[4] = {x0, y0, x1 - x0, y1 - y0};
    if (strip[2] <= 0 || strip[3] <= 0) continue;
    if (!cleared) {
      const float grey = composeTarget != 0 ? 0.0f : 1.0f;
      glClearColor(grey, grey, grey, 1.0f);
      glEnable(GL_SCISSOR_TEST);
      cleared = true;
    }
    glScissor(originX + strip[0], originY + strip[1], strip[2], strip[3]);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  if (cleared) glDisable(GL_SCISSOR_TEST);
}

void endOfFrame() {
  VIEWSTATE& view = TOOLS::viewState;
  view.prevMouseX = view.mouseX;
  view.prevMouseY = view.mouseY;
  view.prevMouseButtons = view.mouseButtons;
  if (musicPlayer != nullptr) {
    for (int32_t channel = 0; channel < 16; ++channel) {
      MUSIC::SETCHANNELVOLUME(musicPlayer, channel, MUSICVOLUMES[channel]);
    }
    MUSIC::UPDATE(musicPlayer);
  }
}

// The scene as it is and the glow added, into the game area of the window; the scissor stays on
// the view for the tools' overlays.
void compose(int32_t originX, int32_t originY, int32_t right, int32_t bottom, int32_t W, int32_t H, bool zoomed) {
  const VIEWSTATE& view = TOOLS::viewState;
  const FBO& scene = sceneBuffers[current];
  if (zoomed) {
    // The game area may be far larger than the view (and than the largest viewport the driver
    // takes): the viewport is the view, and the projection shows the part of the game inside it.
    glViewport(originX, originY, right, bottom);
    const double ux = static_cast<double>(W) / view.viewWidth, uy = static_cast<double>(H) / view.viewHeight;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-view.viewX * ux, (right - view.viewX) * ux, -view.viewY * uy, (bottom - view.viewY) * uy, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  } else {
    glViewport(originX + view.viewX, originY + view.viewY, view.viewWidth, view.viewHeight);
    gameProjection(W, H);
  }
  glEnable(GL_SCISSOR_TEST);  // the tools' overlays stay inside the view
  glScissor(originX, originY, right, bottom);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  if (framebuffers()) {
    // Shown at its own size, every pixel reads one texel at its centre. Scaled, the reads stay
    // border clamped: the driver's faster path for edge-clamped filtered reads rounds its weights
    // to 8 bits, which costs the picture too much.
    // Zoomed in twice or more, the game's own pixels show as squares: a detail looked at closely.
    const bool nearest = (view.viewWidth == W && view.viewHeight == H) || (zoomed && view.viewWidth >= 2 * W);
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = filter == GL_NEAREST ? CLAMP_TO_EDGE : GL_CLAMP;
    sampling(FBO::TEXTURE(blurBuffer, 2), filter, wrap);
    sampling(FBO::TEXTURE(scene, 1), filter, wrap);
    sceneWithGlow(FBO::TEXTURE(scene, 1), FBO::TEXTURE(blurBuffer, 2), W, H);
    // The scene stays bound as the tools have always found it: filtered, border clamped.
    sampling(FBO::TEXTURE(scene, 1), GL_LINEAR, GL_CLAMP);
  } else {
    sampling(FBO::TEXTURE(scene, 1), GL_LINEAR, GL_CLAMP);
    texturedQuad(FBO::TEXTURE(scene, 1), W, H);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    texturedQuad(FBO::TEXTURE(blurBuffer, 2), W, H);
    glDisable(GL_BLEND);
  }
}

// The game area fitted into the view (the buffers follow its size) and told to the tools.
VIEWRECT placeGame(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t W, int32_t H, const ZOOM* zoom) {
  VIEWSTATE& view = TOOLS::viewState;
  const VIEWRECT rect = zoom != nullptr ? ZOOMED(right, bottom, W, H, *zoom) : FIT(left, top, right, bottom, W, H);
  view.viewX = rect.x;
  view.viewHeight = rect.height;
  view.viewWidth = rect.width;
  view.viewY = rect.y;
  view.gameWidth = static_cast<float>(W);
  view.gameHeight = static_cast<float>(H);
  return rect;
}

void ended(const char* pass) {
  if (passEnded != nullptr) passEnded(pass);
}

bool drawable(int32_t W, int32_t H) { return W > 0 && H > 0 && bufferWidth > 0 && bufferWidth == BUFFERSIDE(W, H); }

// Trail: the previous scene, faded, into the other scene buffer, which stays bound for the
// particles. Gives the new scene.
const FBO& trailPass(int32_t W, int32_t H) {
  const bool prepared = preparedTrail.ready && preparedTrail.W == W && preparedTrail.H == H && preparedTrail.current == current;
  preparedTrail.ready = false;
  const FBO& previous = sceneBuffers[current];
  current = 1 - current;
  const FBO& scene = sceneBuffers[current];
  FBO::BIND(scene);
  glViewport(0, 0, W, H);
  gameProjection(W, H);
  if (prepared) {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    defaultPixelStore();
    glBindTexture(GL_TEXTURE_2D, FBO::TEXTURE(scene, 1));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, fadedScene.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopClientAttrib();
    return scene;
  }
  sampling(FBO::TEXTURE(previous, 1), GL_NEAREST, CLAMP_TO_EDGE);
  sampling(FBO::TEXTURE(scene, 1), GL_NEAREST, CLAMP_TO_EDGE);
  SHADER::USE(trailProgram);
  texturedQuad(FBO::TEXTURE(previous, 1), W, H);
  SHADER::STOP();
  return scene;
}

// Particles: moved, aged and drawn as lines over the faded scene.
void particlePass() { PARTICLES::UPDATE(); }

// Glow: what the tools draw for it (message 10) into the blur buffer's second picture, which is
// cleared first.
void glowPass() {
  FBO::UNBIND();
  FBO::BIND(blurBuffer);
  // Texture 2 still holds the last frame's glow. Where the scene is transparent the scene quad
  // laid over it leaves it be, so without a clean start every glow would be blurred again frame
  // after frame and stay as a haze long after its particles are gone.
  // The whole texture is cleared, not just the part the blur reads: the driver clears a whole
  // picture much faster than part of one, which it fills like a drawn quad.
  if (framebuffers()) {
    glDrawBuffer(COLOR_ATTACHMENT1);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  TOOLS::BLURPASS();
}

// The scene over the glow, blurred vertically from texture 2 into texture 1 in one pass (the scene
// read on texture unit 1).
void verticalBlurWithScene(const FBO& scene, int32_t W, int32_t H) {
  SHADER::USE(blurSceneProgram);
  SHADER::SETVEC2(blurSceneProgram, "ushift", VEC2(0.0f, static_cast<float>(1.0 / bufferHeight)));
  GLEXT::glUniform1i(GLEXT::glGetUniformLocation(blurSceneProgram.program, "scene"), 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, FBO::TEXTURE(scene, 1));
  glActiveTexture(GL_TEXTURE0);
  glDrawBuffer(COLOR_ATTACHMENT0);
  texturedQuad(FBO::TEXTURE(blurBuffer, 2), W, H);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

// The same in two passes, where that program is missing: the scene blended over the glow, then the
// vertical blur from texture 2 into texture 1.
void sceneThenVerticalBlur(const FBO& scene, int32_t W, int32_t H) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor3f(1.0f, 1.0f, 1.0f);
  texturedQuad(FBO::TEXTURE(scene, 1), W, H);
  glDisable(GL_BLEND);
  SHADER::USE(blurProgram);
  SHADER::SETVEC2(blurProgram, "ushift", VEC2(0.0f, static_cast<float>(1.0 / bufferHeight)));
  if (framebuffers()) glDrawBuffer(COLOR_ATTACHMENT0);
  texturedQuad(FBO::TEXTURE(blurBuffer, 2), W, H);
}

bool blurOnProcessor() {
  if (!framebuffers()) return false;
  if (blurWay != BLURWAY::AUTOMATIC) return blurWay == BLURWAY::PROCESSOR;
  return SOFTWARERENDERER(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

// What the trail program makes of each byte value (the same for every channel), asked of the
// driver once per program, so that the processor fades the scene exactly as the trail pass does.
// Empty when there is no trail program or it treats the channels differently.
struct FADETABLE {
  uint32_t program = 0;
  bool made = false;
  std::vector<uint8_t> fade;  // 256 entries, or none
};
FADETABLE fadeTable;

void makeFadeTable() {
  fadeTable = FADETABLE{trailProgram.program, true, {}};
  if (trailProgram.program == 0) return;
  // Made after the tools drew their glow: what they left switched on must not reach the strip.
  plainState();
  glActiveTexture(GL_TEXTURE0);
  std::vector<uint8_t> values(256 * 4), faded(256 * 4);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(i / 4);
  GLuint strip = 0;
  glGenTextures(1, &strip);
  glBindTexture(GL_TEXTURE_2D, strip);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, values.data());
  sampling(strip, GL_NEAREST, CLAMP_TO_EDGE);
  FBO target;
  FBO::CREATE(target, 256, 1);
  FBO::NEWTEXTURE(target);
  glViewport(0, 0, 256, 1);
  gameProjection(256, 1);
  SHADER::USE(trailProgram);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, strip);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(0.0f, 0.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(256.0f, 0.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(256.0f, 1.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(0.0f, 1.0f);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  SHADER::STOP();
  glReadBuffer(COLOR_ATTACHMENT0);
  glReadPixels(0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, faded.data());
  FBO::DELETE(target);
  FBO::UNBIND();
  glDeleteTextures(1, &strip);
  for (size_t v = 0; v < 256; ++v)
    for (size_t c = 1; c < 4; ++c)
      if (faded[v * 4 + c] != faded[v * 4]) return;
  fadeTable.fade.resize(256);
  for (size_t v = 0; v < 256; ++v) fadeTable.fade[v] = faded[v * 4];
}

// The same blur on the processor: the scene and the tools' glow read back, blurred, and the glow
// handed back into texture 2; from the scene read back, the next frame's trail too. The pixel store
// is the default while it runs, whatever the tools set.
// Its threads and the pictures read back, kept from the first blur on the processor until RELEASE:
// no thread started and no allocation made per frame.
std::unique_ptr<ProcessorBlur> blurWorkers;
std::vector<uint8_t> sceneBytes, glowBytes, blurred;

void processorBlur(const FBO& scene, int32_t W, int32_t H) {
  if (blurWorkers == nullptr)
    blurWorkers = std::make_unique<ProcessorBlur>(
        static_cast<int32_t>(std::min(8u, std::max(1u, std::thread::hardware_concurrency()))));
  const size_t bytes = static_cast<size_t>(W) * static_cast<size_t>(H) * 4;
  sceneBytes.resize(bytes);
  glowBytes.resize(bytes);
  blurred.resize(bytes);
  fadedScene.resize(bytes);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  defaultPixelStore();
  if (!fadeTable.made || fadeTable.program != trailProgram.program) makeFadeTable();
  FBO::BIND(scene);
  glReadBuffer(COLOR_ATTACHMENT0);
  glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, sceneBytes.data());
  FBO::BIND(blurBuffer);
  glReadBuffer(COLOR_ATTACHMENT1);
  glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, glowBytes.data());
  const bool trail = !fadeTable.fade.empty();
  blurWorkers->BLUR(sceneBytes.data(), glowBytes.data(), W, H, bufferWidth, blurred.data(),
                    trail ? fadeTable.fade.data() : nullptr, fadedScene.data());
  glBindTexture(GL_TEXTURE_2D, FBO::TEXTURE(blurBuffer, 2));
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, blurred.data());
  if (trail) preparedTrail = PREPAREDTRAIL{true, W, H, current};
  glBindTexture(GL_TEXTURE_2D, 0);
  glPopClientAttrib();
}

// Blur: the scene laid over the glow and blurred vertically, then horizontally back into texture 2.
void blurPasses(const FBO& scene, int32_t W, int32_t H) {
  if (blurOnProcessor()) {
    processorBlur(scene, W, H);
    bindComposeTarget();
    return;
  }
  sampling(FBO::TEXTURE(blurBuffer, 1), GL_NEAREST, CLAMP_TO_EDGE);
  sampling(FBO::TEXTURE(blurBuffer, 2), GL_NEAREST, CLAMP_TO_EDGE);
  const bool onePass = framebuffers() && blurSceneProgram.vertexShader != 0 && blurSceneProgram.fragmentShader != 0;
  if (onePass) verticalBlurWithScene(scene, W, H);
  else sceneThenVerticalBlur(scene, W, H);
  SHADER::USE(blurProgram);
  SHADER::SETVEC2(blurProgram, "ushift", VEC2(static_cast<float>(1.0 / bufferWidth), 0.0f));
  if (framebuffers()) glDrawBuffer(COLOR_ATTACHMENT1);
  texturedQuad(FBO::TEXTURE(blurBuffer, 1), W, H);
  SHADER::STOP();
  bindComposeTarget();
}

// The level's animated parameters at the frame's moment, before any of the frame's messages.
void playKeys() { ANIMATION::PLAY(*currentLevel, SIMCLOCK::LEVELSECONDS()); }

// Tools: their instances updated and drawn over the composed picture (messages 2, 7, 8, 9), or, with
// the level standing still, only drawn as they stand.
void toolPass(bool running) {
  VIEWSTATE& view = TOOLS::viewState;
  if (running) TOOLS::FRAME(&view);
  else TOOLS::DRAW(&view);
  glDisable(GL_SCISSOR_TEST);
  glFlush();
}

}  // namespace

bool SOFTWARERENDERER(const char* rendererName) {
  if (rendererName == nullptr) return false;
  for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (std::strstr(rendererName, name) != nullptr) return true;
  return false;
}

int64_t BUFFERSIDE(int32_t W, int32_t H) {
  int64_t side = 1;
  while (side < W || side < H) side *= 2;
  return side;
}

VIEWRECT FIT(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t W, int32_t H) {
  if (W <= 0 || H <= 0) {
    // No game area: an empty rectangle in the middle, and the buffers stay as they are.
    return VIEWRECT{TREE::ROUNDTOINT(right / 2.0), 0, 0, TREE::ROUNDTOINT(bottom / 2.0)};
  }
  const double sx = static_cast<double>(right) / W;
  const double sy = static_cast<double>(bottom) / H;
  const double s = sx > sy ? sy : sx;
  const int32_t width = TREE::ROUNDTOINT(W * s);
  const int32_t height = TREE::ROUNDTOINT(H * s);
  const int32_t x = TREE::ROUNDTOINT((right - width) / 2.0);
  const int32_t y = TREE::ROUNDTOINT((bottom - height) / 2.0);
  fitBuffers(W, H);
  return VIEWRECT{x, height, width, y};
}

VIEWRECT ZOOMED(int32_t right, int32_t bottom, int32_t W, int32_t H, const ZOOM& zoom) {
  if (W <= 0 || H <= 0 || !(zoom.scale > 0.0)) return FIT(0, 0, right, bottom, W, H);
  const int32_t width = TREE::ROUNDTOINT(W * zoom.scale);
  const int32_t height = TREE::ROUNDTOINT(H * zoom.scale);
  const int32_t x = TREE::ROUNDTOINT(right / 2.0 - zoom.centreX * zoom.scale);
  const int32_t y = TREE::ROUNDTOINT(bottom / 2.0 - zoom.centreY * zoom.scale);
  fitBuffers(W, H);
  return VIEWRECT{x, std::max(1, height), std::max(1, width), y};
}

namespace {

// The frame's start: the game's size, a clean GL state and the game area placed and told to the
// tools. False when no level is shown.
bool beginFrame(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t originX, int32_t originY,
                const ZOOM* zoom, int32_t& W, int32_t& H, VIEWRECT& rect) {
  if (currentLevel == nullptr) return false;
  W = TREE::GETINT(APP::document, "width");
  H = TREE::GETINT(APP::document, "hight");
  plainState();
  glViewport(originX, originY, right, bottom);
  rect = placeGame(left, top, right, bottom, W, H, zoom);
  return true;
}

}  // namespace

void REDRAW(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t originX, int32_t originY,
            const ZOOM* zoom) {
  int32_t W = 0, H = 0;
  VIEWRECT rect{};
  if (!beginFrame(left, top, right, bottom, originX, originY, zoom, W, H, rect)) return;
  if (!drawable(W, H)) {
    whiteMargins(originX, originY, right, bottom, VIEWRECT{0, 0, 0, 0});
    return;
  }
  whiteMargins(originX, originY, right, bottom, rect);
  compose(originX, originY, right, bottom, W, H, zoom != nullptr);
  toolPass(false);
}

void FRAME(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t originX, int32_t originY,
           const ZOOM* zoom) {
  int32_t W = 0, H = 0;
  VIEWRECT rect{};
  if (!beginFrame(left, top, right, bottom, originX, originY, zoom, W, H, rect)) return;
  if (composeTarget != 0) bindComposeTarget();  // new buffers leave the window bound

  // Without a game area (or buffers for it) there is nothing to show but white, and the tools'
  // channel volumes still reach the music.
  if (!drawable(W, H)) {
    whiteMargins(originX, originY, right, bottom, VIEWRECT{0, 0, 0, 0});
    endOfFrame();
    return;
  }
  whiteMargins(originX, originY, right, bottom, rect);

  // Paused, the picture stands: no trail pass, no particles, no glow pass and no message 2; the
  // tools draw their instances as they stand over the kept scene and glow. A step runs one frame.
  if (SIMCLOCK::PAUSED() && !SIMCLOCK::TAKESTEP()) {
    compose(originX, originY, right, bottom, W, H, zoom != nullptr);
    ended("compose");
    toolPass(false);
    ended("tools");
    endOfFrame();
    return;
  }

  playKeys();
  const FBO& scene = trailPass(W, H);
  ended("trail");
  particlePass();
  ended("particles");
  glowPass();
  ended("glow");
  blurPasses(scene, W, H);
  ended("blur");
  compose(originX, originY, right, bottom, W, H, zoom != nullptr);
  ended("compose");
  toolPass(true);
  ended("tools");
  endOfFrame();
}

void SIMULATE(bool trails) {
  if (currentLevel == nullptr) return;
  const int32_t W = TREE::GETINT(APP::document, "width");
  const int32_t H = TREE::GETINT(APP::document, "hight");
  if (W <= 0 || H <= 0) return;  // as FRAME: a game without a size does not run
  VIEWSTATE& view = TOOLS::viewState;
  view.gameWidth = static_cast<float>(W);
  view.gameHeight = static_cast<float>(H);
  playKeys();
  plainState();
  if (trails) fitBuffers(W, H);
  if (trails && drawable(W, H)) {
    trailPass(W, H);
    particlePass();
    FBO::UNBIND();
  } else {
    PARTICLES::ADVANCE();
  }
  // The tools still draw in their messages; an empty scissor box keeps every fragment away, so
  // what they cost is their own work, not the pictures'.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 0, 0);
  TOOLS::BLURPASS();
  TOOLS::FRAME(&view);
  glDisable(GL_SCISSOR_TEST);
  view.prevMouseX = view.mouseX;
  view.prevMouseY = view.mouseY;
  view.prevMouseButtons = view.mouseButtons;
}

void FRAMETO(uint32_t target, int32_t width, int32_t height) {
  composeTarget = target;
  if (target != 0) bindComposeTarget();
  FRAME(0, 0, width, height, 0, 0);
  composeTarget = 0;
  FBO::UNBIND();
}

void CLEARTRAILS() {
  preparedTrail = PREPAREDTRAIL{};
  if (framebuffers() && bufferWidth > 0) clearNewBuffers();
}

void RELEASE() {
  for (FBO& scene : sceneBuffers) FBO::DELETE(scene);
  FBO::DELETE(blurBuffer);
  bufferWidth = 0;
  bufferHeight = 0;
  current = 0;
  refusedSide = 0;
  preparedTrail = PREPAREDTRAIL{};
  fadeTable = FADETABLE{};
  blurWorkers.reset();
  for (std::vector<uint8_t>* bytes : {&sceneBytes, &glowBytes, &blurred}) std::vector<uint8_t>().swap(*bytes);
  SHADER::DELETE(blurProgram);
  SHADER::DELETE(trailProgram);
  SHADER::DELETE(blurSceneProgram);
}

int32_t CURRENTSIDE() { return bufferWidth == bufferHeight ? bufferWidth : 0; }

const FBO& SCENEBUFFER() { return sceneBuffers[current]; }

const FBO& BLURBUFFER() { return blurBuffer; }

}  // namespace RENDER
