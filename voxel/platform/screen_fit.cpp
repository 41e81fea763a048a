#include "voxel/platform/screen_fit.h"

#include <algorithm>

namespace voxel {

PictureFit FitPicture(int32_t pw, int32_t ph, int32_t ww, int32_t wh) {
  PictureFit fit;
  if (pw <= 0 || ph <= 0 || ww <= 0 || wh <= 0) return fit;
  // The side that limits the scale fills the window; the other follows, rounded to the nearest pixel.
  if (int64_t(ww) * ph <= int64_t(wh) * pw) {
    fit.width = ww;
    fit.height = int32_t((int64_t(ww) * ph * 2 + pw) / (2 * int64_t(pw)));
    fit.wholeMultiple = ww % pw == 0 && fit.height == (ww / pw) * ph;
  } else {
    fit.height = wh;
    fit.width = int32_t((int64_t(wh) * pw * 2 + ph) / (2 * int64_t(ph)));
    fit.wholeMultiple = wh % ph == 0 && fit.width == (wh / ph) * pw;
  }
  fit.width = std::max(1, std::min(fit.width, ww));
  fit.height = std::max(1, std::min(fit.height, wh));
  fit.x = (ww - fit.width) / 2;
  fit.y = (wh - fit.height) / 2;
  return fit;
}

WindowSize FitWindow(int32_t pw, int32_t ph, int32_t scale, int32_t uw, int32_t uh) {
  pw = std::max(1, pw);
  ph = std::max(1, ph);
  scale = std::max(1, scale);
  if (uw <= 0 || uh <= 0) return {pw * scale, ph * scale};
  auto fits = [&](int64_t w, int64_t h) { return w <= uw && h <= uh; };
  for (int32_t k = scale; k >= 1; --k)
    if (fits(int64_t(pw) * k, int64_t(ph) * k)) return {pw * k, ph * k};
  // Smaller than the picture: a whole fraction of it where that is not much smaller than the area.
  for (int32_t k = 2; k <= 16; ++k) {
    if (pw % k != 0 || ph % k != 0) continue;
    if (fits(pw / k, ph / k)) {
      if (int64_t(pw / k) * 4 >= int64_t(uw) * 3 || int64_t(ph / k) * 4 >= int64_t(uh) * 3) return {pw / k, ph / k};
      break;
    }
  }
  const PictureFit fit = FitPicture(pw, ph, uw, uh);
  return {fit.width, fit.height};
}

void WindowToPicture(const PictureFit& fit, int32_t pw, int32_t ph, int32_t wx, int32_t wy, int32_t* px, int32_t* py) {
  if (fit.width <= 0 || fit.height <= 0) {
    *px = wx;
    *py = wy;
    return;
  }
  const int64_t dx = int64_t(wx) - fit.x, dy = int64_t(wy) - fit.y;
  const int64_t x = dx < 0 ? 0 : dx * pw / fit.width, y = dy < 0 ? 0 : dy * ph / fit.height;
  *px = int32_t(std::clamp<int64_t>(x, 0, pw - 1));
  *py = int32_t(std::clamp<int64_t>(y, 0, ph - 1));
}

void PictureToWindow(const PictureFit& fit, int32_t pw, int32_t ph, int32_t px, int32_t py, int32_t* wx, int32_t* wy) {
  if (fit.width <= 0 || fit.height <= 0) {
    *wx = px;
    *wy = py;
    return;
  }
  // The first window pixel of the picture pixel's span: it maps back to the same picture pixel.
  *wx = fit.x + int32_t((int64_t(px) * fit.width + pw - 1) / pw);
  *wy = fit.y + int32_t((int64_t(py) * fit.height + ph - 1) / ph);
}

}  // namespace voxel
