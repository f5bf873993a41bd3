#include "app/document/view/ViewOverlays.h"

#include <algorithm>
#include <cmath>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/GridRecord.h"
#include "platform/toolbox/surface.h"

namespace {

int32_t overlay_to_fixed(double v) {
  return static_cast<int32_t>(v * 65536.0 + 0.5);
}
LongPoint fixed_point(double x, double y) {
  return LongPoint{overlay_to_fixed(x), overlay_to_fixed(y)};
}

}  // namespace

GridSettings& grid_settings() {
  static GridSettings s;
  return s;
}
PerspectiveGridSettings& perspective_grid_settings() {
  static PerspectiveGridSettings s;
  return s;
}
void reset_grid_settings_for_tests() {
  grid_settings() = GridSettings();
  perspective_grid_settings() = PerspectiveGridSettings();
  reset_grid_record_for_tests();
}

void draw_band_line(uint32_t* pixels, int32_t width, int32_t height, float x1, float y1, float x2,
                    float y2, float line_width, uint32_t colour) {
  if (!pixels || width <= 0 || height <= 0) return;
  const double run_x = double(x2) - double(x1), run_y = double(y2) - double(y1);
  const double length = std::max(std::fabs(run_x), std::fabs(run_y));
  const int32_t steps = std::min<int32_t>(int32_t(std::ceil(std::min(length, 1.0e6))), 1 << 20);
  const int32_t w = std::max(1, int32_t(std::lround(line_width)));
  const int32_t half = (w - 1) / 2;
  // Nothing to do when the line lies wholly outside the buffer.
  if (std::max(x1, x2) < -w || std::min(x1, x2) > width + w || std::max(y1, y2) < -w ||
      std::min(y1, y2) > height + w) {
    return;
  }
  // The end point is not drawn, so a line one unit long is one pixel. The
  // steps are placed in double precision, the product before the quotient:
  // a float fraction i / steps times the length falls just short of a whole
  // pixel now and then, and a straight line one unit a step would skip it
  // (the grid's lines came out broken at some zooms).
  const double parts = double(std::max(steps, 1));
  for (int32_t i = 0; i < std::max(steps, 1); ++i) {
    const int32_t cx = int32_t(std::floor(double(x1) + run_x * double(i) / parts)) - half;
    const int32_t cy = int32_t(std::floor(double(y1) + run_y * double(i) / parts)) - half;
    for (int32_t y = std::max(cy, 0); y < std::min(cy + w, height); ++y)
      for (int32_t x = std::max(cx, 0); x < std::min(cx + w, width); ++x)
        pixels[int64_t(y) * width + x] = colour;
  }
}

void draw_view_line(OverlayRecord* r, LongPoint a, LongPoint b, uint32_t colour, int32_t width) {
  const ViewTransformPair& t = r->cv->view_transform;
  LongPoint p = picture_fixed_to_view(t, a), q = picture_fixed_to_view(t, b);
  const int32_t ox = int32_t(r->band_rect.left) * 0x10000, oy = int32_t(r->band_rect.top) * 0x10000;
  p.x -= ox;
  p.y -= oy;
  q.x -= ox;
  q.y -= oy;
  if (p.x == q.x && p.y == q.y) q.x += width;
  draw_band_line(r->band, r->band_rect.right - r->band_rect.left,
                 r->band_rect.bottom - r->band_rect.top, float(p.x / 65536.0), float(p.y / 65536.0),
                 float(q.x / 65536.0), float(q.y / 65536.0), float(width / 65536.0), colour);
}

void draw_view_line_precise(void* record, DoublePoint a, DoublePoint b, uint32_t colour,
                            int32_t width) {
  auto* r = static_cast<OverlayRecord*>(record);
  const ViewTransformPair& t = r->cv->view_transform;
  DoublePoint p = picture_point_to_view_double(t, DoublePoint{a.x * 65536.0, a.y * 65536.0});
  DoublePoint q = picture_point_to_view_double(t, DoublePoint{b.x * 65536.0, b.y * 65536.0});
  const double ox = r->band_rect.left * 65536.0, oy = r->band_rect.top * 65536.0;
  p = DoublePoint{p.x - ox, p.y - oy};
  q = DoublePoint{q.x - ox, q.y - oy};
  if (p.x == q.x && p.y == q.y) q.x += width;
  draw_band_line(r->band, r->band_rect.right - r->band_rect.left,
                 r->band_rect.bottom - r->band_rect.top, float(p.x / 65536.0), float(p.y / 65536.0),
                 float(q.x / 65536.0), float(q.y / 65536.0), float(width / 65536.0), colour);
}

