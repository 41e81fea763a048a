#pragma once
// The one include for the vector and matrix value types: VEC2, VEC3, VEC4, MAT2, MAT3, MAT4, their
// operators and functions, TOSTRING, and the colour packers PACKRGB and PACKRGBA. Every operation is a
// thin wrapper over one of the exported kernels declared in halcyra_tool.h.
#include "vecmath/vector_types.h"
#include "vecmath/matrix_types.h"
#include "vecmath/operators.h"
#include "vecmath/functions.h"
#include "vecmath/text_form.h"
#include "vecmath/pack_rgb.h"
