#include "app/text/PlacedGlyph.h"

#include <cmath>
#include <new>

#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "app/text/FontCache.h"
#include "app/text/TextPlacement.h"
#include "foundation/VXMemMgr.h"
#include "rip/DTPlacementMap.h"
#include "rip/DTShapeProcs.h"
#include "rip/MemoryBlocks.h"

namespace placed_glyph_detail {

// The alert shown when a contour cannot be finished.
constexpr int16_t kContourAlert = 2;

OutlineCollector* collector_of(void* context) {
  return static_cast<OutlineCollector*>(context);
}

DTPoint map_point(const OutlineCollector& c, DTPoint p) {
  const DTMatrix& m = c.matrix;
  return DTPoint{m.a * p.x + m.c * p.y + m.tx, m.b * p.x + m.d * p.y + m.ty};
}

DTShape* new_shape() {
  auto* shape = new (std::nothrow) DTShape;
  if (shape == nullptr && release_spare_memory()) shape = new (std::nothrow) DTShape;
  return shape;
}

void delete_shape(DTShape* shape) {
  if (shape == nullptr) return;
  shape_destroy(shape);
  delete shape;
}

// The point storage resized to `capacity` records, one retry after
// releasing spare memory.
bool resize_points(DTShape* shape, int32_t capacity) {
  const auto bytes = uint32_t(capacity) * uint32_t(sizeof(DTShapePoint));
  void* block = VXMemMgr::ResizePtr(shape->points, bytes);
  if (block == nullptr && release_spare_memory()) block = VXMemMgr::ResizePtr(shape->points, bytes);
  if (block == nullptr) return false;
  shape->points = static_cast<DTShapePoint*>(block);
  return true;
}

// Begins the current contour unless one is open; false when it cannot.
bool start_contour(OutlineCollector* c) {
  if (c->contour_open != 0) return c->current != nullptr && c->out_of_memory == 0;
  delete_shape(c->current);
  c->current = new_shape();
  if (c->current == nullptr) {
    c->failure = 1;
    return false;
  }
  shape_init_defaults(c->current);
  c->out_of_memory = 0;
  c->point_capacity = kOutlinePointStep;
  auto* block = static_cast<DTShapePoint*>(
      VXMemMgr::NewPtr(uint32_t(kOutlinePointStep) * uint32_t(sizeof(DTShapePoint))));
  if (block == nullptr && release_spare_memory())
    block = static_cast<DTShapePoint*>(
        VXMemMgr::NewPtr(uint32_t(kOutlinePointStep) * uint32_t(sizeof(DTShapePoint))));
  if (block == nullptr) {
    c->out_of_memory = 1;
    return false;
  }
  c->current->points = block;
  c->current->point_count = 0;
  c->contour_open = 1;
  return true;
}

void append_point(OutlineCollector* c, const DTShapePoint& point) {
  DTShape* shape = c->current;
  if (shape == nullptr || c->out_of_memory != 0) return;
  shape->flags |= kDTShapeOpen;
  if (shape->point_count >= c->point_capacity) {
    // Point counts are 16-bit: a contour cannot grow past them.
    if (int32_t(c->point_capacity) + kOutlinePointStep > INT16_MAX - 1 ||
        !resize_points(shape, c->point_capacity + kOutlinePointStep)) {
      VXMemMgr::DisposePtr(shape->points);
      shape->points = nullptr;
      shape->point_count = 0;
      c->out_of_memory = 1;
      return;
    }
    c->point_capacity = int16_t(c->point_capacity + kOutlinePointStep);
  }
  shape->points[shape->point_count] = point;
  ++shape->point_count;
}

DTShapePoint plain_point(DTPoint p) {
  return DTShapePoint{0, p, p, p};
}

DTShapePoint* last_point(OutlineCollector* c) {
  DTShape* shape = c->current;
  if (shape == nullptr || c->out_of_memory != 0 || shape->point_count == 0) return nullptr;
  return &shape->points[shape->point_count - 1];
}

// The index of `shape` in the list, or -1.
int32_t index_of(const DTArray<DTShape*>& list, const DTShape* shape) {
  for (uint32_t i = 0; i < list.count(); ++i)
    if (list[i] == shape) return int32_t(i);
  return -1;
}

// Closes the open contour: a repeated first point goes, otherwise a straight
// side joins the last point to the first; the storage then holds exactly
// one record after the last, a copy of the first.
bool close_contour(OutlineCollector* c) {
  DTShape* shape = c->current;
  if ((shape->flags & kDTShapeOpen) != 0 && shape->point_count > 0) {
    shape->flags &= ~kDTShapeOpen;
    DTShapePoint* p = shape->points;
    DTShapePoint& last = p[shape->point_count - 1];
    if (shape->point_count > 1 && last.anchor == p[0].anchor) {
      --shape->point_count;
    } else {
      last.flags = (last.flags & ~kDTPointKindMask) | kDTPointCubic;
      last.c2 = p[0].anchor;
    }
  }
  const int32_t wanted = shape->point_count + 1;
  if (wanted != c->point_capacity) {
    if (!resize_points(shape, wanted)) {
      c->out_of_memory = 1;
      return false;
    }
    c->point_capacity = int16_t(wanted);
  }
  shape->points[shape->point_count] = shape->points[0];
  return true;
}

// The tree made to run the usual way (outer 0, holes 1, islands 0 ...),
// with each contour's stored orientation kept true.
bool orient_tree(DTShape* shape) {
  if (!shape_set_orientation(shape, 0)) return false;
  auto store = [](auto& self, DTShape* s, int16_t o) -> void {
    s->orientation = o;
    for (DTShape* child : s->children) self(self, child, int16_t(1 - o));
  };
  store(store, shape, 0);
  return true;
}

}  // namespace placed_glyph_detail

