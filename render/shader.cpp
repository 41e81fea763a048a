/*
 * Fetches the shader entry points, builds programs from files or from strings, and selects, feeds
 * and deletes them. INIT has to run first with a current context, because the other public
 * functions return early until it has set the support flag. Both ways of building pass through
 * COMPILESHADERSTRING, which yields a handle or 0. COMPILE keeps whatever program was created,
 * while LINKSTRINGS keeps only one that linked. The handles belong to the caller's SHADERPROGRAM
 * until DELETE.
 */
#include "render/shader.h"

#include <fstream>
#include <vector>

#include "foundation/log.h"
#include "foundation/path_text.h"
#include "render/gl_context.h"
#include "render/gl_entry_points.h"

namespace SHADER {

namespace {

constexpr GLenum COMPILE_STATUS = 0x8B81;   // GL_OBJECT_COMPILE_STATUS_ARB
constexpr GLenum LINK_STATUS = 0x8B82;      // GL_OBJECT_LINK_STATUS_ARB
constexpr GLenum INFO_LOG_LENGTH = 0x8B84;  // GL_OBJECT_INFO_LOG_LENGTH_ARB
const char* const CRLF = "\r\n";

// The flag is all or nothing, so code past this check calls the entry points without testing each
// pointer for null.
bool supported() { return GLEXT::shaderSupport != 0; }

// Entry is deduced from the pointer variable, so the untyped address is cast to exactly that
// variable's signature.
template <class Entry>
void load(const platform::GlProcLookup& lookup, Entry& entry, const char* name, int32_t* failed) {
  entry = reinterpret_cast<Entry>(GLLOADFUNCTION(lookup, name, failed));
}

// The information text of a shader or program; empty when its length (which counts the closing
// zero byte) is 1 or less.
std::string infoText(GLhandleARB object) {
  GLint length = 0;
  GLEXT::glGetObjectParameterivARB(object, INFO_LOG_LENGTH, &length);
  if (length <= 1) return std::string();
  // One element more than the reported length, all zero: a text of 5 characters reports 6, gets a
  // buffer of 7 and should come back with written at 5.
  std::vector<GLcharARB> text(size_t(length) + 1, 0);
  GLsizei written = 0;
  GLEXT::glGetInfoLogARB(object, length, &written, text.data());
  // A count outside the buffer is taken as no text, so the string below cannot read past the end.
  if (written < 0 || written > length) written = 0;
  return std::string(text.data(), size_t(written));
}

// Every line of the file followed by CR LF; false when the file cannot be opened.
bool readSource(const std::string& fileName, std::string& source) {
  // Binary mode leaves line ends untouched on each platform, and the loop evens them out: "a\nb"
  // becomes "a\r\nb\r\n". An empty file still succeeds, with empty source.
  std::ifstream in(PATHTEXT::PATH(fileName), std::ios::binary);
  if (!in) return false;
  source.clear();
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // files saved with CR LF
    source += line;
    source += CRLF;
  }
  return true;
}

// Compiles fileName into shader, or logs that it is missing and leaves shader as it was.
void compileFile(const std::string& fileName, uint32_t type, const std::string& label, uint32_t& shader) {
  std::string source;
  if (!readSource(fileName, source)) {
    LOG::ERROR("SHADER.COMPILE", "File " + LOG::QUOTED(fileName) + " not found");
    return;
  }
  // Unlike a missing file, a failed compile does overwrite the handle, with 0.
  shader = COMPILESHADERSTRING(source, type, label);
}

}  // namespace

void INIT(const platform::GlProcLookup& lookup) {
  using namespace GLEXT;
  // One mark collects the result of all the loads. A miss does not stop the sequence, so each
  // missing name gets its own log line.
  int32_t failed = 0;
  const char* const* names = SHADER_ENTRY_NAMES;
  // The index must match the name's place in SHADER_ENTRY_NAMES; a shifted one would store a
  // function under another's signature.
  load(lookup, glCreateShaderObjectARB, names[0], &failed);
  load(lookup, glShaderSource, names[1], &failed);
  load(lookup, glGetShaderSource, names[2], &failed);
  load(lookup, glCompileShader, names[3], &failed);
  load(lookup, glDeleteObjectARB, names[4], &failed);
  load(lookup, glCreateProgramObjectARB, names[5], &failed);
  load(lookup, glAttachObjectARB, names[6], &failed);
  load(lookup, glUseProgramObjectARB, names[7], &failed);
  load(lookup, glLinkProgram, names[8], &failed);
  load(lookup, glValidateProgram, names[9], &failed);
  load(lookup, glGetObjectParameterivARB, names[10], &failed);
  load(lookup, glGetInfoLogARB, names[11], &failed);
  load(lookup, glGetUniformLocation, names[12], &failed);
  load(lookup, glUniform1i, names[13], &failed);
  load(lookup, glUniform1f, names[14], &failed);
  load(lookup, glUniform2fv, names[15], &failed);
  load(lookup, glUniform3fv, names[16], &failed);
  shaderSupport = failed == 0 ? -1 : 0;
}

