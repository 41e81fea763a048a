// Writes the editor's window icon as a C++ table: a dark disc with three glowing particle trails
// spiralling out of a bright core, in the colours of the example tools.
//   make_editor_icon <output.inc>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int SIZE = 48;
constexpr double PI = 3.14159265358979323846;

struct Colour {
  double r, g, b, a;
};

// Adds light (premultiplied) onto a pixel.
void addLight(Colour& c, double r, double g, double b, double amount) {
  c.r += r * amount;
  c.g += g * amount;
  c.b += b * amount;
}

uint32_t pack(const Colour& c) {
  auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_editor_icon <output.inc>\n");
    return 2;
  }
  const double centre = (SIZE - 1) / 2.0;
  const double radius = SIZE / 2.0 - 0.5;
  std::vector<Colour> pixels(SIZE * SIZE);

  // Trails: points along three spirals, each splatted as a small soft dot.
  struct Trail {
    double start, r, g, b;
  };
  const Trail trails[] = {{0.0, 0.25, 0.85, 1.0}, {2.0 * PI / 3.0, 1.0, 0.3, 0.85}, {4.0 * PI / 3.0, 1.0, 0.8, 0.25}};

  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const double dx = x - centre, dy = y - centre;
      const double d = std::sqrt(dx * dx + dy * dy);
      Colour& c = pixels[y * SIZE + x];
      // Disc with an anti-aliased rim, darker towards the edge.
      const double coverage = std::clamp(radius - d + 0.5, 0.0, 1.0);
      const double shade = 1.0 - 0.5 * d / radius;
      c = Colour{0.03 * shade, 0.04 * shade, 0.12 * shade, coverage};
      for (const Trail& t : trails) {
        for (int k = 0; k < 60; ++k) {
          const double s = k / 59.0;                    // 0 at the core, 1 at the rim
          const double angle = t.start + s * 2.4;        // a third of a turn and more
          const double rr = 2.0 + s * (radius - 5.0);
          const double px = centre + rr * std::cos(angle), py = centre + rr * std::sin(angle);
          const double e = (x - px) * (x - px) + (y - py) * (y - py);
          const double width = 0.9 + 1.2 * s;
          addLight(c, t.r, t.g, t.b, 0.18 * (1.0 - 0.6 * s) * std::exp(-e / (width * width)));
        }
      }
      // Bright core and a faint glow around it.
      addLight(c, 1.0, 1.0, 1.0, std::exp(-d * d / 6.0) + 0.15 * std::exp(-d * d / 60.0));
      c.r *= coverage;
      c.g *= coverage;
      c.b *= coverage;
      // Light on the disc reads as opaque; un-premultiply for the table's straight alpha.
      if (c.a > 0.0) {
        c.r /= c.a;
        c.g /= c.a;
        c.b /= c.a;
      }
    }
  }

  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Written by make_editor_icon: %d x %d pixels, 0xAARRGGBB, rows from the top.\n", SIZE, SIZE);
  std::fprintf(out, "constexpr int32_t ICON_WIDTH = %d;\nconstexpr int32_t ICON_HEIGHT = %d;\n", SIZE, SIZE);
  std::fprintf(out, "const uint32_t ICON_PIXELS[%d] = {\n", SIZE * SIZE);
  for (int i = 0; i < SIZE * SIZE; ++i)
    std::fprintf(out, "0x%08X,%s", pack(pixels[i]), (i % 8 == 7) ? "\n" : " ");
  std::fprintf(out, "};\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