// --- Outline callbacks ----------------------------------------------------------------

int32_t outline_move_to(const TVXFloatPoint& p, int32_t /*flag*/, void* collector) {
  using namespace placed_glyph_detail;
  OutlineCollector* c = collector_of(collector);
  c->current_point = DTPoint{p.x, p.y};
  if (!start_contour(c)) return kOutlineStatusFailed;
  append_point(c, plain_point(map_point(*c, c->current_point)));
  return 0;
}

int32_t outline_line_to(const TVXFloatPoint& p, void* collector) {
  using namespace placed_glyph_detail;
  OutlineCollector* c = collector_of(collector);
  c->current_point = DTPoint{p.x, p.y};
  if (!start_contour(c)) return kOutlineStatusFailed;
  const DTPoint end = map_point(*c, c->current_point);
  if (DTShapePoint* previous = last_point(c)) {
    const DTPoint d = end - previous->anchor;
    previous->flags = (previous->flags & ~kDTPointKindMask) | kDTPointCubic;
    previous->c1 = previous->anchor + d / 3.0f;
    previous->c2 = previous->anchor + d * (2.0f / 3.0f);
  }
  append_point(c, plain_point(end));
  return 0;
}

int32_t outline_quad_to(const TVXFloatPoint& control, const TVXFloatPoint& end, void* collector) {
  const DTPoint s = placed_glyph_detail::collector_of(collector)->current_point;
  // The factors are the single-precision thirds the stored outlines were
  // raised with.
  constexpr float kThird = 0.33333334f;
  constexpr float kTwoThirds = 0.6666667f;
  const TVXFloatPoint c1{s.x * kThird + control.x * kTwoThirds,
                         s.y * kThird + control.y * kTwoThirds};
  const TVXFloatPoint c2{end.x * kThird + control.x * kTwoThirds,
                         end.y * kThird + control.y * kTwoThirds};
  return outline_cubic_to(c1, c2, end, collector);
}

int32_t outline_cubic_to(const TVXFloatPoint& c1, const TVXFloatPoint& c2, const TVXFloatPoint& end,
                         void* collector) {
  using namespace placed_glyph_detail;
  OutlineCollector* c = collector_of(collector);
  c->current_point = DTPoint{end.x, end.y};
  if (!start_contour(c)) return kOutlineStatusFailed;
  if (DTShapePoint* previous = last_point(c)) {
    previous->flags = (previous->flags & ~kDTPointKindMask) | kDTPointCubic;
    previous->c1 = map_point(*c, DTPoint{c1.x, c1.y});
    previous->c2 = map_point(*c, DTPoint{c2.x, c2.y});
  }
  append_point(c, plain_point(map_point(*c, c->current_point)));
  return 0;
}

int32_t outline_close_path(void* collector) {
  using namespace placed_glyph_detail;
  OutlineCollector* c = collector_of(collector);
  if (c->contour_open == 0) return 0;
  DTShape* shape = c->current;
  if (shape == nullptr || c->out_of_memory != 0 || shape->point_count == 0) {
    // Nothing usable was collected: the contour is dropped.
    delete_shape(shape);
    c->current = nullptr;
    c->contour_open = 0;
    return c->out_of_memory != 0 ? kOutlineStatusFailed : 0;
  }
  if (!close_contour(c)) return kOutlineStatusFailed;
  shape->closed = 1;
  if (!shape_compute_bounds(shape)) c->failure = 1;
  if (c->failure != 0) {
    report_failure(Status::alert(kContourAlert));
    return kOutlineStatusFailed;
  }
  c->current = nullptr;
  c->contour_open = 0;

  shape->orientation = shape_orientation(shape);
  DTArray<DTShape*>& list = *c->contours;
  if (!list.append(shape)) {
    delete_shape(shape);
    return kOutlineStatusFailed;
  }
  // Only the contours of this walk take part in nesting.
  const int32_t first = c->last_earlier == nullptr ? 0 : index_of(list, c->last_earlier) + 1;
  const int32_t self = int32_t(list.count()) - 1;
  const DTPoint t = shape->points[0].anchor;
  for (int32_t i = self - 1; i >= first; --i) {
    DTShape* earlier = list[uint32_t(i)];
    if (!shape_point_inside(earlier, t)) continue;
    list.remove(uint32_t(self), 1);
    if (!shape_add_child(earlier, shape)) {
      delete_shape(shape);
      return kOutlineStatusFailed;
    }
    return orient_tree(earlier) ? 0 : kOutlineStatusFailed;
  }
  // The new contour may hold contours that came before it.
  for (int32_t i = self - 1; i >= first; --i) {
    DTShape* earlier = list[uint32_t(i)];
    if (!shape_point_inside(shape, earlier->points[0].anchor)) continue;
    list.remove(uint32_t(i), 1);
    if (!shape_add_child(shape, earlier)) {
      delete_shape(earlier);
      return kOutlineStatusFailed;
    }
  }
  return orient_tree(shape) ? 0 : kOutlineStatusFailed;
}