uint32_t COMPILESHADERSTRING(const std::string& source, uint32_t type, const std::string& label) {
  if (!supported()) return 0;
  const GLhandleARB shader = GLEXT::glCreateShaderObjectARB(type);
  const GLchar* text = source.c_str();
  // With null for the lengths, GL reads the text up to its closing zero byte. It copies the text
  // during the call, so source need not outlive it.
  GLEXT::glShaderSource(shader, 1, &text, nullptr);
  GLEXT::glCompileShader(shader);
  GLint status = 0;
  GLEXT::glGetObjectParameterivARB(shader, COMPILE_STATUS, &status);
  if (status != 0) return shader;
  // The log text has to be read before the delete, while the handle is still valid.
  LOG::ERROR("SHADER.COMPILESHADERSTRING", label + ":" + CRLF + infoText(shader));
  GLEXT::glDeleteObjectARB(shader);  // nobody holds it any more
  return 0;
}

void COMPILE(SHADERPROGRAM& program, const std::string& name) {
  if (!supported()) return;
  compileFile(name + ".GLVS", VERTEX_SHADER, name + " Vertex Shader", program.vertexShader);
  compileFile(name + ".GLFS", FRAGMENT_SHADER, name + " Fragment Shader", program.fragmentShader);

  program.program = GLEXT::glCreateProgramObjectARB();
  if (program.program == 0) {
    LOG::ERROR("SHADER.COMPILE", "Shader " + LOG::QUOTED(name) + " create failed");
    return;  // nothing to attach to or link
  }
  // A shader that is missing or did not compile is 0; attaching 0 would only raise a GL error.
  if (program.vertexShader != 0) GLEXT::glAttachObjectARB(program.program, program.vertexShader);
  if (program.fragmentShader != 0) GLEXT::glAttachObjectARB(program.program, program.fragmentShader);
  GLEXT::glLinkProgram(program.program);

  // Linkers may also report warnings on success, so the presence of text does not mean that the
  // link failed.
  const std::string linkText = infoText(program.program);
  if (!linkText.empty()) LOG::INFO("SHADER.COMPILE", name + ":" + CRLF + linkText);
}

bool LINKSTRINGS(SHADERPROGRAM& program, const std::string& vertexSource, const std::string& fragmentSource,
                 const std::string& label) {
  // The old handles are overwritten here, not deleted; a record that still holds a program needs
  // DELETE first.
  program = SHADERPROGRAM{};
  if (!supported()) return false;
  program.vertexShader = COMPILESHADERSTRING(vertexSource, VERTEX_SHADER, label + " Vertex Shader");
  program.fragmentShader = COMPILESHADERSTRING(fragmentSource, FRAGMENT_SHADER, label + " Fragment Shader");
  // If either shader is 0, no program is created and control falls through to the cleanup: with
  // handles 3 and 0, DELETE removes 3 and the result is false.
  if (program.vertexShader != 0 && program.fragmentShader != 0) program.program = GLEXT::glCreateProgramObjectARB();
  if (program.program != 0) {
    GLEXT::glAttachObjectARB(program.program, program.vertexShader);
    GLEXT::glAttachObjectARB(program.program, program.fragmentShader);
    GLEXT::glLinkProgram(program.program);
    GLint linked = 0;
    GLEXT::glGetObjectParameterivARB(program.program, LINK_STATUS, &linked);
    if (linked != 0) return true;
    LOG::ERROR("SHADER.LINKSTRINGS", label + ":" + CRLF + infoText(program.program));
  }
  DELETE(program);
  return false;
}

// A record whose program is 0 selects fixed-function drawing, the same as STOP.
void USE(const SHADERPROGRAM& program) {
  if (!supported()) return;
  GLEXT::glUseProgramObjectARB(program.program);
}

void STOP() {
  if (!supported()) return;
  GLEXT::glUseProgramObjectARB(0);
}

// GL keeps a deleted shader alive while it is attached to a program, so the shaders can go first
// and are freed along with the program.
void DELETE(SHADERPROGRAM& program) {
  if (!supported()) return;
  // Deleting 0 is silently ignored; the handles are cleared so that a second DELETE cannot
  // remove objects that have since been given the same names.
  if (program.vertexShader != 0) GLEXT::glDeleteObjectARB(program.vertexShader);
  if (program.fragmentShader != 0) GLEXT::glDeleteObjectARB(program.fragmentShader);
  if (program.program != 0) GLEXT::glDeleteObjectARB(program.program);
  program = SHADERPROGRAM{};
}

void SETVEC2(const SHADERPROGRAM& program, const std::string& uniform, const VEC2& value) {
  if (!supported()) return;
  const float values[2] = {value.x, value.y};
  // The location is looked up by name on each call. A name the linked program does not use gives
  // -1, which glUniform2fv ignores silently. The 1 is the number of vec2 values, not of floats.
  GLEXT::glUniform2fv(GLEXT::glGetUniformLocation(program.program, uniform.c_str()), 1, values);
}

}  // namespace SHADER
