#include "rip/DTShapeProcs.h"

#include <cmath>

#include "rip/DTBezierFlattener.h"

// --- The base visitor -------------------------------------------------------------

int16_t DTShapeProcs::BeginShape(DTShape* /*shape*/) {
  return 0;
}
int16_t DTShapeProcs::ChildDone(DTShape* /*child*/, DTShape* /*parent*/) {
  return 0;
}
int16_t DTShapeProcs::BeginContour(DTShape* /*shape*/, DTShapePoint* /*points*/) {
  return 0;
}
int16_t DTShapeProcs::EndContour(DTShape* /*shape*/) {
  return 0;
}
int16_t DTShapeProcs::Segment(DTShapePoint* /*point*/, DTPoint* /*in*/, DTPoint* /*anchor*/,
                              DTPoint* /*out*/) {
  return 0;
}
int16_t DTShapeProcs::FirstPoint(DTPoint /*position*/, DTShapePoint* /*point*/) {
  return 0;
}
int16_t DTShapeProcs::NextPoint(DTPoint /*position*/, DTShapePoint* /*point*/) {
  return 0;
}
int16_t DTShapeProcs::EndShape(DTShape* /*shape*/) {
  return 0;
}

void init_shape_procs(DTShapeProcs* procs, uint16_t flags) {
  procs->flags = flags;
  procs->tolerance_scale = 1.0f;
  procs->hit_index = 0;
  procs->hit_shape = nullptr;
}

// --- The walks ----------------------------------------------------------------------

namespace dt_shape_procs_detail {

bool has_points(const DTShape* shape) {
  return shape->point_count > 0 && shape->points != nullptr;
}

bool is_open(const DTShape* shape) {
  return (shape->flags & kDTShapeOpen) != 0;
}

// An answer that ends a stopping walk, recorded with where it came from.
int16_t stopped(DTShapeProcs* procs, DTShape* shape, int16_t index, int16_t answer) {
  procs->hit_index = index;
  procs->hit_shape = shape;
  return answer;
}

// Flatten mode over the contour; `*answer` is a stopping callback's answer.
// False when the walk ended early (stopped or failed).
bool flatten_points(DTShape* shape, DTShapeProcs* procs, int16_t* answer) {
  DTBezierFlattener* f = shared_dt_flattener();
  if (f == nullptr) {
    *answer = -1;
    return false;
  }
  if (!has_points(shape)) return true;
  const bool stop = (procs->flags & kDTProcsStop) != 0;
  // The visitors' scale of 1.0 becomes 65536: wider than any piece after
  // the first split, so each cubic is cut into quarters.
  const auto tolerance = float(int32_t(procs->tolerance_scale * 65536.0f + 0.5f));
  DTShapePoint* p = shape->points;
  const int n = shape->point_count;
  int16_t a = procs->FirstPoint(p[0].anchor, &p[0]);
  if (a != 0 && stop) {
    *answer = stopped(procs, shape, 0, a);
    return false;
  }
  // An open contour's last point starts no segment, whatever its kind says.
  const int segments = is_open(shape) ? n - 1 : n;
  for (int i = 0; i < segments; ++i) {
    if (dt_point_kind(p[i]) != 1) continue;
    dt_flatten_cubic(f, p[i].anchor, p[i].c1, p[i].c2, p[i + 1].anchor, tolerance);
    const DTPoint* out = nullptr;
    const int16_t count = dt_flattener_points(*f, &out);
    for (int k = 1; k < count; ++k) {
      a = procs->NextPoint(out[k], &p[i]);
      if (a != 0 && stop) {
        *answer = stopped(procs, shape, int16_t(i), a);
        return false;
      }
    }
  }
  if (is_open(shape) && (procs->flags & kDTProcsClose) != 0) {
    a = procs->NextPoint(p[0].anchor, &p[0]);
    if (a != 0 && stop) {
      *answer = stopped(procs, shape, int16_t(n - 1), a);
      return false;
    }
  }
  return true;
}

// Segment mode over the contour, as flatten_points.
bool segment_points(DTShape* shape, DTShapeProcs* procs, int16_t* answer) {
  if (!has_points(shape)) return true;
  const bool stop = (procs->flags & kDTProcsStop) != 0;
  DTShapePoint* p = shape->points;
  const int n = shape->point_count;
  for (int i = 0; i < n; ++i) {
    DTPoint* in = i > 0 ? &p[i - 1].c2 : is_open(shape) ? nullptr : &p[n - 1].c2;
    const int16_t a = procs->Segment(&p[i], in, &p[i].anchor, &p[i].c1);
    if (a != 0 && stop) {
      *answer = stopped(procs, shape, -1, a);
      return false;
    }
  }
  return true;
}

}  // namespace dt_shape_procs_detail

