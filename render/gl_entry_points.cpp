/*
 * Holds the run-time GL function pointers, the names they are looked up by and the flags that tell
 * whether each set is complete. SHADER::INIT fills the shader pointers from its name table by
 * position, and the functions in SHADER consult the flag before they call through a pointer. RESET
 * brings all of it back to the state at program start, which INIT_GL relies on before it checks a
 * new context.
 */
#include "render/gl_entry_points.h"

namespace GLEXT {

// SHADER::INIT takes these by index, 0 to 16, so the order is part of the contract: swapping two
// names would put an address into a pointer of another function type, and the cast there would
// hide it from the compiler.
const char* const SHADER_ENTRY_NAMES[SHADER_ENTRY_COUNT] = {
    "glCreateShaderObjectARB", "glShaderSource",        "glGetShaderSource",
    "glCompileShader",         "glDeleteObjectARB",     "glCreateProgramObjectARB",
    "glAttachObjectARB",       "glUseProgramObjectARB", "glLinkProgram",
    "glValidateProgram",       "glGetObjectParameterivARB", "glGetInfoLogARB",
    "glGetUniformLocation",    "glUniform1i",           "glUniform1f",
    "glUniform2fv",            "glUniform3fv",
};

// The array's size is fixed by its count constant. A name too many does not compile, but a name
// too few leaves a null at the end, which would then be passed to the lookup.
const char* const FRAMEBUFFER_ENTRY_NAMES[FRAMEBUFFER_ENTRY_COUNT] = {
    "glGenFramebuffersEXT",        "glBindFramebufferEXT",     "glGenRenderbuffersEXT",
    "glBindRenderbufferEXT",       "glRenderbufferStorageEXT", "glFramebufferRenderbufferEXT",
    "glFramebufferTexture2DEXT",   "glCheckFramebufferStatusEXT", "glGenerateMipmapEXT",
    "glDeleteFramebuffersEXT",     "glDeleteRenderbuffersEXT", "glDrawBuffers",
};

PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB = nullptr;
PFNGLSHADERSOURCEPROC glShaderSource = nullptr;
PFNGLGETSHADERSOURCEPROC glGetShaderSource = nullptr;
PFNGLCOMPILESHADERPROC glCompileShader = nullptr;
PFNGLDELETEOBJECTARBPROC glDeleteObjectARB = nullptr;
PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB = nullptr;
PFNGLATTACHOBJECTARBPROC glAttachObjectARB = nullptr;
PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB = nullptr;
PFNGLLINKPROGRAMPROC glLinkProgram = nullptr;
PFNGLVALIDATEPROGRAMPROC glValidateProgram = nullptr;
PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB = nullptr;
PFNGLGETINFOLOGARBPROC glGetInfoLogARB = nullptr;
PFNGLGETUNIFORMLOCATIONPROC glGetUniformLocation = nullptr;
PFNGLUNIFORM1IPROC glUniform1i = nullptr;
PFNGLUNIFORM1FPROC glUniform1f = nullptr;
PFNGLUNIFORM2FVPROC glUniform2fv = nullptr;
PFNGLUNIFORM3FVPROC glUniform3fv = nullptr;

PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT = nullptr;
PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT = nullptr;
PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT = nullptr;
PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT = nullptr;
PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorageEXT = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT = nullptr;
PFNGLGENERATEMIPMAPEXTPROC glGenerateMipmapEXT = nullptr;
PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT = nullptr;
PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffersEXT = nullptr;
PFNGLDRAWBUFFERSPROC glDrawBuffers = nullptr;

// Test this flag rather than single pointers: with one of the 17 names missing it stays 0,
// although the other sixteen pointers may be filled.
int32_t shaderSupport = 0;
int32_t framebufferSupport = 0;
int32_t maxColorAttachments = 0;

// Every pointer above needs its line here. INIT_GL can return before anything is fetched, and a
// pointer left out would then still hold an address from the older context. Only the pointers and
// flags are cleared; no GL object is deleted.
void RESET() {
  glCreateShaderObjectARB = nullptr;
  glShaderSource = nullptr;
  glGetShaderSource = nullptr;
  glCompileShader = nullptr;
  glDeleteObjectARB = nullptr;
  glCreateProgramObjectARB = nullptr;
  glAttachObjectARB = nullptr;
  glUseProgramObjectARB = nullptr;
  glLinkProgram = nullptr;
  glValidateProgram = nullptr;
  glGetObjectParameterivARB = nullptr;
  glGetInfoLogARB = nullptr;
  glGetUniformLocation = nullptr;
  glUniform1i = nullptr;
  glUniform1f = nullptr;
  glUniform2fv = nullptr;
  glUniform3fv = nullptr;
  glGenFramebuffersEXT = nullptr;
  glBindFramebufferEXT = nullptr;
  glGenRenderbuffersEXT = nullptr;
  glBindRenderbufferEXT = nullptr;
  glRenderbufferStorageEXT = nullptr;
  glFramebufferRenderbufferEXT = nullptr;
  glFramebufferTexture2DEXT = nullptr;
  glCheckFramebufferStatusEXT = nullptr;
  glGenerateMipmapEXT = nullptr;
  glDeleteFramebuffersEXT = nullptr;
  glDeleteRenderbuffersEXT = nullptr;
  glDrawBuffers = nullptr;
  shaderSupport = 0;
  framebufferSupport = 0;
  maxColorAttachments = 0;
}

}  // namespace GLEXT
