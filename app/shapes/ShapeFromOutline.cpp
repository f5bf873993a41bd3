#include "app/shapes/ShapeFromOutline.h"

#include <cmath>
#include <new>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "rip/DTPlacementMap.h"
#include "rip/DTShape.h"
#include "rip/Lists.h"

uint16_t shape_opacity_from_float(float opacity) {
  // Truncating v x 65536 + 0.5 to 16 bits would turn 1.0, and everything
  // from 65535.5 / 65536 up, into 0: a fully opaque outline would vanish.
  if (!(opacity > 0.0f)) return 0;
  if (opacity >= 1.0f) return 0xFFFF;
  const double v = std::trunc(double(opacity) * 65536.0 + 0.5);
  return v >= 65535.0 ? uint16_t(0xFFFF) : uint16_t(v);
}

shape* shape_to_vector_shape(const DTShape* outline, const DTPlacementMap* map) {
  if (outline == nullptr) return nullptr;
  auto* s = new (std::nothrow) shape();
  if (s == nullptr) return nullptr;
  const int16_t count =
      outline->point_count > 0 && outline->points != nullptr ? outline->point_count : int16_t(0);
  if (!resize_shape_points(s, count)) {
    release_cruiser(s);
    return nullptr;
  }
  s->point_count = count;
  // The flag word is carried whole (fill rule, open, fill and stroke bits,
  // composite method), except the update lock, which a new shape must not
  // start with: nothing would ever clear it.
  s->flags = outline->flags & ~kShapeUpdateLock;
  s->cap_join = outline->stroke_style;
  s->fill_colour = outline->fill_colour;
  s->stroke_colour = outline->stroke_colour;
  s->stroke_width = dt_float_to_fixed_truncated(outline->stroke_width);
  s->miter_limit = dt_float_to_fixed_truncated(outline->miter_limit);
  s->fill_opacity = shape_opacity_from_float(outline->fill_opacity);
  s->stroke_opacity = shape_opacity_from_float(outline->stroke_opacity);
  s->render_cache_stale = 1;  // nothing has been rendered for it yet
  if (count > 0) {
    ShapeUpdateLock lock(s);
    ShapeOutlinePoint* records = shape_points(s);
    for (int i = 0; i <= count; ++i) {
      DTShapePoint p = outline->points[i];
      placement_map_shape_point(map, &p);
      ShapeOutlinePoint& r = records[i];
      r.flags = int32_t(p.flags);
      set_anchor(r, dt_point_to_fixed_truncated(p.anchor));
      set_c1(r, dt_point_to_fixed_truncated(p.c1));
      set_c2(r, dt_point_to_fixed_truncated(p.c2));
      r.reserved[0] = r.reserved[1] = r.reserved[2] = 0;
    }
  }
  for (const DTShape* child : outline->children) {
    shape* member = shape_to_vector_shape(child, map);
    if (member != nullptr) list_insert_after(s->compound_members.previous, &member->link);
  }
  set_shape_orientation(s, 1);
  compute_shape_bounds(s);
  return s;
}
