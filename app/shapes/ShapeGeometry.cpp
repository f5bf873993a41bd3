#include "app/shapes/ShapeGeometry.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "foundation/Saturate.h"
#include "platform/os/memory.h"
#include "rip/FixedMath.h"

namespace {

namespace bp = bw::platform;

struct FlattenPiece {
  LongPoint p[4];
  int32_t t0, t1;
  // Halvings from the whole segment. Splitting only above the last level
  // bounds both the stack (a piece's pending right halves, one a level) and
  // the output: 2^(depth limit - 1) flat pieces.
  int32_t depth;
};
static_assert(sizeof(FlattenPiece) * kFlattenStackDepth <= size_t(kFlattenStackBytes));
static_assert(sizeof(FlattenedPoint) * kMaxFlattenedPoints <= size_t(kFlattenedBufferBytes));

struct GeometryState {
  bp::Handle points = nullptr;
  bp::Handle stack = nullptr;
  // What bind_work_buffers loaded.
  FlattenedPoint* bound_points = nullptr;
  FlattenPiece* bound_stack = nullptr;
  int count = 0;
  bool xy = false;
  // A walk is flattening into the shared buffer.
  bool flattening = false;
};

GeometryState& geometry() {
  static GeometryState g;
  return g;
}

int32_t midpoint(int32_t a, int32_t b) {
  return int32_t((int64_t(a) + int64_t(b)) / 2);
}
LongPoint midpoint(LongPoint a, LongPoint b) {
  return LongPoint{midpoint(a.x, b.x), midpoint(a.y, b.y)};
}

int32_t fixed_quotient(int64_t a, int32_t b) {
  return int32_t((a * 65536) / b);
}

// The distance of the piece's midpoint from its chord. A chord of length
// 0 (a loop closed on itself) measures the midpoint's distance from the
// start instead, which keeps such a loop splitting.
int32_t piece_flatness(const LongPoint* p, LongPoint m) {
  const int32_t length = int_distance(p[3].x - p[0].x, p[3].y - p[0].y);
  if (length == 0) return int_distance(m.x - p[0].x, m.y - p[0].y);
  const int64_t ux = fixed_quotient(int64_t(p[3].x) - p[0].x, length);
  const int64_t uy = fixed_quotient(int64_t(p[3].y) - p[0].y, length);
  const int64_t d = (ux * (int64_t(m.y) - p[0].y) - uy * (int64_t(m.x) - p[0].x)) / 65536;
  return int32_t(std::min<int64_t>(std::llabs(d), INT32_MAX));
}

void emit(GeometryState& g, LongPoint p, int32_t t) {
  if (g.xy) {
    reinterpret_cast<LongPoint*>(g.bound_points)[g.count++] = p;
  } else {
    g.bound_points[g.count++] = FlattenedPoint{p.x, p.y, t};
  }
}

int flatten(LongPoint p0, LongPoint c1, LongPoint c2, LongPoint p3, int32_t tolerance, bool xy) {
  GeometryState& g = geometry();
  g.count = 0;
  g.xy = xy;
  if (!bind_work_buffers()) return 0;
  emit(g, p0, 0);
  if (same_point(p0, c1) && same_point(c2, p3)) {
    emit(g, p3, 65536);
    return g.count;
  }
  FlattenPiece* stack = g.bound_stack;
  int top = 0;
  stack[top++] = FlattenPiece{{p0, c1, c2, p3}, 0, 65536, 0};
  bool first = true;
  while (top > 0) {
    const FlattenPiece piece = stack[--top];
    const LongPoint* p = piece.p;
    const LongPoint m01 = midpoint(p[0], p[1]), m12 = midpoint(p[1], p[2]),
                    m23 = midpoint(p[2], p[3]);
    const LongPoint m012 = midpoint(m01, m12), m123 = midpoint(m12, m23);
    const LongPoint m = midpoint(m012, m123);
    const bool flat = !first && piece_flatness(p, m) < tolerance;
    first = false;
    const int32_t tm = midpoint(piece.t0, piece.t1);
    if (!flat && piece.depth + 1 < kFlattenStackDepth) {
      assert(top + 2 <= kFlattenStackDepth);
      stack[top++] = FlattenPiece{{m, m123, m23, p[3]}, tm, piece.t1, piece.depth + 1};
      stack[top++] = FlattenPiece{{p[0], m01, m012, m}, piece.t0, tm, piece.depth + 1};
      continue;
    }
    emit(g, m, tm);
    emit(g, p[3], piece.t1);
  }
  return g.count;
}

LongPoint map_point(const PathWalker& w, LongPoint p) {
  if ((w.kind & kWalkPicture) != 0 || w.document == nullptr) return p;
  return picture_fixed_to_view(w.document->view_transform, p);
}

bool stops(const PathWalker& w, int32_t result) {
  return (w.kind & kWalkStop) != 0 && result != 0;
}

// The flattened points of one curve segment handed to line-to; non-zero
// when one stopped the walk.
int32_t walk_segment_points(PathWalker& w, const ShapeOutlinePoint& a, const ShapeOutlinePoint& b,
                            int32_t index) {
  GeometryState& g = geometry();
  assert(!g.flattening && "flattening walks must not nest");
  // Start-up allocates the buffers; a walk before it (or after a failed
  // allocation) tries again rather than seeing no points.
  alloc_shape_work_buffers();
  g.flattening = true;
  const int count =
      flatten_segment(map_point(w, anchor_of(a)), map_point(w, c1_of(a)), map_point(w, c2_of(a)),
                      map_point(w, anchor_of(b)), w.tolerance);
  int32_t result = 0;
  for (int k = 1; k < count; ++k) {
    const FlattenedPoint fp = g.bound_points[k];
    result = w.line_to(w, fp, &a);
    if (stops(w, result)) {
      w.stopped_index = index;
      w.stopped_t = fp.t;
      break;
    }
  }
  g.flattening = false;
  return stops(w, result) ? result : 0;
}

}  // namespace

