// The default shape: the attributes new shapes start from, set from the
// shape settings when they are read (ShapePreferences.h), and the fill and
// stroke colours closing a path gives it. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Its flags, the values at offsets 24 to 44 of the settings in that order
// (fill colour, stroke colour, fill opacity, stroke opacity, miter limit,
// stroke width), the flatness, and the byte join x 16 + cap.
struct DefaultShapeAttributes {
  int32_t flags = 2;
  std::array<int32_t, 6> values{0, 0, -1, -1, 7 << 16, 3 << 16};
  int16_t count = 1;
  uint8_t packed = 0;
  // The settings keep no name; new shapes are named by the document.
  std::string name;
};

const DefaultShapeAttributes& default_shape_attributes();
DefaultShapeAttributes& mutable_default_shape_attributes();
// Start-up: the default shape takes its built-in attributes, which the
// shape settings read afterwards replace. Always true.
bool create_default_shape_attributes();

// The default shape's colours, 0xRRGGBB.
uint32_t default_fill_colour();
uint32_t default_stroke_colour();
