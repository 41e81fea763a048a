// The GL set-up: driver texts and checks, the entry-point tables and their flags, the real
// entry-point lookup, and the window behind it, all in a real context.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "gl_test_context.h"
#include "render/gl_context.h"
#include "render/gl_entry_points.h"
#include "test_support.h"

namespace {

using testsupport::GlTestContext;
using testsupport::LogCapture;

// Drives INIT_GL with callbacks for the entry-point lookup and the driver texts, then checks the
// log, the names asked for and the flags in GLEXT. INIT_GL logs and checks the texts first and
// fetches the shader and framebuffer tables only if they pass; each table then gets its own flag,
// -1 for usable and 0 for not. The closing log line reports failure for any error in the run, even
// one logged earlier, while the flags depend on the tables. The names are joined in fetch order,
// so an index below SHADER_ENTRY_COUNT belongs to the shader table.
std::vector<std::string> allEntryNames() {
  std::vector<std::string> names(GLEXT::SHADER_ENTRY_NAMES,
                                 GLEXT::SHADER_ENTRY_NAMES + GLEXT::SHADER_ENTRY_COUNT);
  names.insert(names.end(), GLEXT::FRAMEBUFFER_ENTRY_NAMES,
               GLEXT::FRAMEBUFFER_ENTRY_NAMES + GLEXT::FRAMEBUFFER_ENTRY_COUNT);
  return names;
}

// The comparison stops at the end of a shorter text, so "Ver" against "Version: " is simply false.
// An empty prefix matches every text.
bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Makes the context but leaves INIT_GL to each test, so that a test can pass its own callbacks.
// TearDown runs before the members are destroyed, so the entry points are forgotten while their
// context still exists.
class GlContextTest : public ::testing::Test {
 protected:
  void TearDown() override { GLEXT::RESET(); }
  GlTestContext context_;
};

TEST_F(GlContextTest, SuccessfulSetUpLogsDriverTextsInOrderAndSetsBothFlags) {
  LogCapture log;
  std::vector<std::string> asked;
  // Records each name before passing it on to the real lookup, which keeps the set-up working
  // while its order is observed.
  INIT_GL([&](const char* name) {
    asked.push_back(name);
    return platform::lookupGlEntryPoint(name);
  });

  const auto lines = log.lines();
  const auto messages = log.messages("INIT_GL");
  // Five lines in all and five from INIT_GL mean that nothing else logged anything, such as a
  // failed function load.
  ASSERT_EQ(5u, lines.size()) << log.text();
  ASSERT_EQ(5u, messages.size());
  EXPECT_TRUE(startsWith(messages[0], "Version: "));
  EXPECT_TRUE(startsWith(messages[1], "Renderer: "));
  EXPECT_TRUE(startsWith(messages[2], "Vendor: "));
  EXPECT_TRUE(startsWith(messages[3], "ShaderVersion: "));
  EXPECT_EQ("GL Init finished", messages[4]);
  for (const auto& line : lines) EXPECT_TRUE(startsWith(line, "[INFO ] ")) << line;
  // The driver's own texts, not placeholders.
  EXPECT_EQ("Version: " + std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))), messages[0]);
  EXPECT_GT(messages[1].size(), std::string("Renderer: ").size());

  EXPECT_EQ(-1, GLEXT::shaderSupport);
  EXPECT_EQ(-1, GLEXT::framebufferSupport);
  EXPECT_GE(GLEXT::maxColorAttachments, 1);
  EXPECT_EQ(0, LOG::HASERROR());
  // Every entry point of both tables, shader table first, each in table order.
  EXPECT_EQ(allEntryNames(), asked);
  EXPECT_NE(nullptr, GLEXT::glCreateShaderObjectARB);
  EXPECT_NE(nullptr, GLEXT::glUniform3fv);
  EXPECT_NE(nullptr, GLEXT::glGenFramebuffersEXT);
  EXPECT_NE(nullptr, GLEXT::glDrawBuffers);
}

