// Shader programs in a real context: the shipped Blur and Schweif pairs, compiler and linker
// messages, missing files, and what the two programs do to a picture.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "gl_fixture.h"
#include "render/fbo.h"
#include "render/shader.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::GlTestContext;

constexpr GLenum LINK_STATUS = 0x8B82;      // GL_OBJECT_LINK_STATUS_ARB
constexpr GLenum CURRENT_PROGRAM = 0x8B8D;  // GL_CURRENT_PROGRAM
constexpr GLenum COLOR_ATTACHMENT0 = 0x8CE0;

const char* const PASS_VERTEX =
    "#version 110\nvoid main()\n{\n gl_TexCoord[0] = gl_MultiTexCoord0;\n gl_Position = ftransform();\n}\n";
const char* const WHITE_FRAGMENT = "#version 110\nvoid main() { gl_FragColor = vec4(1.0); }\n";

std::string shipped(const std::string& name) { return std::string(HALCYRA_SHADER_DIR) + name; }

GLint currentProgram() {
  GLint program = -1;
  glGetIntegerv(CURRENT_PROGRAM, &program);
  return program;
}

// A size x size RGBA texture, linear and clamped like the renderer's, from bytes bottom row first.
GLuint makeTexture(int size, const Bytes& rgba) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// Draws the source texture as one full quad through the program (already in use) into
// attachment k of the framebuffer, as the renderer's passes do.
void drawPass(const FBO& target, int attachment, GLuint source) {
  FBO::BIND(target);
  GLenum buffer = COLOR_ATTACHMENT0 + GLenum(attachment);
  GLEXT::glDrawBuffers(1, &buffer);
  testsupport::GlTestContext::drawInPixels(target.width, target.height);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, source);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(float(target.width), 0);
  glTexCoord2f(1, 1);
  glVertex2f(float(target.width), float(target.height));
  glTexCoord2f(0, 1);
  glVertex2f(0, float(target.height));
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  FBO::UNBIND();
}

class ShaderTest : public GlFixture {
 protected:
  // Writes name.GLVS and name.GLFS (either may be left out) and gives the program name.
  std::string writePair(const std::string& name, const char* vertex, const char* fragment) {
    const std::string base = dir_.file(name);
    if (vertex != nullptr) testsupport::writeFile(base + ".GLVS", vertex);
    if (fragment != nullptr) testsupport::writeFile(base + ".GLFS", fragment);
    return base;
  }
  testsupport::TempDir dir_;
};

TEST_F(ShaderTest, ShippedPairsCompileAndLinkWithoutComplaint) {
  for (const char* name : {"Blur", "BlurScene", "Schweif"}) {
    SCOPED_TRACE(name);
    SHADERPROGRAM program;
    SHADER::COMPILE(program, shipped(name));
    EXPECT_NE(0u, program.vertexShader);
    EXPECT_NE(0u, program.fragmentShader);
    ASSERT_NE(0u, program.program);
    GLint linked = 0;
    GLEXT::glGetObjectParameterivARB(program.program, LINK_STATUS, &linked);
    EXPECT_EQ(1, linked);
    SHADER::DELETE(program);
  }
  EXPECT_EQ(0, LOG::HASERROR());
  // A clean link leaves an empty information text, which gives no line at all.
  EXPECT_TRUE(log().lines().empty()) << log().text();
}

TEST_F(ShaderTest, EverySourceLineReachesTheCompilerFollowedByCrLf) {
  // The last line has no line end and the middle one ends in CR LF already.
  const std::string name = writePair("three", "#version 110\nvoid main()\r\n{ gl_Position = ftransform(); }",
                                     WHITE_FRAGMENT);
  SHADERPROGRAM program;
  SHADER::COMPILE(program, name);
  ASSERT_NE(0u, program.vertexShader);
  char source[256] = {};
  GLsizei length = 0;
  GLEXT::glGetShaderSource(program.vertexShader, sizeof source, &length, source);
  EXPECT_EQ("#version 110\r\nvoid main()\r\n{ gl_Position = ftransform(); }\r\n", std::string(source, length));
  SHADER::DELETE(program);
}

TEST_F(ShaderTest, ABrokenShaderLogsItsLabelAndTheCompilersText) {
  const std::string name = writePair("broken", PASS_VERTEX, "#version 110\nvoid main() { gl_FragColor = nonsense; }\n");
  SHADERPROGRAM program;
  SHADER::COMPILE(program, name);
  EXPECT_NE(0u, program.vertexShader);
  EXPECT_EQ(0u, program.fragmentShader);
  EXPECT_NE(0u, program.program);  // still made and linked
  EXPECT_EQ(-1, LOG::HASERROR());

  // One ERROR line (the only line: the vertex shader and the link were clean) whose message
  // runs over several lines: label, ":", CR LF, then the compiler's text.
  const std::string text = log().text();
  const std::string message = "[SHADER.COMPILESHADERSTRING]: " + name + " Fragment Shader:\r\n";
  EXPECT_EQ(0u, text.find("[ERROR] ")) << text;
  const size_t at = text.find(message);
  ASSERT_NE(std::string::npos, at) << text;
  EXPECT_EQ(std::string::npos, text.substr(0, at).find("\r\n")) << text;
  // The compiler's own words follow, naming what it did not understand.
  const std::string compilerText = text.substr(at + message.size());
  EXPECT_NE(std::string::npos, compilerText.find("nonsense")) << compilerText;
  EXPECT_EQ(1, log().count("[ERROR]"));
  SHADER::DELETE(program);

  testsupport::LogCapture again;
  EXPECT_EQ(0u, SHADER::COMPILESHADERSTRING("void main() { oops }", SHADER::VERTEX_SHADER, "Label X"));
  EXPECT_NE(std::string::npos, again.text().find("[SHADER.COMPILESHADERSTRING]: Label X:\r\n"));
}

