#include "app/shapes/ShapeToolDefaults.h"

#include "app/document/model/Picture.h"
#include "app/shapes/ShapeAttributes.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeGeometry.h"

NewShapeDefaults new_shape_defaults_from_default_shape() {
  const DefaultShapeAttributes& d = default_shape_attributes();
  NewShapeDefaults out;
  out.flags = uint32_t(d.flags);
  out.fill_colour = uint32_t(d.values[0]);
  out.stroke_colour = uint32_t(d.values[1]);
  out.fill_opacity = stored_shape_opacity(d.values[2]);
  out.stroke_opacity = stored_shape_opacity(d.values[3]);
  out.miter_limit = d.values[4];
  out.stroke_width = d.values[5];
  out.flatness = d.count;
  out.cap_join = d.packed;
  return out;
}

void finish_new_tool_shape(shape* s, bool orient) {
  if (s == nullptr) return;
  compute_shape_bounds(s);
  if (orient) set_shape_orientation(s, 1);
}

void install_shape_tool_defaults() {
  set_new_shape_services(&new_shape_defaults_from_default_shape, &finish_new_tool_shape);
}
