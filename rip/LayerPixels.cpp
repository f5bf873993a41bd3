#include "rip/LayerPixels.h"

#include <algorithm>

#include "rip/FixedMath.h"

namespace {

// v mod m made non-negative, and floor(v / m) in *q; m > 0.
inline int32_t FloorMod(int32_t v, int32_t m, int32_t* q) {
  if (q) *q = floor_div(v, m);
  return floor_mod(v, m);
}

inline void SetOk(bool* ok, bool v) {
  if (ok) *ok = v;
}

}  // namespace

void wrap_layer_point(const SampleLayer* layer, int16_t* x, int16_t* y) {
  if (!layer || !x || !y) return;
  const int32_t w = layer->width, h = layer->height;
  if (!layer->repeat_on) {
    *x = int16_t(std::clamp<int32_t>(*x, 0, std::max(w - 1, 0)));
    *y = int16_t(std::clamp<int32_t>(*y, 0, std::max(h - 1, 0)));
    return;
  }
  if (w <= 0 || h <= 0) return;
  const int32_t o = layer->repeat_offset;
  int32_t q = 0;
  switch (layer->repeat_mode) {
    case kRepeatPlain:
      *x = int16_t(FloorMod(*x, w, nullptr));
      *y = int16_t(FloorMod(*y, h, nullptr));
      break;
    case kRepeatRowsShifted: {
      const int32_t ny = FloorMod(*y, h, &q);
      *y = int16_t(ny);
      *x = int16_t(FloorMod(*x + q * o, w, nullptr));
      break;
    }
    case kRepeatColumnsShifted: {
      const int32_t nx = FloorMod(*x, w, &q);
      *x = int16_t(nx);
      *y = int16_t(FloorMod(*y + q * o, h, nullptr));
      break;
    }
    default:
      break;
  }
}

uint32_t get_layer_plane_pixel(const SampleLayer* layer, int16_t selector, int16_t x, int16_t y,
                               bool* ok) {
  SetOk(ok, false);
  TilePicture* p = sample_plane(layer, selector);
  if (!p) return 0;
  wrap_layer_point(layer, &x, &y);
  return GetPicturePixel(p, y, x, ok);
}

uint32_t get_layer_pixel(const SampleLayer* layer, int16_t selector, int16_t x, int16_t y,
                         bool* ok) {
  const uint32_t v = get_layer_plane_pixel(layer, selector, x, y, ok);
  if (selector == kPlaneWetPaint && v == 0 && sample_plane(layer, selector)) return 0xFFFFFFFFu;
  return v;
}

uint32_t get_layer_color_pixel(const SampleLayer* layer, int16_t x, int16_t y, bool* ok) {
  return get_layer_pixel(layer, kPlaneColour, x, y, ok);
}

bool set_layer_pixel(const SampleLayer* layer, int16_t selector, int16_t x, int16_t y,
                     uint32_t value) {
  TilePicture* p = sample_plane(layer, selector);
  if (!p) return false;
  wrap_layer_point(layer, &x, &y);
  if (x < 0 || y < 0 || x >= GetTilesAcross(p) * kTileSize || y >= GetTilesDown(p) * kTileSize)
    return false;
  Tile* t = GetPictureTile(p, int16_t(y / kTileSize), int16_t(x / kTileSize), true, nullptr);
  if (!t) return false;
  GetTilePixels(t)[(y % kTileSize) * kTileSize + x % kTileSize] = value;
  UnlockTile(t);
  return true;
}

bool set_layer_color_pixel(const SampleLayer* layer, int16_t x, int16_t y, uint32_t value) {
  return set_layer_pixel(layer, kPlaneColour, x, y, value);
}

int16_t five_point_step(int32_t radius) {
  return int16_t((radius / 2 + 0x8000) >> 16);
}

uint32_t five_point_colour_mean(const uint32_t colours[5]) {
  uint32_t r = 0;
  for (int s = 0; s < 24; s += 8) {
    uint32_t sum = 0;
    for (int i = 0; i < 5; ++i) sum += (colours[i] >> s) & 0xFF;
    r |= ((sum + 3) / 5) << s;
  }
  return r;
}

namespace {

// The five points around (x, y) at distance d, in the order the means read
// them.
void FivePoints(int16_t x, int16_t y, int16_t d, int16_t px[5], int16_t py[5]) {
  const int16_t xs[5] = {x, int16_t(x - d), int16_t(x + d), x, x};
  const int16_t ys[5] = {y, y, y, int16_t(y - d), int16_t(y + d)};
  std::copy(xs, xs + 5, px);
  std::copy(ys, ys + 5, py);
}

}  // namespace

uint32_t get_layer_color_pixel_avg(const SampleLayer* layer, int16_t x, int16_t y, int32_t radius) {
  if (radius < kFivePointRadius) return get_layer_color_pixel(layer, x, y);
  int16_t px[5], py[5];
  FivePoints(x, y, five_point_step(radius), px, py);
  uint32_t c[5];
  for (int i = 0; i < 5; ++i) c[i] = get_layer_color_pixel(layer, px[i], py[i]);
  return five_point_colour_mean(c);
}

uint32_t get_layer_depth_avg(const SampleLayer* layer, int16_t x, int16_t y, int32_t radius) {
  if (radius < kFivePointRadius) return get_layer_pixel(layer, kPlaneDepth, x, y);
  int16_t px[5], py[5];
  FivePoints(x, y, five_point_step(radius), px, py);
  uint32_t sum = 0;
  for (int i = 0; i < 5; ++i) sum += get_layer_pixel(layer, kPlaneDepth, px[i], py[i]) & 0xFFFF;
  return sum / 5;
}
