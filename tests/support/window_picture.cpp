/*
 * Captures windows with ImageMagick's import and polls them for visible change, a failed capture
 * passing through as an empty Picture whose size does not match a real one.
 */
#include "window_picture.h"

#include <cstdio>
#include <cstdlib>

#include "test_support.h"
#include "x_server.h"

namespace e2e {

Picture screenshot(const std::string& display, const std::string& windowId) {
  const std::string bytes = runOnDisplay(display, "import -window " + windowId + " -depth 8 ppm:- 2>/dev/null");
  Picture p;
  int maxValue = 0, used = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxValue, &used) != 3 || maxValue != 255 ||
      p.width <= 0 || p.height <= 0)
    return Picture{};
  const size_t size = size_t(p.width) * p.height * 3;
  // One whitespace byte parts the header from the pixels. A 2 x 2 picture headed "P6 2 2 255" has
  // used = 10 and needs 10 + 1 + 12 = 23 bytes.
  if (bytes.size() < used + 1 + size) return Picture{};
  p.rgb.assign(bytes.begin() + used + 1, bytes.begin() + used + 1 + long(size));
  return p;
}

bool savePng(const std::string& display, const std::string& windowId, const std::string& fileName) {
  int status = 0;
  runOnDisplay(display, "import -window " + windowId + " '" + fileName + "'", &status);
  return status == 0;
}

// x1 and y1 are exclusive, and the rectangle must lie inside both pictures because rgbAt checks no
// bounds. Channel differences of 10, 10 and 10 do not count; 11, 10 and 10 do.
int changedPixels(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t *p = a.rgbAt(x, y), *q = b.rgbAt(x, y);
      n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30;
    }
  return n;
}

bool waitForChange(const std::string& display, const std::string& windowId, const Picture& from, int x0, int y0,
                   int x1, int y1, double seconds) {
  return testsupport::waitUntil(seconds, [&] {
    const Picture p = screenshot(display, windowId);
    return p.width == from.width && p.height == from.height && changedPixels(from, p, x0, y0, x1, y1) > 200;
  }, 0.2);
}

}  // namespace e2e
