#include "rip/CShape.h"

#include <algorithm>
#include <utility>

#include "rip/BoundingBox.h"
#include "rip/FixedGeometry.h"
#include "rip/MemoryBlocks.h"

namespace c_shape_detail {

bool Same(LongPoint a, LongPoint b) {
  return a.x == b.x && a.y == b.y;
}

CShapePoint MakePoint(LongPoint p) {
  return CShapePoint{0, p, p, p};
}

bool IsSegment(const CShapePoint& p) {
  return (p.flags & kShapePointKindMask) == kShapePointSegment;
}

void SetKind(CShapePoint* p, uint32_t kind) {
  p->flags = (p->flags & ~kShapePointKindMask) | kind;
}

// Resizes the point block to `n` points; false (nothing changed) on failure.
bool Resize(CShape* c, int32_t n) {
  if (n > INT16_MAX) return false;
  const int32_t bytes = n * int32_t(sizeof(CShapePoint));
  void* p = c->points == nullptr ? new_counted_ptr(bytes) : resize_counted_ptr(c->points, bytes);
  if (p == nullptr) return false;
  c->points = static_cast<CShapePoint*>(p);
  c->capacity = int16_t(n);
  return true;
}

CShape* AsShape(CQueue* q) {
  return static_cast<CShape*>(q);
}

// --- Walks ---------------------------------------------------------------

// True when the walk must stop.
bool Answer(const CShapeVisitor* v, int32_t answer) {
  return answer != 0 && (v->flags & kVisitStop) != 0;
}

bool WalkPoints(CShape* c, CShapeVisitor* v, void* ctx) {
  if ((v->flags & kVisitFlatten) != 0 && c->count > 0 && c->points != nullptr) {
    const CShapePoint* pts = c->points;
    if (v->start_point != nullptr && Answer(v, v->start_point(ctx, pts[0].anchor))) {
      v->stop_index = 0;
      v->stopped = c;
      return true;
    }
    CBezierFlattener* f = shared_c_bezier_flattener();
    for (int32_t i = 0; i < c->count; ++i) {
      if (!IsSegment(pts[i])) continue;
      // The last point of an open contour starts no segment.
      if (i + 1 >= c->count && (c->flags & kContourOpen) != 0) break;
      const LongPoint* out = nullptr;
      int32_t n = 0;
      if (f != nullptr) {
        flatten_cubic(f, pts[i].anchor, pts[i].c1, pts[i].c2, pts[i + 1].anchor, v->tolerance);
        n = flattener_points(*f, &out);
      }
      for (int32_t k = 1; k < n; ++k) {
        if (v->flattened_point != nullptr && Answer(v, v->flattened_point(ctx, out[k]))) {
          v->stop_index = int16_t(i);
          v->stopped = c;
          return true;
        }
      }
    }
    if ((c->flags & kContourOpen) != 0 && (v->flags & kVisitCloseOpen) != 0 &&
        v->flattened_point != nullptr && Answer(v, v->flattened_point(ctx, pts[0].anchor))) {
      v->stop_index = int16_t(c->count - 1);
      v->stopped = c;
      return true;
    }
  }
  if (v->end_of_contour != nullptr && Answer(v, v->end_of_contour(ctx, c))) {
    v->stopped = c;
    return true;
  }
  return false;
}

bool Walk(CShape* c, CShapeVisitor* v, void* ctx) {
  if (v->pre_contour != nullptr) v->pre_contour(ctx, c);
  if (WalkPoints(c, v, ctx)) return true;
  if ((v->flags & kVisitNoChildren) == 0) {
    for (CQueue* q = c->children.next; q != &c->children; q = q->next) {
      if (Walk(AsShape(q), v, ctx)) return true;
      if (v->after_child != nullptr) v->after_child(ctx, AsShape(q), c);
    }
  }
  if (v->post_contour != nullptr) v->post_contour(ctx, c);
  return false;
}

// --- Bounds --------------------------------------------------------------

// A contour's own points are reported right after its pre-contour call and
// before its children's, so the contour last entered is the one they belong to.
struct BoundsState {
  CShape* current;
};

void BoundsPre(void* ctx, CShape* c) {
  bbox_init_empty(&c->bounds);
  static_cast<BoundsState*>(ctx)->current = c;
}

int32_t BoundsPoint(void* ctx, LongPoint p) {
  bbox_add_point(&static_cast<BoundsState*>(ctx)->current->bounds, p);
  return 0;
}

void BoundsAfterChild(void*, CShape* child, CShape* parent) {
  int_rect_union(&parent->bounds, child->bounds);
}

// --- Point in contour ----------------------------------------------------------

struct CrossingState {
  LongPoint p;
  LongPoint previous;
  int32_t total;
  bool even_odd;
};

// The crossing of segment a -> b with the ray from p toward increasing x.
int32_t Crossing(LongPoint p, LongPoint a, LongPoint b, bool even_odd) {
  if (a.y == b.y) return 0;
  const int32_t dir = even_odd ? 1 : (b.y < a.y ? 1 : -1);
  const LongPoint lo = a.y < b.y ? a : b;
  const LongPoint hi = a.y < b.y ? b : a;
  if (a.x < p.x && b.x < p.x) return 0;
  if (p.y < lo.y || p.y > hi.y) return 0;
  if (p.y == lo.y) return 0;
  if (p.x < a.x && p.x < b.x) return dir;
  // p lies left of the segment exactly when (p - hi) x (lo - hi) > 0.
  const int64_t ux = int64_t(p.x) - hi.x, uy = int64_t(p.y) - hi.y;
  const int64_t vx = int64_t(lo.x) - hi.x, vy = int64_t(lo.y) - hi.y;
  constexpr int64_t kSmall = 0xAA0000;
  bool left;
  if (std::max({ux < 0 ? -ux : ux, uy < 0 ? -uy : uy, vx < 0 ? -vx : vx, vy < 0 ? -vy : vy}) <=
      kSmall) {
    left = ux * vy - uy * vx > 0;
  } else {
    left = double(ux) * double(vy) - double(uy) * double(vx) > 0;
  }
  return left ? dir : 0;
}

int32_t CrossStart(void* ctx, LongPoint a) {
  auto* s = static_cast<CrossingState*>(ctx);
  s->total = 0;
  s->previous = a;
  return 0;
}

int32_t CrossPoint(void* ctx, LongPoint b) {
  auto* s = static_cast<CrossingState*>(ctx);
  s->total += Crossing(s->p, s->previous, b, s->even_odd);
  s->previous = b;
  return 0;
}

// Non-zero ("stop, outside") when the ray's crossings say outside.
int32_t CrossEnd(void* ctx, CShape*) {
  const auto* s = static_cast<const CrossingState*>(ctx);
  const bool outside = s->even_odd ? (s->total % 2) == 0 : s->total == 0;
  return outside ? 1 : 0;
}

// --- Orientation ---------------------------------------------------------------

struct AreaState {
  LongPoint previous;
  double y0;
  double sum;
};

int32_t AreaStart(void* ctx, LongPoint a) {
  auto* s = static_cast<AreaState*>(ctx);
  s->previous = a;
  s->y0 = a.y;
  s->sum = 0;
  return 0;
}

int32_t AreaPoint(void* ctx, LongPoint b) {
  auto* s = static_cast<AreaState*>(ctx);
  constexpr double kScale = 1.0 / 4294967296.0;
  s->sum += (double(b.x) - s->previous.x) * (double(b.y) + s->previous.y - 2 * s->y0) * kScale;
  s->previous = b;
  return 0;
}

}  // namespace c_shape_detail

