// Makes the badge pictures of the example tools: 64 × 64 TGA files with an alpha channel, drawn from
// formulas so that no binary files live in the repository.
//   make_tool_textures OUTPUT_FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int SIZE = 64;
constexpr float PI = 3.14159265f;

struct RGBA {
  float r, g, b, a;
};

float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
float smooth(float edge0, float edge1, float x) {
  float t = clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3.0f - 2.0f * t);
}

// Uncompressed 32-bit true-colour TGA, bottom row first, pixels stored blue, green, red, alpha.
bool writeTga(const std::string& fileName, const std::vector<RGBA>& pixels) {
  std::FILE* f = std::fopen(fileName.c_str(), "wb");
  if (f == nullptr) return false;
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, SIZE & 0xFF, SIZE >> 8, SIZE & 0xFF, SIZE >> 8, 32, 8};
  std::fwrite(header, 1, sizeof header, f);
  for (const RGBA& p : pixels) {
    const uint8_t bgra[4] = {static_cast<uint8_t>(std::lround(clamp01(p.b) * 255.0f)),
                             static_cast<uint8_t>(std::lround(clamp01(p.g) * 255.0f)),
                             static_cast<uint8_t>(std::lround(clamp01(p.r) * 255.0f)),
                             static_cast<uint8_t>(std::lround(clamp01(p.a) * 255.0f))};
    std::fwrite(bgra, 1, 4, f);
  }
  return std::fclose(f) == 0;
}

// Every pixel from its position relative to the centre: distance 0 .. 1 at the edge, angle from up.
template <typename Shade>
std::vector<RGBA> draw(Shade shade) {
  std::vector<RGBA> pixels;
  pixels.reserve(SIZE * SIZE);
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / (SIZE / 2.0f) - 1.0f;
      const float dy = (static_cast<float>(y) + 0.5f) / (SIZE / 2.0f) - 1.0f;
      pixels.push_back(shade(std::hypot(dx, dy), std::atan2(dx, dy)));
    }
  }
  return pixels;
}

// A bright core with eight rays fanning out: a spray.
RGBA emitter(float d, float a) {
  const float core = std::exp(-d * d * 18.0f);
  const float rays = std::pow(std::fabs(std::cos(a * 4.0f)), 12.0f) * smooth(0.95f, 0.3f, d) * smooth(0.05f, 0.2f, d);
  const float glow = std::exp(-d * d * 4.0f) * 0.35f;
  const float v = clamp01(core + rays + glow);
  return {0.55f + 0.45f * core, 0.85f + 0.15f * core, 1.0f, v * smooth(1.0f, 0.85f, d)};
}

// Three arms turning into the centre.
RGBA vortex(float d, float a) {
  const float arms = std::pow(0.5f + 0.5f * std::cos(3.0f * a + 9.0f * d), 3.0f);
  const float body = arms * smooth(1.0f, 0.6f, d) * smooth(0.0f, 0.15f, d);
  const float eye = std::exp(-d * d * 30.0f);
  const float v = clamp01(body + eye + 0.15f * smooth(0.9f, 0.2f, d));
  return {1.0f, 0.55f + 0.45f * eye + 0.2f * (1.0f - d), 1.0f, v};
}

// A dot with rings running outwards: a sound.
RGBA resonator(float d, float a) {
  const float rings = std::pow(0.5f + 0.5f * std::cos(d * 22.0f), 6.0f) * smooth(1.0f, 0.75f, d) * smooth(0.15f, 0.3f, d);
  const float dot = smooth(0.2f, 0.12f, d);
  const float v = clamp01(rings * (1.0f - 0.4f * d) + dot + 0.1f * smooth(1.0f, 0.0f, d));
  return {1.0f, 0.8f + 0.2f * dot, 0.35f + 0.65f * dot, v};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  bool ok = writeTga(folder + "emitter.tga", draw(emitter));
  ok = writeTga(folder + "vortex.tga", draw(vortex)) && ok;
  ok = writeTga(folder + "resonator.tga", draw(resonator)) && ok;
  if (!ok) std::fprintf(stderr, "cannot write the tool textures into %s\n", argv[1]);
  return ok ? 0 : 1;
}