int16_t walk_contour(DTShape* shape, DTShapeProcs* procs) {
  using namespace dt_shape_procs_detail;
  procs->hit_index = -1;
  procs->hit_shape = nullptr;
  int16_t answer = 0;
  if ((procs->flags & kDTProcsFlatten) != 0) {
    if (!flatten_points(shape, procs, &answer)) return answer;
  } else {
    procs->BeginContour(shape, shape->points);
    if ((procs->flags & kDTProcsSegments) != 0 && !segment_points(shape, procs, &answer))
      return answer;
  }
  const int16_t end = procs->EndContour(shape);
  if ((procs->flags & kDTProcsStop) == 0) return 0;
  return end != 0 ? stopped(procs, shape, -1, end) : int16_t(0);
}

int16_t walk_shape_tree(DTShape* shape, DTShapeProcs* procs) {
  const int16_t r = (procs->flags & kDTProcsSense) != 0 ? 1 : 0;
  const bool stop = (procs->flags & kDTProcsStop) != 0;
  procs->BeginShape(shape);
  const int16_t a = walk_contour(shape, procs);
  if (a == -1) return -1;
  if (a != 0 && stop) return int16_t(1 - r);
  if ((procs->flags & kDTProcsNoChildren) != 0) return r;
  for (DTShape* child : shape->children) {
    const int16_t b = walk_shape_tree(child, procs);
    if (b == -1) return -1;
    if (b != 0 && stop) return int16_t(1 - r);
    procs->ChildDone(child, shape);
  }
  procs->EndShape(shape);
  return r;
}

int32_t edge_crossing(DTPoint p, DTPoint q, DTPoint previous) {
  if (q.y == previous.y) return 0;
  const DTPoint lo = q.y < previous.y ? q : previous;
  const DTPoint hi = q.y < previous.y ? previous : q;
  if (p.y < lo.y || p.y > hi.y) return 0;
  if (p.x > lo.x && p.x > hi.x) return 0;
  const int32_t crossing = q.y >= previous.y ? -1 : 1;
  if (p.x < lo.x && p.x < hi.x) return p.y == lo.y ? 0 : crossing;
  const float s = (p.x - hi.x) * (lo.y - hi.y) - (p.y - hi.y) * (lo.x - hi.x);
  if (s == 0.0f || p.y == lo.y || s < 0.0f) return 0;
  return crossing;
}

// --- Bounds ---------------------------------------------------------------------------

CComputeBoundsProcs::CComputeBoundsProcs() {
  init_shape_procs(this, kDTProcsFlatten);
}

int16_t CComputeBoundsProcs::BeginShape(DTShape* shape) {
  current = shape;
  empty_float_rect(&shape->bounds);
  return 0;
}

int16_t CComputeBoundsProcs::ChildDone(DTShape* child, DTShape* parent) {
  union_float_rect(&parent->bounds, child->bounds);
  return 0;
}

int16_t CComputeBoundsProcs::FirstPoint(DTPoint position, DTShapePoint* /*point*/) {
  float_rect_add_point(&current->bounds, position);
  return 0;
}

