#pragma once
// TOSTRING: the text form of vectors and matrices, each number printed as "%.7g" prints it.
// A vector reads "{ 1, 0.5, -2 }"; a matrix is written row by row, "{{ 1, 3 },\r\n { 2, 4 }}".
#include <string>

#include "vecmath/matrix_types.h"
#include "vecmath/vector_types.h"

std::string TOSTRING(const VEC2 &v);
std::string TOSTRING(const VEC3 &v);
std::string TOSTRING(const VEC4 &v);
std::string TOSTRING(const MAT2 &m);
std::string TOSTRING(const MAT3 &m);
std::string TOSTRING(const MAT4 &m);
