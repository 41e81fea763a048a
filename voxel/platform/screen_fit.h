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

// The picture pixel under window pixel (wx, wy); places on the bars give the nearest edge pixel.
void WindowToPicture(const PictureFit& fit, int32_t pictureWidth, int32_t pictureHeight, int32_t wx, int32_t wy,
                     int32_t* px, int32_t* py);
// A window pixel within picture pixel (px, py)'s span (the first), for pictures at 1x or larger.
void PictureToWindow(const PictureFit& fit, int32_t pictureWidth, int32_t pictureHeight, int32_t px, int32_t py,
                     int32_t* wx, int32_t* wy);

}  // namespace voxel