void draw_perspective_grid(OverlayRecord* r, OverlayLine line) {
  canvas* c = r->cv;
  PerspectiveGridSettings& p = perspective_grid_settings();
  const int32_t H = c->height, W = c->width;
  if (p.reset) {
    p.reset = 0;
    p.horizon = int16_t(H / 4);
    p.vanishing_h = int16_t(W / 4);
    p.ground = int16_t(3 * (H / 4));
    p.wall_h = int16_t(3 * (W / 4));
  }
  if (p.division == 0) p.division = 10;
  const int32_t b = p.division;
  const int32_t yh = p.horizon, xv = p.vanishing_h, yg = p.ground, xw = p.wall_h;
  const double rows = (H / b) <= 10 ? (H / b) * 3.5 : (H / b) * 2.5;
  const int32_t ncol = (W / b) * 3;
  const int32_t half_w = W / 2;
  constexpr int32_t kOneWide = 0x10000;
  const QDRect view = view_rect_to_picture(c->view_transform, c->view_bounds);
  if (p.horizon_shown) {
    line(r, fixed_point(view.left, yh), fixed_point(view.right, yh), p.horizon_colour, kOneWide);
    const int32_t tick = yh > yg ? 0xA0000 : -0xA0000;
    const LongPoint from = fixed_point(xv, yh);
    line(r, from, LongPoint{from.x, from.y + tick}, p.vanishing_colour, kOneWide);
  }
  if (p.floor_grid) {
    auto y_of = [&](int32_t j) { return yg + (yh - yg) * (j * b) / (j * b + half_w); };
    auto x_of = [&](int32_t ground, int32_t j) {
      return xv + (ground - xv) * half_w / (j * b + half_w);
    };
    int32_t last = 0;
    for (int32_t j = 0; j < rows; ++j) last = j;
    for (int32_t i = -ncol; i < ncol; ++i) {
      const int32_t g0 = (W - b) / 2 + i * b, g1 = g0 + b;
      for (int32_t j = 0; j < rows; ++j) {
        const int32_t y = y_of(j);
        line(r, fixed_point(x_of(g0, j), y), fixed_point(x_of(g1, j), y), p.floor_colour, kOneWide);
      }
      line(r, fixed_point(x_of(g1, last), y_of(last)), fixed_point(g1, yg), p.floor_colour,
           kOneWide);
      if (i == -ncol) {
        line(r, fixed_point(x_of(g0, last), y_of(last)), fixed_point(g0, yg), p.floor_colour,
             kOneWide);
      }
    }
  } else if (p.horizon_shown) {
    line(r, fixed_point(view.left, yg), fixed_point(view.right, yg), p.horizon_colour, kOneWide);
  }
  if (p.wall_grid && ncol > 0) {
    const int32_t s = yh > yg ? -b : b;
    for (int32_t k = 0; k < ncol; ++k) {
      const int32_t e = k * s;
      double first_x = 0, first_y1 = 0, first_y2 = 0, deep_x = 0, deep_y1 = 0, deep_y2 = 0;
      for (int32_t i = 0; i < rows; ++i) {
        const int32_t J = half_w + i * b;
        const int32_t x = xv + (xw - xv) * half_w / J;
        const double y1 = yh - double(e + yh - yg) * half_w / J;
        const double y2 = yh - double(e + s + yh - yg) * half_w / J;
        line(r, fixed_point(x, y1), fixed_point(x, y2), p.wall_colour, kOneWide);
        if (i == 0) {
          first_x = x;
          first_y1 = y1;
          first_y2 = y2;
        }
        deep_x = x;
        deep_y1 = y1;
        deep_y2 = y2;
      }
      line(r, fixed_point(deep_x, deep_y2), fixed_point(first_x, first_y2), p.wall_colour,
           kOneWide);
      if (k == 0) {
        line(r, fixed_point(deep_x, deep_y1), fixed_point(first_x, first_y1), p.wall_colour,
             kOneWide);
      }
    }
  }
}

