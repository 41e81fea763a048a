// Tree and bush sprites on the magenta mask: a broad-leaved tree, a fir, an autumn birch and a
// leafy bush. The bottom row of a tree picture stands on the ground.
#include <numbers>

#include "assets/dunmark/canvas.h"

namespace bitmaps {

namespace {

// Centre and radius in pixels, with y growing downward. paintFoliage divides by r, so it must be
// above zero.
struct Blob {
  double x, y, r;
};

struct Light {
  double x, y, z;
};
// Points from the surface to the light: left, up and toward the viewer. Its length is about 1, so
// the dot product with a unit normal stays within about -1 to 1.
constexpr Light SUN{-0.52, -0.62, 0.59};


// A trunk from (baseX, bottom) up to top, half-width tapering from baseHalf to topHalf, with a
// root flare, round shading and vertical bark streaks.
void paintTrunk(Canvas& canvas, double baseX, double bend, int bottom, int top, double baseHalf, double topHalf,
                Colour dark, Colour light, uint32_t seed) {
  // Only columns are clipped below, so top and bottom must be rows of the canvas, with top above
  // bottom; equal values would divide by zero.
  TileNoise bark(seed);
  for (int y = top; y <= bottom; ++y) {
    const double t = double(bottom - y) / double(bottom - top);
    double half = baseHalf + (topHalf - baseHalf) * t;
    // The flare adds 6 pixels to the half-width in the bottom row and shrinks to 0.6 nine rows
    // higher.
    if (bottom - y < 10) half += (10 - (bottom - y)) * 0.6;  // roots
    // Squaring t keeps the foot upright and puts most of the bend near the top: a bend of -6
    // shifts the middle by -1.5.
    const double centre = baseX + bend * t * t;
    for (int x = int(centre - half - 1); x <= int(centre + half + 1); ++x) {
      if (x < 0 || x >= canvas.width) continue;
      const double across = (x - centre) / half;
      if (std::fabs(across) > 1) continue;
      const double round = std::sqrt(1 - across * across);
      // The left rim gets 0.65, the centre 0.9 and the right rim 0.05, which matches a light from
      // the left.
      const double lightness = clamp01(0.35 + 0.55 * round - 0.3 * across);
      const double streak = bark.fractal(x / double(canvas.width), y / double(canvas.height), 48, 6, 2);
      canvas.at(x, y) = pack(scaleColour(mixColour(dark, light, lightness), 0.75 + 0.5 * streak));
    }
  }
}

// Stamps overlapping discs whose radius runs from w0 to w1. The step count exceeds the length, so
// centres lie less than a pixel apart and leave no gaps; the added 1 also prevents division by
// zero for a line of no length.
void paintLine(Canvas& canvas, double x0, double y0, double x1, double y1, double w0, double w1, Colour colour) {
  const int steps = int(std::hypot(x1 - x0, y1 - y0)) + 1;
  for (int s = 0; s <= steps; ++s) {
    const double t = s / double(steps), x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t, w = w0 + (w1 - w0) * t;
    for (int py = int(y - w); py <= int(y + w); ++py) {
      for (int px = int(x - w); px <= int(x + w); ++px) {
        if (px < 0 || py < 0 || px >= canvas.width || py >= canvas.height) continue;
        if (std::hypot(px - x, py - y) <= w) canvas.at(px, py) = pack(scaleColour(colour, 0.85 + 0.3 * (px < x)));
      }
    }
  }
}

// Foliage as a union of spheres with a leafy, ragged outline, lit from the upper left, with
// clumps of leaves and dark gaps inside.
void paintFoliage(Canvas& canvas, const std::vector<Blob>& blobs, Colour dark, Colour light, Colour tint,
                  double ragged, uint32_t seed) {
  // Uses seed, seed + 1 and seed + 2, so another noise needs a seed outside that run to differ.
  // The canvas must be at least 16 pixels each way, or the clump lattice would have zero cells.
  TileNoise leaves(seed), clumps(seed + 1), hue(seed + 2);
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const double u = x / double(canvas.width), v = y / double(canvas.height);
      const double leaf = leaves.fractal(u, v, canvas.width / 8, canvas.height / 8, 2);
      double best = -1;
      const Blob* hit = nullptr;
      for (const Blob& b : blobs) {
        // This is 1 at the blob's centre, 0 on its rim and negative outside. The pixel takes its
        // shading from the blob with the highest value; beyond two radii from every blob, hit
        // stays null.
        const double s = 1 - std::hypot(x - b.x, y - b.y) / b.r;
        if (s > best) {
          best = s;
          hit = &b;
        }
      }
      // Noise moves the outline both ways. With ragged 0.45, a pixel at 0.1 inside with leaf 0.2
      // gives -0.035 and is skipped, while one at -0.1 with leaf 0.8 gives 0.035 and is painted.
      if (!hit || best + ragged * (leaf - 0.5) <= 0) continue;
      const double nx = (x - hit->x) / hit->r, ny = (y - hit->y) / hit->r;
      // Ragged pixels can lie outside the sphere, where the root's argument would be negative and
      // give NaN without the max.
      const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
      const double diffuse = std::max(0.0, nx * SUN.x + ny * SUN.y + nz * SUN.z);
      const double clump = clumps.fractal(u, v, canvas.width / 16, canvas.height / 16, 2);
      double k = 0.25 + 0.75 * diffuse;
      k = k * (0.75 + 0.5 * clump);
      if (leaf < 0.3 && best > 0.15) k *= 0.55;  // gaps into the darker inside
      Colour c = mixColour(dark, light, clamp01(k));
      c = mixColour(c, tint, 0.5 * clamp01((hue.fractal(u, v, 4, 4, 2) - 0.45) * 3));
      canvas.at(x, y) = pack(c);
    }
  }
}

}  // namespace

