#include "app/document/selection/SelectionPixels.h"

#include <algorithm>
#include <vector>

#include "app/document/model/Picture.h"
#include "rip/PicDB.h"

bool offset_selection_mask(canvas* document, int32_t dh, int32_t dv) {
  if (document == nullptr || (dh == 0 && dv == 0)) return true;
  TilePicture* plane = colour_plane_of(document);
  if (plane == nullptr) return false;
  const int32_t w = document->width, h = document->height;
  std::vector<uint32_t> row(size_t(std::max<int32_t>(w, 1))), source(row.size());
  bool ok = true;
  // Moving up reads rows below the one written, moving down rows above:
  // walk so that no row is read after it was overwritten.
  const bool top_down = dv <= 0;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t y = top_down ? i : h - 1 - i;
    const int32_t sy = y - dv;
    std::fill(row.begin(), row.end(), 0xFF000000u);
    if (sy >= 0 && sy < h) {
      ok &= GetPictureRow(plane, int16_t(sy), 0, int16_t(w), source.data());
      for (int32_t x = 0; x < w; ++x) {
        const int32_t sx = x - dh;
        if (sx >= 0 && sx < w) row[size_t(x)] = source[size_t(sx)] & 0xFF000000u;
      }
    }
    ok &= PutPictureRowTopByte(plane, int16_t(y), 0, int16_t(w), row.data());
  }
  return ok;
}

bool erase_selection_from_layer(canvas* document, layer* l, const QDRect& area) {
  if (document == nullptr || l == nullptr) return true;
  TilePicture* mask = colour_plane_of(document);
  TilePicture* pixels = colour_plane_of(l);
  if (mask == nullptr || pixels == nullptr) return false;
  // The layer's pixel (x, y) lies on the canvas at (x + origin_h, y + origin_v).
  const int32_t top = std::max<int32_t>({area.top, l->origin_v, 0});
  const int32_t left = std::max<int32_t>({area.left, l->origin_h, 0});
  const int32_t bottom =
      std::min<int32_t>({area.bottom, l->origin_v + l->height, document->height});
  const int32_t right = std::min<int32_t>({area.right, l->origin_h + l->width, document->width});
  if (top >= bottom || left >= right) return true;
  const int32_t n = right - left;
  std::vector<uint32_t> row(static_cast<size_t>(n)), under(static_cast<size_t>(n));
  bool ok = true;
  for (int32_t y = top; y < bottom; ++y) {
    const int16_t ly = int16_t(y - l->origin_v), lx = int16_t(left - l->origin_h);
    if (!GetPictureRow(pixels, ly, lx, int16_t(n), row.data()) ||
        !GetPictureRow(mask, int16_t(y), int16_t(left), int16_t(n), under.data())) {
      ok = false;
      continue;
    }
    for (int32_t x = 0; x < n; ++x) {
      const uint32_t m = under[size_t(x)] >> 24;
      const uint32_t t = row[size_t(x)] >> 24;
      if (m == 255 || t == 255) continue;
      const uint32_t erased = m == 0 ? 255 : std::max(255 - m, t);
      row[size_t(x)] = (erased << 24) | (row[size_t(x)] & 0x00FFFFFFu);
    }
    ok &= PutPictureRow(pixels, ly, lx, int16_t(n), row.data());
  }
  return ok;
}
