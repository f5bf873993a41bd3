#include "app/tools/GridTools.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/document/model/CompositionGrids.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/view/ViewState.h"
#include "app/tools/GridControls.h"
#include "app/tools/SelectionToolClasses.h"

namespace Quarn::Brushwerk::Tools {

namespace {

constexpr double kGoldenPhi = 1.618033989;
constexpr double kGridPi = std::numbers::pi;

// Picture points reach the view lines as 16.16 values.
double GridFixed(double v) {
  return std::trunc(v * 65536 + 0.5) / 65536;
}

struct GridRotation {
  double cx, cy, cos_a, sin_a;
  DoublePoint operator()(double x, double y) const {
    const double dx = x - cx, dy = y - cy;
    return DoublePoint{GridFixed(cx + dx * cos_a + dy * sin_a),
                       GridFixed(cy - dx * sin_a + dy * cos_a)};
  }
};

// The side each orientation's square is cut from.
enum class GoldenCut { kRight, kBottom, kLeft, kTop };
constexpr GoldenCut kCutOf[8] = {GoldenCut::kRight, GoldenCut::kBottom, GoldenCut::kLeft,
                                 GoldenCut::kTop,   GoldenCut::kLeft,   GoldenCut::kBottom,
                                 GoldenCut::kRight, GoldenCut::kTop};
// The three axis lines' form by orientation.
enum class GoldenAxes { kLandscapeFalling, kLandscapeRising, kPortraitRising, kPortraitFalling };
constexpr GoldenAxes kAxesOf[8] = {GoldenAxes::kLandscapeFalling, GoldenAxes::kPortraitRising,
                                   GoldenAxes::kLandscapeFalling, GoldenAxes::kPortraitRising,
                                   GoldenAxes::kLandscapeRising,  GoldenAxes::kPortraitFalling,
                                   GoldenAxes::kLandscapeRising,  GoldenAxes::kPortraitFalling};

int16_t GridNearest(double x) {
  return static_cast<int16_t>(std::floor(x + 0.5));
}

uint32_t GridOpacity(uint32_t colour, int16_t opacity) {
  const int32_t fraction = (int32_t(opacity) * 65536) / 100;
  const int32_t alpha = std::clamp(fraction * 255 / 65536, 0, 255);
  return (colour & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
}

}  // namespace

GoldenGridParam golden_grid_defaults() {
  return GoldenGridParam{2,    100.0,      0.0, true, 0x000176BC, true, 0x0002993C,
                         true, 0x00E11E2E, 0.0, 0.0,  75,         15,   false};
}

LayoutGridParam layout_grid_defaults() {
  return LayoutGridParam{false, 3,    3,          false, 100.0,      100.0, 0.0,  0.0,
                         0.0,   true, 0x0045398C, true,  0x00016F3E, 100,   false};
}

GoldenGridParam golden_grid_param(const canvas* c) {
  const GoldenGridSettings& g = c->grid_settings;
  return GoldenGridParam{g.orientation,
                         g.size,
                         g.angle,
                         g.byte_settings[0] != 0,
                         uint32_t(g.long_settings[0]),
                         g.byte_settings[1] != 0,
                         uint32_t(g.long_settings[1]),
                         g.byte_settings[2] != 0,
                         uint32_t(g.long_settings[2]),
                         g.centre_h,
                         g.centre_v,
                         g.words[0],
                         uint16_t(g.words[1]),
                         g.enabled != 0};
}

void set_golden_grid_param(canvas* c, const GoldenGridParam& p) {
  GoldenGridSettings& g = c->grid_settings;
  g.orientation = p.orientation;
  g.size = p.size;
  g.angle = p.angle;
  g.byte_settings[0] = p.gridOn;
  g.byte_settings[1] = p.spiralOn;
  g.byte_settings[2] = p.axisOn;
  g.long_settings[0] = int32_t(p.gridColor);
  g.long_settings[1] = int32_t(p.spiralColor);
  g.long_settings[2] = int32_t(p.axisColor);
  g.centre_h = p.offsetX;
  g.centre_v = p.offsetY;
  g.words[0] = p.opacity;
  g.words[1] = int16_t(p.levels);
  g.enabled = p.visible;
}

LayoutGridParam layout_grid_param(const canvas* c) {
  const LayoutGrid& g = layout_grid(c);
  return LayoutGridParam{
      g.byte_0 != 0,      uint16_t(g.word_0), g.word_1,
      g.linked != 0,      g.cell_v,           g.cell_h,
      g.centre_h,         g.centre_v,         g.angle,
      g.byte_1 != 0,      uint32_t(g.long_0), g.byte_2 != 0,
      uint32_t(g.long_1), g.word_2,           c->layout_grid_settings.enabled != 0};
}

void set_layout_grid_param(canvas* c, const LayoutGridParam& p) {
  LayoutGrid& g = layout_grid(c);
  g.byte_0 = p.countSync;
  g.word_0 = int16_t(p.verticalCount);
  g.word_1 = p.horizontalCount;
  g.linked = p.sizeSync;
  g.cell_v = p.verticalSize;
  g.cell_h = p.horizontalSize;
  g.centre_h = p.offsetX;
  g.centre_v = p.offsetY;
  g.angle = p.angle;
  g.byte_1 = p.verticalOn;
  g.long_0 = int32_t(p.verticalColor);
  g.byte_2 = p.horizontalOn;
  g.long_1 = int32_t(p.horizontalColor);
  g.word_2 = p.opacity;
  c->layout_grid_settings.enabled = p.visible;
}

void golden_grid_segments(const GoldenGridParam& p, int16_t width, int16_t height,
                          const GridSegmentSink& sink) {
  // Fitting: every conversion to integer truncates, every edge is 16-bit.
  int16_t top = 0, left = 0, bottom = height, right = width;
  const int32_t W = width, H = height;
  if (p.orientation % 2 == 0) {
    if (H < int32_t(W / kGoldenPhi)) {
      const int32_t d = W - int32_t(H * kGoldenPhi);
      left = int16_t(left + d / 2);
      right = int16_t(right - d / 2);
    } else {
      const int32_t d = H - int32_t(W / kGoldenPhi);
      top = int16_t(top + d / 2);
      bottom = int16_t(bottom - d / 2);
    }
  } else if (W < int32_t(H / kGoldenPhi)) {
    const int32_t d = H - int32_t(W * kGoldenPhi);
    top = int16_t(top + d / 2);
    bottom = int16_t(bottom - d / 2);
  } else {
    const int32_t d = W - int32_t(H / kGoldenPhi);
    left = int16_t(left + d / 2);
    right = int16_t(right - d / 2);
  }
  const auto scaled = [&](int16_t e) { return int16_t(e * p.size / 100); };
  top = scaled(top);
  left = scaled(left);
  bottom = scaled(bottom);
  right = scaled(right);
  const int32_t sw = right - left, sh = bottom - top;
  // The halves are whole pixels, as the grid was always placed.
  const int32_t half_w = W / 2, half_h = H / 2, half_sw = sw / 2, half_sh = sh / 2;
  const int32_t L = int32_t(half_w + W * p.offsetX - half_sw);
  const int32_t T = int32_t(half_h + H * p.offsetY - half_sh);
  const int32_t R = L + sw, B = T + sh;
  const int32_t centre_x = (L + R) / 2, centre_y = (T + B) / 2;
  const GridRotation rot{double(centre_x), double(centre_y), std::cos(p.angle), std::sin(p.angle)};
  const auto line = [&](double x1, double y1, double x2, double y2, uint32_t colour) {
    sink(rot(x1, y1), rot(x2, y2), colour);
  };

  if (p.gridOn) {
    line(L, T, R, T, p.gridColor);
    line(R, T, R, B, p.gridColor);
    line(R, B, L, B, p.gridColor);
    line(L, B, L, T, p.gridColor);
  }

  if (R - L > 5) {
    int16_t l = int16_t(L), t = int16_t(T), r = int16_t(R), b = int16_t(B);
    int k = p.orientation & 7;
    for (uint32_t step = 0; step < p.levels && r - l > 5; ++step) {
      const int32_t w = r - l, h = b - t, s = std::min(w, h);
      if (p.spiralOn) {
        static constexpr double kStart[8] = {-kGridPi / 2, kGridPi,      kGridPi / 2, 0,
                                             kGridPi,      -kGridPi / 2, 0,           kGridPi / 2};
        const double cx[8] = {double(r - s), double(r), double(l + s), double(l),
                              double(l + s), double(l), double(r - s), double(r)};
        const double cy[8] = {double(t), double(b - s), double(b), double(t + s),
                              double(t), double(b - s), double(b), double(t + s)};
        const double start = kStart[k];
        const auto at = [&](double a) {
          return std::pair{cx[k] + s * std::cos(a), cy[k] - s * std::sin(a)};
        };
        for (double st = 0.01; st < kGridPi / 2; st += 0.01) {
          const auto [x1, y1] = at(start + st - 0.01);
          const auto [x2, y2] = at(start + st);
          line(x1, y1, x2, y2, p.spiralColor);
        }
      }
      switch (kCutOf[k]) {
        case GoldenCut::kRight:
          r = int16_t(l + GridNearest(h / kGoldenPhi));
          if (p.gridOn) line(r, t, r, b, p.gridColor);
          break;
        case GoldenCut::kBottom:
          b = int16_t(t + GridNearest(w / kGoldenPhi));
          if (p.gridOn) line(l, b, r, b, p.gridColor);
          break;
        case GoldenCut::kLeft:
          l = int16_t(r - GridNearest(h / kGoldenPhi));
          if (p.gridOn) line(l, t, l, b, p.gridColor);
          break;
        case GoldenCut::kTop:
          t = int16_t(b - GridNearest(w / kGoldenPhi));
          if (p.gridOn) line(l, t, r, t, p.gridColor);
          break;
      }
      k = k == 3 ? 0 : k == 7 ? 4 : k + 1;
    }
  }

  if (p.axisOn) {
    const int32_t w = R - L, h = B - T;
    const uint32_t c = p.axisColor;
    switch (kAxesOf[p.orientation & 7]) {
      case GoldenAxes::kLandscapeFalling:
        line(L, T, R, B, c);
        line(L, B, R - h + 1, T, c);
        line(L + h - 1, B, R, T, c);
        break;
      case GoldenAxes::kLandscapeRising:
        line(L, B, R, T, c);
        line(L, T, R - h + 1, B, c);
        line(L + h - 1, T, R, B, c);
        break;
      case GoldenAxes::kPortraitRising:
        line(R, T, L, B, c);
        line(R, B - w + 1, L, T, c);
        line(R, B, L, T + w - 1, c);
        break;
      case GoldenAxes::kPortraitFalling:
        line(L, T, R, B, c);
        line(L, B - w + 1, R, T, c);
        line(L, B, R, T + w - 1, c);
        break;
    }
  }
}

void layout_grid_segments(const LayoutGridParam& p, int16_t width, int16_t height,
                          const GridSegmentSink& sink) {
  const double W = width, H = height;
  const double gw = p.horizontalSize * W / 100, gh = p.verticalSize * H / 100;
  const double mx = (p.offsetX + 0.5) * W, my = (p.offsetY + 0.5) * H;
  const double x0 = mx - 0.5 * gw, y0 = my - 0.5 * gh;
  const GridRotation rot{mx, my, std::cos(p.angle), std::sin(p.angle)};
  // A count of 0 would divide by zero: that direction draws nothing.
  if (p.verticalOn && p.verticalCount > 0) {
    const int32_t n = p.verticalCount;
    for (int32_t i = 0; i <= n; ++i) {
      const double x = std::trunc(i * gw / n + x0);
      sink(rot(x, y0), rot(x, y0 + gh), p.verticalColor);
    }
  }
  if (p.horizontalOn && p.horizontalCount > 0) {
    const int32_t m = p.horizontalCount;
    for (int32_t i = 0; i <= m; ++i) {
      const double y = std::trunc(i * gh / m + y0);
      sink(rot(x0, y), rot(x0 + gw, y), p.horizontalColor);
    }
  }
}

void draw_golden_grid(canvas* c, void* record,
                      void (*line)(void*, DoublePoint, DoublePoint, uint32_t, int32_t)) {
  if (c == nullptr || line == nullptr) return;
  const GoldenGridParam p = golden_grid_param(c);
  golden_grid_segments(p, c->width, c->height, [&](DoublePoint a, DoublePoint b, uint32_t col) {
    line(record, a, b, GridOpacity(col, p.opacity), 65536);
  });
}

void draw_layout_grid(canvas* c, void* record,
                      void (*line)(void*, DoublePoint, DoublePoint, uint32_t, int32_t)) {
  if (c == nullptr || line == nullptr) return;
  const LayoutGridParam p = layout_grid_param(c);
  layout_grid_segments(p, c->width, c->height, [&](DoublePoint a, DoublePoint b, uint32_t col) {
    line(record, a, b, GridOpacity(col, p.opacity), 65536);
  });
}

}  // namespace Quarn::Brushwerk::Tools

namespace tools = Quarn::Brushwerk::Tools;

void CCompositionGridTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  if (event.document == nullptr || !GridVisible(event.document)) return;
  const QDPoint p = tools::tool_event_picture_point(event);
  last_h_ = p.h;
  last_v_ = p.v;
  handled_ = true;
}