int16_t CComputeBoundsProcs::NextPoint(DTPoint position, DTShapePoint* /*point*/) {
  float_rect_add_point(&current->bounds, position);
  return 0;
}

COutlineBoundsProcs::COutlineBoundsProcs(DTShape* target_shape) : target(target_shape) {
  init_shape_procs(this, kDTProcsSegments);
}

int16_t COutlineBoundsProcs::BeginContour(DTShape* shape, DTShapePoint* points) {
  previous =
      shape->point_count > 0 && points != nullptr ? &points[shape->point_count - 1] : nullptr;
  return 0;
}

int16_t COutlineBoundsProcs::Segment(DTShapePoint* point, DTPoint* in, DTPoint* anchor,
                                     DTPoint* out) {
  const DTShapePoint* before = previous;
  previous = point;
  if (in == nullptr || out == nullptr || (point->flags & kDTPointCorner) == 0) return 0;
  const DTPoint a = *anchor;
  // A handle lying on its anchor gives no direction: the far control of
  // the segment stands in for it.
  const DTPoint from = *in == a && before != nullptr ? before->c1 : *in;
  const DTPoint to = *out == a ? point->c2 : *out;
  const double in_x = double(a.x) - from.x, in_y = double(a.y) - from.y;
  const double out_x = double(to.x) - a.x, out_y = double(to.y) - a.y;
  const double d = in_x * out_y - in_y * out_x;
  if (d == 0.0) return 0;
  const double in_length = std::sqrt(in_x * in_x + in_y * in_y);
  const double out_length = std::sqrt(out_x * out_x + out_y * out_y);
  const double t = (in_x * out_x + in_y * out_y - in_length * out_length) / d;
  if (float(std::sqrt(t * t + 1.0)) > target->miter_limit) return 0;
  const double k = (double(target->stroke_width) / 2.0) / in_length;
  const double ox = k * (in_x * t - in_y), oy = k * (in_y * t + in_x);
  const DTPoint spike = t > 0.0 ? DTPoint{float(a.x + ox), float(a.y + oy)}
                                : DTPoint{float(a.x - ox), float(a.y - oy)};
  float_rect_add_point(&target->bounds, spike);
  return 0;
}

bool shape_add_miter_bounds(DTShape* shape) {
  COutlineBoundsProcs procs(shape);
  return walk_shape_tree(shape, &procs) != -1;
}

bool shape_compute_bounds(DTShape* shape) {
  CComputeBoundsProcs procs;
  if (walk_shape_tree(shape, &procs) == -1) return false;
  if ((shape->flags & kDTShapeStroked) == 0) return true;
  const bool square_ends =
      (shape->flags & kDTShapeOpen) != 0 && dt_stroke_cap(shape->stroke_style) == kDTCapSquare;
  const float grow = shape->stroke_width * (square_ends ? 0.75f : 0.5f);
  DTRect& b = shape->bounds;
  if (b.left <= b.right && b.top <= b.bottom) {
    b.left -= grow;
    b.top -= grow;
    b.right += grow;
    b.bottom += grow;
  }
  if (dt_stroke_join(shape->stroke_style) != kDTJoinMiter) return true;
  return shape_add_miter_bounds(shape);
}

// --- Translation -------------------------------------------------------------------------

CTranslateProcs::CTranslateProcs(DTPoint by) : offset(by) {
  init_shape_procs(this, kDTProcsSegments);
}

int16_t CTranslateProcs::Segment(DTShapePoint* /*point*/, DTPoint* in, DTPoint* anchor,
                                 DTPoint* out) {
  if (in != nullptr) *in += offset;
  *anchor += offset;
  *out += offset;
  return 0;
}

int16_t CTranslateProcs::EndContour(DTShape* shape) {
  const int n = shape->point_count;
  if (n > 0 && shape->points != nullptr) {
    if ((shape->flags & kDTShapeOpen) == 0)
      shape->points[n] = shape->points[0];
    else  // no segment enters point 0, so the last control was not reached
      shape->points[n - 1].c2 += offset;
  }
  // Every shape's bounds move with its points, the children's too.
  dt_rect_offset(&shape->bounds, offset);
  return 0;
}

