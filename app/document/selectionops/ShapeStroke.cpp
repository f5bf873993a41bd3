#include "app/document/selectionops/ShapeStroke.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>

#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/FrisketOutline.h"
#include "rip/Tiles.h"

namespace {

constexpr double kStrokeTwoPi = 2.0 * std::numbers::pi;
constexpr double kStrokeHalfPi = std::numbers::pi / 2.0;
constexpr double kStrokeFixed = 65536.0;
// The side arrays start with room for 50 points; growing asks the tile store
// for the new block's room first.
constexpr size_t kFirstSidePoints = 50;

int32_t stroke_fixed(double v) {
  return int32_t(std::clamp(std::lround(v), long(INT32_MIN), long(INT32_MAX)));
}

int32_t stroke_sum(int64_t a, int64_t b) {
  return int32_t(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

bool stroke_same(LongPoint a, LongPoint b) {
  return a.x == b.x && a.y == b.y;
}

}  // namespace

double stroke_flatness(StrokeMode mode) {
  switch (mode) {
    case StrokeMode::kBounds:
      return 4.0;
    case StrokeMode::kHitTest:
      return 1.0;
    case StrokeMode::kDraw:
    case StrokeMode::kFriskets:
      break;
  }
  return 0.25;
}

int32_t stroke_arc_steps(int32_t width, StrokeMode mode) {
  const double r = width / kStrokeFixed / 2.0;
  if (!(r > 0.0)) return 8;
  const double n = std::trunc(kStrokeTwoPi / std::sqrt(2.0 * stroke_flatness(mode) / r));
  return int32_t(std::clamp(n, 8.0, 100.0));
}

ShapeStroker::ShapeStroker(StrokeMode mode, const StrokeStyle& style)
    : mode_(mode), style_(style), bounds_{INT_MAX, INT_MAX, INT_MIN + 1, INT_MIN + 1} {
  r_fixed_ = style.width / 2.0;
  arc_step_ = kStrokeTwoPi / stroke_arc_steps(style.width, mode);
  cap_ = uint8_t(style.style & 0x0F);
  join_ = uint8_t(style.style >> 4);
  list_init(&built_);
}

ShapeStroker::~ShapeStroker() {
  free_frisket_list(&built_);
}

void ShapeStroker::set_line_sink(const StrokeLineSink& sink, const fixed_xform& transform) {
  sink_ = sink;
  transform_ = transform;
}

void ShapeStroker::take_friskets(ListLinks* to) {
  while (!list_is_empty(&built_)) {
    ListLinks* l = built_.next;
    list_remove(l);
    append_frisket(to, frisket_of(l));
  }
}

void ShapeStroker::fail(const char* message) {
  if (status_.ok()) status_ = Status::from_code(kVXErrNoMemory, message);
  active_ = false;
  for (std::vector<LongPoint>& side : sides_) std::vector<LongPoint>().swap(side);
}

LongPoint ShapeStroker::right_of(LongPoint a, Offset v) {
  return {stroke_sum(a.x, v.y), stroke_sum(a.y, -int64_t(v.x))};
}

LongPoint ShapeStroker::left_of(LongPoint a, Offset v) {
  return {stroke_sum(a.x, -int64_t(v.y)), stroke_sum(a.y, v.x)};
}

void ShapeStroker::begin_subpath(LongPoint first, bool closed) {
  if (!status_.ok()) return;
  active_ = true;
  closed_ = closed;
  segments_ = 0;
  crossings_ = 0;
  current_ = first_point_ = first;
  side_count_[kLeft] = side_count_[kRight] = 0;
  for (std::vector<LongPoint>& side : sides_) side.clear();
}

void ShapeStroker::add_point(Side side, LongPoint p) {
  if (!active_) return;
  switch (mode_) {
    case StrokeMode::kBounds:
      bounds_[0] = std::min(bounds_[0], p.x);
      bounds_[1] = std::min(bounds_[1], p.y);
      bounds_[2] = std::max(bounds_[2], p.x);
      bounds_[3] = std::max(bounds_[3], p.y);
      break;
    case StrokeMode::kHitTest:
      if (side_count_[side] > 0) {
        const LongPoint prev = side_last_[side];
        const int32_t c = side == kRight ? outline_edge_crossing(prev, p, test_point_)
                                         : outline_edge_crossing(p, prev, test_point_);
        crossings_ += style_.even_odd ? std::abs(c) : c;
      }
      break;
    case StrokeMode::kDraw: {
      LongPoint mapped = p;
      fixed_xform_point(transform_, &mapped);
      if (side_count_[side] > 0 && sink_.draw_line != nullptr) {
        const LongPoint prev = side_last_mapped_[side];
        if (side == kRight)
          sink_.draw_line(prev.x, prev.y, mapped.x, mapped.y, sink_.context);
        else
          sink_.draw_line(mapped.x, mapped.y, prev.x, prev.y, sink_.context);
      }
      side_last_mapped_[side] = mapped;
      break;
    }
    case StrokeMode::kFriskets: {
      std::vector<LongPoint>& points = sides_[side];
      if (points.size() == points.capacity()) {
        const bool first = points.capacity() == 0;
        // Doubling keeps a long outline's growth linear; the tile store is
        // asked for each new block's room as it would be for every 50.
        const size_t want = std::max(kFirstSidePoints, points.capacity() * 2);
        EnsureTileMemory(GetTileManager(), int64_t(want * sizeof(LongPoint)));
        try {
          points.reserve(want);
        } catch (const std::bad_alloc&) {
          fail(first           ? "Out of memory on pe_left_handle, lr_np"
               : side == kLeft ? "Can't resize left handle"
                               : "Can't resize right handle");
          return;
        }
      }
      points.push_back(p);
      break;
    }
  }
  if (side_count_[side] == 0) side_first_[side] = p;
  side_last_[side] = p;
  ++side_count_[side];
}

void ShapeStroker::emit_arc(Side side, LongPoint centre, LongPoint from, double a0, double a1,
                            LongPoint to) {
  if (side == kRight) {
    while (a0 > a1) a0 -= kStrokeTwoPi;
  } else {
    while (a0 < a1) a0 += kStrokeTwoPi;
  }
  const int32_t steps = std::max(1, int32_t(std::fabs(a1 - a0) / arc_step_ + 0.5));
  add_point(side, from);
  for (int32_t i = 1; i < steps; ++i) {
    const double a = a0 + (a1 - a0) * i / steps;
    add_point(side, {stroke_sum(centre.x, stroke_fixed(r_fixed_ * std::cos(a))),
                     stroke_sum(centre.y, stroke_fixed(r_fixed_ * std::sin(a)))});
  }
  add_point(side, to);
}

void ShapeStroker::emit_cap(LongPoint at, Offset v, double angle, bool start) {
  // A square cap reaches r beyond the end.
  LongPoint end = at;
  if (cap_ == kStrokeCapSquare)
    end = start ? LongPoint{stroke_sum(at.x, -int64_t(v.x)), stroke_sum(at.y, -int64_t(v.y))}
                : LongPoint{stroke_sum(at.x, v.x), stroke_sum(at.y, v.y)};
  const LongPoint left = left_of(end, v), right = right_of(end, v);
  if (start) {
    add_point(kLeft, left);
    if (cap_ == kStrokeCapRound) {
      emit_arc(kRight, at, left, angle + kStrokeHalfPi, angle + 3.0 * kStrokeHalfPi, right);
    } else {
      add_point(kRight, left);
      add_point(kRight, right);
    }
    return;
  }
  if (cap_ == kStrokeCapRound) {
    emit_arc(kRight, at, right, angle - kStrokeHalfPi, angle + kStrokeHalfPi, left);
  } else {
    add_point(kRight, right);
    add_point(kRight, left);
  }
  add_point(kLeft, left);
}

void ShapeStroker::emit_join(LongPoint q, Offset v0, double angle0, LongPoint d0, Offset v1,
                             double angle1, LongPoint d1) {
  const double l0 = std::hypot(double(d0.x), double(d0.y));
  const double l1 = std::hypot(double(d1.x), double(d1.y));
  const double u0x = d0.x / l0, u0y = d0.y / l0, u1x = d1.x / l1, u1y = d1.y / l1;
  const double cross = double(d0.x) * double(d1.y) - double(d0.y) * double(d1.x);
  if (cross == 0.0) {
    add_point(kRight, right_of(q, v1));
    add_point(kLeft, left_of(q, v1));
    return;
  }
  // Where the offset lines of the two segments meet: q + m on the right,
  // q - m on the left, m = r (normal0 + n u0) with n the miter's reach
  // along the first segment over r.
  const double n = (1.0 - (u0x * u1x + u0y * u1y)) / (u0x * u1y - u0y * u1x);
  const int32_t mx = stroke_fixed(r_fixed_ * (u0y + n * u0x));
  const int32_t my = stroke_fixed(r_fixed_ * (-u0x + n * u0y));
  const LongPoint right_miter{stroke_sum(q.x, mx), stroke_sum(q.y, my)};
  const LongPoint left_miter{stroke_sum(q.x, -int64_t(mx)), stroke_sum(q.y, -int64_t(my))};
  // Turning towards +y (y down) puts the right side outside the corner.
  const Side outer = cross > 0.0 ? kRight : kLeft;
  const Side inner = outer == kRight ? kLeft : kRight;
  const LongPoint inner_miter = inner == kRight ? right_miter : left_miter;
  const auto offset = [&](Offset v) { return outer == kRight ? right_of(q, v) : left_of(q, v); };
  if (join_ == kStrokeJoinRound) {
    if (outer == kRight)
      emit_arc(kRight, q, offset(v0), angle0 - kStrokeHalfPi, angle1 - kStrokeHalfPi, offset(v1));
    else
      emit_arc(kLeft, q, offset(v0), angle0 + kStrokeHalfPi, angle1 + kStrokeHalfPi, offset(v1));
    add_point(inner, inner_miter);
    return;
  }
  const double reach = std::sqrt(n * n + 1.0) * kStrokeFixed;
  const bool mitred = join_ != kStrokeJoinBevel && double(style_.miter_limit) >= std::round(reach);
  if (mitred) {
    add_point(outer, outer == kRight ? right_miter : left_miter);
  } else {
    add_point(outer, offset(v0));
    add_point(outer, offset(v1));
  }
  add_point(inner, inner_miter);
}

void ShapeStroker::next_point(LongPoint p) {
  if (!active_ || stroke_same(p, current_)) return;
  const LongPoint q = current_;
  const LongPoint d{stroke_sum(p.x, -int64_t(q.x)), stroke_sum(p.y, -int64_t(q.y))};
  const double length = std::hypot(double(d.x), double(d.y));
  const Offset v{stroke_fixed(d.x * r_fixed_ / length), stroke_fixed(d.y * r_fixed_ / length)};
  const double angle = std::atan2(double(d.y), double(d.x));
  if (segments_ == 0) {
    first_v_ = v;
    first_angle_ = angle;
    first_dir_ = d;
    if (!closed_) emit_cap(q, v, angle, true);
  } else {
    emit_join(q, last_v_, last_angle_, last_dir_, v, angle, d);
  }
  last_v_ = v;
  last_angle_ = angle;
  last_dir_ = d;
  current_ = p;
  ++segments_;
}

bool ShapeStroker::end_subpath() {
  if (!active_) return false;
  if (closed_ && !stroke_same(current_, first_point_)) next_point(first_point_);
  if (!active_ || segments_ == 0) {
    active_ = false;
    return false;
  }
  if (!closed_) {
    emit_cap(current_, last_v_, last_angle_, false);
  } else {
    emit_join(first_point_, last_v_, last_angle_, last_dir_, first_v_, first_angle_, first_dir_);
    // Each ring ends where it began.
    if (mode_ == StrokeMode::kHitTest || mode_ == StrokeMode::kDraw)
      for (Side side : {kLeft, kRight})
        if (side_count_[side] > 1) add_point(side, side_first_[side]);
  }
  if (!active_) return false;
  bool hit = false;
  if (mode_ == StrokeMode::kHitTest)
    hit = style_.even_odd ? (crossings_ & 1) != 0 : crossings_ != 0;
  if (mode_ == StrokeMode::kFriskets) finish_friskets();
  active_ = false;
  return hit;
}

namespace {

frisket* stroke_ring_frisket(std::vector<LongPoint>&& points) {
  frisket* f = frisket_init();
  if (f == nullptr) return nullptr;
  f->point_count = int16_t(points.size() - 1);
  f->points = std::move(points);
  compute_frisket_bounds(f);
  return f;
}

}  // namespace

void ShapeStroker::finish_friskets() {
  std::vector<LongPoint>& left = sides_[kLeft];
  std::vector<LongPoint>& right = sides_[kRight];
  const size_t limit = size_t(INT16_MAX);
  try {
    if (!closed_) {
      // The right side runs back over the left's last point: both sides
      // share their ends.
      if (left.size() + right.size() - 2 > limit) {
        fail("Too many outline points for one frisket");
        return;
      }
      std::vector<LongPoint> points;
      points.reserve(left.size() + right.size() - 1);
      points.assign(left.begin(), left.end() - 1);
      points.insert(points.end(), right.rbegin(), right.rend());
      frisket* f = stroke_ring_frisket(std::move(points));
      if (f == nullptr) {
        fail("Can't allocate frisket in pe_last");
        return;
      }
      f->name = style_.name;
      f->opacity = kFrisketFullOpacity;
      f->flags = kStrokeOutlineFlags;
      append_frisket(&built_, f);
    } else {
      if (left.size() < 2 || right.size() < 2) return;
      if (left.size() > limit || right.size() > limit) {
        fail("Too many outline points for one frisket");
        return;
      }
      left.push_back(left.front());
      right.push_back(right.front());
      frisket* fl = stroke_ring_frisket(std::move(left));
      frisket* fr = fl == nullptr ? nullptr : stroke_ring_frisket(std::move(right));
      if (fr == nullptr) {
        free_frisket(fl);
        fail(fl == nullptr ? "Can't allocate frisket in pe_last"
                           : "f2 cannot be allocated in pe_last");
        return;
      }
      const bool right_outside = point_in_frisket(fl->points.front(), fr);
      frisket* outer = right_outside ? fr : fl;
      frisket* hole = right_outside ? fl : fr;
      hole->flags = kStrokeHoleFlags;
      append_frisket(&outer->children, hole);
      set_frisket_orientation(outer, 0);
      outer->name = style_.name;
      outer->opacity = kFrisketFullOpacity;
      outer->flags = kStrokeOutlineFlags;
      compute_frisket_bounds(outer);
      append_frisket(&built_, outer);
    }
  } catch (const std::bad_alloc&) {
    fail("Can't allocate frisket in pe_last");
    return;
  }
  left.clear();
  right.clear();
}

namespace {

template <class Each>
void walk_stroke(const StrokeSubpath* paths, int32_t count, ShapeStroker& stroker, Each each) {
  for (int32_t i = 0; i < count && stroker.status().ok(); ++i) {
    const StrokeSubpath& path = paths[i];
    if (path.points == nullptr || path.count <= 0) continue;
    stroker.begin_subpath(path.points[0], path.closed);
    for (int32_t k = 1; k < path.count; ++k) stroker.next_point(path.points[k]);
    if (each(stroker.end_subpath())) return;
  }
}

}  // namespace

bool stroke_bounds(const StrokeSubpath* paths, int32_t count, const StrokeStyle& style,
                   int32_t bounds[4]) {
  ShapeStroker stroker(StrokeMode::kBounds, style);
  walk_stroke(paths, count, stroker, [](bool) { return false; });
  std::copy(stroker.bounds(), stroker.bounds() + 4, bounds);
  return bounds[0] > bounds[2] || bounds[1] > bounds[3];
}

bool point_on_stroke(LongPoint p, const StrokeSubpath* paths, int32_t count,
                     const StrokeStyle& style) {
  ShapeStroker stroker(StrokeMode::kHitTest, style);
  stroker.set_test_point(p);
  bool hit = false;
  walk_stroke(paths, count, stroker, [&](bool sub_hit) { return hit = sub_hit; });
  return hit;
}

Status stroke_to_friskets(const StrokeSubpath* paths, int32_t count, const StrokeStyle& style,
                          ListLinks* to) {
  ShapeStroker stroker(StrokeMode::kFriskets, style);
  walk_stroke(paths, count, stroker, [](bool) { return false; });
  if (!stroker.status().ok()) return stroker.status();
  stroker.take_friskets(to);
  return Status::success();
}

void draw_stroke_outline(const StrokeSubpath* paths, int32_t count, const StrokeStyle& style,
                         const fixed_xform& transform, const StrokeLineSink& sink) {
  ShapeStroker stroker(StrokeMode::kDraw, style);
  stroker.set_line_sink(sink, transform);
  walk_stroke(paths, count, stroker, [](bool) { return false; });
}

bool point_in_path(LongPoint p, const StrokeSubpath& path, bool even_odd) {
  if (path.points == nullptr || path.count < 2) return false;
  int32_t crossings = 0;
  const auto add = [&](LongPoint a, LongPoint b) {
    const int32_t c = outline_edge_crossing(a, b, p);
    crossings += even_odd ? std::abs(c) : c;
  };
  for (int32_t i = 0; i + 1 < path.count; ++i) add(path.points[i], path.points[i + 1]);
  if (!stroke_same(path.points[path.count - 1], path.points[0]))
    add(path.points[path.count - 1], path.points[0]);
  return even_odd ? (crossings & 1) != 0 : crossings != 0;
}