const TVXGlyphCallbacks& outline_collector_callbacks() {
  static const TVXGlyphCallbacks callbacks{&outline_move_to, &outline_line_to, &outline_quad_to,
                                           &outline_cubic_to, &outline_close_path};
  return callbacks;
}

void outline_collector_finish(OutlineCollector* collector) {
  placed_glyph_detail::delete_shape(collector->current);
  collector->current = nullptr;
  collector->contour_open = 0;
}

// --- The glyph ---------------------------------------------------------------------------

CPlacedGlyph::CPlacedGlyph(CTextPlacement* owner) : owner_(owner) {}

CPlacedGlyph::~CPlacedGlyph() {
  ClearOutline();
}

void CPlacedGlyph::Init(CTextPlacement* owner, uint16_t code, CFont* font, const uint32_t* fill) {
  owner_ = owner;
  if (owner != nullptr) position_ = owner->Pen();
  font_ = font;
  code_ = code;
  fill_ = fill != nullptr ? *fill : 0;
  bounds_valid_ = 0;
}

bool CPlacedGlyph::BuildOutline(uint16_t code, const int32_t pen_matrix[6]) {
  if (font_ == nullptr || !font_->font) return false;
  IVXFont* font = font_->font.get();
  // The walk reports points at the foundation font's size: that size is
  // the walk's units per em.
  const float u = font->GetSize();
  if (!(u > 0.0f) || !std::isfinite(u)) return false;
  DTMatrix m{};
  dt_matrix_from_fixed(&m, pen_matrix);
  m.a *= 1.0f / u;
  m.b *= 1.0f / u;
  m.c *= -1.0f / u;
  m.d *= -1.0f / u;

  OutlineCollector collector;
  collector.contours = &contours_;
  collector.font = font_;
  collector.last_earlier = contours_.count() > 0 ? contours_.last() : nullptr;
  collector.matrix = m;
  float metrics[3] = {0.0f, 0.0f, 0.0f};
  const VXStatus status =
      font->GetGlyphOutline(outline_collector_callbacks(), code, metrics, &collector);
  outline_collector_finish(&collector);
  // A contour the collector had to give up fails the glyph as the walk's
  // own failure does: its outline would be short of that contour.
  if (status != 0 || collector.failure != 0 || collector.out_of_memory != 0) return false;

  const int32_t m0 = dt_float_to_fixed_truncated(metrics[0]);
  const int32_t m1 = dt_float_to_fixed_truncated(metrics[1]);
  const int32_t m2 = dt_float_to_fixed_truncated(metrics[2]);
  first_metric_[0] = int32_t(m.a * float(m0));
  first_metric_[1] = int32_t(m.b * float(m0));
  advance_[0] = int32_t(m.a * float(m1) + m.c * float(m2));
  advance_[1] = int32_t(m.b * float(m1) + m.d * float(m2));
  bounds_valid_ = 0;
  return true;
}

void CPlacedGlyph::ClearOutline() {
  for (DTShape* shape : contours_) placed_glyph_detail::delete_shape(shape);
  contours_.set_count(0);
  bounds_valid_ = 0;
}

bool CPlacedGlyph::Translate(DTPoint by) {
  position_ += by;
  bounds_valid_ = 0;
  for (DTShape* shape : contours_)
    if (!shape_translate(shape, by)) return false;
  return true;
}

void CPlacedGlyph::SetFill(const uint32_t* fill) {
  fill_ = fill != nullptr ? *fill : 0;
  for (DTShape* shape : contours_) shape->fill_colour = fill_;
}

void CPlacedGlyph::SetContourOpacity(float opacity) {
  for (DTShape* shape : contours_) shape->fill_opacity = opacity;
}

DTRect CPlacedGlyph::GetBounds() {
  if (bounds_valid_ != 0) return bounds_;
  empty_float_rect(&bounds_);
  DTPlacementMap map;
  if (owner_ != nullptr) map = owner_->RigidGlyphMap(*this, DTPoint{0.0f, 0.0f});
  for (const DTShape* shape : contours_) {
    for (int32_t i = 0; i < shape->point_count; ++i) {
      const DTShapePoint& p = shape->points[i];
      float_rect_add_point(&bounds_, placement_map_point(&map, p.anchor));
      float_rect_add_point(&bounds_, placement_map_point(&map, p.c1));
      float_rect_add_point(&bounds_, placement_map_point(&map, p.c2));
    }
  }
  bounds_valid_ = 1;
  return bounds_;
}