bool shape_translate(DTShape* shape, DTPoint offset) {
  CTranslateProcs procs(offset);
  return walk_shape_tree(shape, &procs) != -1;
}

// --- Orientation ---------------------------------------------------------------------------

CBoundaryOrientationProcs::CBoundaryOrientationProcs() {
  init_shape_procs(this, kDTProcsFlatten | kDTProcsNoChildren);
}

int16_t CBoundaryOrientationProcs::FirstPoint(DTPoint position, DTShapePoint* /*point*/) {
  previous = position;
  reference_y = position.y;
  return 0;
}

int16_t CBoundaryOrientationProcs::NextPoint(DTPoint position, DTShapePoint* /*point*/) {
  const double ref = reference_y;
  sum += (double(position.x) - previous.x) * ((double(position.y) - ref) + (previous.y - ref));
  previous = position;
  return 0;
}

int16_t shape_orientation(DTShape* shape) {
  CBoundaryOrientationProcs procs;
  if (walk_shape_tree(shape, &procs) == -1) return -1;
  return procs.sum < 0.0 ? 0 : 1;
}

bool shape_set_orientation(DTShape* shape, int16_t wanted) {
  if ((shape->flags & kDTShapeOpen) != 0) return true;
  const int16_t now = shape_orientation(shape);
  if (now < 0) return false;
  if (now != wanted) shape_reverse_contour(shape);
  for (DTShape* child : shape->children)
    if (!shape_set_orientation(child, int16_t(1 - wanted))) return false;
  return true;
}

// --- Point inside ----------------------------------------------------------------------------

CPtInsideProcs::CPtInsideProcs(DTPoint test_point, bool non_zero)
    : test(test_point), non_zero_winding(non_zero ? 1 : 0) {
  init_shape_procs(this, kDTProcsStop | kDTProcsSense | kDTProcsFlatten | kDTProcsClose);
}

int16_t CPtInsideProcs::FirstPoint(DTPoint position, DTShapePoint* /*point*/) {
  crossings = 0;
  previous = position;
  return 0;
}

int16_t CPtInsideProcs::NextPoint(DTPoint position, DTShapePoint* /*point*/) {
  int32_t c = edge_crossing(test, position, previous);
  if (non_zero_winding == 0 && c == -1) c = 1;
  crossings += c;
  previous = position;
  return 0;
}

int16_t CPtInsideProcs::EndContour(DTShape* /*shape*/) {
  const bool inside = non_zero_winding != 0 ? crossings != 0 : (crossings & 1) != 0;
  // A contour without points must not see the crossings of the one before.
  crossings = 0;
  return inside ? 0 : 1;
}

CPtInsideTransformedProcs::CPtInsideTransformedProcs(DTPoint test_point,
                                                     const DTPlacementMap* placement, bool non_zero)
    : CPtInsideProcs(test_point, non_zero), map(placement) {}

int16_t CPtInsideTransformedProcs::FirstPoint(DTPoint position, DTShapePoint* point) {
  return CPtInsideProcs::FirstPoint(placement_map_point(map, position), point);
}

int16_t CPtInsideTransformedProcs::NextPoint(DTPoint position, DTShapePoint* point) {
  return CPtInsideProcs::NextPoint(placement_map_point(map, position), point);
}

bool shape_point_inside(DTShape* shape, DTPoint point) {
  CPtInsideProcs procs(point, (shape->flags & kDTShapeEvenOdd) == 0);
  return walk_shape_tree(shape, &procs) != 0;
}

bool shape_point_inside_mapped(DTShape* shape, DTPoint point, const DTPlacementMap* map) {
  CPtInsideTransformedProcs procs(point, map, (shape->flags & kDTShapeEvenOdd) == 0);
  return walk_shape_tree(shape, &procs) != 0;
}
