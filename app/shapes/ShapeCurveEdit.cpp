#include "app/shapes/ShapeCurveEdit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/shapes/ShapeFeedback.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePen.h"
#include "app/shapes/ShapeSelection.h"
#include "app/shapes/ShapeTracking.h"
#include "app/tools/DocEventContext.h"
#include "foundation/Saturate.h"
#include "platform/toolbox/events.h"
#include "rip/FixedMath.h"

namespace shape_curve_edit {

constexpr int32_t kOne = 65536;
// A convert-point drag that stays this close to its anchor (view pixels, in
// x and in y) pulls no handles out.
constexpr int32_t kConvertSnapPixels = 3;

int32_t saturate(double v) {
  if (!(v == v)) return 0;
  return int32_t(std::clamp(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)),
                            long(INT32_MIN), long(INT32_MAX)));
}
LongPoint add(LongPoint a, LongPoint d) {
  return LongPoint{saturate_to_int32(int64_t(a.x) + d.x), saturate_to_int32(int64_t(a.y) + d.y)};
}
LongPoint sub(LongPoint a, LongPoint b) {
  return LongPoint{saturate_to_int32(int64_t(a.x) - b.x), saturate_to_int32(int64_t(a.y) - b.y)};
}

// Points as reals in 16.16 units; the fits round back to the nearest unit.
struct Vec {
  double x = 0, y = 0;
};
Vec vec(LongPoint p) {
  return Vec{double(p.x), double(p.y)};
}
Vec operator+(Vec a, Vec b) {
  return Vec{a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
  return Vec{a.x - b.x, a.y - b.y};
}
Vec operator*(Vec a, double k) {
  return Vec{a.x * k, a.y * k};
}
double dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y;
}
double length(Vec a) {
  return std::hypot(a.x, a.y);
}
LongPoint fixed(Vec v) {
  return LongPoint{saturate(v.x), saturate(v.y)};
}

// --- The curve hit test ----------------------------------------------------------

struct HitWalk {
  const EditArea* view = nullptr;
  LongPoint point{0, 0};
  // How far across a long piece the point may lie (16.16).
  int32_t reach = kOne;
  LongPoint previous{0, 0};
  int32_t previous_t = 0;
  const ShapeOutlinePoint* record = nullptr;
  bool found = false;
  int16_t segment = 0;
  int32_t t = 0;
  shape* path = nullptr;
};

