#include "app/shapes/ShapeRubberBand.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/services/DataSourceBridge.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeSelection.h"
#include "app/shapes/ShapeTracking.h"
#include "app/tools/DocEventContext.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/overlay.h"

namespace shape_rubber_band {

// The flattening tolerance of a segment tested against the band: a quarter
// pixel.
constexpr int32_t kBandFlatness = 0x4000;

struct BandState {
  LongPoint anchor{0, 0};
  LongPoint corner{0, 0};
  bool shown = false;
  bool published = false;
  QDPoint last_published{0, 0};
};

BandState& band_state() {
  static BandState s;
  return s;
}

bool point_in(const IntRect& r, LongPoint p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

bool overlaps(const IntRect& a, const IntRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool inside(const IntRect& inner, const IntRect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

double cross(LongPoint k, LongPoint low, LongPoint high) {
  return std::trunc((double(high.x) - low.x) * (double(k.y) - low.y) / 65536.0) -
         std::trunc((double(high.y) - low.y) * (double(k.x) - low.x) / 65536.0);
}

// One flattened piece whose box overlaps the band without either end
// inside it: it crosses the band exactly when the band's corners do not all
// lie strictly on one side of its line. A single corner chosen by where the
// band lies against the box cannot tell: for a straight side (one long
// piece) the answer would then depend on the direction the side was drawn
// in.
bool piece_crosses(LongPoint a, LongPoint z, const IntRect& r) {
  // On equal x the later point is the low end.
  const bool a_low = a.x < z.x;
  const LongPoint low = a_low ? a : z;
  const LongPoint high = a_low ? z : a;
  bool below = false, above = false;
  for (const LongPoint k : {LongPoint{r.left, r.top}, LongPoint{r.right, r.top},
                            LongPoint{r.left, r.bottom}, LongPoint{r.right, r.bottom}}) {
    const double side = cross(k, low, high);
    if (side <= 0) below = true;
    if (side >= 0) above = true;
  }
  return below && above;
}

bool hit_excluded(const shape* s) {
  return (s->flags & (kShapeHitExcluded | kShapeHitExcludedToo)) != 0;
}

IntRect outline_bounds(const shape* s) {
  return IntRect{s->outline_bounds[0], s->outline_bounds[1], s->outline_bounds[2],
                 s->outline_bounds[3]};
}

bool path_crosses(shape* path, const IntRect& r) {
  if (!shape_has_points(path)) return false;
  ShapeUpdateLock lock(path);
  const ShapeOutlinePoint* p = shape_points(path);
  for (int16_t i = 0; i < path->point_count; ++i) {
    if (point_in(r, anchor_of(p[i]))) return true;
    if (segment_kind(p[i]) != 0 && segment_crosses_rect(p[i], p[i + 1], r)) return true;
  }
  return false;
}

// The band's rectangle spanned by the anchor and the corner.
IntRect band_rect(const BandState& s) {
  return IntRect{std::min(s.anchor.x, s.corner.x), std::min(s.anchor.y, s.corner.y),
                 std::max(s.anchor.x, s.corner.x), std::max(s.anchor.y, s.corner.y)};
}

void erase_band(const EditArea* view) {
  BandState& s = band_state();
  if (!s.shown) return;
  s.shown = false;
  bw::platform::OutlineOverlay* overlay = bw::platform::GetOutlineOverlay();
  if (overlay != nullptr && view != nullptr && view->window != nullptr)
    overlay->Clear(view->window);
}

// The band's four corners through the view, joined, clipped to the area's
// drawing rectangle.
void show_band(const EditArea* view) {
  BandState& s = band_state();
  s.shown = true;
  bw::platform::OutlineOverlay* overlay = bw::platform::GetOutlineOverlay();
  if (overlay == nullptr || view == nullptr || view->window == nullptr) return;
  const IntRect r = band_rect(s);
  bw::platform::OverlayOutline outline;
  outline.kind = bw::platform::OverlayOutline::Kind::kPolygon;
  for (const LongPoint corner : {LongPoint{r.left, r.top}, LongPoint{r.right, r.top},
                                 LongPoint{r.right, r.bottom}, LongPoint{r.left, r.bottom}}) {
    const LongPoint v = edit_area_picture_fx_to_view(*view, corner);
    outline.points.push_back({v.x, v.y});
  }
  const QDRect& clip = view->drawing;
  overlay->Show(view->window, {clip.left, clip.top, clip.right, clip.bottom}, outline);
}

}  // namespace shape_rubber_band

bool point_side_of_line(LongPoint k, LongPoint u, LongPoint v) {
  return shape_rubber_band::cross(k, u, v) < 0;
}

bool segment_crosses_rect(const ShapeOutlinePoint& from, const ShapeOutlinePoint& to,
                          const IntRect& rect) {
  namespace rb = shape_rubber_band;
  IntRect box;
  segment_control_box(from, to, box);
  if (rb::inside(box, rect)) return true;
  if (!rb::overlaps(box, rect)) return false;
  const LongPoint* points = nullptr;
  int count = 0;
  if (alloc_shape_work_buffers()) {
    count = flatten_segment_xy(anchor_of(from), c1_of(from), c2_of(from), anchor_of(to),
                               rb::kBandFlatness);
    points = flattened_points_xy();
  }
  const LongPoint chord[2] = {anchor_of(from), anchor_of(to)};
  if (count < 2) {
    // Without the work buffers the chord stands for the curve.
    points = chord;
    count = 2;
  }
  for (int i = 1; i < count; ++i) {
    const LongPoint a = points[i - 1], z = points[i];
    IntRect b = empty_fixed_bounds();
    extend_fixed_bounds(b, a);
    extend_fixed_bounds(b, z);
    if (!rb::overlaps(b, rect)) continue;
    // The first piece that reaches the band decides for the whole segment.
    if (rb::point_in(rect, a) || rb::point_in(rect, z)) return true;
    return rb::piece_crosses(a, z, rect);
  }
  return false;
}

bool shape_outline_crosses_rect(shape* s, const IntRect& rect) {
  bool crosses = false;
  for_each_path(
      s, [&](shape* path) { crosses = crosses || shape_rubber_band::path_crosses(path, rect); });
  return crosses;
}

void select_shapes_crossing_rect(canvas* document, const IntRect& rect) {
  namespace rb = shape_rubber_band;
  for_each_document_shape(document, [&rect](shape* s) {
    if (rb::hit_excluded(s) || !rb::overlaps(rb::outline_bounds(s), rect)) return;
    if (shape_outline_crosses_rect(s, rect)) toggle_shape_points(s);
  });
}

void select_points_in_rect(canvas* document, const IntRect& rect) {
  namespace rb = shape_rubber_band;
  for_each_document_shape(document, [&rect](shape* s) {
    if (rb::hit_excluded(s) || !rb::overlaps(rb::outline_bounds(s), rect)) return;
    for_each_path(s, [&rect](shape* path) {
      if (!shape_has_points(path)) return;
      ShapeUpdateLock lock(path);
      ShapeOutlinePoint* p = shape_points(path);
      for (int16_t i = 0; i < path->point_count; ++i) {
        if (rb::point_in(rect, anchor_of(p[i]))) toggle_point(p[i]);
        if (segment_kind(p[i]) != 0 && segment_crosses_rect(p[i], p[i + 1], rect))
          toggle_segment(p[i]);
      }
    });
  });
}

void show_marquee_position(LongPoint point) {
  shape_rubber_band::BandState& s = shape_rubber_band::band_state();
  const QDPoint at{int16_t((int64_t(point.y) + 0x8000) >> 16),
                   int16_t((int64_t(point.x) + 0x8000) >> 16)};
  if (s.published && at.h == s.last_published.h && at.v == s.last_published.v) return;
  s.published = true;
  s.last_published = at;
  set_info_cursor_position(at);
}

void track_point_marquee(const DocEventContext* event, bool whole_shapes) {
  namespace rb = shape_rubber_band;
  if (event == nullptr) return;
  EditArea* view = event->view;
  canvas* document = event->document != nullptr ? event->document
                     : view != nullptr          ? view->document
                                                : nullptr;
  if (document == nullptr) return;
  rb::BandState& s = rb::band_state();
  s.anchor = shape_view_to_picture(document, event->where);
  s.corner = s.anchor;
  s.shown = false;
  show_marquee_position(s.anchor);
  const int32_t dh = event->global_where.h - event->where.h;
  const int32_t dv = event->global_where.v - event->where.v;
  bw::platform::MouseTrack track;
  track.h = event->global_where.h;
  track.v = event->global_where.v;
  // Only positions the pointer reported count (ShapePointMove.cpp says why).
  while (bw::platform::track_mouse_location(&track)) {
    const LongPoint q =
        shape_view_to_picture(document, DocEventPosition{track.v - dv, track.h - dh});
    if (!same_point(q, s.corner)) {
      rb::erase_band(view);
      s.corner = q;
      show_marquee_position(q);
      if (!same_point(s.corner, s.anchor)) rb::show_band(view);
    }
    if (track.released) break;
  }
  if (!s.shown) return;
  rb::erase_band(view);
  const IntRect r = rb::band_rect(s);
  const int64_t z = view != nullptr ? view->inverse_zoom : canvas_inverse_zoom(document);
  const int64_t minimum = kRubberBandMinimumPixels * z;
  if (int64_t(r.right) - r.left < minimum && int64_t(r.bottom) - r.top < minimum) return;
  if (whole_shapes) {
    select_shapes_crossing_rect(document, r);
  } else {
    select_points_in_rect(document, r);
  }
  update_document_menus();
}

void reset_shape_rubber_band_for_tests() {
  shape_rubber_band::band_state() = shape_rubber_band::BandState{};
}