// --- Update lock ---------------------------------------------------------------

bool lock_layer_update(cruiser* layer) {
  if ((layer->flags & kShapeUpdateLock) != 0) return false;
  layer->flags |= kShapeUpdateLock;
  return true;
}

void unlock_layer_update(cruiser* layer, bool locked) {
  if (locked) layer->flags &= ~kShapeUpdateLock;
}

// --- Points --------------------------------------------------------------------

bool shape_has_points(const shape* s) {
  return s != nullptr && s->point_count > 0 && s->outline != nullptr && *s->outline != nullptr &&
         bp::GetHandleSize(s->outline) >=
             bp::Size((s->point_count + 1) * int32_t(sizeof(ShapeOutlinePoint)));
}

void rewrite_closing_copy(shape* s) {
  if (!shape_has_points(s)) return;
  ShapeOutlinePoint* p = shape_points(s);
  p[s->point_count] = p[0];
}

bool resize_shape_points(shape* s, int16_t count) {
  const bp::Size bytes = bp::Size((int32_t(count) + 1) * int32_t(sizeof(ShapeOutlinePoint)));
  if (s->outline == nullptr) {
    s->outline = bp::NewHandleClear(bytes);
    return s->outline != nullptr;
  }
  const bp::Size old = bp::GetHandleSize(s->outline);
  assert((bytes <= old || (s->flags & kShapeUpdateLock) == 0) &&
         "a point block grows while a pointer into it is held");
  bp::SetHandleSize(s->outline, bytes);
  if (bp::GetHandleSize(s->outline) != bytes) return false;
  if (bytes > old) std::memset(*s->outline + old, 0, size_t(bytes - old));
  return true;
}

// --- Work buffers and the flattener ---------------------------------------------

bool alloc_shape_work_buffers() {
  GeometryState& g = geometry();
  if (g.points != nullptr && g.stack != nullptr) return true;
  if (g.points == nullptr) g.points = bp::NewHandle(kFlattenedBufferBytes);
  if (g.points == nullptr) return false;
  if (g.stack == nullptr) g.stack = bp::NewHandle(kFlattenStackBytes);
  if (g.stack == nullptr) {
    bp::DisposeHandle(g.points);
    g.points = nullptr;
    return false;
  }
  return true;
}