bool within_grown_box(LongPoint p, LongPoint a, LongPoint b, int64_t grow) {
  const int64_t left = std::min<int64_t>(a.x, b.x) - grow,
                right = std::max<int64_t>(a.x, b.x) + grow;
  const int64_t top = std::min<int64_t>(a.y, b.y) - grow,
                bottom = std::max<int64_t>(a.y, b.y) + grow;
  return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

int32_t hit_move_to(PathWalker& w, LongPoint point, const ShapeOutlinePoint*) {
  auto& h = *static_cast<HitWalk*>(w.context);
  h.previous = point;
  h.previous_t = 0;
  h.record = nullptr;
  if (!point_near(h.view, h.point, point)) return 0;
  h.found = true;
  h.segment = 0;
  h.t = 0;
  h.path = w.current;
  return 1;
}

int32_t hit_line_to(PathWalker& w, const FlattenedPoint& fp, const ShapeOutlinePoint* record) {
  auto& h = *static_cast<HitWalk*>(w.context);
  // A new segment starts at its anchor, where the last one ended.
  if (record != h.record) {
    h.record = record;
    h.previous_t = 0;
  }
  const LongPoint from = h.previous, to{fp.x, fp.y};
  const int32_t from_t = h.previous_t;
  h.previous = to;
  h.previous_t = fp.t;
  const int64_t dx = int64_t(to.x) - from.x, dy = int64_t(to.y) - from.y;
  constexpr int64_t kLongPiece = int64_t(2) * kOne;
  const bool long_piece = std::llabs(dx) >= kLongPiece || std::llabs(dy) >= kLongPiece;
  int32_t t = fp.t;
  bool hit = false;
  if (long_piece) {
    if (!within_grown_box(h.point, from, to, std::max<int64_t>(kOne, h.reach))) return 0;
    const Vec d = vec(to) - vec(from);
    const double len = length(d);
    const Vec u = d * (1.0 / len);
    const Vec rel = vec(h.point) - vec(from);
    const double along = dot(rel, u);
    const double across = std::fabs(rel.x * u.y - rel.y * u.x);
    if (along >= 0 && along <= len && across <= double(h.reach)) {
      hit = true;
      t = saturate(double(from_t) + double(fp.t - from_t) * along / len);
    }
  }
  if (!hit) hit = point_near(h.view, h.point, to);
  if (!hit) return 0;
  h.found = true;
  h.t = t;
  h.path = w.current;
  const ShapeOutlinePoint* base = shape_points(w.current);
  h.segment = int16_t(record - base);
  return 1;
}

// --- Fitting ------------------------------------------------------------------------

bool handles_nearly_parallel(Vec h0, Vec h1) {
  const double l0 = length(h0), l1 = length(h1);
  if (l0 == 0 || l1 == 0) return false;
  const double cosine = dot(h0, h1) / (l0 * l1);
  return cosine > 0.9 || cosine < -0.9;
}

// s(x) = 3x^2 - 2x^3 rises from 0 to 1 on [0, 1], so at most one root of
// s(x) = k lies strictly inside; bisection finds it.
bool solve_smoothstep(double k, double* x) {
  if (!(k > 0 && k < 1)) return false;
  double lo = 0, hi = 1;
  for (int i = 0; i < 80; ++i) {
    const double mid = (lo + hi) / 2;
    const double s = 3 * mid * mid - 2 * mid * mid * mid;
    (s < k ? lo : hi) = mid;
  }
  *x = (lo + hi) / 2;
  return *x > 0 && *x < 1;
}

// --- Feedback -----------------------------------------------------------------------

struct SegmentFeedback {
  EditArea* view = nullptr;
  const ShapeOutlinePoint* before = nullptr;  // the point before the segment's start
  const ShapeOutlinePoint* start = nullptr;
  const ShapeOutlinePoint* end = nullptr;
  bool shown = false;
  void flip() {
    if (view == nullptr) return;
    draw_segment(view, *start, *end, true);
    draw_point_feedback(view, *start, before, true);
    draw_point_feedback(view, *end, start, true);
    shown = !shown;
  }
};

// The records around point i of an n-point path.
struct Neighbours {
  int16_t previous = -1;  // -1: none (the start of an open path)
  int16_t next = -1;      // -1: none (the end of an open path)
};
Neighbours neighbours(const shape* s, int16_t i) {
  const int16_t n = s->point_count;
  const bool open = shape_is_open(s);
  Neighbours r;
  r.previous = i > 0 ? int16_t(i - 1) : (open ? int16_t(-1) : int16_t(n - 1));
  r.next = i + 1 < n ? int16_t(i + 1) : (open ? int16_t(-1) : int16_t(0));
  return r;
}

// Where the handle of kind `kind` at point i lives, its owning anchor's
// index and its opposite handle (null when there is none).
struct HandleRefs {
  int16_t owner = -1;
  int16_t neighbour = -1;
  int32_t* hx = nullptr;
  int32_t* hy = nullptr;
  int32_t* ox = nullptr;
  int32_t* oy = nullptr;
};
bool handle_refs(shape* s, int16_t i, int16_t kind, HandleRefs* out) {
  ShapeOutlinePoint* p = shape_points(s);
  const Neighbours nb = neighbours(s, i);
  HandleRefs r;
  if (kind == kHitFirstHandle) {
    if (segment_kind(p[i]) == 0) return false;
    r.owner = i;
    r.neighbour = nb.previous;
    r.hx = &p[i].c1x;
    r.hy = &p[i].c1y;
    if (nb.previous >= 0) {
      r.ox = &p[nb.previous].c2x;
      r.oy = &p[nb.previous].c2y;
    }
  } else if (kind == kHitSecondHandle) {
    if (nb.next < 0 || segment_kind(p[i]) == 0) return false;
    r.owner = nb.next;
    r.neighbour = i;
    r.hx = &p[i].c2x;
    r.hy = &p[i].c2y;
    if (segment_kind(p[nb.next]) != 0) {
      r.ox = &p[nb.next].c1x;
      r.oy = &p[nb.next].c1y;
    }
  } else {
    return false;
  }
  *out = r;
  return true;
}

}  // namespace shape_curve_edit

