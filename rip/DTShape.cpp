#include "rip/DTShape.h"

#include <cstring>

#include "foundation/FixedPoint.h"
#include "foundation/VXMemMgr.h"

DTShape::~DTShape() {
  shape_destroy(this);
}

void shape_init_defaults(DTShape* shape) {
  VXMemMgr::DisposePtr(shape->points);
  shape->link = 0;
  shape->flags = kDTShapeOpen | kDTShapeDefaultBit;
  shape->closed = 0;
  shape->stroke_style = 0;
  shape->fill_colour = 0;
  shape->stroke_colour = 0;
  shape->stroke_width = 1.0f;
  shape->miter_limit = 1.0f;
  shape->point_count = 0;
  shape->points = nullptr;
  empty_float_rect(&shape->bounds);
  shape->orientation = 0;
  shape->fill_opacity = 1.0f;
  shape->stroke_opacity = 1.0f;
}

bool shape_alloc_points(DTShape* shape, int16_t count) {
  if (count < 0) return false;
  const uint32_t bytes = uint32_t(count + 1) * uint32_t(sizeof(DTShapePoint));
  auto* block = static_cast<DTShapePoint*>(VXMemMgr::NewPtr(bytes));
  if (block == nullptr) return false;
  std::memset(static_cast<void*>(block), 0, bytes);
  VXMemMgr::DisposePtr(shape->points);
  shape->points = block;
  shape->point_count = count;
  return true;
}

void shape_destroy(DTShape* shape) {
  for (DTShape* child : shape->children) delete child;
  shape->children.set_count(0);
  shape->children.set_capacity(0);
  VXMemMgr::DisposePtr(shape->points);
  shape->points = nullptr;
}

bool shape_add_child(DTShape* parent, DTShape* child) {
  return child != nullptr && child != parent && parent->children.append(child);
}

void shape_reverse_contour(DTShape* shape) {
  const int n = shape->point_count;
  DTShapePoint* p = shape->points;
  if (n < 2 || p == nullptr) return;
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    const DTShapePoint t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
  // Segment i now runs from record i to record i + 1, backwards along the
  // old segment that record i + 1 started: it takes that segment's controls
  // exchanged, and its kind, so that an open contour's last record (which
  // starts no segment) ends up last again. The anchor's own bits stay.
  const DTShapePoint first = p[0];
  for (int i = 0; i < n - 1; ++i) {
    p[i].c1 = p[i + 1].c2;
    p[i].c2 = p[i + 1].c1;
    p[i].flags = (p[i].flags & ~kDTPointKindMask) | (p[i + 1].flags & kDTPointKindMask);
  }
  p[n - 1].c1 = first.c2;
  p[n - 1].c2 = first.c1;
  p[n - 1].flags = (p[n - 1].flags & ~kDTPointKindMask) | (first.flags & kDTPointKindMask);
  p[n] = p[0];
}

int32_t dt_float_to_fixed_truncated(float v) {
  return truncating_float_to_fixed(double(v));
}

LongPoint dt_point_to_fixed_truncated(DTPoint p) {
  return LongPoint{dt_float_to_fixed_truncated(p.x), dt_float_to_fixed_truncated(p.y)};
}
