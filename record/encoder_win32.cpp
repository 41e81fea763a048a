// The Windows builds have no FFmpeg: their libraries are not among those built for them. The
// recorder's encoder there refuses to start, with the reason, and records nothing.
#include "record/encoder.h"

namespace RECORD {

struct Encoder::State {};

Encoder::Encoder() = default;
Encoder::~Encoder() = default;

bool Encoder::OPEN(const ENCODERSETTINGS& settings, std::string& error) {
  error = "this Windows build has no encoders (FFmpeg's libraries are not in it): record with the Linux build";
  return false;
}

std::vector<uint8_t> Encoder::BUFFER() { return {}; }
void Encoder::FRAME(std::vector<uint8_t>&& rgba) {}
void Encoder::SOUND(const float* stereo, int frames) {}
void Encoder::CLOSE() {}
int64_t Encoder::FINISHSTEPS() const { return 0; }
bool Encoder::ENDED(double waitSeconds) { return true; }
bool Encoder::WAIT(std::string& error) {
  error = "nothing was recorded";
  return false;
}
bool Encoder::FINISH(std::string& error) {
  error = "nothing was recorded";
  return false;
}
void Encoder::CANCEL() {}
ENCODERTIMES Encoder::TIMES() { return {}; }

}  // namespace RECORD