bool find_curve_hit(canvas* document, LongPoint point, int32_t tolerance, CurveHit* out,
                    int32_t reach) {
  using namespace shape_curve_edit;
  if (document == nullptr || out == nullptr) return false;
  HitWalk h;
  h.view = current_edit_area();
  h.point = point;
  h.reach = reach;
  PathWalker w;
  init_path_walker(w, kWalkStop | kWalkPoints | kWalkPicture);
  w.context = &h;
  w.move_to = &hit_move_to;
  w.line_to = &hit_line_to;
  w.document = document;
  if (tolerance > 0) w.tolerance = tolerance;
  shape* hit_layer = nullptr;
  for_each_document_shape(document, [&](shape* s) {
    if (hit_layer != nullptr) return;
    if ((s->flags & (kShapeHitExcluded | kShapeHitExcludedToo)) != 0) return;
    const int32_t* b = s->outline_bounds;
    if (int64_t(point.x) < int64_t(b[0]) - kOne || int64_t(point.x) > int64_t(b[2]) + kOne ||
        int64_t(point.y) < int64_t(b[1]) - kOne || int64_t(point.y) > int64_t(b[3]) + kOne)
      return;
    if (walk_shape_paths(s, w) != 0 && h.found) hit_layer = s;
  });
  if (hit_layer == nullptr) return false;
  *out = CurveHit{hit_layer, h.path, h.segment, h.t};
  return true;
}

bool fit_single_handle(LongPoint fixed_end, LongPoint handle, LongPoint handle_anchor, double w,
                       LongPoint offset, LongPoint* handle_out) {
  using namespace shape_curve_edit;
  const Vec a = vec(fixed_end), e = vec(handle_anchor), hv = vec(handle);
  const Vec ea = e - a, eh = e - hv;
  const Vec d = vec(offset);
  // D = alpha (E - A) + beta (E - H).
  const double det = ea.x * eh.y - ea.y * eh.x;
  if (det == 0) return false;
  const double alpha = (d.x * eh.y - d.y * eh.x) / det;
  const double beta = (ea.x * d.y - ea.y * d.x) / det;
  const double s_w = 3 * w * w - 2 * w * w * w;
  double x = 0;
  if (!solve_smoothstep(s_w + alpha, &x)) return false;
  const double denominator = 3 * x * x * (x - 1);
  if (denominator == 0) return false;
  const double scale = (3 * w * w * (w - 1) + beta) / denominator;
  *handle_out = fixed(e - eh * scale);
  return true;
}

