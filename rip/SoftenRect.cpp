#include "rip/SoftenRect.h"

#include <algorithm>
#include <new>
#include <vector>

#include "rip/Blurs.h"
#include "rip/PicDB.h"
#include "rip/PixelView.h"

namespace {

QDRect grown(const QDRect& r, int32_t by, int16_t width, int16_t height) {
  return QDRect{int16_t(std::max(r.top - by, 0)), int16_t(std::max(r.left - by, 0)),
                int16_t(std::min<int32_t>(r.bottom + by, height)),
                int16_t(std::min<int32_t>(r.right + by, width))};
}

}  // namespace

QDRect binomial_soften_rect(TilePicture* plane, int16_t width, int16_t height, const QDRect& rect,
                            int32_t radius) {
  if (plane == nullptr || radius <= 0 || rect.bottom <= rect.top || rect.right <= rect.left)
    return rect;
  const int32_t pixels = int32_t((int64_t(radius) + 0xFFFF) >> 16);
  const QDRect out = grown(rect, pixels, width, height);
  if (out.bottom <= out.top || out.right <= out.left) return rect;
  // The blur reaches about twice the radius: read that much around the
  // rectangle written so that its edge sees the plane, not the view's edge.
  const QDRect in = grown(out, pixels, width, height);
  const int32_t w = in.right - in.left, h = in.bottom - in.top;
  std::vector<uint8_t> coverage;
  std::vector<uint32_t> row;
  try {
    coverage.resize(size_t(w) * size_t(h));
    row.resize(size_t(w));
  } catch (const std::bad_alloc&) {
    return rect;
  }
  for (int32_t y = 0; y < h; ++y) {
    ReadPictureRow(plane, in.top + y, in.left, w, row.data());
    for (int32_t x = 0; x < w; ++x)
      coverage[size_t(y) * size_t(w) + size_t(x)] = uint8_t(255 - (row[size_t(x)] >> 24));
  }
  RasterBitmap view;
  init_pixmap(&view, coverage.data(), w, w, h, 8, 1, true, 0);
  pixel_view_blur<MaskPixel>(&view, radius);
  const int32_t count = out.right - out.left;
  for (int32_t y = out.top; y < out.bottom; ++y) {
    ReadPictureRow(plane, y, out.left, count, row.data());
    const uint8_t* c = &coverage[size_t(y - in.top) * size_t(w) + size_t(out.left - in.left)];
    for (int32_t x = 0; x < count; ++x)
      row[size_t(x)] = (row[size_t(x)] & 0x00FFFFFFu) | (uint32_t(255 - c[x]) << 24);
    WritePictureRow(plane, y, out.left, count, row.data());
  }
  return out;
}
