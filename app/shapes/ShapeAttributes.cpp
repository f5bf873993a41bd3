#include "app/shapes/ShapeAttributes.h"

#include <new>
#include <utility>

#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "app/shapes/ShapePreferences.h"
#include "app/shapes/ShapePropertyBar.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"

// Named, so that the unity build keeps these apart from the other files'
// helpers.
namespace shape_attributes {
namespace {

namespace tools = Quarn::Brushwerk::Tools;

int16_t current_tool_id() {
  const tools::CTool* tool = tools::get_current_tool_object();
  return tool != nullptr ? tool->tool_id : int16_t(0);
}

bool pen_tool_current() {
  const int16_t id = current_tool_id();
  return id == tools::kShapesPenTool || id == tools::kShapesQuickCurveTool;
}

void set_flag(uint32_t& flags, uint32_t bit, bool on) {
  flags = on ? (flags | bit) : (flags & ~bit);
}

void set_flag(int32_t& flags, uint32_t bit, bool on) {
  auto f = uint32_t(flags);
  set_flag(f, bit, on);
  flags = int32_t(f);
}

void set_shape_value(shape* s, ShapeAttribute which) {
  const PendingShapeAttributes& p = pending_shape_attributes();
  switch (which) {
    case kAttrStroked:
      set_flag(s->flags, kFloaterShapeStroked, p.stroked != 0);
      break;
    case kAttrStrokeColour:
      s->stroke_colour = p.stroke_colour;
      break;
    case kAttrStrokeWidth:
      s->stroke_width = p.stroke_width;
      break;
    case kAttrStrokeOpacity:
      s->stroke_opacity = p.stroke_opacity;
      break;
    case kAttrCap:
      s->cap_join = uint8_t((s->cap_join & 0xF0) | (p.cap & 0x0F));
      break;
    case kAttrJoin:
      s->cap_join = uint8_t((s->cap_join & 0x0F) | ((p.join & 0x0F) << 4));
      break;
    case kAttrMiterLimit:
      s->miter_limit = p.miter_limit;
      break;
    case kAttrFilled:
      set_flag(s->flags, kFloaterShapeFilled, p.filled != 0);
      break;
    case kAttrFillColour:
      s->fill_colour = p.fill_colour;
      break;
    case kAttrFillOpacity:
      s->fill_opacity = p.fill_opacity;
      break;
    case kAttrEvenOdd:
      set_flag(s->flags, kShapeEvenOdd, p.even_odd != 0);
      break;
    case kAttrFlatness:
      s->flatness = int16_t((p.flatness + 32768) >> 16);
      break;
    case kAttrName:
      s->name.AssignUTF8(p.name.c_str());
      break;
    case kShapeAttributeCount:
      break;
  }
}

// Runs `step` on the layer's shapes: the layer itself, or the leaves of a
// group.
template <typename Step>
void on_shapes(cruiser* layer, Step step) {
  if (layer == nullptr) return;
  if (layer->kind == kFloaterGroup) {
    for_each_leaf_layer(layer, [&](cruiser* leaf) {
      if (leaf->kind == kFloaterShape) step(static_cast<shape*>(leaf));
    });
    return;
  }
  if (layer->kind == kFloaterShape) step(static_cast<shape*>(layer));
}

// The shape's values as the pending record holds them.
PendingShapeAttributes values_of(const shape* s) {
  PendingShapeAttributes v;
  v.stroked = (s->flags & kFloaterShapeStroked) != 0 ? 1 : 0;
  v.filled = (s->flags & kFloaterShapeFilled) != 0 ? 1 : 0;
  v.even_odd = (s->flags & kShapeEvenOdd) != 0 ? 1 : 0;
  v.stroke_colour = s->stroke_colour;
  v.fill_colour = s->fill_colour;
  v.stroke_width = s->stroke_width;
  v.miter_limit = s->miter_limit;
  v.flatness = int32_t(s->flatness) << 16;
  v.cap = int16_t(s->cap_join & 0x0F);
  v.join = int16_t(s->cap_join >> 4);
  v.stroke_opacity = s->stroke_opacity;
  v.fill_opacity = s->fill_opacity;
  v.name = s->name.UTF8String();
  return v;
}

bool same_value(const PendingShapeAttributes& a, const PendingShapeAttributes& b,
                ShapeAttribute which) {
  switch (which) {
    case kAttrStroked:
      return a.stroked == b.stroked;
    case kAttrStrokeColour:
      return a.stroke_colour == b.stroke_colour;
    case kAttrStrokeWidth:
      return a.stroke_width == b.stroke_width;
    case kAttrStrokeOpacity:
      return a.stroke_opacity == b.stroke_opacity;
    case kAttrCap:
      return a.cap == b.cap;
    case kAttrJoin:
      return a.join == b.join;
    case kAttrMiterLimit:
      return a.miter_limit == b.miter_limit;
    case kAttrFilled:
      return a.filled == b.filled;
    case kAttrFillColour:
      return a.fill_colour == b.fill_colour;
    case kAttrFillOpacity:
      return a.fill_opacity == b.fill_opacity;
    case kAttrEvenOdd:
      return a.even_odd == b.even_odd;
    case kAttrFlatness:
      return a.flatness == b.flatness;
    case kAttrName:
      return a.name == b.name;
    case kShapeAttributeCount:
      break;
  }
  return true;
}

}  // namespace
}  // namespace shape_attributes