bool fit_curve_handles(LongPoint p0, LongPoint c1, LongPoint c2, LongPoint p3, int32_t t,
                       LongPoint offset, LongPoint* c1_out, LongPoint* c2_out) {
  using namespace shape_curve_edit;
  const double w = double(t) / kOne;
  if (same_point(c1, p0)) {
    *c1_out = c1;
    return fit_single_handle(p0, c2, p3, w, offset, c2_out);
  }
  if (same_point(c2, p3)) {
    *c2_out = c2;
    return fit_single_handle(p3, c1, p0, 1 - w, offset, c1_out);
  }
  const Vec h0 = vec(c1) - vec(p0), h1 = vec(p3) - vec(c2), d = vec(offset);
  if (handles_nearly_parallel(h0, h1)) {
    const double l0 = length(h0), l1 = length(h1), ld = length(d);
    const Vec u0 = h0 * (1 / l0), u1 = h1 * (1 / l1);
    // "Along" means at least one 16.16 unit, so that a drag across a handle
    // counts as against it.
    const bool along0 = dot(u0, d) >= 1, along1 = dot(u1, d) >= 1;
    *c1_out = fixed(vec(p0) + u0 * (along0 ? l0 + ld : l0 - ld));
    *c2_out = fixed(vec(p3) - u1 * (along1 ? l1 - ld : l1 + ld));
    return true;
  }
  const double b1 = 3 * w * (1 - w) * (1 - w), b2 = -3 * w * w * (1 - w);
  const Vec r = d + h0 * b1 + h1 * b2;
  const Vec col0 = h0 * b1, col1 = h1 * b2;
  const double det = col0.x * col1.y - col1.x * col0.y;
  if (det == 0) return false;
  const double m = (r.x * col1.y - col1.x * r.y) / det;
  const double n = (col0.x * r.y - r.x * col0.y) / det;
  *c1_out = fixed(vec(p0) + h0 * m);
  *c2_out = fixed(vec(p3) - h1 * n);
  return true;
}

bool drag_curve_segment(const DocEventContext* event, LongPoint* start, LongPoint* end) {
  using namespace shape_curve_edit;
  EditArea* view = event != nullptr ? event->view : current_edit_area();
  canvas* c = view != nullptr ? view->document : nullptr;
  if (c == nullptr || start == nullptr || end == nullptr) return false;
  if (event != nullptr) *start = *end = shape_view_to_picture(c, event->where);
  CurveHit hit;
  const int32_t tolerance = saturate_to_int32(2 * int64_t(std::max(view->inverse_zoom, 1)));
  if (!find_curve_hit(c, *start, tolerance, &hit)) return false;
  shape* s = hit.path;
  if (hit.t <= 0 || hit.t >= kOne || !shape_has_points(s) || s->point_count < 2) return false;
  const int16_t i = hit.segment;
  const Neighbours nb = neighbours(s, i);
  if (i < 0 || i >= s->point_count || nb.next < 0 || segment_kind(shape_points(s)[i]) == 0)
    return false;
  {
    ScriptRecordingHold hold;
    invalidate_shape_layer(hit.layer);
    prepare_undo(kUndoCurveMove, c);
    save_shape_outline(hit.layer);
    deselect_picture_shape_points(c);
    ShapeUpdateLock lock(s);
    ShapeOutlinePoint* p = shape_points(s);
    const std::vector<ShapeOutlinePoint> before(p, p + s->point_count + 1);
    ShapeOutlinePoint& a = p[i];
    ShapeOutlinePoint& b = p[nb.next];
    const ShapeOutlinePoint& a0 = before[size_t(i)];
    const ShapeOutlinePoint& b0 = before[size_t(nb.next)];
    const bool straight =
        same_point(c1_of(a0), anchor_of(a0)) && same_point(c2_of(a0), anchor_of(b0));
    if (!straight) a.flags |= kPointHandlesShown;
    const auto apply = [&](LongPoint d) {
      if (straight) {
        // Record values are set from the drag's start, so the previous
        // point's c2 stays right even when it is the end point itself.
        set_anchor(a, add(anchor_of(a0), d));
        set_c1(a, add(c1_of(a0), d));
        set_c2(a, add(c2_of(a0), d));
        set_anchor(b, add(anchor_of(b0), d));
        set_c1(b, add(c1_of(b0), d));
        if (nb.previous >= 0) set_c2(p[nb.previous], add(c2_of(before[size_t(nb.previous)]), d));
      } else {
        LongPoint n1{}, n2{};
        if (fit_curve_handles(anchor_of(a0), c1_of(a0), c2_of(a0), anchor_of(b0), hit.t, d, &n1,
                              &n2)) {
          set_c1(a, n1);
          set_c2(a, n2);
        } else {
          set_c1(a, c1_of(a0));
          set_c2(a, c2_of(a0));
        }
      }
      rewrite_closing_copy(s);
    };
    if (event != nullptr) {
      SegmentFeedback fb{view, nb.previous >= 0 ? &p[nb.previous] : nullptr, &a, &b};
      fb.flip();
      track_shape_pointer(*event, {}, [&](DocEventPosition now, uint32_t) {
        *end = shape_view_to_picture(c, now);
        fb.flip();
        apply(sub(*end, *start));
        fb.flip();
      });
      if (fb.shown) fb.flip();
    } else {
      apply(sub(*end, *start));
    }
    rewrite_closing_copy(s);
  }
  compute_shape_bounds(s);
  if (hit.layer != s) compute_shape_bounds(hit.layer);
  invalidate_shape_layer(hit.layer);
  record_curve_move(*start, *end);
  mark_document_changed(c);
  update_document_menus();
  return true;
}

