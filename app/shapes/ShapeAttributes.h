// The thirteen drawing attributes of a shape layer, the pending record every
// change of them passes through (shared by the attributes dialog, the
// attribute script commands and the property bar), the steps that copy a
// pending value into a layer, gathering the selected shapes' values, and
// the step that makes the pending values the defaults for new shapes.
//
// The steps take one layer and are run over the selected layers with
// for_each_selected_layer: a group hands each step to the shapes inside it,
// other kinds are left alone. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/document/model/Floater.h"

class shape;

// The attributes in the order their change flags travel in a record.
enum ShapeAttribute : int {
  kAttrStroked = 0,
  kAttrStrokeColour,
  kAttrStrokeWidth,
  kAttrStrokeOpacity,
  kAttrCap,
  kAttrJoin,
  kAttrMiterLimit,
  kAttrFilled,
  kAttrFillColour,
  kAttrFillOpacity,
  kAttrEvenOdd,
  kAttrFlatness,
  kAttrName,
  kShapeAttributeCount
};

using ShapeAttributeFlags = std::array<bool, kShapeAttributeCount>;

// The widest stroke width and miter limit, 16.16; the largest flatness.
inline constexpr int32_t kShapeLargestWidth = 50 << 16;
inline constexpr int32_t kShapeLargestFlatness = 100;

struct PendingShapeAttributes {
  uint8_t stroked = 0;
  uint8_t filled = 0;
  uint8_t even_odd = 0;
  uint32_t stroke_colour = 0;
  uint32_t fill_colour = 0;
  int32_t stroke_width = 0;  // 16.16
  int32_t miter_limit = 0;   // 16.16
  int32_t flatness = 0;      // the whole number, 16.16
  int16_t cap = 0;
  int16_t join = 0;
  uint16_t stroke_opacity = 0;
  uint16_t fill_opacity = 0;
  std::string name;  // UTF-8
  // Set for an attribute whose value every gathered shape shares.
  ShapeAttributeFlags same{};
  bool first = false;
};

PendingShapeAttributes& pending_shape_attributes();

// A 16.16 opacity as a shape keeps it: exactly 1.0 becomes 65535, any other
// value keeps its low 16 bits.
uint16_t stored_shape_opacity(int32_t value);

// Copies the pending value of `which` into the layer (the flatness rounded
// to a whole number). Undo is the caller's (save_attributes_step first).
void set_shape_attribute_step(cruiser* layer, ShapeAttribute which);
// The shape's area is drawn again.
void invalidate_shape_step(cruiser* layer);
// The shape's bounds recomputed, then its area drawn again.
void rebound_shape_step(cruiser* layer);
// The shape's attributes saved into the top undo entry.
void save_attributes_step(cruiser* layer);
// With `first` set: the shape's values become the pending ones, every
// `same` flag is set and `first` cleared; after that each `same` flag whose
// value differs from the shape's is cleared.
void gather_shape_attributes(cruiser* layer);

// Runs a step over the selected layers of the current document.
void run_over_selected_shapes(void (*step)(cruiser*));
// The pending value of `which` applied live to the selected shapes, with
// the redraw that attribute needs.
void apply_pending_to_selected(ShapeAttribute which);

// The default shape's thirteen values into the pending record, all marked
// common; with the pen or the quick curve current, filled and stroked come
// from the shape settings' pen bits instead.
void pending_from_default_shape();
// The pending values become the defaults for new shapes and are saved with
// the shape settings. Filled and stroked go to the default shape only with
// the rectangle or oval tool current, to the pen bits of the settings with
// the pen or the quick curve, and nowhere with any other tool
// (set_default_filled and set_default_stroked, which publish them).
void store_pending_as_defaults();

// The undo snapshot of a shape's attributes: the fill, stroke and fill-rule
// bits and both composite methods of the flag word, the cap and join byte
// and the byte after it, both colours, width, miter limit, flatness, both
// opacities and the name. Swap exchanges the snapshot with the shape.
void* save_shape_attribute_snapshot(const shape* s);
void swap_shape_attribute_snapshot(shape* s, void* data);
void free_shape_attribute_snapshot(void* data);

void reset_shape_attributes_for_tests();
