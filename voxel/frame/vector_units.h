#pragma once
// Which of the processor's vector units the frame passes may use. Every pass gives the same bits
// on each of them; the wider ones only do more pixels per step. The portable code is the one
// every build has (the web build has nothing else).
#include <cstdint>

namespace voxel {

enum class VectorUnits : int32_t {
  PORTABLE = 0,  // plain C++
  SSE2 = 1,      // 128 bits: every 64-bit x86 processor
  AVX2 = 2,      // 256 bits, where the processor has them (asked once at run time)
};

// The widest units this build and this processor offer, held to the limit below.
VectorUnits ActiveVectorUnits();

// Holds the passes to at most these units (tests compare the pictures of each); the processor's
// own limit still applies. Not for use while a frame is drawn.
void LimitVectorUnits(VectorUnits most);

}  // namespace voxel