void track_curve_drag(const DocEventContext* event) {
  LongPoint start{0, 0}, end{0, 0};
  drag_curve_segment(event, &start, &end);
}

void convert_point_drag(const DocEventContext* event, LongPoint* click, LongPoint* end) {
  using namespace shape_curve_edit;
  EditArea* view = event != nullptr ? event->view : current_edit_area();
  canvas* c = view != nullptr ? view->document : nullptr;
  if (c == nullptr || click == nullptr || end == nullptr) return;
  if (event != nullptr) *click = *end = shape_view_to_picture(c, event->where);
  if (!find_shape_point_at(c, *click)) return;
  const PointerHitState hit = pointer_hit_state();
  shape* s = hit.layer;
  if (!shape_has_points(s) || hit.index < 0 || hit.index >= s->point_count) return;
  bool moved = false;
  {
    ScriptRecordingHold hold;
    ShapeUpdateLock lock(s);
    invalidate_shape_layer(s);
    prepare_undo(kUndoCornerClick, c);
    save_shape_outline(s);
    deselect_picture_shape_points(c);
    ShapeOutlinePoint* p = shape_points(s);
    const int16_t i = hit.index;
    const bool open = shape_is_open(s);
    // Each pointer position M; with an event every position to the
    // release, snapped, else the end point once.
    const auto follow = [&](auto&& at) {
      if (event != nullptr) {
        track_shape_pointer(*event, {}, [&](DocEventPosition now, uint32_t) {
          *end = shape_view_to_picture(c, now);
          moved = true;
          at(shape_tracked_point(c, now));
        });
      } else if (!same_point(*click, *end)) {
        moved = true;
        at(*end);
      }
    };
    if (hit.kind == kHitAnchor) {
      ShapeOutlinePoint& h = p[i];
      const Neighbours nb = neighbours(s, i);
      ShapeOutlinePoint* previous = nb.previous >= 0 ? &p[nb.previous] : nullptr;
      h.flags |= kPointSelected | kPointHandlesShown;
      if (previous != nullptr) previous->flags |= kPointHandlesShown;
      set_document_cursor(kCursorPenDrag);
      const LongPoint a = anchor_of(h);
      const LongPoint entering_before = previous != nullptr ? c2_of(*previous) : a;
      const int64_t snap = int64_t(kConvertSnapPixels) * std::max(view->inverse_zoom, 1);
      follow([&](LongPoint m) {
        LongPoint d = sub(m, a);
        if (std::llabs(d.x) < snap && std::llabs(d.y) < snap) {
          m = a;
          d = LongPoint{0, 0};
        }
        set_c1(h, m);
        if (previous != nullptr) set_c2(*previous, sub(a, d));
        rewrite_closing_copy(s);
      });
      if (open && segment_kind(h) == 0) set_c1(h, add(a, sub(a, entering_before)));
    } else {
      HandleRefs r;
      if (handle_refs(s, i, hit.kind, &r)) {
        ShapeOutlinePoint& owner = p[r.owner];
        owner.flags |= kPointSelected | kPointHandlesShown;
        if (r.neighbour >= 0) p[r.neighbour].flags |= kPointHandlesShown;
        owner.flags ^= kPointCorner;
        set_document_cursor(kCursorPenDrag);
        const LongPoint a = anchor_of(owner);
        follow([&](LongPoint m) {
          if ((owner.flags & kPointCorner) == 0 && r.ox != nullptr) {
            const LongPoint o = mirror_point(a, m);
            *r.ox = o.x;
            *r.oy = o.y;
          }
          *r.hx = m.x;
          *r.hy = m.y;
          rewrite_closing_copy(s);
        });
        if (hit.kind == kHitSecondHandle && open && segment_kind(owner) == 0)
          set_c1(owner, mirror_point(a, c2_of(p[i])));
      }
    }
    compute_shape_bounds(s);
    invalidate_shape_layer(s);
    rewrite_closing_copy(s);
  }
  compute_shape_bounds(s);
  mark_document_changed(c);
  if (!moved) *end = *click;
  record_corner_click(*click, *end);
  update_document_menus();
}