bool bind_work_buffers() {
  GeometryState& g = geometry();
  if (g.points == nullptr || g.stack == nullptr) {
    g.bound_points = nullptr;
    g.bound_stack = nullptr;
    return false;
  }
  g.bound_points = reinterpret_cast<FlattenedPoint*>(*g.points);
  g.bound_stack = reinterpret_cast<FlattenPiece*>(*g.stack);
  return true;
}

int flatten_segment(LongPoint p0, LongPoint c1, LongPoint c2, LongPoint p3, int32_t tolerance) {
  return flatten(p0, c1, c2, p3, tolerance, false);
}

int flatten_segment_xy(LongPoint p0, LongPoint c1, LongPoint c2, LongPoint p3, int32_t tolerance) {
  return flatten(p0, c1, c2, p3, tolerance, true);
}

const FlattenedPoint* flattened_points() {
  return geometry().bound_points;
}

const LongPoint* flattened_points_xy() {
  return reinterpret_cast<const LongPoint*>(geometry().bound_points);
}

int flattened_point_count() {
  return geometry().count;
}

// --- The walker -------------------------------------------------------------------

void init_path_walker(PathWalker& w, uint16_t kind) {
  w = PathWalker{};
  w.kind = kind;
  w.tolerance = 65536;
  w.document = get_current_picture();
}

int32_t walk_path_points(shape* s, PathWalker& w) {
  w.stopped_shape = nullptr;
  w.stopped_index = -1;
  w.stopped_t = 0;
  w.current = s;
  int32_t result = 0;
  if (shape_has_points(s)) {
    ShapeUpdateLock lock(s);
    ShapeOutlinePoint* p = shape_points(s);
    const int16_t n = s->point_count;
    const bool open = shape_is_open(s);
    const bool points = (w.kind & kWalkPoints) != 0;
    const bool segments = (w.kind & kWalkSegments) != 0;
    if (points && w.move_to != nullptr) {
      result = w.move_to(w, map_point(w, anchor_of(p[0])), &p[0]);
      if (stops(w, result)) {
        w.stopped_shape = s;
        w.stopped_index = 0;
        return result;
      }
      result = 0;
    } else if (w.path_start != nullptr) {
      w.path_start(w, s, &p[0]);
    }
    for (int32_t i = 0; i < n; ++i) {
      if (segments && w.segment != nullptr) {
        ShapeOutlinePoint* previous = i > 0 ? &p[i - 1] : (open ? nullptr : &p[n - 1]);
        result = w.segment(w, &p[i], previous);
        if (stops(w, result)) {
          w.stopped_shape = s;
          return result;
        }
      }
      if (points && w.line_to != nullptr && segment_kind(p[i]) == 1) {
        if (w.skip_segment != nullptr && w.skip_segment(w, p[i], p[i + 1])) continue;
        result = walk_segment_points(w, p[i], p[i + 1], i);
        if (result != 0) {
          w.stopped_shape = s;
          return result;
        }
      }
    }
    if (open && (w.kind & kWalkCloseOpenPath) != 0 && points && w.line_to != nullptr) {
      const LongPoint first = map_point(w, anchor_of(p[n]));
      result = w.line_to(w, FlattenedPoint{first.x, first.y, 65536}, &p[n]);
      if (stops(w, result)) {
        w.stopped_shape = s;
        w.stopped_index = n - 1;
        w.stopped_t = 65536;
        return result;
      }
    }
    result = 0;
  }
  if (w.path_end != nullptr) {
    result = w.path_end(w, s);
    if (stops(w, result)) {
      w.stopped_shape = s;
      return result;
    }
  }
  return 0;
}

int32_t walk_shape_paths(shape* s, PathWalker& w) {
  if (w.shape_start != nullptr) w.shape_start(w, s);
  int32_t result = walk_path_points(s, w);
  if (result != 0) return result;
  if ((w.kind & kWalkNoMembers) == 0) {
    ListLinks* head = &s->compound_members;
    for (ListLinks* l = head->next; l != nullptr && l != head; l = l->next) {
      auto* m = static_cast<shape*>(queue_of(l));
      result = walk_shape_paths(m, w);
      if (result != 0) return result;
      if (w.member_done != nullptr) w.member_done(w, m, s);
    }
  }
  if (w.shape_end != nullptr) {
    result = w.shape_end(w, s);
    if (stops(w, result)) return result;
  }
  return 0;
}

