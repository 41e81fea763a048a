// Draws the viewer's desktop icon: a rounded tile with a sky, a sun, a green island with rocky
// peaks and a fir tree, and the sea in front, as the walker sees it.
//   make_dunmark_icon SIZE <output.png>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/icons/png_writer.h"

namespace {

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Height of the island's skyline at u in [0, 1], as a share of the tile from the top.
double skyline(double u) {
  const double ridge = 0.52 - 0.20 * std::exp(-std::pow((u - 0.38) / 0.16, 2.0)) -
                       0.12 * std::exp(-std::pow((u - 0.68) / 0.12, 2.0)) + 0.015 * std::sin(u * 37.0);
  return std::min(ridge, 0.66);
}

// Colour of the scene at (u, v) in [0, 1] x [0, 1], v from the top.
Rgb scene(double u, double v) {
  const double sea = 0.66;
  if (v >= sea) {  // the sea, darker towards the walker, with light stripes of waves
    const Rgb near{0.05, 0.22, 0.45}, far{0.20, 0.50, 0.75};
    Rgb c = mix(far, near, (v - sea) / (1.0 - sea));
    const double wave = std::sin((v - sea) * 90.0 + std::sin(u * 9.0) * 2.0);
    if (wave > 0.85) c = mix(c, Rgb{0.8, 0.9, 1.0}, 0.35);
    return c;
  }
  // A fir tree on the left slope: a trunk and a triangle of dark green.
  const double treeX = 0.24, treeTop = 0.30, treeBase = 0.56;
  if (v > treeTop && v < treeBase) {
    const double half = 0.075 * (v - treeTop) / (treeBase - treeTop);
    if (std::abs(u - treeX) < half) return Rgb{0.06, 0.30, 0.12};
  }
  if (v >= treeBase && v < 0.60 && std::abs(u - treeX) < 0.012) return Rgb{0.35, 0.22, 0.10};
  const double top = skyline(u);
  if (v >= top) {  // land: rock on the peaks, grass below, a sandy rim above the sea
    if (v > sea - 0.025) return Rgb{0.85, 0.78, 0.55};
    const Rgb grass = mix(Rgb{0.35, 0.65, 0.20}, Rgb{0.18, 0.45, 0.12}, (v - top) / (sea - top + 1e-9));
    return top < 0.42 && v < 0.45 ? mix(Rgb{0.55, 0.52, 0.48}, grass, std::clamp((v - 0.36) / 0.09, 0.0, 1.0))
                                  : grass;
  }
  // Sky with a sun.
  const double du = u - 0.78, dv = v - 0.20, d = std::sqrt(du * du + dv * dv);
  if (d < 0.08) return Rgb{1.0, 0.95, 0.70};
  Rgb sky = mix(Rgb{0.25, 0.55, 0.95}, Rgb{0.75, 0.88, 1.0}, v / sea);
  return mix(sky, Rgb{1.0, 0.95, 0.75}, 0.5 * std::exp(-(d - 0.08) * 18.0));
}

// Inside of the rounded tile, with its corner radius as a share of the tile.
bool insideTile(double u, double v) {
  const double r = 0.18, m = 0.03;
  const double cx = std::clamp(u, m + r, 1.0 - m - r), cy = std::clamp(v, m + r, 1.0 - m - r);
  return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= r * r && u >= m && u <= 1.0 - m && v >= m && v <= 1.0 - m;
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "usage: make_dunmark_icon SIZE <output.png> (SIZE 16 to 1024)\n");
    return 2;
  }
  constexpr int SAMPLES = 4;  // per side of a pixel, for smooth edges
  std::vector<uint32_t> pixels(size_t(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < SAMPLES; ++sy) {
        for (int sx = 0; sx < SAMPLES; ++sx) {
          const double u = (x + (sx + 0.5) / SAMPLES) / size, v = (y + (sy + 0.5) / SAMPLES) / size;
          if (!insideTile(u, v)) continue;
          const Rgb c = scene(u, v);
          r += c.r;
          g += c.g;
          b += c.b;
          covered += 1;
        }
      }
      auto byte = [](double value) { return uint32_t(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); };
      const double n = std::max(covered, 1.0);
      pixels[size_t(y) * size + x] =
          byte(covered / (SAMPLES * SAMPLES)) << 24 | byte(r / n) << 16 | byte(g / n) << 8 | byte(b / n);
    }
  }
  if (!icons::writePng(argv[2], size, size, pixels)) {
    std::fprintf(stderr, "make_dunmark_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
