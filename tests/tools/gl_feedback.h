#pragma once
// Records what GL draws, through GL's feedback mode: every point, line and polygon that reaches the
// rasteriser, with its window coordinates and colour.
#include <functional>
#include <vector>

namespace testsupport {

struct FeedbackVertex {
  float x, y, z;
  float r, g, b, a;
};

struct FeedbackPrimitive {
  enum Kind { POINT, LINE, POLYGON } kind;
  std::vector<FeedbackVertex> vertices;
};

// Sets a window-sized orthographic projection (one unit per pixel, identity model-view, so window
// coordinates equal the coordinates drawn with), runs draw in feedback mode and gives the primitives.
std::vector<FeedbackPrimitive> captureFeedback(int width, int height, const std::function<void()>& draw);

}  // namespace testsupport
