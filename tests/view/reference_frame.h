#pragma once
// The frame as it was drawn before the speed work (full white clear, full clear of the glow picture,
// the 9-tap blur), with buffers and programs of its own: the reference for the picture test. The
// tools are left out; the particles are drawn and moved by PARTICLES::UPDATE.
#include <cstdint>
#include <string>

namespace reference {

// Compiles the programs from the shader folder given (the 9-tap blur, the trail pass).
void FRAMESETUP(const std::string& blurProgram, const std::string& trailProgram);
// One frame of a W x H game into a right x bottom window.
void FRAME(int32_t right, int32_t bottom, int32_t W, int32_t H);
void FRAMERELEASE();

}  // namespace reference
