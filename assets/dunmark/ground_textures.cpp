// Grass, rock and water: 256 x 256 pictures that tile without seams (every noise lattice and
// wave wraps at the picture's edge).
#include <numbers>

#include "assets/dunmark/canvas.h"

namespace bitmaps {

namespace {
constexpr double TAU = 2 * std::numbers::pi;
constexpr int SIDE = 256;
}  // namespace

Canvas makeGrass() {
  Canvas canvas(SIDE, SIDE, 0);
  TileNoise patches(11), detail(12), grain(13), dryness(14);
  const Colour dark{40, 80, 28}, mid{74, 122, 42}, light{118, 158, 60}, dry{156, 150, 84};
  std::vector<double> shade(size_t(SIDE) * SIDE);
  for (int y = 0; y < SIDE; ++y) {
    for (int x = 0; x < SIDE; ++x) {
      const double u = x / double(SIDE), v = y / double(SIDE);
      const double p = patches.fractal(u, v, 4, 4, 4);
      Colour c = p < 0.5 ? mixColour(dark, mid, clamp01(p * 2.2 - 0.1)) : mixColour(mid, light, clamp01((p - 0.5) * 2.4));
      c = mixColour(c, dry, 0.4 * clamp01((dryness.fractal(u, v, 2, 2, 3) - 0.55) * 4));
      const double k = 0.88 + 0.2 * detail.fractal(u, v, 32, 32, 2) + 0.06 * (grain.value(u, v, SIDE, SIDE) - 0.5);
      canvas.at(x, y) = pack(scaleColour(c, k));
    }
  }
  // Blades: short strokes, a little lighter or darker than the ground, wrapping at the edges. The
  // viewer magnifies texels near the walker, so they stay faint.
  Dice dice(21);
  for (int blade = 0; blade < 1600; ++blade) {
    const double x0 = dice.range(0, SIDE), y0 = dice.range(0, SIDE);
    const double length = dice.range(2, 6), slant = dice.range(-0.5, 0.5);
    const double k = dice.next() < 0.6 ? dice.range(1.04, 1.1) : dice.range(0.9, 0.96);
    for (int s = 0; s < int(length); ++s) {
      const int x = (int(x0 + slant * s) % SIDE + SIDE) % SIDE, y = (int(y0) - s + SIDE) % SIDE;
      uint32_t c = canvas.at(x, y);
      canvas.at(x, y) = pack(scaleColour({double(c >> 16), double((c >> 8) & 255), double(c & 255)}, k));
    }
  }
  return canvas;
}

Canvas makeRock() {
  Canvas canvas(SIDE, SIDE, 0);
  TileNoise large(31), cracks(32), strata(33), grain(34), lichen(35);
  const Colour dark{86, 80, 74}, light{158, 150, 138}, warm{150, 126, 98}, crack{44, 40, 38}, moss{96, 110, 60};
  for (int y = 0; y < SIDE; ++y) {
    for (int x = 0; x < SIDE; ++x) {
      const double u = x / double(SIDE), v = y / double(SIDE);
      const double base = large.fractal(u, v, 4, 4, 5);
      Colour c = mixColour(dark, light, clamp01((base - 0.25) * 1.8));
      // Layers that bend with the noise; whole periods across the tile keep it seamless.
      const double layer = 0.5 + 0.5 * std::sin(TAU * (5 * v + 1 * u + 0.35 * strata.fractal(u, v, 4, 4, 3)));
      c = mixColour(c, warm, 0.25 * layer);
      c = scaleColour(c, 0.9 + 0.2 * layer);
      // Cracks where the ridge noise is near its middle value.
      const double ridge = std::fabs(cracks.fractal(u, v, 6, 6, 4) - 0.5);
      if (ridge < 0.035) c = mixColour(c, crack, 0.85 * (1 - ridge / 0.035));
      c = mixColour(c, moss, 0.35 * clamp01((lichen.fractal(u, v, 8, 8, 3) - 0.62) * 5));
      c = scaleColour(c, 0.95 + 0.1 * grain.value(u, v, SIDE, SIDE));
      canvas.at(x, y) = pack(c);
    }
  }
  return canvas;
}

Canvas makeWater() {
  Canvas canvas(SIDE, SIDE, 0);
  TileNoise swell(41), ripple(42), glint(43);
  const Colour deep{18, 58, 104}, mid{34, 96, 146}, crest{96, 160, 196}, foam{196, 226, 238};
  for (int y = 0; y < SIDE; ++y) {
    for (int x = 0; x < SIDE; ++x) {
      const double u = x / double(SIDE), v = y / double(SIDE);
      const double s = swell.fractal(u, v, 4, 4, 3);
      const double r = ripple.fractal(u, v, 16, 16, 2);
      const double waves = 0.5 + 0.3 * std::sin(TAU * (3 * u + 2 * v + 0.6 * s)) + 0.2 * std::sin(TAU * (-2 * u + 7 * v + 0.4 * r));
      Colour c = mixColour(deep, mid, clamp01(waves * 0.8 + 0.4 * (s - 0.5)));
      c = mixColour(c, crest, clamp01((waves - 0.78) * 3.5));
      if (waves > 0.9 && glint.value(u, v, 64, 64) > 0.7) c = mixColour(c, foam, clamp01((waves - 0.9) * 8));
      canvas.at(x, y) = pack(scaleColour(c, 0.92 + 0.16 * r));
    }
  }
  return canvas;
}

}  // namespace bitmaps
