// Off-screen framebuffers in a real context: drawing into their textures, the texture list,
// the attachment limit, deletion, and doing nothing without the extension.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "gl_fixture.h"
#include "render/fbo.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::GlTestContext;

// Fixture tests of FBO against live GL state, texture contents and the captured log. The usual
// path is CREATE, which makes the framebuffer, NEWTEXTURE once per colour attachment, then drawing
// or queries, then UNBIND and DELETE. NEWTEXTURE leaves its framebuffer and texture bound, so the
// tests unbind before they delete. Limits, support flags and function pointers live in GLEXT and
// are shared by all records; some tests overwrite them, and the fixture calls GLEXT::RESET after
// each test.
constexpr GLenum COLOR_ATTACHMENT0 = 0x8CE0;

// Fills the viewport with one colour in a 0..1 projection.
void fill(float r, float g, float b) {
  // With both axes running from 0 to 1, the unit quad covers the whole viewport whatever its size.
  // Both matrices are overwritten, and the modelview matrix stays selected.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(r, g, b);
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
  glVertex2f(1, 1);
  glVertex2f(0, 1);
  glEnd();
}

// Gives the bytes a uniformly coloured texture should read back as: for 32 x 16 pixels, 512 copies
// of four bytes, 2048 in all. Comparing vectors checks the length too.
Bytes solid(size_t pixels, Bytes rgba) {
  Bytes out;
  for (size_t i = 0; i < pixels; ++i) out.insert(out.end(), rgba.begin(), rgba.end());
  return out;
}

using FboTest = GlFixture;

TEST_F(FboTest, DrawingGoesIntoTheSelectedTexture) {
  FBO fbo;
  FBO::CREATE(fbo, 32, 16);
  FBO::NEWTEXTURE(fbo);
  FBO::NEWTEXTURE(fbo);
  ASSERT_EQ(2, fbo.textureCount);
  ASSERT_NE(0u, fbo.framebuffer);
  EXPECT_EQ(32, FBO::WIDTH(fbo));
  EXPECT_EQ(16, FBO::HEIGHT(fbo));

  FBO::BIND(fbo);
  glViewport(0, 0, 32, 16);
  // The draw buffer choice belongs to the bound framebuffer, so it has to follow BIND.
  // glDrawBuffers takes a pointer to a list, hence the variable.
  GLenum first = COLOR_ATTACHMENT0;
  GLEXT::glDrawBuffers(1, &first);
  fill(1, 0, 0);
  GLenum second = COLOR_ATTACHMENT0 + 1;
  GLEXT::glDrawBuffers(1, &second);
  fill(0, 1, 0);
  FBO::UNBIND();
  // Starts at a value that is no framebuffer name, so a query that writes nothing cannot pass for
  // the window's 0.
  GLint bound = -1;
  glGetIntegerv(0x8CA6 /* GL_FRAMEBUFFER_BINDING_EXT */, &bound);
  EXPECT_EQ(0, bound);

  int w = 0, h = 0;
  // Attachments count from 0 but TEXTURE counts from 1, so attachment 0 is texture 1. It is read
  // after the green fill, which shows that the second fill left the first texture alone.
  EXPECT_EQ(solid(32 * 16, {255, 0, 0, 255}), GlTestContext::readTexture(FBO::TEXTURE(fbo, 1), w, h));
  EXPECT_EQ(32, w);
  EXPECT_EQ(16, h);
  EXPECT_EQ(solid(32 * 16, {0, 255, 0, 255}), GlTestContext::readTexture(FBO::TEXTURE(fbo, 2), w, h));

  FBO::DELETE(fbo);
  EXPECT_EQ(0u, GlTestContext::takeGlError());
  EXPECT_TRUE(log().lines().empty()) << log().text();
}