void corner_point_click(const DocEventContext* event) {
  if (event == nullptr) return;
  if ((event->modifiers & kModifierCommand) != 0) {
    direct_selection_click(event);
    return;
  }
  LongPoint click{0, 0}, end{0, 0};
  convert_point_drag(event, &click, &end);
}

bool apply_wing_change(shape* s, int16_t index, int16_t kind, bool corner, bool preserve,
                       LongPoint offset) {
  using namespace shape_curve_edit;
  if (!shape_has_points(s) || index < 0 || index >= s->point_count) return false;
  HandleRefs r;
  if (!handle_refs(s, index, kind, &r)) return false;
  canvas* c = current_edit_area() != nullptr ? current_edit_area()->document : nullptr;
  {
    ShapeUpdateLock lock(s);
    invalidate_shape_layer(s);
    if (c != nullptr) {
      prepare_undo(kUndoWingChange, c);
      save_shape_outline(s);
      deselect_picture_shape_points(c);
    }
    ShapeOutlinePoint* p = shape_points(s);
    ShapeOutlinePoint& owner = p[r.owner];
    owner.flags |= kPointSelected | kPointHandlesShown;
    if (r.neighbour >= 0) p[r.neighbour].flags |= kPointHandlesShown;
    if (corner) owner.flags ^= kPointCorner;
    const LongPoint a = anchor_of(owner);
    const LongPoint moved = add(LongPoint{*r.hx, *r.hy}, offset);
    if ((owner.flags & kPointCorner) == 0 && r.ox != nullptr) {
      LongPoint o = mirror_point(a, moved);
      if (preserve) {
        const LongPoint away = sub(a, moved);
        const int32_t distance = int_distance(away.x, away.y);
        if (distance > 0) {
          const LongPoint old_o{*r.ox, *r.oy};
          const LongPoint rel = sub(old_o, a);
          const int64_t len = int_distance(rel.x, rel.y);
          o = LongPoint{saturate_to_int32(int64_t(a.x) + int64_t(away.x) * len / distance),
                        saturate_to_int32(int64_t(a.y) + int64_t(away.y) * len / distance)};
        } else {
          o = LongPoint{*r.ox, *r.oy};
        }
      }
      *r.ox = o.x;
      *r.oy = o.y;
    }
    *r.hx = moved.x;
    *r.hy = moved.y;
    if (kind == kHitSecondHandle && shape_is_open(s) && segment_kind(owner) == 0)
      set_c1(owner, mirror_point(a, c2_of(p[index])));
    rewrite_closing_copy(s);
  }
  compute_shape_bounds(s);
  invalidate_shape_layer(s);
  if (c != nullptr) mark_document_changed(c);
  update_document_menus();
  return true;
}
