/*
 * Turns a captured window picture into strings and numbers that tests can compare. Texts are read
 * by matching 8 x 8 cells against the glyphs of font8x8.h, and the status line is then parsed from
 * such a text. The remaining functions count pixels inside one fixed terrain rectangle and divide
 * by its area, so their pictures must cover it.
 */
#include "dunmark_picture.h"

#include <regex>
#include <set>

#include "voxel/image/font8x8.h"

namespace e2e {

namespace {

constexpr uint32_t STATUS_RED = 0xFF0000;
constexpr double TERRAIN_PIXELS = double(TERRAIN_BOTTOM - TERRAIN_TOP) * TERRAIN_RIGHT;

}  // namespace

std::string readText(const Picture& picture, int x, int y, uint32_t colour, int maxChars) {
  std::string text;
  for (int k = 0; k < maxChars && x + 8 * k + 8 <= picture.width && y + 8 <= picture.height; ++k) {
    // A cell that matches no printable glyph stays '?', so the read goes on and the damaged spot
    // shows in the result.
    char found = '?';
    for (int ch = 0x20; ch < 0x7F; ++ch) {
      const auto& rows = voxel::GlyphRows(ch);
      bool match = true;
      for (int r = 0; r < 8 && match; ++r)
        for (int c = 0; c < 8 && match; ++c)
          match = (picture.at(x + 8 * k + c, y + r) == colour) == bool(rows[r] & (0x80 >> c));
      if (match) {
        found = char(ch);
        break;
      }
    }
    text += found;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

Status readStatus(const Picture& picture) {
  Status s;
  s.text = readText(picture, 10, 18, STATUS_RED, 60);
  static const std::regex line(R"(^\( (\d+), (\d+), ([-0-9.e+]+) \) Angle: ([-0-9.e+]+)$)");
  std::smatch m;
  if (std::regex_match(s.text, m, line)) {
    // Set only when the whole line fits the pattern; otherwise just text is filled in, for failure
    // messages.
    s.read = true;
    s.x = std::stol(m[1]);
    s.y = std::stol(m[2]);
    s.z = std::stod(m[3]);
    s.angle = std::stod(m[4]);
  }
  return s;
}

Look look(const Picture& p) {
  std::set<uint32_t> colours;
  int land = 0, sky = 0;
  for (int y = TERRAIN_TOP; y < TERRAIN_BOTTOM; ++y) {
    for (int x = 0; x < TERRAIN_RIGHT; ++x) {
      const uint32_t c = p.at(x, y);
      colours.insert(c);
      const int r = int(c >> 16), g = int((c >> 8) & 255), b = int(c & 255);
      if (b > r + 15 && b >= g && b >= 170) ++sky;
      else if (g > b + 10 || (r > b + 5 && g > b)) ++land;
    }
  }
  return {colours.size(), land / TERRAIN_PIXELS, sky / TERRAIN_PIXELS};
}

double changedShare(const Picture& a, const Picture& b) {
  int changed = 0;
  for (int y = TERRAIN_TOP; y < TERRAIN_BOTTOM; ++y)
    for (int x = 0; x < TERRAIN_RIGHT; ++x) changed += a.at(x, y) != b.at(x, y);
  return changed / TERRAIN_PIXELS;
}

// Compares each pixel with the first of its strip: with strip 2, column 7 against column 6. 0
// means every strip is uniform; strip must not be 0.
double stripMismatch(const Picture& p, int strip) {
  int off = 0;
  for (int y = TERRAIN_TOP; y < TERRAIN_BOTTOM; ++y)
    for (int x = 0; x < TERRAIN_RIGHT; ++x) off += p.at(x, y) != p.at(x - x % strip, y);
  return off / TERRAIN_PIXELS;
}

}  // namespace e2e