CShape::CShape() : bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN} {}

CShape::~CShape() {
  queue_delete_all(&children);
  if (points != nullptr) dispose_offset_ptr(points);
}

void contour_start(CShape* c, LongPoint point) {
  using namespace c_shape_detail;
  if (c->points != nullptr) dispose_offset_ptr(c->points);
  c->points = nullptr;
  c->capacity = 0;
  c->count = 0;
  c->flags |= kContourOpen;
  if (!Resize(c, kContourPointStep)) {
    c->flags |= kContourOutOfMemory;
    return;
  }
  c->flags &= ~kContourOutOfMemory;
  c->points[0] = MakePoint(point);
  c->count = 1;
}

void contour_add_cubic(CShape* c, LongPoint c1, LongPoint c2, LongPoint end) {
  using namespace c_shape_detail;
  if ((c->flags & kContourOutOfMemory) != 0 || c->points == nullptr || c->count == 0) return;
  c->flags |= kContourOpen;
  // One slot always stays free for the copy of point 0 that closing adds, so
  // a contour can always be closed.
  if (c->count + 2 > c->capacity && !Resize(c, c->capacity + kContourPointStep)) {
    c->flags |= kContourOutOfMemory;
    return;
  }
  CShapePoint& last = c->points[c->count - 1];
  SetKind(&last, kShapePointSegment);
  last.c1 = c1;
  last.c2 = c2;
  c->points[c->count] = MakePoint(end);
  ++c->count;
}

void close_contour(CShape* c) {
  using namespace c_shape_detail;
  if ((c->flags & kContourOpen) == 0) return;
  c->flags &= ~kContourOpen;
  if (c->points == nullptr || c->count == 0) return;
  CShapePoint* pts = c->points;
  if (c->count > 1 && Same(pts[c->count - 1].anchor, pts[0].anchor)) {
    --c->count;
  } else {
    CShapePoint& last = pts[c->count - 1];
    SetKind(&last, kShapePointSegment);
    last.c1 = last.anchor;
    last.c2 = pts[0].anchor;
  }
  // A failed shrink keeps the larger block, which has the slot already.
  Resize(c, c->count + 1);
  c->points[c->count] = c->points[0];
}

