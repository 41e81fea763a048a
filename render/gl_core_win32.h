#pragma once
// The later core calls of gl_core_win32.cpp, declared for the files that make them (the Windows
// build puts this header before every C++ file's own, as Linux's <GL/gl.h> declares them).
#include <GL/gl.h>
#include <GL/glext.h>

extern "C" {
void APIENTRY glActiveTexture(GLenum texture);
void APIENTRY glMultiTexCoord2f(GLenum target, GLfloat s, GLfloat t);
void APIENTRY glClientActiveTexture(GLenum texture);
}
