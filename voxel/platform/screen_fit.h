#pragma once
// Where the fixed-size picture goes in a window of any size: as large as fits with its aspect ratio
// kept, centred, with bars on the two sides that are left over. Both platform files use it, for the
// picture and for turning pointer places from window pixels into picture pixels and back.
#include <cstdint>

namespace voxel {

struct PictureFit {
  int32_t x = 0, y = 0;           // top left of the picture in the window
  int32_t width = 0, height = 0;  // its size in the window
  bool wholeMultiple = false;     // a whole multiple of the picture: drawn nearest-neighbour
};

PictureFit FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t windowWidth, int32_t windowHeight);

struct WindowSize {
  int32_t width = 0, height = 0;
};

// The size of a new window for a picture of pw x ph shown scale times, in a usable area of
// usableWidth x usableHeight (the screen without its panels, less the window's frame; 0 when
// unknown: no limit). Never larger than that area: the scale asked where it fits, else the largest
// whole multiple that does, else the picture divided by the smallest whole number that fits, else
// the whole area less the bars its aspect leaves.
WindowSize FitWindow(int32_t pw, int32_t ph, int32_t scale, int32_t usableWidth, int32_t usableHeight);

// The picture pixel under window pixel (wx, wy); places on the bars give the nearest edge pixel.
void WindowToPicture(const PictureFit& fit, int32_t pictureWidth, int32_t pictureHeight, int32_t wx, int32_t wy,
                     int32_t* px, int32_t* py);
// A window pixel within picture pixel (px, py)'s span (the first), for pictures at 1x or larger.
void PictureToWindow(const PictureFit& fit, int32_t pictureWidth, int32_t pictureHeight, int32_t px, int32_t py,
                     int32_t* wx, int32_t* wy);

}  // namespace voxel
