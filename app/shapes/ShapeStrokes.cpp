#include "app/shapes/ShapeStrokes.h"

#include <cmath>
#include <vector>

#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"

namespace {

int32_t stroke_tolerance(StrokeMode mode) {
  return int32_t(std::lround(stroke_flatness(mode) * 65536.0));
}

// The walk's callbacks drive the stroker directly; a sub-path that holds
// the test point stops the walk.
struct StrokeWalk {
  ShapeStroker* stroker;
  bool hit = false;
};

int32_t stroke_move_to(PathWalker& w, LongPoint p, const ShapeOutlinePoint*) {
  static_cast<StrokeWalk*>(w.context)->stroker->begin_subpath(p, !shape_is_open(w.current));
  return 0;
}

int32_t stroke_line_to(PathWalker& w, const FlattenedPoint& p, const ShapeOutlinePoint*) {
  static_cast<StrokeWalk*>(w.context)->stroker->next_point(LongPoint{p.x, p.y});
  return 0;
}

int32_t stroke_path_end(PathWalker& w, shape* s) {
  auto* walk = static_cast<StrokeWalk*>(w.context);
  // A shape without points gets no move-to, so it has no sub-path to end.
  if (!shape_has_points(s)) return 0;
  if (walk->stroker->end_subpath()) walk->hit = true;
  return walk->hit || !walk->stroker->status().ok() ? 1 : 0;
}

void walk_stroke(shape* s, ShapeStroker& stroker, StrokeMode mode, StrokeWalk& walk) {
  PathWalker w;
  init_path_walker(w, kWalkPoints | kWalkPicture | kWalkStop);
  w.tolerance = stroke_tolerance(mode);
  walk.stroker = &stroker;
  w.context = &walk;
  w.move_to = &stroke_move_to;
  w.line_to = &stroke_line_to;
  w.path_end = &stroke_path_end;
  walk_shape_paths(s, w);
}

// The containment walk gathers each path's flattened points and answers at
// its end whether they hold the point.
struct InsideWalk {
  LongPoint point;
  std::vector<LongPoint> points;
};

int32_t inside_move_to(PathWalker& w, LongPoint p, const ShapeOutlinePoint*) {
  auto* walk = static_cast<InsideWalk*>(w.context);
  walk->points.clear();
  walk->points.push_back(p);
  return 0;
}

int32_t inside_line_to(PathWalker& w, const FlattenedPoint& p, const ShapeOutlinePoint*) {
  static_cast<InsideWalk*>(w.context)->points.push_back(LongPoint{p.x, p.y});
  return 0;
}

int32_t inside_path_end(PathWalker& w, shape* s) {
  auto* walk = static_cast<InsideWalk*>(w.context);
  if (!shape_has_points(s)) return 0;
  const StrokeSubpath path{walk->points.data(), int32_t(walk->points.size()), !shape_is_open(s)};
  const bool inside = point_in_path(walk->point, path, (s->flags & kShapeEvenOdd) != 0);
  walk->points.clear();
  return inside ? 1 : 0;
}

}  // namespace

StrokeStyle shape_stroke_style(const shape* s) {
  StrokeStyle style;
  style.width = s->stroke_width;
  style.style = s->cap_join;
  style.miter_limit = s->miter_limit;
  style.even_odd = (s->flags & kShapeEvenOdd) != 0;
  style.name = s->name;
  return style;
}

bool stroke_bounds(shape* s, int32_t bounds[4]) {
  ShapeStroker stroker(StrokeMode::kBounds, shape_stroke_style(s));
  StrokeWalk walk{&stroker};
  walk_stroke(s, stroker, StrokeMode::kBounds, walk);
  for (int i = 0; i < 4; ++i) bounds[i] = stroker.bounds()[i];
  return bounds[0] > bounds[2] || bounds[1] > bounds[3];
}

bool point_on_stroke(LongPoint p, shape* s) {
  ShapeStroker stroker(StrokeMode::kHitTest, shape_stroke_style(s));
  stroker.set_test_point(p);
  StrokeWalk walk{&stroker};
  walk_stroke(s, stroker, StrokeMode::kHitTest, walk);
  return walk.hit;
}

bool point_in_shape(LongPoint p, shape* s) {
  InsideWalk walk{p, {}};
  PathWalker w;
  init_path_walker(w, kWalkPoints | kWalkPicture | kWalkStop);
  w.tolerance = stroke_tolerance(StrokeMode::kHitTest);
  w.context = &walk;
  w.move_to = &inside_move_to;
  w.line_to = &inside_line_to;
  w.path_end = &inside_path_end;
  return walk_shape_inside(s, w) != 0;
}

Status stroke_to_friskets(shape* s, ListLinks* to) {
  ShapeStroker stroker(StrokeMode::kFriskets, shape_stroke_style(s));
  StrokeWalk walk{&stroker};
  walk_stroke(s, stroker, StrokeMode::kFriskets, walk);
  if (!stroker.status().ok()) return stroker.status();
  stroker.take_friskets(to);
  return Status::success();
}

void draw_stroke_outline(shape* s, const fixed_xform& transform, const StrokeLineSink& sink) {
  ShapeStroker stroker(StrokeMode::kDraw, shape_stroke_style(s));
  stroker.set_line_sink(sink, transform);
  StrokeWalk walk{&stroker};
  walk_stroke(s, stroker, StrokeMode::kDraw, walk);
}
