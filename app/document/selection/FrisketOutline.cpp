#include "app/document/selection/FrisketOutline.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

int32_t TruncatedProduct(int64_t a, int64_t b) {
  const double v = std::trunc(double(a) * double(b) / 65536.0);
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

bool HasPolyline(const frisket* f) {
  return f->points.size() >= 2;
}

// The curved path's polyline brought up to date before it is read.
void EnsureFlattened(frisket* f) {
  if (!f->control_points.empty() && (f->flags & kFrisketFlattened) == 0) flatten_frisket(f);
}

}  // namespace

void flatten_shape_path(frisket* path) {
  if (path == nullptr) return;
  if (path->group == 0) {
    if (path->control_points.empty()) return;
    std::vector<LongPoint> line =
        flatten_shape_path(path->control_points.data(), int32_t(path->control_points.size()));
    // The record counts its edges in 16 bits: a longer polyline keeps the
    // previous cache and flags.
    if (line.size() < 2 || line.size() - 1 > size_t(INT16_MAX)) return;
    path->points = std::move(line);
    path->point_count = int16_t(path->points.size() - 1);
    path->flags = uint16_t((path->flags | kFrisketFlattened) & ~kFrisketInMask);
  }
  for (ListLinks* l = path->children.next; l != &path->children; l = l->next)
    flatten_shape_path(frisket_of(l));
}

void for_each_outline_segment(frisket* path, OutlineSegmentFn fn, void* context) {
  if (path == nullptr || path->group != 0 || fn == nullptr) return;
  EnsureFlattened(path);
  if (!HasPolyline(path)) return;
  const std::vector<LongPoint>& pts = path->points;
  int32_t index = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) fn(pts[i], pts[i + 1], index++, context);
  // A polygon whose point list is not closed still closes back to its start.
  if (pts.back().x != pts.front().x || pts.back().y != pts.front().y)
    fn(pts.back(), pts.front(), index, context);
}

int32_t outline_edge_crossing(const LongPoint& a, const LongPoint& b, const LongPoint& p) {
  if (a.y == b.y) return 0;
  // The top end is the one with the larger y.
  const bool swapped = a.y < b.y;
  const LongPoint& top = swapped ? b : a;
  const LongPoint& low = swapped ? a : b;
  if (top.x < p.x && low.x < p.x) return 0;
  if (p.y < low.y || p.y > top.y) return 0;
  bool crosses;
  if (p.x < top.x && p.x < low.x) {
    crosses = p.y != low.y;
  } else {
    const int32_t a_side = TruncatedProduct(int64_t(p.x) - top.x, int64_t(low.y) - top.y);
    const int32_t g_side = TruncatedProduct(int64_t(p.y) - top.y, int64_t(low.x) - top.x);
    crosses = a_side != g_side && p.y != low.y && int64_t(a_side) - g_side > 0;
  }
  if (!crosses) return 0;
  return swapped ? 1 : -1;
}

bool point_in_outline(frisket* tree, const LongPoint& p) {
  if (tree == nullptr) return false;
  if (tree->group != 0) {
    for (ListLinks* l = tree->children.next; l != &tree->children; l = l->next)
      if (point_in_outline(frisket_of(l), p)) return true;
    return false;
  }
  // Only closed paths enclose anything: a curved path carries the closed
  // bit; a polygon's point list is closed by construction.
  if (!tree->control_points.empty() && (tree->flags & kFrisketBezierClosed) == 0) return false;
  EnsureFlattened(tree);
  if (!HasPolyline(tree)) return false;
  struct Sum {
    LongPoint p;
    int32_t crossings;
  } sum{p, 0};
  for_each_outline_segment(
      tree,
      [](const LongPoint& a, const LongPoint& b, int32_t, void* context) {
        auto* s = static_cast<Sum*>(context);
        s->crossings += outline_edge_crossing(a, b, s->p);
      },
      &sum);
  if ((sum.crossings & 1) == 0) return false;
  for (ListLinks* l = tree->children.next; l != &tree->children; l = l->next)
    if (point_in_outline(frisket_of(l), p)) return false;
  return true;
}

namespace {

void StrokeWithSubPaths(frisket* f, OutlinePolylineFn fn, void* context) {
  EnsureFlattened(f);
  if (HasPolyline(f)) fn(f->points.data(), int32_t(f->points.size()), context);
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next)
    StrokeWithSubPaths(frisket_of(l), fn, context);
}

}  // namespace

void for_each_selected_outline(ListLinks* head, OutlinePolylineFn fn, void* context) {
  if (head == nullptr || fn == nullptr) return;
  for (ListLinks* l = head->next; l != head; l = l->next) {
    frisket* f = frisket_of(l);
    if (f->group != 0)
      for_each_selected_outline(&f->children, fn, context);
    else if (f->flags & kFrisketSelected)
      StrokeWithSubPaths(f, fn, context);
  }
}

bool has_selected_outline(const ListLinks* head) {
  if (head == nullptr) return false;
  for (const ListLinks* l = head->next; l != head; l = l->next)
    if (frisket_has_selected(frisket_of(l))) return true;
  return false;
}