TEST_F(ShaderTest, MissingFilesAreReportedAndTheProgramIsStillMade) {
  const struct {
    const char* name;
    const char* vertex;
    const char* fragment;
    std::vector<std::string> missing;
  } cases[] = {
      {"novertex", nullptr, WHITE_FRAGMENT, {".GLVS"}},
      {"nofragment", PASS_VERTEX, nullptr, {".GLFS"}},
      {"nothing", nullptr, nullptr, {".GLVS", ".GLFS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture caseLog;
    const std::string name = writePair(c.name, c.vertex, c.fragment);
    SHADERPROGRAM program;
    SHADER::COMPILE(program, name);
    std::vector<std::string> expected;
    for (const auto& ending : c.missing) expected.push_back("File \"" + name + ending + "\" not found");
    EXPECT_EQ(expected, caseLog.messages("SHADER.COMPILE")) << caseLog.text();
    EXPECT_EQ(c.vertex != nullptr, program.vertexShader != 0);
    EXPECT_EQ(c.fragment != nullptr, program.fragmentShader != 0);
    EXPECT_NE(0u, program.program);
    EXPECT_EQ(-1, LOG::HASERROR());
    EXPECT_EQ(0u, GlTestContext::takeGlError());
    SHADER::DELETE(program);
  }
}

TEST_F(ShaderTest, WhatTheLinkerSaysIsLoggedAsInfoNotError) {
  // The fragment shader reads a varying that the vertex shader never writes.
  const std::string name = writePair(
      "unlinked", PASS_VERTEX, "#version 110\nvarying vec4 glow;\nvoid main() { gl_FragColor = glow; }\n");
  SHADERPROGRAM program;
  SHADER::COMPILE(program, name);
  EXPECT_EQ(0, LOG::HASERROR()) << log().text();
  const std::string text = log().text();
  EXPECT_EQ(0u, text.find("[INFO ] ")) << text;
  EXPECT_NE(std::string::npos, text.find("[SHADER.COMPILE]: " + name + ":\r\n")) << text;
  EXPECT_NE(std::string::npos, text.find("glow")) << text;
  SHADER::DELETE(program);
}

TEST_F(ShaderTest, UseStopAndDeleteSwitchAndFreeTheProgram) {
  const std::string name = writePair("white", PASS_VERTEX, WHITE_FRAGMENT);
  SHADERPROGRAM program;
  SHADER::COMPILE(program, name);
  ASSERT_NE(0u, program.program);
  SHADER::USE(program);
  EXPECT_EQ(GLint(program.program), currentProgram());
  SHADER::STOP();
  EXPECT_EQ(0, currentProgram());

  auto isProgram = reinterpret_cast<GLboolean (*)(GLuint)>(SDL_GL_GetProcAddress("glIsProgram"));
  auto isShader = reinterpret_cast<GLboolean (*)(GLuint)>(SDL_GL_GetProcAddress("glIsShader"));
  const SHADERPROGRAM before = program;
  SHADER::DELETE(program);
  EXPECT_FALSE(isProgram(before.program));
  EXPECT_FALSE(isShader(before.vertexShader));
  EXPECT_FALSE(isShader(before.fragmentShader));
  EXPECT_EQ(0u, program.program);
  EXPECT_EQ(0u, program.vertexShader);
  EXPECT_EQ(0u, program.fragmentShader);
  EXPECT_EQ(0u, GlTestContext::takeGlError());
}

TEST_F(ShaderTest, WithoutShaderSupportNothingHappens) {
  const std::string name = writePair("white", PASS_VERTEX, WHITE_FRAGMENT);
  SHADERPROGRAM program;
  SHADER::COMPILE(program, name);
  ASSERT_NE(0u, program.program);
  SHADER::USE(program);

  GLEXT::shaderSupport = 0;
  SHADERPROGRAM untouched;
  SHADER::COMPILE(untouched, name);
  SHADER::COMPILE(untouched, dir_.file("missing"));
  EXPECT_EQ(0u, untouched.program);
  EXPECT_EQ(0u, untouched.vertexShader);
  EXPECT_EQ(0u, untouched.fragmentShader);
  EXPECT_EQ(0u, SHADER::COMPILESHADERSTRING(PASS_VERTEX, SHADER::VERTEX_SHADER, "x"));
  SHADER::STOP();
  SHADER::SETVEC2(program, "ushift", VEC2(1, 2));
  SHADER::DELETE(program);
  EXPECT_EQ(GLint(program.program), currentProgram());
  EXPECT_NE(0u, program.program);
  EXPECT_TRUE(log().lines().empty()) << log().text();

  GLEXT::shaderSupport = -1;
  SHADER::STOP();
  SHADER::DELETE(program);
}

// Red channel of every texel of an RGBA picture.
std::vector<int> reds(const Bytes& rgba) {
  std::vector<int> out;
  for (size_t i = 0; i < rgba.size(); i += 4) out.push_back(rgba[i]);
  return out;
}

TEST_F(ShaderTest, BlurSpreadsOneBrightTexelAlongUshiftOnly) {
  constexpr int SIZE = 16;
  Bytes source(SIZE * SIZE * 4, 0);
  const int centre = 8 * SIZE + 8;
  for (int c = 0; c < 4; ++c) source[centre * 4 + c] = 255;
  const GLuint picture = makeTexture(SIZE, source);

  SHADERPROGRAM blur;
  SHADER::COMPILE(blur, shipped("Blur"));
  FBO target;
  FBO::CREATE(target, SIZE, SIZE);
  FBO::NEWTEXTURE(target);
  FBO::UNBIND();

  const struct {
    const char* direction;
    VEC2 shift;
    int step;  // texel index step along the shift
  } cases[] = {{"horizontal", VEC2(1.0f / SIZE, 0), 1}, {"vertical", VEC2(0, 1.0f / SIZE), SIZE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    SHADER::USE(blur);
    SHADER::SETVEC2(blur, "ushift", c.shift);
    drawPass(target, 0, picture);
    SHADER::STOP();
    int w = 0, h = 0;
    const std::vector<int> red = reds(GlTestContext::readTexture(FBO::TEXTURE(target, 1), w, h));

    // Along the shift: highest in the middle, falling off evenly to both sides, reaching at
    // least four texels, with nearly all the light kept.
    int sum = red[centre];
    for (int d = 1; d <= 4; ++d) {
      EXPECT_EQ(red[centre + d * c.step], red[centre - d * c.step]) << d;
      EXPECT_GT(red[centre + d * c.step], 0) << d;
      EXPECT_LT(red[centre + d * c.step], red[centre + (d - 1) * c.step]) << d;
      sum += 2 * red[centre + d * c.step];
    }
    EXPECT_LT(red[centre], 128);
    EXPECT_NEAR(255, sum, 8);
    // Nothing leaks across the shift.
    const int across = c.step == 1 ? SIZE : 1;
    EXPECT_EQ(0, red[centre + across]);
    EXPECT_EQ(0, red[centre - across]);
  }
  FBO::DELETE(target);
  SHADER::DELETE(blur);
  glDeleteTextures(1, &picture);
  EXPECT_EQ(0, log().count("[ERROR]")) << log().text();
}

TEST_F(ShaderTest, SchweifDarkensItsPictureAndTrailsAreGoneWithinASecond) {
  constexpr int SIZE = 8;
  Bytes source;
  for (int i = 0; i < SIZE * SIZE; ++i) source.insert(source.end(), {255, 200, 40, 255});
  const GLuint picture = makeTexture(SIZE, source);

  SHADERPROGRAM trail;
  SHADER::COMPILE(trail, shipped("Schweif"));
  FBO target;
  FBO::CREATE(target, SIZE, SIZE);
  FBO::NEWTEXTURE(target);
  FBO::NEWTEXTURE(target);
  FBO::UNBIND();

  SHADER::USE(trail);
  drawPass(target, 0, picture);
  int w = 0, h = 0;
  const Bytes once = GlTestContext::readTexture(FBO::TEXTURE(target, 1), w, h);
  // Darker in every channel, yet still clearly visible after one frame.
  for (int c = 0; c < 3; ++c) {
    EXPECT_LT(once[c], source[c]) << c;
    EXPECT_GT(once[c], source[c] * 0.8) << c;
  }

  // Frame after frame (the two textures take turns), 60 frames at 60 per second.
  int from = 1;
  for (int frame = 1; frame < 60; ++frame) {
    drawPass(target, from == 1 ? 1 : 0, FBO::TEXTURE(target, from));
    from = from == 1 ? 2 : 1;
  }
  SHADER::STOP();
  const Bytes faded = GlTestContext::readTexture(FBO::TEXTURE(target, from), w, h);
  for (size_t i = 0; i < faded.size(); ++i) {
    if (i % 4 == 3) continue;  // alpha
    ASSERT_EQ(0, faded[i]) << i;
  }

  FBO::DELETE(target);
  SHADER::DELETE(trail);
  glDeleteTextures(1, &picture);
  EXPECT_EQ(0, log().count("[ERROR]")) << log().text();
}

}  // namespace