TEST_F(FboTest, NewTextureIsClampedLinearAndStaysBound) {
  FBO fbo;
  FBO::CREATE(fbo, 8, 8);
  FBO::NEWTEXTURE(fbo);
  GLint value = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
  EXPECT_EQ(GLint(FBO::TEXTURE(fbo, 1)), value);
  // The framebuffer is still bound as well, so a caller must UNBIND before drawing to the window
  // again.
  glGetIntegerv(0x8CA6 /* GL_FRAMEBUFFER_BINDING_EXT */, &value);
  EXPECT_EQ(GLint(fbo.framebuffer), value);
  const struct {
    GLenum parameter;
    GLint expected;
  } parameters[] = {{GL_TEXTURE_WRAP_S, GL_CLAMP},
                    {GL_TEXTURE_WRAP_T, GL_CLAMP},
                    {GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                    {GL_TEXTURE_MAG_FILTER, GL_LINEAR}};
  for (const auto& p : parameters) {
    // Reads whichever texture is bound, so this loop and the level query below depend on the
    // binding checked above.
    glGetTexParameteriv(GL_TEXTURE_2D, p.parameter, &value);
    EXPECT_EQ(p.expected, value) << std::hex << p.parameter;
  }
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
  EXPECT_EQ(GL_MODULATE, value);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
  EXPECT_EQ(GL_RGBA, value);
  FBO::UNBIND();
  FBO::DELETE(fbo);
}

TEST_F(FboTest, TextureIndexIsOneBasedUpToTheCount) {
  FBO fbo;
  FBO::CREATE(fbo, 4, 4);
  FBO::NEWTEXTURE(fbo);
  FBO::NEWTEXTURE(fbo);
  // With two textures, 1 and 2 give names; 0, negatives, 3 (one past the count) and both ends of
  // the 32-bit range give 0. The lowest value is written as a subtraction because 2147483648 does
  // not fit an int.
  const struct {
    int32_t index;
    uint32_t expected;
  } cases[] = {{1, fbo.textures[0]}, {2, fbo.textures[1]}, {0, 0},     {-1, 0},
               {3, 0},               {-2147483647 - 1, 0}, {2147483647, 0}};
  // Names that are non-zero and different make the table able to tell a right answer from a
  // refused index or a swapped one.
  ASSERT_NE(0u, fbo.textures[0]);
  ASSERT_NE(0u, fbo.textures[1]);
  ASSERT_NE(fbo.textures[0], fbo.textures[1]);
  for (const auto& c : cases) EXPECT_EQ(c.expected, FBO::TEXTURE(fbo, c.index)) << c.index;
  FBO::UNBIND();
  FBO::DELETE(fbo);
}

TEST_F(FboTest, OneTextureMoreThanTheDriverAllowsFails) {
  // Taken from the running driver, so the number of textures made here varies between machines.
  const int32_t limit = GLEXT::maxColorAttachments;
  ASSERT_GE(limit, 1);
  FBO fbo;
  FBO::CREATE(fbo, 4, 4);
  for (int32_t k = 0; k < limit; ++k) FBO::NEWTEXTURE(fbo);
  EXPECT_EQ(limit, fbo.textureCount);
  EXPECT_TRUE(log().lines().empty()) << log().text();
  FBO::NEWTEXTURE(fbo);
  // The refused call adds nothing to the list; it logs one error and leaves no GL error behind.
  EXPECT_EQ(limit, fbo.textureCount);
  EXPECT_EQ(std::vector<std::string>{"FBO Texture Create Failed"}, log().messages("FBO.NEWTEXTURE"));
  EXPECT_EQ(-1, LOG::HASERROR());
  EXPECT_EQ(0u, GlTestContext::takeGlError());
  FBO::UNBIND();
  FBO::DELETE(fbo);
}

TEST_F(FboTest, ADriverWithOneAttachmentRefusesTheBlurBuffersSecondTexture) {
  // Lowered after the set-up, so the refusal shows that NEWTEXTURE consults this value when it is
  // called.
  GLEXT::maxColorAttachments = 1;
  FBO blur;
  FBO::CREATE(blur, 16, 16);
  FBO::NEWTEXTURE(blur);
  FBO::NEWTEXTURE(blur);
  EXPECT_EQ(1, blur.textureCount);
  EXPECT_EQ(0u, FBO::TEXTURE(blur, 2));
  EXPECT_EQ(1, log().count("[FBO.NEWTEXTURE]: FBO Texture Create Failed"));
  FBO::UNBIND();
  FBO::DELETE(blur);
}

TEST_F(FboTest, NewTextureOnARecordThatWasNeverCreatedFails) {
  FBO fbo;
  // A record without a framebuffer is refused with the same message as one that is full, and its
  // count stays 0.
  FBO::NEWTEXTURE(fbo);
  EXPECT_EQ(0, fbo.textureCount);
  EXPECT_EQ(1, log().count("[FBO.NEWTEXTURE]: FBO Texture Create Failed"));
}

TEST_F(FboTest, DeleteFreesEverythingOnceAndLeavesTheRecordEmpty) {
  FBO first;
  FBO::CREATE(first, 8, 8);
  FBO::NEWTEXTURE(first);
  // Kept aside because DELETE empties the list, after which TEXTURE can no longer give the name.
  const uint32_t oldTexture = FBO::TEXTURE(first, 1);
  FBO::UNBIND();
  FBO::DELETE(first);
  EXPECT_EQ(0u, first.framebuffer);
  EXPECT_EQ(0, first.textureCount);
  EXPECT_EQ(0u, FBO::TEXTURE(first, 1));
  EXPECT_FALSE(glIsTexture(oldTexture));
  // The size outlives DELETE; only the GL names and the count are cleared.
  EXPECT_EQ(8, FBO::WIDTH(first));

  // Someone else now owns a texture of the old name (binding an unused name makes one);
  // deleting the first record again must not take it away.
  glBindTexture(GL_TEXTURE_2D, oldTexture);
  const uint8_t texel[4] = {1, 2, 3, 4};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glBindTexture(GL_TEXTURE_2D, 0);
  ASSERT_TRUE(glIsTexture(oldTexture));
  // The record no longer holds any names, so this second DELETE has nothing to free and the new
  // owner's texture survives.
  FBO::DELETE(first);
  EXPECT_TRUE(glIsTexture(oldTexture));
  EXPECT_EQ(0u, GlTestContext::takeGlError());
}

TEST_F(FboTest, ANullFramebufferNameIsReportedAndBindsTheWindow) {
  // Saved so that the real function can be put back directly after CREATE, before any expectation
  // runs.
  auto realGen = GLEXT::glGenFramebuffersEXT;
  // Hands out 0 for every name asked for, which is how a failed creation looks to CREATE. A lambda
  // without captures converts to the plain function pointer needed here.
  GLEXT::glGenFramebuffersEXT = [](GLsizei n, GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) names[i] = 0;
  };
  FBO fbo;
  FBO::CREATE(fbo, 8, 8);
  GLEXT::glGenFramebuffersEXT = realGen;
  EXPECT_EQ(0u, fbo.framebuffer);
  EXPECT_EQ(std::vector<std::string>{"Framebufferobject create failed"}, log().messages("FBO.CREATE"));
  GLint bound = -1;
  glGetIntegerv(0x8CA6 /* GL_FRAMEBUFFER_BINDING_EXT */, &bound);
  EXPECT_EQ(0, bound);
}

