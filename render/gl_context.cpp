/*
 * Readies a current GL context for the renderer: forgets the old entry points, logs what the
 * driver reports and turns back when a version text is missing or too low. Only past both checks
 * do SHADER::INIT and FBO::INIT look up their functions, so after an early return the pointers
 * stay null and the support flags 0. The driver's texts come through a function, which lets a
 * caller put its own in place of glGetString.
 */
#include "render/gl_context.h"

#include <GL/gl.h>

#include <cstdlib>
#include <string>

#include "foundation/log.h"
#include "render/fbo.h"
#include "render/gl_entry_points.h"
#include "render/shader.h"

namespace {

const char* const TAG = "INIT_GL";

std::string textOf(const char* text) { return text == nullptr ? std::string() : std::string(text); }

const char* glDriverText(uint32_t which) {
  return reinterpret_cast<const char*>(glGetString(static_cast<GLenum>(which)));
}

}  // namespace

// Reads digits from the left and stops at the first other character: "3.30" gives 3 + 0.3 + 0 =
// 3.3, ".5" gives 0.5. Null, a lone "." or leading letters give 0, which fails both checks in
// INIT_GL.
double GLVERSIONNUMBER(const char* text) {
  if (text == nullptr) return 0.0;
  const char* p = text;
  double whole = 0.0;
  bool anyDigit = false;
  while (*p >= '0' && *p <= '9') {
    whole = whole * 10.0 + (*p++ - '0');
    anyDigit = true;
  }
  double fraction = 0.0;
  if (*p == '.') {
    ++p;
    double scale = 0.1;
    while (*p >= '0' && *p <= '9') {
      fraction += (*p++ - '0') * scale;
      scale /= 10.0;
      anyDigit = true;
    }
  }
  return anyDigit ? whole + fraction : 0.0;
}

void* GLLOADFUNCTION(const platform::GlProcLookup& lookup, const char* name, int32_t* failureMark) {
  void* address = lookup ? lookup(name) : nullptr;
  if (address == nullptr) {
    LOG::ERROR("GLLOADFUNCTION", "glFunction " + LOG::QUOTED(name) + " not found");
    // Set on a miss but not put back on a hit, so one mark can gather the result of many lookups.
    if (failureMark != nullptr) *failureMark = -1;
  }
  return address;
}

void INIT_GL(const platform::GlProcLookup& lookup) { INIT_GL(lookup, glDriverText); }

void INIT_GL(const platform::GlProcLookup& lookup, const GLDRIVERTEXT& driverText) {
  // A second run (tests, a recreated context) must not keep entry points of an older context.
  GLEXT::RESET();
  platform::keepFreedMemoryForReuse();
  auto text = [&](uint32_t which) { return textOf(driverText ? driverText(which) : nullptr); };

  const std::string version = text(GL_VERSION);
  LOG::INFO(TAG, "Version: " + version);
  LOG::INFO(TAG, "Renderer: " + text(GL_RENDERER));
  LOG::INFO(TAG, "Vendor: " + text(GL_VENDOR));

  if (GLVERSIONNUMBER(version.c_str()) < 2.0) {
    LOG::ERROR(TAG, "Version must be higher then 2.0.0");
    LOG::ERROR(TAG, "GL Init failed");
    return;
  }

  const std::string shadingLanguage = text(GL_SHADING_LANGUAGE_VERSION);
  if (GLVERSIONNUMBER(shadingLanguage.c_str()) < 1.0) {
    LOG::ERROR(TAG, "No Shader on this hardware");
    LOG::ERROR(TAG, "GL Init failed");
    return;
  }
  LOG::INFO(TAG, "ShaderVersion: " + shadingLanguage);

  SHADER::INIT(lookup);
  FBO::INIT(lookup);

  if (LOG::HASERROR() != 0) {
    LOG::ERROR(TAG, "GL Init failed");
  } else {
    LOG::INFO(TAG, "GL Init finished");
  }
}