using shape_attributes::on_shapes;
using shape_attributes::pen_tool_current;
using shape_attributes::same_value;
using shape_attributes::set_flag;
using shape_attributes::set_shape_value;
using shape_attributes::values_of;

PendingShapeAttributes& pending_shape_attributes() {
  static PendingShapeAttributes pending;
  return pending;
}

uint16_t stored_shape_opacity(int32_t value) {
  return value == 0x10000 ? uint16_t(0xFFFF) : uint16_t(value & 0xFFFF);
}

void set_shape_attribute_step(cruiser* layer, ShapeAttribute which) {
  on_shapes(layer, [which](shape* s) { set_shape_value(s, which); });
}

void invalidate_shape_step(cruiser* layer) {
  on_shapes(layer, [](shape* s) { invalidate_shape_layer(s); });
}

void rebound_shape_step(cruiser* layer) {
  on_shapes(layer, [](shape* s) {
    compute_shape_bounds(s);
    invalidate_shape_layer(s);
  });
}

void save_attributes_step(cruiser* layer) {
  on_shapes(layer, [](shape* s) { save_shape_attributes(s); });
}

void gather_shape_attributes(cruiser* layer) {
  on_shapes(layer, [](shape* s) {
    PendingShapeAttributes& p = pending_shape_attributes();
    PendingShapeAttributes v = values_of(s);
    if (p.first) {
      v.same.fill(true);
      v.first = false;
      p = std::move(v);
      return;
    }
    for (int i = 0; i < kShapeAttributeCount; ++i) {
      if (!same_value(p, v, ShapeAttribute(i))) p.same[size_t(i)] = false;
    }
  });
}

void run_over_selected_shapes(void (*step)(cruiser*)) {
  for_each_selected_layer([step](cruiser* f) { step(f); });
}

void apply_pending_to_selected(ShapeAttribute which) {
  const auto set = [which] {
    for_each_selected_layer([which](cruiser* f) { set_shape_attribute_step(f, which); });
  };
  switch (which) {
    case kAttrStroked:
    case kAttrStrokeWidth:
    case kAttrCap:
    case kAttrJoin:
    case kAttrMiterLimit:
      run_over_selected_shapes(&invalidate_shape_step);
      set();
      run_over_selected_shapes(&rebound_shape_step);
      break;
    case kAttrFilled:
      set();
      run_over_selected_shapes(&rebound_shape_step);
      break;
    case kAttrStrokeColour:
    case kAttrStrokeOpacity:
    case kAttrFillColour:
    case kAttrFillOpacity:
    case kAttrEvenOdd:
      set();
      run_over_selected_shapes(&invalidate_shape_step);
      break;
    case kAttrFlatness:
    case kAttrName:
      set();
      break;
    case kShapeAttributeCount:
      break;
  }
}

void pending_from_default_shape() {
  const DefaultShapeAttributes& d = default_shape_attributes();
  PendingShapeAttributes& p = pending_shape_attributes();
  const auto flags = uint32_t(d.flags);
  p.filled = (flags & kFloaterShapeFilled) != 0 ? 1 : 0;
  p.stroked = (flags & kFloaterShapeStroked) != 0 ? 1 : 0;
  p.even_odd = (flags & kShapeEvenOdd) != 0 ? 1 : 0;
  p.fill_colour = uint32_t(d.values[0]);
  p.stroke_colour = uint32_t(d.values[1]);
  p.fill_opacity = uint16_t(d.values[2]);
  p.stroke_opacity = uint16_t(d.values[3]);
  p.miter_limit = d.values[4];
  p.stroke_width = d.values[5];
  p.flatness = int32_t(d.count) << 16;
  p.cap = int16_t(d.packed & 0x0F);
  p.join = int16_t(d.packed >> 4);
  p.name = d.name;
  p.same.fill(true);
  p.first = false;
  if (pen_tool_current()) {
    const int32_t bits = shape_preference_flags();
    p.filled = (bits & (kShapePrefsPenFills | kShapePrefsClosedFills)) != 0 ? 1 : 0;
    p.stroked = (bits & (kShapePrefsPenStrokes | kShapePrefsClosedStrokes)) != 0 ? 1 : 0;
  }
}

