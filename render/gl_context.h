#pragma once
// The GL set-up of the view: driver checks, log lines and the extension entry points. The SDL
// window and its context (platform/gl_window.h) exist and are current before INIT_GL runs.
#include <cstdint>
#include <functional>

#include "platform/gl_window.h"

// What the driver reports for GL_VERSION, GL_RENDERER, GL_VENDOR and
// GL_SHADING_LANGUAGE_VERSION; null counts as the empty text. glGetString in the program.
using GLDRIVERTEXT = std::function<const char*(uint32_t which)>;

// Logs the driver's version, renderer and vendor, checks for GL 2.0 and a shading language,
// fetches the shader and framebuffer entry points through lookup (SHADER::INIT, FBO::INIT) and
// ends with "GL Init finished", or "GL Init failed" when the error flag is set. Freed memory stays
// with the process from here on (platform::keepFreedMemoryForReuse): the driver's frames reuse it.
void INIT_GL(const platform::GlProcLookup& lookup);
void INIT_GL(const platform::GlProcLookup& lookup, const GLDRIVERTEXT& driverText);

// Asks lookup for the named entry point; when there is none, logs
// "glFunction "name" not found" and sets *failureMark (when given) to -1.
void* GLLOADFUNCTION(const platform::GlProcLookup& lookup, const char* name, int32_t* failureMark);

// The number at the start of a version text (digits with an optional fraction), 0 when the text
// does not start with one: "2.1 Mesa" gives 2.1, "1.10" gives 1.1.
double GLVERSIONNUMBER(const char* text);
