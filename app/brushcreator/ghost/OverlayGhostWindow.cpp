// The overlay ghost's window and drawing (CMacEnhancedBrushGhost).
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/DabTypes.h"
#include "app/brushcreator/ghost/EnhancedBrushGhost.h"
#include "app/brushcreator/ghost/GhostImage.h"
#include "app/document/view/EditArea.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace {

namespace bp = bw::platform;

constexpr int8_t kBearingAnimator = 7;
constexpr int8_t kRotationAnimator = 8;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// Composited, click-through and free to leave the screen.
constexpr uint32_t kOverlayAttributes = bp::kWindowCompositingAttribute |
                                        bp::kWindowIgnoreClicksAttribute |
                                        bp::kWindowNoConstrainAttribute;
constexpr uint32_t kOverlayGroupAttributes =
    bp::kWindowGroupAttrMoveTogether | bp::kWindowGroupAttrLayerTogether;
constexpr int32_t kOverlayGroupLevel = 5;

struct Rgba {
  double r, g, b, a;
};
struct ShadingColours {
  Rgba start, end;
};
constexpr ShadingColours kRingShading{{0.6627, 0.6627, 0.6627, 1.0}, {0.902, 0.902, 0.902, 1.0}};
constexpr ShadingColours kBeadShading{{0.6627, 0.6627, 0.6627, 1.0}, {1.0, 1.0, 1.0, 1.0}};
constexpr ShadingColours kTiltShading{{0.5, 0.5, 0.5, 0.9}, {0.0, 0.0, 0.0, 0.0}};

void add_stops(cairo_pattern_t* p, const ShadingColours& c) {
  cairo_pattern_add_color_stop_rgba(p, 0.0, c.start.r, c.start.g, c.start.b, c.start.a);
  cairo_pattern_add_color_stop_rgba(p, 1.0, c.end.r, c.end.g, c.end.b, c.end.a);
}

void fill_linear(cairo_t* cr, double x0, double y0, double x1, double y1, const ShadingColours& c) {
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
  add_stops(p, c);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void ellipse_path(cairo_t* cr, double cx, double cy, double rx, double ry) {
  if (rx <= 0.0 || ry <= 0.0) return;
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// The band between the ellipse with the semi-axes and the one inset by
// 1.75, shaded from the box's top left to its bottom right.
void draw_ring(cairo_t* cr, double cx, double cy, double hw, double hh) {
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  ellipse_path(cr, cx, cy, hw, hh);
  ellipse_path(cr, cx, cy, hw - 1.75, hh - 1.75);
  fill_linear(cr, cx - hw, cy - hh, cx + hw, cy + hh, kRingShading);
}

// A bar along the y axis from -back to +front with round ends.
void rounded_bar_path(cairo_t* cr, double half_width, double back, double front) {
  if (half_width <= 0.0) return;
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0.0, front, half_width, 0.0, M_PI);
  cairo_arc(cr, 0.0, -back, half_width, M_PI, 2.0 * M_PI);
  cairo_close_path(cr);
}

bool strictly_turned(double degrees) {
  return degrees > 0.0 && degrees < 360.0;
}

}  // namespace

CMacEnhancedBrushGhost::CMacEnhancedBrushGhost(EditArea* view) : CEnhancedBrushGhost(view) {}

CMacEnhancedBrushGhost::~CMacEnhancedBrushGhost() {
  ReleaseOverlay();
}

bool CMacEnhancedBrushGhost::CreateOverlay() {
  UpdateGeometry();
  ComputeOverlaySize(&overlay_width_, &overlay_height_);
  ReleaseOverlay();
  const QDRect bounds{0, 0, int16_t(std::min(overlay_height_, int32_t(INT16_MAX))),
                      int16_t(std::min(overlay_width_, int32_t(INT16_MAX)))};
  bp::WindowRef window = nullptr;
  if (bp::CreateNewWindow(bp::kOverlayWindowClass, kOverlayAttributes, &bounds, &window) != 0 ||
      window == nullptr)
    return false;
  try {
    surface_ = std::make_unique<bp::Surface>(overlay_width_, overlay_height_);
  } catch (const std::bad_alloc&) {
    bp::DisposeWindow(window);
    return false;
  }
  window_ = window;
  window_->surface = surface_.get();
  bp::SetWindowAlpha(window_, 1.0f);
  if (bp::CreateWindowGroup(kOverlayGroupAttributes, &group_) == 0 && group_ != nullptr) {
    bp::SetWindowGroupParent(group_, bp::GetWindowGroupOfClass(bp::kFloatingWindowClass));
    bp::SetWindowGroup(window_, group_);
    bp::SetWindowGroupLevel(group_, kOverlayGroupLevel);
  }
  ComputeGeometry();
  RedrawOverlay();
  bp::ShowWindow(window_);
  return true;
}

void CMacEnhancedBrushGhost::ReleaseOverlay() {
  CEnhancedBrushGhost::ReleaseOverlay();
  if (window_ != nullptr) {
    window_->surface = nullptr;
    bp::DisposeWindow(window_);
    window_ = nullptr;
  }
  if (group_ != nullptr) {
    bp::ReleaseWindowGroup(group_);
    group_ = nullptr;
  }
  surface_.reset();
}