// Wood is painted first and foliage last, so leaves cover the trunk and branches where they
// overlap.
Canvas makeBroadleafTree() {
  Canvas canvas(256, 256, MAGENTA);
  const Colour barkDark{54, 38, 26}, barkLight{120, 92, 64};
  paintTrunk(canvas, 128, -6, 255, 96, 12, 7, barkDark, barkLight, 61);
  paintLine(canvas, 126, 150, 78, 100, 6, 2.5, barkDark);
  paintLine(canvas, 130, 140, 184, 96, 6, 2.5, barkDark);
  paintLine(canvas, 124, 120, 100, 60, 4.5, 2, barkDark);
  std::vector<Blob> blobs = {{128, 92, 62}, {82, 116, 44}, {176, 112, 46}, {100, 58, 44}, {158, 56, 44}, {128, 38, 36}};
  Dice dice(62);
  for (int k = 0; k < 22; ++k) {
    const double a = dice.range(0, 2 * std::numbers::pi), r = dice.range(22, 32);
    const double cx = 128 + std::cos(a) * dice.range(60, 92), cy = 88 + std::sin(a) * dice.range(42, 62);
    // Keeps each circle off the left, top and right edges: for r = 30 the centre stays within x 33
    // to 222 and y 33 to 168.
    blobs.push_back({std::clamp(cx, r + 3, 252 - r), std::clamp(cy, r + 3, 168.0), r});
  }
  paintFoliage(canvas, blobs, {22, 54, 20}, {118, 170, 58}, {92, 120, 30}, 0.45, 63);
  return canvas;
}

Canvas makeFirTree() {
  Canvas canvas(256, 256, MAGENTA);
  paintTrunk(canvas, 128, 0, 255, 200, 8, 5, {52, 30, 22}, {118, 74, 50}, 71);
  TileNoise needles(72), shade(73);
  const Colour dark{12, 42, 30}, light{64, 116, 72};
  const int tiers = 9;
  // Tier 0 is the narrow tip, from row 6 with half-width 22; tier 8 starts at row 166 with
  // half-width 94.
  for (int k = tiers - 1; k >= 0; --k) {  // lower tiers first, upper tiers hang over them
    const double top = 6 + k * 20.0, bottom = 64 + k * 20.5, half = 22 + k * 9.0;
    for (int y = int(top); y <= int(bottom) + 8 && y < 250; ++y) {
      for (int x = 0; x < 256; ++x) {
        const double u = x / 256.0, v = y / 256.0;
        const double n = needles.fractal(u, v, 64, 16, 2);
        const double t = (y - top) / (bottom - top);
        // The power below 1 makes the sides bulge: halfway down, tier 0 is about 12.2 wide on each
        // side instead of 11. The max keeps a negative base from giving NaN.
        const double spread = half * std::pow(std::max(0.0, t), 0.85);
        const double dx = std::fabs(x - 128.0);
        // Drooping tips: the lower edge sags toward the outside and is cut into fronds.
        const double edge = bottom - 10 * (1 - dx / (half + 1)) + 6 * std::fabs(std::sin(dx * 0.28 + k)) + 6 * (n - 0.5);
        // A skipped pixel keeps what is there already: mask, trunk or a lower tier.
        if (dx > spread + 6 * (n - 0.5) || y > edge || y < top) continue;
        // Down the middle this runs from 0.3 at a tier's top to 0.85 at its bottom, so its rim
        // stands out against the tier below.
        double lightness = 0.3 + 0.55 * t - 0.35 * (x - 128.0) / (half + 1) * 0.8;
        lightness *= 0.75 + 0.5 * n;
        lightness *= 0.85 + 0.3 * shade.fractal(u, v, 8, 8, 2);
        canvas.at(x, y) = pack(mixColour(dark, light, clamp01(lightness)));
      }
    }
  }
  return canvas;
}