TEST_F(GlContextTest, EachSingleMissingEntryPointIsNamedOnceAndFailsItsTable) {
  const auto names = allEntryNames();
  for (size_t missing = 0; missing < names.size(); ++missing) {
    SCOPED_TRACE(names[missing]);
    // A new capture each round keeps the messages of earlier rounds out of the exact comparison
    // below.
    LogCapture log;
    INIT_GL([&](const char* name) -> void* {
      if (names[missing] == name) return nullptr;
      return platform::lookupGlEntryPoint(name);
    });

    // Comparing the whole list shows that the missing name is reported once and that the other
    // names were found.
    EXPECT_EQ(std::vector<std::string>{"glFunction \"" + names[missing] + "\" not found"},
              log.messages("GLLOADFUNCTION"));
    const auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(startsWith(lines.back(), "[ERROR] ")) << lines.back();
    EXPECT_EQ("GL Init failed", log.messages("INIT_GL").back());
    EXPECT_EQ(0, log.count("GL Init finished"));

    // A gap in one table leaves the other usable. Index 0 gives shader 0 and framebuffer -1; index
    // SHADER_ENTRY_COUNT gives -1 and 0.
    const bool inShaderTable = missing < size_t(GLEXT::SHADER_ENTRY_COUNT);
    EXPECT_EQ(inShaderTable ? 0 : -1, GLEXT::shaderSupport);
    EXPECT_EQ(inShaderTable ? -1 : 0, GLEXT::framebufferSupport);
  }
}

// One pretended driver: a null text stands for a driver that gives none, and fetches tells whether
// its versions are good enough for the lookup to start.
struct DriverCase {
  const char* version;
  const char* shadingLanguage;
  std::vector<std::string> messages;  // INIT_GL lines in order
  bool fetches;
};

TEST_F(GlContextTest, VersionChecksStopBeforeAnythingIsFetched) {
  // The version is read from the start of the text, so "OpenGL 4.5" counts as 0 and is refused
  // like 1.5 or null. A shading language of null or 0.99 stops the set-up one step later, before
  // its own line is logged. The last case, 2.0 with 1.10, passes. A null vendor is logged as empty
  // text and does no harm.
  const std::vector<DriverCase> cases = {
      {"1.5 Old Driver", "1.10",
       {"Version: 1.5 Old Driver", "Renderer: R", "Vendor: ", "Version must be higher then 2.0.0",
        "GL Init failed"},
       false},
      {nullptr, "1.10",
       {"Version: ", "Renderer: R", "Vendor: ", "Version must be higher then 2.0.0", "GL Init failed"},
       false},
      {"OpenGL 4.5", "4.50",
       {"Version: OpenGL 4.5", "Renderer: R", "Vendor: ", "Version must be higher then 2.0.0",
        "GL Init failed"},
       false},
      {"2.1 Driver", nullptr,
       {"Version: 2.1 Driver", "Renderer: R", "Vendor: ", "No Shader on this hardware", "GL Init failed"},
       false},
      {"2.1 Driver", "0.99",
       {"Version: 2.1 Driver", "Renderer: R", "Vendor: ", "No Shader on this hardware", "GL Init failed"},
       false},
      {"2.0", "1.10 Shading",
       {"Version: 2.0", "Renderer: R", "Vendor: ", "ShaderVersion: 1.10 Shading", "GL Init finished"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "(null)");
    // Also clears the error state: the last case expects success although the five before it each
    // logged an error.
    LogCapture log;
    int asked = 0;
    // The second callback takes the place of the driver's own texts, while the lookup still goes
    // to the real context.
    INIT_GL(
        [&](const char* name) {
          ++asked;
          return platform::lookupGlEntryPoint(name);
        },
        [&](uint32_t which) -> const char* {
          switch (which) {
            case GL_VERSION: return c.version;
            case GL_RENDERER: return "R";
            case GL_VENDOR: return nullptr;
            case GL_SHADING_LANGUAGE_VERSION: return c.shadingLanguage;
          }
          return "unexpected";
        });
    EXPECT_EQ(c.messages, log.messages("INIT_GL"));
    // 29 is the size of both tables together; a refused driver must not cause a single lookup.
    EXPECT_EQ(c.fetches ? 29 : 0, asked);
    EXPECT_EQ(c.fetches ? -1 : 0, GLEXT::shaderSupport);
    EXPECT_EQ(c.fetches ? -1 : 0, GLEXT::framebufferSupport);
    EXPECT_EQ(c.fetches ? 0 : -1, LOG::HASERROR());
  }
}

TEST_F(GlContextTest, AnEarlierErrorInTheRunMakesTheSetUpFail) {
  LogCapture log;
  // Logged after the capture begins, so that the error is still standing when INIT_GL runs.
  LOG::ERROR("TREE.LOAD", "something went wrong before");
  INIT_GL(GlTestContext::lookup());
  // Both tables load all the same; only the closing line turns to failure, so the flags and that
  // line can disagree.
  EXPECT_EQ(-1, GLEXT::shaderSupport);
  EXPECT_EQ(-1, GLEXT::framebufferSupport);
  EXPECT_EQ("GL Init failed", log.messages("INIT_GL").back());
  EXPECT_EQ(0, log.count("GLLOADFUNCTION"));
}

TEST_F(GlContextTest, LoadFunctionMarksFailureOnlyWhenAsked) {
  LogCapture log;
  int32_t mark = 0;
  EXPECT_EQ(nullptr, GLLOADFUNCTION(GlTestContext::lookup(), "glNoSuchThingEXT", &mark));
  EXPECT_EQ(-1, mark);
  // Without a mark the result is still null and the message is still logged, which makes the count
  // below 2.
  EXPECT_EQ(nullptr, GLLOADFUNCTION(GlTestContext::lookup(), "glNoSuchThingEXT", nullptr));
  EXPECT_EQ(2, log.count("[GLLOADFUNCTION]: glFunction \"glNoSuchThingEXT\" not found"));

  // Back to 0, so that a -1 afterwards could only come from the successful call.
  mark = 0;
  EXPECT_NE(nullptr, GLLOADFUNCTION(GlTestContext::lookup(), "glShaderSource", &mark));
  EXPECT_EQ(0, mark);
}

TEST(GlVersionNumber, ReadsTheNumberAtTheStartOfTheText) {
  // The text is read as a decimal number, not as major and minor parts: "1.10" is 1.1. Reading
  // stops at the first character that does not fit, so "10.25x" is 10.25. A leading blank or
  // letter, an empty text and null all give 0, which INIT_GL treats as too old.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"2.1 Mesa 22.3.6", 2.1}, {"4.5 (Compatibility Profile) Mesa", 4.5}, {"1.5", 1.5},
      {"1.10", 1.1},            {"2", 2.0},  {"2.", 2.0},
      {"", 0.0},                {nullptr, 0.0}, {"OpenGL 2.0", 0.0},
      {" 2.0", 0.0},            {"10.25x", 10.25},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(c.value, GLVERSIONNUMBER(c.text)) << (c.text ? c.text : "(null)");
  }
}

