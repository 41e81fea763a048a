#pragma once
// A window's picture as the X server shows it, read with ImageMagick's import, and the comparisons
// the tests of the real programs make between two of them.
#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, row by row
  const uint8_t* rgbAt(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
  uint32_t at(int x, int y) const {  // 0xRRGGBB
    const uint8_t* p = rgbAt(x, y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

// An empty picture when the window cannot be read.
Picture screenshot(const std::string& display, const std::string& windowId);
bool savePng(const std::string& display, const std::string& windowId, const std::string& fileName);

// Pixels of a rectangle that differ by more than 30 (the three channels' differences added up)
// between two pictures of the same size.
int changedPixels(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1);
// Waits until more than 200 pixels of the rectangle differ from the picture given (a menu or a
// dialog appeared, the view moved).
bool waitForChange(const std::string& display, const std::string& windowId, const Picture& from, int x0, int y0,
                   int x1, int y1, double seconds = 20.0);
// Takes the window's picture until `wanted` holds for it (a field shows its new value, a region
// shows again what it showed), for `seconds` at most; gives the last picture taken.
template <typename WANTED>
Picture waitForPicture(const std::string& display, const std::string& windowId, WANTED wanted, double seconds = 20.0);

}  // namespace e2e

#include "test_support.h"

namespace e2e {

template <typename WANTED>
Picture waitForPicture(const std::string& display, const std::string& windowId, WANTED wanted, double seconds) {
  Picture p;
  testsupport::waitUntil(seconds, [&] {
    p = screenshot(display, windowId);
    return p.width > 0 && wanted(p);
  }, 0.2);
  return p;
}

}  // namespace e2e