int32_t walk_shape_inside(shape* s, PathWalker& w) {
  const int32_t invert = (w.kind & kWalkInvert) != 0 ? 1 : 0;
  const int32_t answered = walk_path_points(s, w);
  int32_t r = (answered != 0 ? 1 : 0) ^ invert;
  if (answered != 0 && list_is_empty(&s->compound_members) && (w.kind & kWalkStop) != 0)
    return 1 ^ invert;
  if ((w.kind & kWalkNoMembers) != 0) return r;
  const bool even_odd = (s->flags & kShapeEvenOdd) != 0;
  bool hit_inside = false, hit_outside = false, parity = false;
  ListLinks* head = &s->compound_members;
  for (ListLinks* l = head->next; l != nullptr && l != head; l = l->next) {
    auto* m = static_cast<shape*>(queue_of(l));
    if (walk_shape_inside(m, w) == 0) continue;
    if (r != 0) {
      hit_inside = true;
      if (even_odd) {
        r ^= 1;
      } else {
        parity = !parity;
      }
    } else {
      hit_outside = true;
      if (even_odd) r ^= 1;
    }
  }
  if (w.shape_end != nullptr) w.shape_end(w, s);
  if (!even_odd) {
    if (hit_inside && parity) {
      r = 0;
    } else if (hit_outside) {
      r = 1;
    }
  }
  return r;
}

// --- Bounds ---------------------------------------------------------------------

IntRect empty_fixed_bounds() {
  return IntRect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
}

void extend_fixed_bounds(IntRect& r, LongPoint p) {
  r.left = std::min(r.left, p.x);
  r.top = std::min(r.top, p.y);
  r.right = std::max(r.right, p.x);
  r.bottom = std::max(r.bottom, p.y);
}

void unite_fixed_bounds(IntRect& r, const IntRect& other) {
  if (fixed_bounds_empty(other)) return;
  extend_fixed_bounds(r, LongPoint{other.left, other.top});
  extend_fixed_bounds(r, LongPoint{other.right, other.bottom});
}

bool fixed_bounds_empty(const IntRect& r) {
  return r.right < r.left || r.bottom < r.top;
}