void CMacEnhancedBrushGhost::PlaceOverlay(int32_t x, int32_t y) {
  if (window_ == nullptr) return;
  const brush_variant& v = Variant();
  int32_t ax = x, ay = y;
  if (ghost_uses_bristle_flag(v)) {
    ax = x + dab_offset_x_;
    ay = y - dab_offset_y_;
  } else if (is_palette_knife_dab_type(v)) {
    ax = x - int32_t(half_width_);
  }
  // The view's points are its window's content points.
  const auto* doc = view_ != nullptr ? static_cast<const bp::Window*>(view_->window) : nullptr;
  if (doc != nullptr) {
    ax += doc->bounds.left;
    ay += doc->bounds.top;
  }
  bp::MoveWindow(window_, bp::clamp_to_int16(int64_t(ax) - overlay_width_ / 2),
                 bp::clamp_to_int16(int64_t(ay) - overlay_height_ / 2), true);
}

void CMacEnhancedBrushGhost::RedrawOverlay() {
  if (surface_ == nullptr) return;
  std::fill(surface_->pixels(),
            surface_->pixels() + size_t(overlay_width_) * size_t(overlay_height_), 0u);
  cairo_surface_t* target = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(surface_->pixels()), CAIRO_FORMAT_ARGB32, overlay_width_,
      overlay_height_, surface_->row_bytes());
  cairo_t* cr = cairo_create(target);
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) drawn_ = DrawOverlay(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  ++redraws_;
}

OverlayDrawn CMacEnhancedBrushGhost::DrawOverlay(cairo_t* cr) const {
  OverlayDrawn drawn;
  const brush_variant& v = Variant();
  const bool knife = is_palette_knife_dab_type(v);
  const bool rake = v.stroke_type == kRakeStrokeType;
  const bool squeeze = v.min_x_squeeze < 1.0f || v.min_y_squeeze < 1.0f || v.max_x_squeeze < 1.0f ||
                       v.max_y_squeeze < 1.0f;
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
  cairo_translate(cr, overlay_width_ / 2.0, overlay_height_ / 2.0);

  double turn = 0.0;
  if (is_flat_dab_type(v)) {
    if (v.angle_animator == kBearingAnimator) turn = bearing_;
    if (v.angle_animator == kRotationAnimator) turn = rotation_;
  } else {
    turn = double(angle_) + double(rotation_);
  }
  turn = std::fmod(turn, 360.0);
  const bool turns = !knife && !rake && strictly_turned(turn);

  cairo_save(cr);
  if (turns) cairo_rotate(cr, turn * kRadiansPerDegree);
  const double hw = half_width_, hh = half_height_;
  if (rake && rake_count_ >= 3) {
    const RakeOffset p = rake_offsets_[size_t(leftmost_)];
    const RakeOffset q = rake_offsets_[size_t(rightmost_)];
    const double axis = p.y == q.y ? 0.0 : std::atan(double(p.x - q.x) / double(p.y - q.y));
    const double zoom = double(current_ghost_zoom()) / 65536.0;
    const double front = std::hypot(p.x, p.y) * zoom, back = std::hypot(q.x, q.y) * zoom;
    const double half = std::min(hw, hh);
    cairo_save(cr);
    cairo_rotate(cr, axis);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    rounded_bar_path(cr, half, back, front);
    rounded_bar_path(cr, half - 1.25, back - 1.25, front - 1.25);
    fill_linear(cr, -half, -back - half, half, front + half, kRingShading);
    cairo_restore(cr);
    drawn.capsule = true;
  } else {
    double cx = 0.0, cy = 0.0;
    if (rake && rake_count_ > 0) {
      cx = rake_offsets_[0].x;
      cy = rake_offsets_[0].y;
    }
    cairo_save(cr);
    if (squeeze) cairo_rotate(cr, double(bearing_) * kRadiansPerDegree);
    draw_ring(cr, cx, cy, hw, hh);
    cairo_restore(cr);
    drawn.ring = true;
  }
  // The rotation bead on the ellipse's edge.
  if ((hw > 6.0 || hh > 6.0) && !knife && !rake && strictly_turned(std::fmod(rotation_, 360.0))) {
    const double by = 0.875 - hh;
    cairo_new_path(cr);
    cairo_arc(cr, 0.0, by, 3.0, 0.0, 2.0 * M_PI);
    cairo_pattern_t* p = cairo_pattern_create_radial(-1.5, by + 1.2, 0.0, 0.0, by, 6.0);
    add_stops(p, kBeadShading);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    drawn.bead = true;
  }
  cairo_restore(cr);

  // The tilt line, along the bearing; a bearing of a whole turn is no
  // bearing, so a pen held upright without a bearing draws none.
  if (tilt_ != 0.0f || std::fmod(double(bearing_), 360.0) != 0.0) {
    const double length = std::max(2.5, double(GetMinimumRadius()) * double(tilt_) / 65.0);
    cairo_save(cr);
    cairo_rotate(cr, double(bearing_) * kRadiansPerDegree);
    cairo_new_path(cr);
    rounded_bar_path(cr, 1.25, 0.0, length);
    fill_linear(cr, 0.0, 0.0, 0.0, length, kTiltShading);
    cairo_restore(cr);
    drawn.tilt_line = true;
  }
  return drawn;
}

}  // namespace Quarn::Brushwerk::BrushCreator