TEST_F(FboTest, WithoutTheExtensionNothingHappens) {
  // 0 means unsupported and -1 supported; the entry points themselves stay loaded, so the flag
  // alone has to stop the calls.
  GLEXT::framebufferSupport = 0;
  GLint textureBefore = 0;
  // Takes one texture name as a marker. The check below needs a driver that hands out names in
  // sequence.
  glGenTextures(1, reinterpret_cast<GLuint*>(&textureBefore));

  FBO fbo;
  FBO::CREATE(fbo, 64, 64);
  FBO::NEWTEXTURE(fbo);
  FBO::BIND(fbo);
  FBO::UNBIND();
  FBO::DELETE(fbo);
  EXPECT_EQ(0u, fbo.framebuffer);
  EXPECT_EQ(0, fbo.textureCount);
  EXPECT_TRUE(fbo.textures.empty());
  EXPECT_EQ(0, FBO::WIDTH(fbo));
  EXPECT_EQ(0u, FBO::TEXTURE(fbo, 1));
  EXPECT_TRUE(log().lines().empty()) << log().text();

  // No texture was made in between: the next name follows the one taken above.
  GLuint next = 0;
  glGenTextures(1, &next);
  EXPECT_EQ(GLuint(textureBefore) + 1, next);

  // The stored size is still given without the extension.
  fbo.width = 12;
  // Written straight into the record, since CREATE stores no size while the flag is 0.
  fbo.height = 34;
  EXPECT_EQ(12, FBO::WIDTH(fbo));
  EXPECT_EQ(34, FBO::HEIGHT(fbo));
}

}  // namespace