TEST_F(GlContextTest, RealLookupAnswersOnlyWhatTheContextProvides) {
  // GLX itself hands out an address for any name that starts with "gl".
  ASSERT_NE(nullptr, SDL_GL_GetProcAddress("glNoSuchThingEXT"));
  // Null is what GLLOADFUNCTION reports as missing. An address for an unknown name would let the
  // set-up succeed with a function the context does not have.
  EXPECT_EQ(nullptr, platform::lookupGlEntryPoint("glNoSuchThingEXT"));
  EXPECT_EQ(nullptr, platform::lookupGlEntryPoint(""));
  for (const auto& name : allEntryNames()) {
    EXPECT_NE(nullptr, platform::lookupGlEntryPoint(name.c_str())) << name;
  }
  EXPECT_GE(platform::currentGlVersion(), 20);
}

TEST(GlLookupWithoutContext, AnswersNull) {
  {
    // The inner scope ends the context before the second lookup. Finding the name here first shows
    // that the later null comes from the lost context and not from the name.
    GlTestContext context;
    ASSERT_NE(nullptr, platform::lookupGlEntryPoint("glShaderSource"));
  }
  EXPECT_EQ(nullptr, platform::lookupGlEntryPoint("glShaderSource"));
  EXPECT_EQ(0, platform::currentGlVersion());
}

TEST_F(GlContextTest, WindowFollowsThePixelFormatRequest) {
  // 32 depth bits are asked for; the display gives its deepest when it has no 32.
  EXPECT_GE(context_.window().depthBits(), 16);
  EXPECT_GE(context_.window().colorBits(), 24);
  EXPECT_TRUE(context_.window().doubleBuffered());
  // drawableSize returns its results through these references; 256 is the size the test context
  // opens with when given none.
  int width = 0, height = 0;
  context_.window().drawableSize(width, height);
  EXPECT_EQ(256, width);
  EXPECT_EQ(256, height);
}

TEST(GlTestContextDeathTest, FailsLoudlyWithoutADisplay) {
  // This style runs the test program afresh for the child instead of continuing from a fork, so
  // threads and display state of earlier tests do not carry over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in a child process, so removing the display variables does not affect later
  // tests. Exit code 3 means the constructor threw; a context that opened anyway would end with 0
  // and fail the test.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        try {
          GlTestContext context;
        } catch (const std::exception&) {
          std::exit(3);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