void CCompositionGridTool::MouseDrag(const DocEventContext& event) {
  CTool::MouseDrag(event);
  canvas* c = event.document;
  if (!handled_ || c == nullptr || c->width <= 0 || c->height <= 0) return;
  const QDPoint p = tools::tool_event_picture_point(event);
  MoveGrid(c, double(p.h - last_h_) / c->width, double(p.v - last_v_) / c->height);
  MarkDocumentChanged(c, true);
  view_invalidated(event.view, nullptr, true);
  last_h_ = p.h;
  last_v_ = p.v;
}

void CCompositionGridTool::MouseUp(const DocEventContext& event) {
  CTool::MouseUp(event);
  handled_ = false;
}

void CCompositionGridTool::AdjustCursor(const DocEventContext& event) {
  if (event.document != nullptr && GridVisible(event.document))
    set_document_cursor(tools::kGridToolCursor);
  else
    CTool::AdjustCursor(event);
}

// Whole records are replaced, `visible` included, so a reset grid is hidden.
void CGoldenTool::Reset() {
  canvas* c = get_current_picture();
  if (c == nullptr) return;
  set_golden_grid_param(c, tools::golden_grid_defaults());
  tools::update_golden_grid_controls(true);
}

bool CGoldenTool::GridVisible(const canvas* c) const {
  return c->grid_settings.enabled != 0;
}

void CGoldenTool::MoveGrid(canvas* c, double dx, double dy) {
  c->grid_settings.centre_h += dx;
  c->grid_settings.centre_v += dy;
}

void CProportionalGridTool::Reset() {
  canvas* c = get_current_picture();
  if (c == nullptr) return;
  set_layout_grid_param(c, tools::layout_grid_defaults());
  tools::update_layout_grid_controls(true);
}

bool CProportionalGridTool::GridVisible(const canvas* c) const {
  return c->layout_grid_settings.enabled != 0;
}

void CProportionalGridTool::MoveGrid(canvas* c, double dx, double dy) {
  LayoutGrid& g = layout_grid(c);
  g.centre_h += dx;
  g.centre_v += dy;
}