void store_pending_as_defaults() {
  const PendingShapeAttributes& p = pending_shape_attributes();
  DefaultShapeAttributes& d = mutable_default_shape_attributes();
  ShapeSettings& r = shape_settings();
  set_default_filled(p.filled != 0);
  set_default_stroked(p.stroked != 0);
  set_flag(d.flags, kShapeEvenOdd, p.even_odd != 0);
  r.set_i32(4, d.flags);
  d.values[0] = int32_t(p.fill_colour);
  d.values[1] = int32_t(p.stroke_colour);
  // The picker's two colours are the ones new shapes take.
  push_shape_colours_to_picker(p.stroke_colour, p.fill_colour);
  // The settings keep opacities as whole words; 65535 travels as -1, as
  // the built-in defaults store it.
  d.values[2] = p.fill_opacity == 0xFFFF ? -1 : int32_t(p.fill_opacity);
  d.values[3] = p.stroke_opacity == 0xFFFF ? -1 : int32_t(p.stroke_opacity);
  d.values[4] = p.miter_limit;
  d.values[5] = p.stroke_width;
  d.count = int16_t((p.flatness + 32768) >> 16);
  d.packed = uint8_t(((p.join & 0x0F) << 4) | (p.cap & 0x0F));
  for (size_t i = 0; i < d.values.size(); ++i) r.set_i32(24 + 4 * i, d.values[i]);
  r.set_i16(48, d.count);
  r.set_i16(50, p.cap);
  r.set_i16(52, p.join);
  save_shape_preferences();
}

namespace shape_attributes {
namespace {

// Only the attribute bits travel: the open bit, the update lock and the
// layer's own bits (hidden, selection marks) belong to other undo steps.
constexpr uint32_t kAttributeFlagBits =
    kFloaterShapeFilled | kFloaterShapeStroked | kShapeEvenOdd | 0xFFF00000u;

struct AttributeSnapshot {
  uint32_t flags = 0;
  uint8_t cap_join = 0;
  uint8_t cap_join_extra = 0;
  uint32_t fill_colour = 0;
  uint32_t stroke_colour = 0;
  int32_t stroke_width = 0;
  int32_t miter_limit = 0;
  int16_t flatness = 0;
  uint16_t fill_opacity = 0;
  uint16_t stroke_opacity = 0;
  std::string name;
};

AttributeSnapshot snapshot_of(const shape* s) {
  return AttributeSnapshot{s->flags & kAttributeFlagBits,
                           s->cap_join,
                           s->cap_join_extra,
                           s->fill_colour,
                           s->stroke_colour,
                           s->stroke_width,
                           s->miter_limit,
                           s->flatness,
                           s->fill_opacity,
                           s->stroke_opacity,
                           s->name.UTF8String()};
}

}  // namespace
}  // namespace shape_attributes

using shape_attributes::AttributeSnapshot;
using shape_attributes::kAttributeFlagBits;
using shape_attributes::snapshot_of;

void* save_shape_attribute_snapshot(const shape* s) {
  if (s == nullptr) return nullptr;
  return new (std::nothrow) AttributeSnapshot(snapshot_of(s));
}

void swap_shape_attribute_snapshot(shape* s, void* data) {
  auto* snap = static_cast<AttributeSnapshot*>(data);
  if (s == nullptr || snap == nullptr) return;
  AttributeSnapshot live = snapshot_of(s);
  invalidate_shape_layer(s);
  s->flags = (s->flags & ~kAttributeFlagBits) | snap->flags;
  s->cap_join = snap->cap_join;
  s->cap_join_extra = snap->cap_join_extra;
  s->fill_colour = snap->fill_colour;
  s->stroke_colour = snap->stroke_colour;
  s->stroke_width = snap->stroke_width;
  s->miter_limit = snap->miter_limit;
  s->flatness = snap->flatness;
  s->fill_opacity = snap->fill_opacity;
  s->stroke_opacity = snap->stroke_opacity;
  s->name.AssignUTF8(snap->name.c_str());
  *snap = std::move(live);
  compute_shape_bounds(s);
  invalidate_shape_layer(s);
}

void free_shape_attribute_snapshot(void* data) {
  delete static_cast<AttributeSnapshot*>(data);
}

void reset_shape_attributes_for_tests() {
  pending_shape_attributes() = PendingShapeAttributes{};
}
