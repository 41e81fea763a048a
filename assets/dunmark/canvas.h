#pragma once
// Pictures for the viewer's bitmaps: a canvas of 0xRRGGBB colours, colour arithmetic, and
// tileable noise (lattice values wrap, so a picture made from it tiles without seams).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace bitmaps {

constexpr uint32_t MAGENTA = 0xFF00FF;

struct Colour {
  double r, g, b;
};

inline Colour mixColour(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Colour scaleColour(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }
inline uint32_t pack(Colour c) {
  auto ch = [](double v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
  uint32_t out = (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
  return out == MAGENTA ? 0xFE00FF : out;  // painted pixels never turn into the mask colour
}
inline double smooth(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
inline double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

struct Canvas {
  int width, height;
  std::vector<uint32_t> pixels;
  Canvas(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint32_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Writes an uncompressed 24-bit BMP; false when the file cannot be written.
bool writeBmp(const std::string& fileName, const Canvas& canvas);

// Lattice value noise in [0, 1) over a cellsX x cellsY lattice that wraps; (u, v) in [0, 1).
class TileNoise {
 public:
  explicit TileNoise(uint32_t seed) : seed_(seed) {}
  double value(double u, double v, int cellsX, int cellsY) const {
    double x = u * cellsX, y = v * cellsY;
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = smooth(x - x0), fy = smooth(y - y0);
    auto corner = [&](int cx, int cy) {
      return lattice(((cx % cellsX) + cellsX) % cellsX, ((cy % cellsY) + cellsY) % cellsY, cellsX);
    };
    double top = corner(x0, y0) + (corner(x0 + 1, y0) - corner(x0, y0)) * fx;
    double bottom = corner(x0, y0 + 1) + (corner(x0 + 1, y0 + 1) - corner(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
  }
  // Octaves doubling in frequency, weights halving; result in [0, 1).
  double fractal(double u, double v, int cellsX, int cellsY, int octaves) const {
    double sum = 0, weight = 0.5, total = 0;
    for (int k = 0; k < octaves; ++k) {
      sum += weight * value(u, v, cellsX << k, cellsY << k);
      total += weight;
      weight *= 0.5;
    }
    return sum / total;
  }

 private:
  double lattice(int x, int y, int cellsX) const {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(cellsX) * 2246822519u + seed_ * 3266489917u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xFFFFFF) / double(0x1000000);
  }
  uint32_t seed_;
};

// Small deterministic generator for placing strokes and blobs.
class Dice {
 public:
  explicit Dice(uint64_t seed) : state_(seed * 6364136223846793005ull + 1442695040888963407ull) {}
  double next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return double(state_ >> 11) * 0x1.0p-53;
  }
  double range(double lo, double hi) { return lo + (hi - lo) * next(); }

 private:
  uint64_t state_;
};

Canvas makeGrass();
Canvas makeRock();
Canvas makeWater();
Canvas makeSky();
Canvas makeLeaves();
Canvas makeBroadleafTree();
Canvas makeFirTree();
Canvas makeBirchTree();

}  // namespace bitmaps
