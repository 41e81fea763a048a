#pragma once
// What the tests of the real viewer (desktop, Windows, web) read from a picture of its window: the
// overlay's text glyph by glyph in its own font, the status line's place and heading, and how much
// of the terrain looks like land or sky or changed between two pictures.
#include <cstddef>
#include <cstdint>
#include <string>

#include "window_picture.h"

namespace e2e {

// Reads a line of 8 x 8 glyphs of the viewer's font drawn in colour (0xRRGGBB) at (x, y);
// cells that match no glyph read as '?'. Trailing blanks are dropped.
std::string readText(const Picture& picture, int x, int y, uint32_t colour, int maxChars);

// The red status line "( x, y, z ) Angle: a" of a 640 x 480 picture.
struct Status {
  bool read = false;
  long x = 0, y = 0;
  double z = 0, angle = 0;
  std::string text;
};
Status readStatus(const Picture& picture);

// The part of a 640 x 480 picture that the terrain fills alone: below the status lines, above the
// key help, left of the minimap.
constexpr int TERRAIN_TOP = 30, TERRAIN_BOTTOM = 450, TERRAIN_RIGHT = 500;

struct Look {
  size_t colours = 0;      // distinct colours
  double land = 0, sky = 0;  // shares of the terrain's part
};
Look look(const Picture& picture);
// Share of the terrain's part whose pixels differ between the two pictures.
double changedShare(const Picture& a, const Picture& b);
// Share of the terrain's pixels unlike the first pixel of their strip of the given width: 0 when
// every ray's column group fills its strip alone (no sprites or blur over it).
double stripMismatch(const Picture& picture, int strip);

}  // namespace e2e
