#pragma once
// GLSL programs made from a vertex and fragment shader pair on disk (N + ".GLVS", N + ".GLFS"),
// on the shader-object entry points. Every operation returns at once while
// GLEXT::shaderSupport is 0.
#include <cstdint>
#include <string>

#include "platform/gl_window.h"
#include "vecmath/vec_types.h"

struct SHADERPROGRAM {
  uint32_t program = 0;         // the linked program, 0 when none
  uint32_t vertexShader = 0;    // 0 when none
  uint32_t fragmentShader = 0;  // 0 when none
};

namespace SHADER {

inline constexpr uint32_t VERTEX_SHADER = 0x8B31;    // GL_VERTEX_SHADER
inline constexpr uint32_t FRAGMENT_SHADER = 0x8B30;  // GL_FRAGMENT_SHADER

// Fetches the 17 shader entry points in table order; sets GLEXT::shaderSupport to -1 when none
// is missing.
void INIT(const platform::GlProcLookup& lookup);

// Reads, compiles and links name + ".GLVS" and name + ".GLFS" into program. A missing file or a
// shader that does not compile is logged as an ERROR; the program is still created and linked,
// and whatever the linker reports is logged as INFO.
void COMPILE(SHADERPROGRAM& program, const std::string& name);

// Compiles one shader of type VERTEX_SHADER or FRAGMENT_SHADER; 0 (and an ERROR line with the
// label and the compiler's text) when it does not compile.
uint32_t COMPILESHADERSTRING(const std::string& source, uint32_t type, const std::string& label);

// A program linked from two sources held by the program itself; false (and the record all 0, with
// an ERROR line for a shader that does not compile or a program that does not link) when it
// cannot be used.
bool LINKSTRINGS(SHADERPROGRAM& program, const std::string& vertexSource, const std::string& fragmentSource,
                 const std::string& label);

void USE(const SHADERPROGRAM& program);
// Back to fixed-function drawing.
void STOP();
// Deletes the shaders and the program; the record is left all 0.
void DELETE(SHADERPROGRAM& program);
// Sets a vec2 uniform of the program, which must be in use.
void SETVEC2(const SHADERPROGRAM& program, const std::string& uniform, const VEC2& value);

}  // namespace SHADER
