// Draws the editor's icon: a dark disc with three glowing particle trails spiralling out of a
// bright core, in the colours of the example tools. The window icon is a C++ table the editor
// compiles in; the desktop icons are PNG files of any size, drawn the same way at that scale.
//   make_editor_icon <output.inc>
//   make_editor_icon --png SIZE <output.png>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/icons/png_writer.h"

namespace {

constexpr int TABLE_SIZE = 48;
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

// The icon at SIZE x SIZE pixels; every length is set for 48 pixels and scaled from there.
std::vector<Colour> draw(const int SIZE) {
  const double k = SIZE / 48.0;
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
      const double dk = d / k;  // distance in 48-pixel units, for the core's glow
      const double shade = 1.0 - 0.5 * d / radius;
      c = Colour{0.03 * shade, 0.04 * shade, 0.12 * shade, coverage};
      for (const Trail& t : trails) {
        for (int step = 0; step < 60; ++step) {
          const double s = step / 59.0;                    // 0 at the core, 1 at the rim
          const double angle = t.start + s * 2.4;        // a third of a turn and more
          const double rr = 2.0 * k + s * (radius - 5.0 * k);
          const double px = centre + rr * std::cos(angle), py = centre + rr * std::sin(angle);
          const double e = (x - px) * (x - px) + (y - py) * (y - py);
          const double width = (0.9 + 1.2 * s) * k;
          addLight(c, t.r, t.g, t.b, 0.18 * (1.0 - 0.6 * s) * std::exp(-e / (width * width)));
        }
      }
      // Bright core and a faint glow around it.
      addLight(c, 1.0, 1.0, 1.0, std::exp(-dk * dk / 6.0) + 0.15 * std::exp(-dk * dk / 60.0));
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

  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--png") {
    const int size = std::atoi(argv[2]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "make_editor_icon: size %s is not between 16 and 1024\n", argv[2]);
      return 2;
    }
    const std::vector<Colour> pixels = draw(size);
    std::vector<uint32_t> words;
    for (const Colour& c : pixels) words.push_back(pack(c));
    if (!icons::writePng(argv[3], size, size, words)) {
      std::fprintf(stderr, "make_editor_icon: cannot write %s\n", argv[3]);
      return 1;
    }
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_editor_icon <output.inc> | make_editor_icon --png SIZE <output.png>\n");
    return 2;
  }
  const int SIZE = TABLE_SIZE;
  const std::vector<Colour> pixels = draw(SIZE);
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
