// The sky: a 512 x 256 panorama that wraps around (x repeats every 512 texels). The viewer
// shows rows 192 to 255 when looking level and higher rows when looking up; the bottom fades to
// the white haze that the fog fades to.
#include <numbers>

#include "assets/dunmark/canvas.h"

namespace bitmaps {

namespace {

Colour skyGradient(double v) {
  struct Stop {
    double at;
    Colour colour;
  };
  static const Stop stops[] = {{0.0, {28, 64, 150}}, {0.45, {52, 110, 200}}, {0.75, {98, 156, 226}},
                               {0.9, {166, 202, 238}}, {1.0, {236, 242, 248}}};
  for (size_t k = 1; k < std::size(stops); ++k) {
    if (v <= stops[k].at) return mixColour(stops[k - 1].colour, stops[k].colour, (v - stops[k - 1].at) / (stops[k].at - stops[k - 1].at));
  }
  return stops[std::size(stops) - 1].colour;
}

}  // namespace

Canvas makeSky() {
  const int width = 512, height = 256;
  Canvas canvas(width, height, 0);
  TileNoise clouds(51), wisps(52);
  // On screen a texel is about twice as wide as it is tall, so the sun is drawn half as wide.
  const double sunU = 0.3, sunV = 0.8, aspect = 1.9;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = x / double(width), v = y / double(height);
      Colour c = skyGradient(v);

      double du = std::fabs(u - sunU);
      du = std::min(du, 1 - du) * width * aspect;
      const double dv = (v - sunV) * height;
      const double r = std::sqrt(du * du + dv * dv);
      c = mixColour(c, {255, 244, 214}, 0.55 * std::exp(-r / 22));

      // Clouds in a band above the horizon, thinning toward the zenith and into the haze.
      const double band = clamp01((v - 0.35) * 4) * clamp01((0.97 - v) * 8);
      const double n = clouds.fractal(u, v, 16, 8, 5);
      const double w = wisps.fractal(u, v, 32, 32, 3);
      double density = clamp01((n + 0.15 * (w - 0.5) - 0.52) * 4.5) * band;
      const double below = clouds.fractal(u, std::min(0.999, v + 0.03), 16, 8, 5);
      const double lit = clamp01(0.6 + (n - below) * 6);  // tops lit, undersides grey
      const Colour cloud = mixColour({176, 184, 204}, {252, 252, 250}, lit);
      c = mixColour(c, cloud, density);

      if (r < 6) c = mixColour(c, {255, 252, 236}, clamp01((6 - r) / 2));
      canvas.at(x, y) = pack(c);
    }
  }
  return canvas;
}

}  // namespace bitmaps