Canvas makeBirchTree() {
  Canvas canvas(256, 256, MAGENTA);
  const Colour barkDark{150, 146, 138}, barkLight{236, 232, 222};
  paintTrunk(canvas, 124, 10, 255, 40, 8, 4, barkDark, barkLight, 81);
  // Dark marks across the white bark.
  Dice dice(82);
  for (int m = 0; m < 40; ++m) {
    const int y = int(dice.range(45, 250));
    // Repeats the taper and bend of the paintTrunk call above (255 - 40 = 215 rows), without the
    // root flare. Change both together, or the marks drift off the trunk.
    const double t = (255.0 - y) / 215.0;
    const double centre = 124 + 10 * t * t, half = 8 + (4 - 8) * t;
    const int x0 = int(centre - half + dice.range(0, half)), length = int(dice.range(2, half * 1.2));
    for (int x = x0; x < x0 + length; ++x) {
      // Only the trunk is painted so far, and pack never returns MAGENTA, so this test trims marks
      // that run past the bark.
      if (canvas.at(x, y) != MAGENTA) canvas.at(x, y) = pack({34, 30, 28});
      if (dice.next() < 0.4 && canvas.at(x, y + 1) != MAGENTA) canvas.at(x, y + 1) = pack({52, 46, 42});
    }
  }
  paintLine(canvas, 126, 120, 92, 84, 3, 1.5, {200, 196, 186});
  paintLine(canvas, 128, 104, 162, 70, 3, 1.5, {200, 196, 186});
  std::vector<Blob> blobs = {{128, 86, 46}, {104, 120, 34}, {154, 116, 34}, {120, 50, 36}, {140, 150, 28}};
  // These draws continue the sequence used for the bark marks, so changing the marks also moves
  // the foliage.
  for (int k = 0; k < 18; ++k) {
    const double a = dice.range(0, 2 * std::numbers::pi), r = dice.range(16, 26);
    const double cx = 128 + std::cos(a) * dice.range(30, 58), cy = 96 + std::sin(a) * dice.range(50, 78);
    blobs.push_back({std::clamp(cx, r + 3, 252 - r), std::clamp(cy, r + 3, 176.0), r});
  }
  paintFoliage(canvas, blobs, {112, 52, 8}, {252, 204, 66}, {170, 150, 40}, 0.7, 83);
  return canvas;
}

Canvas makeLeaves() {
  Canvas canvas(128, 128, MAGENTA);
  std::vector<Blob> blobs = {{64, 72, 36}, {36, 84, 24}, {92, 82, 26}, {50, 46, 24}, {80, 44, 22}, {64, 98, 26}};
  Dice dice(91);
  for (int k = 0; k < 14; ++k) {
    const double a = dice.range(0, 2 * std::numbers::pi), r = dice.range(10, 16);
    blobs.push_back({64 + std::cos(a) * dice.range(30, 44), 72 + std::sin(a) * dice.range(24, 36), r});
  }
  for (Blob& b : blobs) {
    // For r = 16 the centre must lie within 18 to 109, which holds the circle between 2 and 125 in
    // the 128-pixel picture.
    b.x = std::clamp(b.x, b.r + 2, 125 - b.r);
    b.y = std::clamp(b.y, b.r + 2, 125 - b.r);
  }
  paintFoliage(canvas, blobs, {24, 66, 22}, {112, 168, 56}, {70, 110, 36}, 0.5, 92);
  // A few pale flowers.
  for (int k = 0; k < 30; ++k) {
    const int x = int(dice.range(10, 118)), y = int(dice.range(20, 118));
    // A flower is two pixels wide and needs leaves under both, so fewer than 30 may appear. x is
    // at most 117, which keeps x + 1 inside.
    if (canvas.at(x, y) == MAGENTA || canvas.at(x + 1, y) == MAGENTA) continue;
    const Colour flower = dice.next() < 0.5 ? Colour{246, 238, 200} : Colour{236, 180, 200};
    canvas.at(x, y) = pack(flower);
    canvas.at(x + 1, y) = pack(scaleColour(flower, 0.85));
  }
  return canvas;
}

}  // namespace bitmaps