void contour_bounds(CShape* c) {
  using namespace c_shape_detail;
  CShapeVisitor v;
  v.flags = kVisitFlatten;
  v.tolerance = 0x10000;
  v.pre_contour = &BoundsPre;
  v.after_child = &BoundsAfterChild;
  v.start_point = &BoundsPoint;
  v.flattened_point = &BoundsPoint;
  BoundsState state{c};
  walk_shape(c, &v, &state);
}

void insert_contour(CQueue* list, CShape* c, int32_t parity) {
  using namespace c_shape_detail;
  for (CQueue* q = list->next; q != list; q = q->next) {
    if (contour_inside(c, AsShape(q))) {
      insert_contour(&AsShape(q)->children, c, 1 - parity);
      set_contour_orientation(AsShape(q), parity);
      return;
    }
  }
  queue_append(list, c);
  for (CQueue* q = list->next; q != list;) {
    CQueue* following = q->next;
    if (q != c && contour_inside(AsShape(q), c)) {
      queue_unlink(q);
      insert_contour(&c->children, AsShape(q), 1 - parity);
    }
    q = following;
  }
  set_contour_orientation(c, parity);
}

bool contour_inside(const CShape* inner, const CShape* outer) {
  for (int32_t i = 0; i < inner->count; ++i)
    if (!point_in_contour(outer, inner->points[i].anchor)) return false;
  return true;
}

bool point_in_contour(const CShape* c, LongPoint p) {
  using namespace c_shape_detail;
  CShapeVisitor v;
  v.flags = kVisitStop | kVisitPolarity | kVisitFlatten | kVisitNoChildren | kVisitCloseOpen;
  v.tolerance = 0x10000;
  v.start_point = &CrossStart;
  v.flattened_point = &CrossPoint;
  v.end_of_contour = &CrossEnd;
  CrossingState s{p, p, 0, (c->flags & kContourEvenOdd) != 0};
  // The walk takes a mutable contour but changes nothing in it.
  return walk_shape(const_cast<CShape*>(c), &v, &s) == 1;
}

int32_t contour_orientation(const CShape* c) {
  using namespace c_shape_detail;
  CShapeVisitor v;
  v.flags = kVisitFlatten | kVisitNoChildren;
  v.tolerance = 0x10000;
  v.start_point = &AreaStart;
  v.flattened_point = &AreaPoint;
  AreaState s{{0, 0}, 0, 0};
  walk_shape(const_cast<CShape*>(c), &v, &s);
  return s.sum >= 0 ? 1 : 0;
}

void set_contour_orientation(CShape* c, int32_t wanted) {
  using namespace c_shape_detail;
  if ((c->flags & kContourOpen) != 0) return;
  if (contour_orientation(c) != wanted) reverse_contour(c);
  for (CQueue* q = c->children.next; q != &c->children; q = q->next)
    set_contour_orientation(AsShape(q), 1 - wanted);
}

void reverse_contour(CShape* c) {
  const int32_t n = c->count;
  if (n < 2 || c->points == nullptr) return;
  CShapePoint* pts = c->points;
  std::reverse(pts, pts + n);
  // Point i now starts the old segment that point i + 1 started, run
  // backwards: its controls swapped. Going forward reads each point before
  // it is rewritten.
  const CShapePoint first = pts[0];
  for (int32_t i = 0; i + 1 < n; ++i) {
    pts[i].flags = pts[i + 1].flags;
    pts[i].c1 = pts[i + 1].c2;
    pts[i].c2 = pts[i + 1].c1;
  }
  pts[n - 1].flags = first.flags;
  pts[n - 1].c1 = first.c2;
  pts[n - 1].c2 = first.c1;
  if (c->capacity > n) pts[n] = pts[0];
}

int32_t walk_shape(CShape* c, CShapeVisitor* v, void* ctx) {
  const int32_t polarity = (v->flags & kVisitPolarity) != 0 ? 1 : 0;
  v->stop_index = -1;
  v->stopped = nullptr;
  return c_shape_detail::Walk(c, v, ctx) ? 1 - polarity : polarity;
}

LongPoint point_midpoint(LongPoint a, LongPoint b) {
  return {int32_t((int64_t(a.x) + b.x) >> 1), int32_t((int64_t(a.y) + b.y) >> 1)};
}

LongPoint point_difference(LongPoint a, LongPoint b) {
  return {int32_t(uint32_t(a.x) - uint32_t(b.x)), int32_t(uint32_t(a.y) - uint32_t(b.y))};
}

void rect_corners(const IntRect& r, LongPoint out[4]) {
  out[0] = {r.left, r.top};
  out[1] = {r.right, r.top};
  out[2] = {r.right, r.bottom};
  out[3] = {r.left, r.bottom};
}