void draw_grids(OverlayRecord* r, const QDRect& rect, OverlayLine line) {
  const GridSettings& g = grid_settings();
  if (g.shown) {
    if (g.perspective) {
      draw_perspective_grid(r, line);
    } else if (g.spacing_h > 0.0f && g.spacing_v > 0.0f &&
               (rect.right - rect.left) / g.spacing_h < 65536.0f &&
               (rect.bottom - rect.top) / g.spacing_v < 65536.0f) {
      const int16_t kh = int16_t(std::floor((rect.left - g.origin_h) / g.spacing_h));
      const int16_t kv = int16_t(std::floor((rect.top - g.origin_v) / g.spacing_v));
      const double first_h = g.origin_h + kh * double(g.spacing_h);
      const double first_v = g.origin_v + kv * double(g.spacing_v);
      constexpr int32_t kOneWide = 0x10000;
      if (g.type == kGridDots) {
        for (double v = first_v; v < rect.bottom; v += g.spacing_v)
          for (double h = first_h; h < rect.right; h += g.spacing_h)
            line(r, fixed_point(h, v), fixed_point(h, v), g.colour, kOneWide);
      } else {
        if (g.type == kGridLines || g.type == kGridHorizontal) {
          for (double v = first_v; v < rect.bottom; v += g.spacing_v)
            line(r, fixed_point(rect.left, v), fixed_point(rect.right, v), g.horizontal_colour,
                 kOneWide);
        }
        if (g.type == kGridLines || g.type == kGridVertical) {
          for (double h = first_h; h < rect.right; h += g.spacing_h)
            line(r, fixed_point(h, rect.top), fixed_point(h, rect.bottom), g.colour, kOneWide);
        }
      }
    }
  }
  // The simplified sketching interface shows no composition grids.
  if (feature_switch_on("Scriblo-UI")) return;
  if (r->cv->layout_grid_settings.enabled) layout_grid_drawing(r->cv, r, &draw_view_line_precise);
  if (r->cv->grid_settings.enabled) golden_grid_drawing(r->cv, r, &draw_view_line_precise);
}

void draw_view_overlays(EditArea* area, canvas* c, uint32_t* band, const QDRect& band_rect) {
  if (!c || !band) return;
  const QDRect rect = qd_rect_intersect(view_band_to_picture(c->view_transform, band_rect),
                                        QDRect{0, 0, c->height, c->width});
  OverlayRecord record{area, c, band, band_rect};
  draw_grids(&record, rect, &draw_view_line);
  effect_overlay_drawing(c, &record, &draw_view_line_precise);
  if (area != nullptr)
    area->overlay_fresh = qd_rect_empty(area->overlay_fresh)
                              ? band_rect
                              : qd_rect_union(area->overlay_fresh, band_rect);
}

void lay_view_overlay_image(EditArea* area, const uint32_t* image, int32_t row_bytes, int32_t width,
                            int32_t height) {
  if (area == nullptr) return;
  const QDRect fresh = area->overlay_fresh;
  area->overlay_fresh = QDRect{0, 0, 0, 0};
  bw::platform::Surface* surface = area->surface;
  if (surface == nullptr || image == nullptr || qd_rect_empty(fresh)) return;
  const int32_t left = std::max<int32_t>({fresh.left, area->visible.left, 0});
  const int32_t top = std::max<int32_t>({fresh.top, area->visible.top, 0});
  const int32_t right =
      std::min<int32_t>({fresh.right, area->visible.left + width, surface->width()});
  const int32_t bottom =
      std::min<int32_t>({fresh.bottom, area->visible.top + height, surface->height()});
  uint32_t* pixels = surface->pixels();
  for (int32_t y = top; y < bottom; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        reinterpret_cast<const uint8_t*>(image) + ptrdiff_t(y - area->visible.top) * row_bytes);
    uint32_t* out = pixels + ptrdiff_t(y) * surface->width();
    for (int32_t x = left; x < right; ++x) {
      const uint32_t src = row[x - area->visible.left];
      const uint32_t a = src >> 24;
      if (a == 0) continue;
      const uint32_t dst = out[x];
      uint32_t mixed = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        // The image is premultiplied: its channel plus what shows through.
        const uint32_t d = (dst >> shift) & 0xFF;
        const uint32_t v = ((src >> shift) & 0xFF) + (d * (255 - a) + 127) / 255;
        mixed |= std::min<uint32_t>(v, 255) << shift;
      }
      out[x] = mixed;
    }
  }
}
