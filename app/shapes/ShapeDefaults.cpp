#include "app/shapes/ShapeDefaults.h"

DefaultShapeAttributes& mutable_default_shape_attributes() {
  static DefaultShapeAttributes attributes;
  return attributes;
}

bool create_default_shape_attributes() {
  mutable_default_shape_attributes() = DefaultShapeAttributes{};
  return true;
}

const DefaultShapeAttributes& default_shape_attributes() {
  return mutable_default_shape_attributes();
}

uint32_t default_fill_colour() {
  return uint32_t(default_shape_attributes().values[0]);
}

uint32_t default_stroke_colour() {
  return uint32_t(default_shape_attributes().values[1]);
}
