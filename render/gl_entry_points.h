#pragma once
// The shader-object and framebuffer-object entry points, fetched at run time by SHADER::INIT and
// FBO::INIT, with their support flags. They live in a namespace so that they never collide with
// the functions of the same names that libGL exports. Everything else the renderer calls is
// plain GL 1.x from <GL/gl.h>.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

namespace GLEXT {

// Names in the order they are fetched.
inline constexpr int SHADER_ENTRY_COUNT = 17;
inline constexpr int FRAMEBUFFER_ENTRY_COUNT = 12;
extern const char* const SHADER_ENTRY_NAMES[SHADER_ENTRY_COUNT];
extern const char* const FRAMEBUFFER_ENTRY_NAMES[FRAMEBUFFER_ENTRY_COUNT];

// Shader objects (null where the driver has none).
extern PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB;
extern PFNGLSHADERSOURCEPROC glShaderSource;
extern PFNGLGETSHADERSOURCEPROC glGetShaderSource;
extern PFNGLCOMPILESHADERPROC glCompileShader;
extern PFNGLDELETEOBJECTARBPROC glDeleteObjectARB;
extern PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB;
extern PFNGLATTACHOBJECTARBPROC glAttachObjectARB;
extern PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB;
extern PFNGLLINKPROGRAMPROC glLinkProgram;
extern PFNGLVALIDATEPROGRAMPROC glValidateProgram;
extern PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB;
extern PFNGLGETINFOLOGARBPROC glGetInfoLogARB;
extern PFNGLGETUNIFORMLOCATIONPROC glGetUniformLocation;
extern PFNGLUNIFORM1IPROC glUniform1i;
extern PFNGLUNIFORM1FPROC glUniform1f;
extern PFNGLUNIFORM2FVPROC glUniform2fv;
extern PFNGLUNIFORM3FVPROC glUniform3fv;

// Framebuffer objects (null where the driver has none).
extern PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT;
extern PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT;
extern PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT;
extern PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT;
extern PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorageEXT;
extern PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT;
extern PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT;
extern PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT;
extern PFNGLGENERATEMIPMAPEXTPROC glGenerateMipmapEXT;
extern PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT;
extern PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffersEXT;
extern PFNGLDRAWBUFFERSPROC glDrawBuffers;

// 0, or -1 once every entry point of the table was found.
extern int32_t shaderSupport;
extern int32_t framebufferSupport;
// GL_MAX_COLOR_ATTACHMENTS_EXT as the driver reports it; read only when framebufferSupport is set.
extern int32_t maxColorAttachments;

// Forgets every entry point and clears the flags (INIT_GL starts from here).
void RESET();

}  // namespace GLEXT