namespace {

IntRect outline_rect(const shape* s) {
  return IntRect{s->outline_bounds[0], s->outline_bounds[1], s->outline_bounds[2],
                 s->outline_bounds[3]};
}

void store_outline_rect(shape* s, const IntRect& r) {
  s->outline_bounds[0] = r.left;
  s->outline_bounds[1] = r.top;
  s->outline_bounds[2] = r.right;
  s->outline_bounds[3] = r.bottom;
}

int32_t to_fixed(double v) {
  return saturate_to_int32(int64_t(std::trunc(v * 65536.0 + 0.5)));
}

// The miter tips of the shape's own path; `context` is the outline bounds.
struct MiterWalk {
  IntRect* bounds;
  const ShapeOutlinePoint* previous;
};

void miter_path_start(PathWalker& w, shape* s, ShapeOutlinePoint* first) {
  static_cast<MiterWalk*>(w.context)->previous = first + (s->point_count - 1);
}

int32_t miter_segment(PathWalker& w, ShapeOutlinePoint* point, ShapeOutlinePoint* incoming) {
  auto* walk = static_cast<MiterWalk*>(w.context);
  const ShapeOutlinePoint* previous = walk->previous;
  walk->previous = point;
  if (incoming == nullptr) return 0;
  const LongPoint anchor = anchor_of(*point);
  const LongPoint in = c2_of(*incoming), out = c1_of(*point);
  const bool corner = (point->flags & kPointCorner) != 0;
  if (!corner && !(same_point(in, anchor) && same_point(out, anchor))) return 0;
  const LongPoint from = same_point(in, anchor) ? c1_of(*previous) : in;
  const LongPoint to = same_point(out, anchor) ? c2_of(*point) : out;
  const double ux = (double(anchor.x) - from.x) / 65536.0,
               uy = (double(anchor.y) - from.y) / 65536.0;
  const double wx = (double(to.x) - anchor.x) / 65536.0, wy = (double(to.y) - anchor.y) / 65536.0;
  const double s = ux * wy - uy * wx;
  if (s == 0) return 0;
  const double l = std::sqrt(ux * ux + uy * uy);
  const double k = (ux * wx + uy * wy - l * std::sqrt(wx * wx + wy * wy)) / s;
  if (double(w.current->miter_limit) < std::trunc(std::sqrt(k * k + 1) * 65536.0 + 0.5)) return 0;
  const double f = (w.current->stroke_width / 65536.0 / 2) / l;
  const int32_t ox = to_fixed(f * (ux * k - uy)), oy = to_fixed(f * (ux + uy * k));
  const LongPoint tip = k > 0 ? LongPoint{saturate_to_int32(int64_t(anchor.x) + ox),
                                          saturate_to_int32(int64_t(anchor.y) + oy)}
                              : LongPoint{saturate_to_int32(int64_t(anchor.x) - ox),
                                          saturate_to_int32(int64_t(anchor.y) - oy)};
  extend_fixed_bounds(*walk->bounds, tip);
  return 0;
}

// The flattened path passes through every anchor that starts it or ends a
// segment, so the bounds start as theirs; a segment whose control points lie
// inside what is known already stays inside (every flattened point is an
// average of them) and need not be flattened.
void bounds_shape_start(PathWalker&, shape* s) {
  IntRect r = empty_fixed_bounds();
  if (shape_has_points(s)) {
    ShapeUpdateLock lock(s);
    const ShapeOutlinePoint* p = shape_points(s);
    extend_fixed_bounds(r, anchor_of(p[0]));
    for (int32_t i = 0; i < s->point_count; ++i)
      if (segment_kind(p[i]) == 1) extend_fixed_bounds(r, anchor_of(p[i + 1]));
  }
  store_outline_rect(s, r);
}

bool inside_fixed_bounds(const IntRect& r, LongPoint p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

bool bounds_skip_segment(PathWalker& w, const ShapeOutlinePoint& from,
                         const ShapeOutlinePoint& to) {
  const IntRect r = outline_rect(w.current);
  return inside_fixed_bounds(r, c1_of(from)) && inside_fixed_bounds(r, c2_of(from)) &&
         inside_fixed_bounds(r, anchor_of(from)) && inside_fixed_bounds(r, anchor_of(to));
}

int32_t bounds_move_to(PathWalker& w, LongPoint p, const ShapeOutlinePoint*) {
  IntRect r = outline_rect(w.current);
  extend_fixed_bounds(r, p);
  store_outline_rect(w.current, r);
  return 0;
}

int32_t bounds_line_to(PathWalker& w, const FlattenedPoint& p, const ShapeOutlinePoint*) {
  return bounds_move_to(w, LongPoint{p.x, p.y}, nullptr);
}

void bounds_member_done(PathWalker&, shape* member, shape* parent) {
  IntRect r = outline_rect(parent);
  unite_fixed_bounds(r, outline_rect(member));
  store_outline_rect(parent, r);
}

// The stroke's extent around the outline of one shape.
void add_stroke_extent(shape* s, IntRect& r) {
  if ((s->flags & kFloaterShapeStroked) == 0 || fixed_bounds_empty(r)) return;
  int32_t h = s->stroke_width / 2;
  if (shape_is_open(s) && (s->cap_join & 0xF) == 2) h += h / 2;
  r = IntRect{saturate_to_int32(int64_t(r.left) - h), saturate_to_int32(int64_t(r.top) - h),
              saturate_to_int32(int64_t(r.right) + h), saturate_to_int32(int64_t(r.bottom) + h)};
  if ((s->cap_join >> 4) != 0) return;
  PathWalker w;
  init_path_walker(w, kWalkSegments | kWalkNoMembers);
  MiterWalk walk{&r, nullptr};
  w.context = &walk;
  w.path_start = &miter_path_start;
  w.segment = &miter_segment;
  walk_path_points(s, w);
}

int32_t handle_bounds_segment(PathWalker& w, ShapeOutlinePoint* point,
                              ShapeOutlinePoint* previous) {
  auto* r = static_cast<IntRect*>(w.context);
  if (previous != nullptr) extend_fixed_bounds(*r, c2_of(*previous));
  extend_fixed_bounds(*r, anchor_of(*point));
  extend_fixed_bounds(*r, c1_of(*point));
  return 0;
}

}  // namespace

void compute_shape_bounds(shape* s) {
  // As any walk that flattens would (a walk may now flatten nothing): the
  // callers that flatten by themselves next find the buffers made.
  alloc_shape_work_buffers();
  PathWalker w;
  init_path_walker(w, kWalkPoints | kWalkPicture);
  w.shape_start = &bounds_shape_start;
  w.move_to = &bounds_move_to;
  w.line_to = &bounds_line_to;
  w.member_done = &bounds_member_done;
  w.skip_segment = &bounds_skip_segment;
  walk_shape_paths(s, w);
  IntRect r = outline_rect(s);
  if (s->point_count == 1 && shape_has_points(s)) {
    ShapeUpdateLock lock(s);
    const ShapeOutlinePoint& p = shape_points(s)[0];
    r = empty_fixed_bounds();
    extend_fixed_bounds(r, anchor_of(p));
    extend_fixed_bounds(r, c1_of(p));
  }
  add_stroke_extent(s, r);
  store_outline_rect(s, r);
  if (fixed_bounds_empty(r)) return;
  const auto high = [](int64_t v) {
    return int16_t(std::clamp<int64_t>(v >> 16, INT16_MIN, INT16_MAX));
  };
  s->bounds = QDRect{high(r.top), high(r.left), high(int64_t(r.bottom) + 65535),
                     high(int64_t(r.right) + 65535)};
  s->origin_h = s->bounds.left;
  s->origin_v = s->bounds.top;
}

int16_t shape_handle_bounds(shape* s, IntRect& out) {
  set_layer_needs_render(s, true);
  out = empty_fixed_bounds();
  PathWalker w;
  init_path_walker(w, kWalkSegments);
  w.context = &out;
  w.segment = &handle_bounds_segment;
  walk_shape_paths(s, w);
  return s->point_count;
}

void segment_control_box(const ShapeOutlinePoint& point, const ShapeOutlinePoint& next,
                         IntRect& out) {
  out = empty_fixed_bounds();
  extend_fixed_bounds(out, anchor_of(point));
  extend_fixed_bounds(out, c1_of(point));
  extend_fixed_bounds(out, c2_of(point));
  extend_fixed_bounds(out, anchor_of(next));
}

void invalidate_shape_layer(shape* s) {
  EditArea* view = current_edit_area();
  if (view == nullptr || view->document == nullptr) return;
  set_layer_needs_render(s, true);
  IntRect r = outline_rect(s);
  IntRect handles;
  shape_handle_bounds(s, handles);
  unite_fixed_bounds(r, handles);
  if (fixed_bounds_empty(r)) return;
  const ViewTransformPair& t = view->document->view_transform;
  IntRect v = empty_fixed_bounds();
  for (const LongPoint corner : {LongPoint{r.left, r.top}, LongPoint{r.right, r.top},
                                 LongPoint{r.left, r.bottom}, LongPoint{r.right, r.bottom}})
    extend_fixed_bounds(v, picture_fixed_to_view(t, corner));
  const auto clamp16 = [](int64_t x) {
    return int16_t(std::clamp<int64_t>(x, INT16_MIN, INT16_MAX));
  };
  const QDRect view_rect{clamp16((int64_t(v.top) >> 16) - 4), clamp16((int64_t(v.left) >> 16) - 4),
                         clamp16(((int64_t(v.bottom) + 65535) >> 16) + 4),
                         clamp16(((int64_t(v.right) + 65535) >> 16) + 4)};
  view_invalidated(view, &view_rect, false);
  if (const auto dynamic = document_plugin_host_services().invalidate_dynamic_layers_in_rect)
    dynamic(view->document, QDRect{clamp16(int64_t(r.top) >> 16), clamp16(int64_t(r.left) >> 16),
                                   clamp16((int64_t(r.bottom) + 65535) >> 16),
                                   clamp16((int64_t(r.right) + 65535) >> 16)});
}

// --- Direction, reversal, translation -------------------------------------------

namespace {

struct OrientationWalk {
  double sum = 0;
  double x0 = 0, y0 = 0;  // the first anchor
  double x = 0, y = 0;    // the last point
};

int32_t orientation_move_to(PathWalker& w, LongPoint p, const ShapeOutlinePoint*) {
  auto* o = static_cast<OrientationWalk*>(w.context);
  o->x0 = o->x = p.x / 65536.0;
  o->y0 = o->y = p.y / 65536.0;
  return 0;
}

int32_t orientation_line_to(PathWalker& w, const FlattenedPoint& p, const ShapeOutlinePoint*) {
  auto* o = static_cast<OrientationWalk*>(w.context);
  const double x = p.x / 65536.0, y = p.y / 65536.0;
  o->sum += (x - o->x) * (y + o->y - 2 * o->y0);
  o->x = x;
  o->y = y;
  return 0;
}

int32_t translate_segment(PathWalker& w, ShapeOutlinePoint* point, ShapeOutlinePoint* previous) {
  const auto* d = static_cast<const LongPoint*>(w.context);
  if (previous != nullptr) {
    previous->c2x += d->x;
    previous->c2y += d->y;
  }
  point->x += d->x;
  point->y += d->y;
  point->c1x += d->x;
  point->c1y += d->y;
  return 0;
}

int32_t translate_path_end(PathWalker& w, shape* s) {
  if (!shape_has_points(s)) return 0;
  ShapeUpdateLock lock(s);
  // An open path's last handle enters no anchor, so the segment walk never
  // moved it; it moves with its anchor all the same.
  if (shape_is_open(s)) {
    const auto* d = static_cast<const LongPoint*>(w.context);
    ShapeOutlinePoint& last = shape_points(s)[s->point_count - 1];
    last.c2x += d->x;
    last.c2y += d->y;
  }
  rewrite_closing_copy(s);
  return 0;
}

}  // namespace

int shape_orientation(shape* s) {
  PathWalker w;
  init_path_walker(w, kWalkPoints | kWalkPicture | kWalkNoMembers);
  w.tolerance = 4 << 16;
  OrientationWalk o;
  w.context = &o;
  w.move_to = &orientation_move_to;
  w.line_to = &orientation_line_to;
  walk_path_points(s, w);
  return o.sum > 0 ? 0 : 1;
}

void set_shape_orientation(shape* s, int d) {
  if (shape_is_open(s)) return;
  if (shape_orientation(s) != d) reverse_shape_points(s);
  for_each_compound_member(s, [d](shape* m) { set_shape_orientation(m, 1 - d); });
}

void reverse_shape_points(shape* s) {
  if (!shape_has_points(s) || s->point_count < 2) return;
  ShapeUpdateLock lock(s);
  ShapeOutlinePoint* p = shape_points(s);
  const int n = s->point_count;
  for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap(p[i], p[j]);
  // Each segment now runs the other way: the handles of the segment leaving
  // point i are those of the old segment that entered it, swapped.
  const ShapeOutlinePoint first = p[0];
  for (int i = 0; i < n - 1; ++i) {
    p[i].c1x = p[i + 1].c2x;
    p[i].c1y = p[i + 1].c2y;
    p[i].c2x = p[i + 1].c1x;
    p[i].c2y = p[i + 1].c1y;
  }
  p[n - 1].c1x = first.c2x;
  p[n - 1].c1y = first.c2y;
  p[n - 1].c2x = first.c1x;
  p[n - 1].c2y = first.c1y;
  rewrite_closing_copy(s);
}

void reverse_shape_path(shape* s) {
  if (!shape_has_points(s) || s->point_count < 2) return;
  ShapeUpdateLock lock(s);
  ShapeOutlinePoint* p = shape_points(s);
  const int n = s->point_count;
  for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap(p[i], p[j]);
  for (int i = 0; i < n - 1; ++i) {
    const ShapeOutlinePoint& next = p[i + 1];
    p[i].c1x = next.c2x;
    p[i].c1y = next.c2y;
    p[i].c2x = next.c1x;
    p[i].c2y = next.c1y;
  }
  set_segment_kind(p[0], 1);
  ShapeOutlinePoint& last = p[n - 1];
  set_segment_kind(last, 0);
  // The end keeps its outgoing handle in both control points, as the pen
  // leaves the end it draws, so that a continued path starts from it.
  last.c1x = last.c2x = int32_t(2 * int64_t(last.x) - p[n - 2].c2x);
  last.c1y = last.c2y = int32_t(2 * int64_t(last.y) - p[n - 2].c2y);
  rewrite_closing_copy(s);
}

void translate_shape(shape* s, LongPoint delta) {
  PathWalker w;
  init_path_walker(w, kWalkSegments);
  w.context = &delta;
  w.segment = &translate_segment;
  w.path_end = &translate_path_end;
  walk_shape_paths(s, w);
  IntRect r = outline_rect(s);
  if (!fixed_bounds_empty(r)) {
    r = IntRect{r.left + delta.x, r.top + delta.y, r.right + delta.x, r.bottom + delta.y};
    store_outline_rect(s, r);
  }
}

void reset_shape_geometry_for_tests() {
  GeometryState& g = geometry();
  if (g.points != nullptr) bp::DisposeHandle(g.points);
  if (g.stack != nullptr) bp::DisposeHandle(g.stack);
  g = GeometryState{};
}

namespace {

void visit_points(shape* s, void (*routine)(LongPoint*, void*), void* context) {
  if (shape_has_points(s)) {
    ShapeUpdateLock lock(s);
    ShapeOutlinePoint* p = shape_points(s);
    for (int16_t i = 0; i < s->point_count; ++i) {
      LongPoint a = anchor_of(p[i]), c1 = c1_of(p[i]), c2 = c2_of(p[i]);
      routine(&a, context);
      routine(&c1, context);
      routine(&c2, context);
      p[i].x = a.x;
      p[i].y = a.y;
      p[i].c1x = c1.x;
      p[i].c1y = c1.y;
      p[i].c2x = c2.x;
      p[i].c2y = c2.y;
    }
    rewrite_closing_copy(s);
  }
  for_each_compound_member(s, [&](shape* m) { visit_points(m, routine, context); });
}

}  // namespace

void for_each_shape_point(cruiser* layer, void (*routine)(LongPoint* point, void* context),
                          void* context) {
  if (layer == nullptr) return;
  if (layer->kind == kFloaterGroup) {
    new_undo_pointer_record(layer);
    ListLinks* head = child_list(layer);
    for (ListLinks* l = head != nullptr ? head->next : nullptr; l != nullptr && l != head;) {
      ListLinks* next = l->next;
      for_each_shape_point(floater_of(l), routine, context);
      l = next;
    }
    update_group_bounds(layer);
    return;
  }
  if (!is_shape_layer(layer)) return;
  auto* s = static_cast<shape*>(layer);
  save_shape_outline(s);
  visit_points(s, routine, context);
  compute_shape_bounds(s);
}

bool union_of_layer_bounds(QDRect& out) {
  bool any = false;
  for_each_selected_layer([&](cruiser* l) {
    QDRect r = l->bounds;
    if (is_shape_layer(l)) {
      const auto* s = static_cast<const shape*>(l);
      const auto c16 = [](int64_t v) {
        return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
      };
      r = QDRect{c16(int64_t(s->outline_bounds[1]) >> 16), c16(int64_t(s->outline_bounds[0]) >> 16),
                 c16((int64_t(s->outline_bounds[3]) + 65535) >> 16),
                 c16((int64_t(s->outline_bounds[2]) + 65535) >> 16)};
    }
    out = any ? qd_rect_union(out, r) : r;
    any = true;
  });
  return any;
}
