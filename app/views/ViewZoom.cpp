#include "app/views/ViewZoom.h"
#include "app/views/DocWindowSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "app/brushes/BrushDabPreview.h"
#include "app/document/model/Picture.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/WindowMenu.h"
#include "app/services/DataSourceBridge.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocWindow.h"
#include "app/views/DocWindowFit.h"
#include "app/views/EditAreaMouse.h"
#include "app/views/ZoomSlider.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/window.h"

namespace bw::views {

namespace {

constexpr int32_t kOne = 0x10000;
constexpr int32_t kMaxScale = 16 * kOne;
constexpr int32_t kMinScale = kOne / 100;
// Room the scroll bars take at the right and bottom of the window.
constexpr int32_t kScrollBarMargin = 15;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct ZoomState {
  int16_t step_index = 0;
  int32_t last_magnification = 0;
  QDPoint scroll_start{0, 0};
  double rotate_start = 0.0;
};

ZoomState& state() {
  static ZoomState s;
  return s;
}

BwrkEditArea* current_view() {
  return AsBwrkEditArea(current_edit_area());
}

// trunc(x x 65536 + 0.5): the conversion the published 16.16 values use.
int32_t to_fixed(double x) {
  return int32_t(x * 65536.0 + 0.5);
}

void centre_picture(canvas& c) {
  c.picture_centre =
      LongPoint{int32_t(int64_t(c.width) * kOne / 2), int32_t(int64_t(c.height) * kOne / 2)};
}

// The picture's extent in view pixels at 100 % under the view's rotation,
// rounded up to whole pixels.
void rotated_picture_extent(const canvas& c, int32_t* width, int32_t* height) {
  const bool no_matrix = c.view_matrix[0] == 0 && c.view_matrix[1] == 0 && c.view_matrix[2] == 0 &&
                         c.view_matrix[3] == 0;
  const int64_t m00 = no_matrix ? kOne : c.view_matrix[0];
  const int64_t m01 = no_matrix ? 0 : c.view_matrix[1];
  const int64_t m10 = no_matrix ? 0 : c.view_matrix[2];
  const int64_t m11 = no_matrix ? kOne : c.view_matrix[3];
  const int64_t wx = m00 * c.width, wy = m10 * c.width;
  const int64_t hx = m01 * c.height, hy = m11 * c.height;
  const int64_t xs[4] = {0, wx, hx, wx + hx}, ys[4] = {0, wy, hy, wy + hy};
  const auto [x0, x1] = std::minmax_element(xs, xs + 4);
  const auto [y0, y1] = std::minmax_element(ys, ys + 4);
  *width = int32_t((*x1 - *x0 + kOne - 1) / kOne);
  *height = int32_t((*y1 - *y0 + kOne - 1) / kOne);
}

void after_scroll(BwrkEditArea& area) {
  area.DrawBackground();
  view_updates_pending();
  EditAreaDrawRulers(area);
}

}  // namespace

int32_t zoom_step_scale(int32_t index) {
  if (index < -7 || index > 9) return kOne;
  const int32_t slot = index + 7;
  return zoom_ladder()[static_cast<size_t>(slot)];
}

void set_view_scale(int32_t scale, BwrkEditArea* view, bool /*notify_slider*/,
                    const QDPoint* centre, bool flag) {
  // A scale of no size has no logarithm and no view.
  if (view == nullptr || view->document == nullptr || scale <= 0) return;
  canvas& c = *view->document;
  if (centre != nullptr)
    c.picture_centre = LongPoint{int32_t(centre->h) * kOne, int32_t(centre->v) * kOne};
  // The zoom slider shows the scale's logarithm. A value that already gives
  // this scale (the slider's own, or a typed one) is kept, so that the
  // round trip through the logarithm never moves the thumb by a unit.
  if (SliderValueToZoom(c.view_layout.zoom_slider_value) != scale)
    c.view_layout.zoom_slider_value = to_fixed(std::log10(double(scale) / kOne));
  // Just above 50 % the ladder's half step is meant.
  if (scale >= 0x8001 && scale <= 0x800F) scale = 0x8000;
  c.view_scale = scale;
  view->scale_flag = flag;
  EditAreaRecompute(*view, false);

  const QDRect whole{0, 0, c.height, c.width};
  if (!qd_rects_intersect(EditAreaPictureRectToView(*view, whole), c.view_bounds)) {
    centre_picture(c);
    EditAreaRecompute(*view, false);
  }
  view->Invalidate();
  if (BwrkDocWindow* w = FindViewDocWindow(*view)) UpdateDocScrollBars(*w);
  notify_data_source_flag(kSourceViewChanged, false);
  brush_ghost_outdated();
  set_window_standard_state(view);
  publish_zoom_step();
  UpdateDocWindowTitle(*view);
  // The Window menu lists the titles, which carry the zoom; the zoom items
  // are enabled by the scale's limits.
  Quarn::Brushwerk::Menus::rebuild_window_menu();
  Quarn::Brushwerk::Menus::update_menus();
}

void publish_zoom_step() {
  BwrkEditArea* view = current_view();
  if (view == nullptr || view->document == nullptr) {
    state().step_index = 0;
    return;
  }
  // Compared in single precision, as the palettes always did.
  const float scale = float(view->document->view_scale) / 65536.0f;
  for (int32_t i = -7; i <= 9; ++i) {
    const float step = float(zoom_step_scale(i)) / 65536.0f;
    if (std::fabs(scale - step) < 0.0005f) {
      state().step_index = int16_t(i + 7);
      set_data_source_value(kSourceZoomStep, state().step_index, false);
      return;
    }
  }
}

int16_t zoom_step_index() {
  return state().step_index;
}
void set_zoom_step_index(int16_t index) {
  state().step_index = index;
}

int16_t zoom_popup_value() {
  return int16_t(state().step_index + 1);
}

void apply_zoom_popup(int16_t value) {
  BwrkEditArea* view = current_view();
  if (view == nullptr || view->document == nullptr) return;
  const int32_t scale = zoom_step_scale(int32_t(value) - 1 - 7);
  if (scale != view->document->view_scale) set_view_scale(scale, view, true, nullptr, false);
}

void fit_view_to_window(BwrkEditArea* view, bool allow_enlarge, bool flag) {
  if (view == nullptr || view->document == nullptr) return;
  canvas& c = *view->document;
  bw::platform::WindowRef window = view->platform_window();
  if (window == nullptr) return;
  const int32_t w = window->bounds.right - window->bounds.left;
  const int32_t h = window->bounds.bottom - window->bounds.top;
  int32_t extent_w = 0, extent_h = 0;
  rotated_picture_extent(c, &extent_w, &extent_h);
  if (extent_w <= 0 || extent_h <= 0) return;
  float s = std::min(float(h - kScrollBarMargin) / float(extent_h),
                     float(w - kScrollBarMargin) / float(extent_w));
  if (!allow_enlarge) s = std::min(s, 1.0f);
  set_view_scale(int32_t(double(s) * 65536.0 + 0.5), view, false, nullptr, flag);
  centre_picture(c);
  EditAreaRecompute(*view, false);
  view->Invalidate();
}

void zoom_current_view_to_fit(bool allow_enlarge, bool flag) {
  fit_view_to_window(current_view(), allow_enlarge, flag);
}

namespace {

void set_rotation_fields(canvas& c, double angle) {
  c.rotation = to_fixed(angle);
  const int32_t cs = int32_t(std::lround(std::cos(angle) * 65536.0));
  const int32_t sn = int32_t(std::lround(std::sin(angle) * 65536.0));
  c.view_matrix[0] = cs;
  c.view_matrix[1] = sn;
  c.view_matrix[2] = -sn;
  c.view_matrix[3] = cs;
}

}  // namespace

void apply_view_rotation(BwrkEditArea* view, double angle) {
  if (view == nullptr || view->document == nullptr) return;
  canvas& c = *view->document;
  set_rotation_fields(c, angle);
  EditAreaUpdateTransform(*view);
  publish_view_rotation(true);
  view->DrawBackground();
  const QDRect whole{0, 0, c.height, c.width};
  merge_view_update_rect(&c, &whole, nullptr);
}

void set_view_rotation(double angle) {
  BwrkEditArea* view = current_view();
  if (view == nullptr || view->document == nullptr) return;
  set_rotation_fields(*view->document, angle);
  EditAreaUpdateTransform(*view);
  publish_view_rotation(true);
}

void publish_view_rotation(bool notify) {
  BwrkEditArea* view = current_view();
  if (view == nullptr || view->document == nullptr) {
    notify_data_source(kSourceViewRotation, 0, notify);
    return;
  }
  double angle = view->document->rotation / 65536.0;
  // One correction only: the stored angle is never more than a turn away.
  if (angle < 0.0)
    angle += kTwoPi;
  else if (angle > kTwoPi)
    angle -= kTwoPi;
  notify_data_source(kSourceViewRotation, to_fixed(angle), notify);
}

void set_window_standard_state(BwrkEditArea* view) {
  if (view == nullptr || view->document == nullptr) return;
  BwrkDocWindow* w = FindViewDocWindow(*view);
  bw::platform::WindowRef window = w != nullptr ? w->window() : view->platform_window();
  const auto& displays = bw::platform::Displays();
  if (window == nullptr || displays.empty()) return;
  // The display that holds the window's top-left corner, else the main one.
  const int32_t title = bw::platform::window_title_bar_height(window);
  const int32_t fh = window->bounds.left, fv = window->bounds.top - title;
  const bw::platform::DisplayInfo* on = &displays[size_t(bw::platform::MainDisplayIndex())];
  for (const bw::platform::DisplayInfo& d : displays)
    if (fh >= d.bounds.left && fh < d.bounds.right && fv >= d.bounds.top && fv < d.bounds.bottom) {
      on = &d;
      break;
    }
  const bw::platform::RegionRect& area = on->work_area;
  // The property bar along the top and the toolbox along the left of the
  // same display keep their room.
  int32_t top_room = title, left_room = 0;
  const auto palette_frame = [&](int16_t id, bw::platform::RegionRect* frame) {
    const auto find = doc_window_shell_services().palette_window;
    bw::platform::WindowRef p = find != nullptr ? find(id) : nullptr;
    if (p == nullptr) return false;
    *frame = p->bounds;
    frame->top -= bw::platform::window_title_bar_height(p);
    return frame->left >= on->bounds.left && frame->left < on->bounds.right &&
           frame->top >= on->bounds.top && frame->top < on->bounds.bottom;
  };
  bw::platform::RegionRect frame;
  if (palette_frame(3, &frame) && std::abs(frame.top - area.top) <= 2)
    top_room += frame.bottom - frame.top;
  if (palette_frame(1, &frame) && std::abs(frame.left - area.left) <= 2)
    left_room = frame.right - frame.left;
  bw::platform::RegionRect r{area.left + left_room + 2, area.top + top_room + 4, area.right - 2,
                             area.bottom - 2};
  const bool panels = w != nullptr && w->panelLayout;
  const int32_t extra_w = kScrollBarMargin + (panels ? 389 : 0);
  const int32_t extra_h = kScrollBarMargin + (panels ? 68 : 0);
  const canvas& c = *view->document;
  const double s = double(c.view_scale) / kOne;
  if (s > 0.0) {
    const int64_t fit_w = int64_t(double(r.right - r.left - extra_w) / s);
    const int64_t fit_h = int64_t(double(r.bottom - r.top - extra_h) / s);
    if (fit_w > c.width || fit_h > c.height) {
      r.right = std::min(r.right, r.left + int32_t(double(c.width) * s) + extra_w);
      r.bottom = std::min(r.bottom, r.top + int32_t(double(c.height) * s) + extra_h);
    }
  }
  bw::platform::SetWindowStandardState(window, r);
}

void document_wheel(QDPoint /*point*/, uint32_t modifiers, int32_t delta) {
  // A stroke or drag in progress keeps its view.
  if (is_drawing_busy()) return;
  BwrkEditArea* view = current_view();
  if (view == nullptr || view->document == nullptr || delta == 0) return;
  canvas& c = *view->document;
  if (modifiers == kCommandKey || modifiers == kOptionKey) {
    if (modifiers == kCommandKey)
      EditAreaScrollBy(*view, 0, -delta, true);
    else
      EditAreaScrollBy(*view, -delta, 0, true);
    after_scroll(*view);
    return;
  }
  if (modifiers == (kCommandKey | kOptionKey)) {
    apply_view_rotation(view, c.rotation / 65536.0 + delta * std::numbers::pi / 180.0);
    return;
  }
  int64_t scale = c.view_scale;
  if (delta > 0) {
    for (int32_t i = 0; i < delta && scale < kMaxScale; ++i) scale = scale * 10 / 9;
    scale = std::min<int64_t>(scale, kMaxScale);
  } else {
    for (int32_t i = 0; i < -delta; ++i)
      if (scale > kMinScale) scale = scale * 9 / 10;
    scale = std::max<int64_t>(scale, kMinScale);
  }
  set_view_scale(int32_t(scale), view, false, nullptr, false);
}

void begin_magnify_gesture() {
  state().last_magnification = 0;
}

void magnify_gesture(int32_t amount, BwrkEditArea* view) {
  const int32_t last = state().last_magnification;
  state().last_magnification = amount;
  if (view == nullptr || view->document == nullptr) return;
  if (amount < 1 || last < 1 || amount == last) return;
  canvas& c = *view->document;
  // The gesture is taken about the view centre, so the larger length is
  // always the picture's diagonal at the current scale.
  const double s = c.view_scale / 65536.0;
  const double g = std::hypot(double(c.width), double(c.height)) * s;
  if (g <= 0.0) return;
  const int64_t change = std::llround(double(amount - last) / g * 65536.0);
  int64_t scale = c.view_scale;
  if (change > 0 && scale < kMaxScale)
    scale = std::min<int64_t>(scale + change, kMaxScale);
  else if (change < 0 && scale > kMinScale)
    scale = std::max<int64_t>(scale + change, kMinScale);
  else
    return;
  c.view_scale = int32_t(scale);
  c.view_layout.zoom_slider_value = to_fixed(std::log10(double(scale) / kOne));
  EditAreaUpdateTransform(*view);
  view->DrawBackground();
  EditAreaDrawRulers(*view);
  UpdateDocWindowTitle(*view);
}

void begin_scroll_gesture(QDPoint global_point) {
  state().scroll_start = global_point;
}

void scroll_gesture(QDPoint global_point, BwrkEditArea* view) {
  const QDPoint last = state().scroll_start;
  state().scroll_start = global_point;
  if (view == nullptr || view->document == nullptr) return;
  // Both points are global; their difference is the same in the window.
  EditAreaScrollBy(*view, int32_t(last.h) - global_point.h, int32_t(last.v) - global_point.v, true);
  after_scroll(*view);
}

void begin_rotate_gesture(BwrkEditArea* view) {
  state().rotate_start =
      view != nullptr && view->document != nullptr ? view->document->rotation / 65536.0 : 0.0;
}

void rotate_gesture(double delta_angle, BwrkEditArea* view) {
  if (view == nullptr || view->document == nullptr) return;
  double angle = std::fmod(state().rotate_start + delta_angle, kTwoPi);
  if (angle < 0.0) angle += kTwoPi;
  // A gesture that ends near upright leaves the view straight.
  if (angle < 0.0874 || kTwoPi - angle < 0.0874) angle = 0.0;
  apply_view_rotation(view, angle);
}

void reset_view_zoom_for_tests() {
  state() = ZoomState{};
}

}  // namespace bw::views
