#include "app/shapes/ShapePropertyBar.h"

#include "app/document/layers/LayerControls.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/services/DataSourceBridge.h"
#include "app/shapes/ShapeAttributes.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapePreferences.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"

namespace shape_property_bar_detail {

namespace tools = Quarn::Brushwerk::Tools;

enum class ToolGroup { kOther, kPen, kClosedShape, kEditing };

ToolGroup current_tool_group() {
  const tools::CTool* tool = tools::get_current_tool_object();
  switch (tool != nullptr ? tool->tool_id : int16_t(0)) {
    case tools::kShapesPenTool:
    case tools::kShapesQuickCurveTool:
      return ToolGroup::kPen;
    case tools::kShapeRectTool:
    case tools::kShapeOvalTool:
      return ToolGroup::kClosedShape;
    case tools::kDirectSelectionTool:
    case tools::kGroupSelectionTool:
    case tools::kScissorsTool:
    case tools::kAddPointTool:
    case tools::kRemovePointTool:
    case tools::kCornerPointTool:
      return ToolGroup::kEditing;
    default:
      return ToolGroup::kOther;
  }
}

bool drawing_tool(ToolGroup g) {
  return g == ToolGroup::kPen || g == ToolGroup::kClosedShape;
}

ShapeColourSlots& colour_slots() {
  static ShapeColourSlots slots;
  return slots;
}

struct PickerLink {
  // Set while the shapes themselves change the picker.
  bool pushing = false;
  PickerColourListener listener = nullptr;
};

PickerLink& picker_link() {
  static PickerLink link;
  return link;
}

struct PushingScope {
  PushingScope() : was(picker_link().pushing) { picker_link().pushing = true; }
  ~PushingScope() { picker_link().pushing = was; }
  PushingScope(const PushingScope&) = delete;
  PushingScope& operator=(const PushingScope&) = delete;
  bool was;
};

// True when the change is the shapes' own or belongs to the listener.
bool picker_change_taken(bool fill, uint32_t colour) {
  PickerLink& link = picker_link();
  if (link.pushing) return true;
  if (link.listener == nullptr) return false;
  link.listener(fill, colour);
  return true;
}

void set_bits(int32_t& word, uint32_t bits, bool on) {
  const auto w = uint32_t(word);
  word = int32_t(on ? (w | bits) : (w & ~bits));
}

// The default shape's flag word changed: the settings' copy follows.
void keep_default_flags() {
  shape_settings().set_i32(4, default_shape_attributes().flags);
}

// Filled or stroked of the defaults, as the current tool places it.
void set_default_bit(uint32_t shape_bit, int32_t settings_bits, bool on) {
  switch (current_tool_group()) {
    case ToolGroup::kClosedShape:
      set_bits(mutable_default_shape_attributes().flags, shape_bit, on);
      keep_default_flags();
      break;
    case ToolGroup::kPen: {
      ShapeSettings& r = shape_settings();
      int32_t flags = r.i32(0);
      set_bits(flags, uint32_t(settings_bits), on);
      r.set_i32(0, flags);
      break;
    }
    default:
      break;
  }
}

bool selection_holds_a_shape() {
  bool any = false;
  for_each_selected_layer([&any](cruiser* f) {
    if (f->kind == kFloaterShape) any = true;
    if (f->kind == kFloaterGroup)
      for_each_leaf_layer(f, [&any](cruiser* leaf) { any |= leaf->kind == kFloaterShape; });
  });
  return any;
}

// A pending value given to every selected shape; `invalidate_first` for a
// change that may shrink what is drawn. A document whose shapes changed is
// marked changed, so that closing it asks to save them.
void apply_to_selected(canvas* document, ShapeAttribute which, bool invalidate_first) {
  if (invalidate_first) run_over_selected_shapes(&invalidate_shape_step);
  for_each_selected_layer([which](cruiser* f) { set_shape_attribute_step(f, which); });
  run_over_selected_shapes(&rebound_shape_step);
  if (selection_holds_a_shape()) mark_document_changed(document);
}

void on_tool_chosen() {
  publish_shape_attribute_state(nullptr);
  publish_default_shape_attributes();
}

// The property bar shows the selected shapes, which its setters change,
// whichever of them is the current layer.
void on_layer_controls_updated(cruiser*) {
  publish_shape_attribute_state(nullptr);
}

}  // namespace shape_property_bar_detail

namespace spb = shape_property_bar_detail;

void set_selected_shapes_stroked(bool on) {
  pending_shape_attributes().stroked = on ? 1 : 0;
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  spb::apply_to_selected(document, kAttrStroked, true);
  set_data_source_value(kSourcePBShapeStroke, on ? 1 : 0, true);
}

void set_selected_shapes_filled(bool on) {
  pending_shape_attributes().filled = on ? 1 : 0;
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  spb::apply_to_selected(document, kAttrFilled, false);
  // The layer controls' fill switch ("shape_fill") shows the same.
  layer_control_values().shape_fill = on ? 1 : 0;
  set_data_source_value(kSourcePBShapeFillFlag, on ? 1 : 0, true);
}

void set_selected_shapes_stroke_colour(uint32_t colour) {
  pending_shape_attributes().stroke_colour = colour;
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  spb::apply_to_selected(document, kAttrStrokeColour, false);
  notify_data_source_flag(kSourcePBShapeStrokeColour, false);
}

void set_selected_shapes_fill_colour(uint32_t colour) {
  pending_shape_attributes().fill_colour = colour;
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  spb::apply_to_selected(document, kAttrFillColour, false);
  notify_data_source_flag(kSourcePBShapeFillColour, false);
}

uint32_t pending_stroke_colour() {
  return pending_shape_attributes().stroke_colour;
}
uint32_t pending_fill_colour() {
  return pending_shape_attributes().fill_colour;
}
bool pending_stroked() {
  return pending_shape_attributes().stroked != 0;
}
bool pending_filled() {
  return pending_shape_attributes().filled != 0;
}

void publish_shape_attribute_state(cruiser* layer) {
  PendingShapeAttributes& p = pending_shape_attributes();
  p.first = true;
  if (layer != nullptr)
    gather_shape_attributes(layer);
  else if (get_current_picture() != nullptr)
    run_over_selected_shapes(&gather_shape_attributes);
  const bool none = p.first;
  for (int32_t id : {kSourcePBShapeStroke, kSourcePBShapeFill, kSourcePBShapeFillColour,
                     kSourcePBShapeStrokeColour})
    enable_data_source(!none, id, true);
  if (none) return;
  set_data_source_value(kSourcePBShapeStroke, p.stroked != 0 ? 1 : 0, true);
  set_data_source_value(kSourcePBShapeFill, p.filled != 0 ? 1 : 0, true);
  notify_data_source_flag(kSourcePBShapeFillColour, false);
  notify_data_source_flag(kSourcePBShapeStrokeColour, false);
}

void set_default_filled(bool on) {
  spb::set_default_bit(kFloaterShapeFilled, kShapePrefsPenFills | kShapePrefsClosedFills, on);
  set_data_source_value(kSourcePBDefaultShapeFill, on ? 1 : 0, true);
}

void set_default_stroked(bool on) {
  spb::set_default_bit(kFloaterShapeStroked, kShapePrefsPenStrokes | kShapePrefsClosedStrokes, on);
  set_data_source_value(kSourcePBDefaultShapeStroke, on ? 1 : 0, true);
}

void set_default_fill_colour(uint32_t colour) {
  mutable_default_shape_attributes().values[0] = int32_t(colour);
  shape_settings().set_i32(24, int32_t(colour));
  notify_data_source_flag(kSourcePBDefaultShapeFillColour, false);
}

void set_default_stroke_colour(uint32_t colour) {
  mutable_default_shape_attributes().values[1] = int32_t(colour);
  shape_settings().set_i32(28, int32_t(colour));
  notify_data_source_flag(kSourcePBDefaultShapeStrokeColour, false);
}

bool default_shape_filled() {
  return (uint32_t(default_shape_attributes().flags) & kFloaterShapeFilled) != 0;
}
bool default_shape_stroked() {
  return (uint32_t(default_shape_attributes().flags) & kFloaterShapeStroked) != 0;
}

bool pen_tool_fills() {
  return (shape_preference_flags() & (kShapePrefsPenFills | kShapePrefsClosedFills)) != 0;
}
bool pen_tool_strokes() {
  return (shape_preference_flags() & (kShapePrefsPenStrokes | kShapePrefsClosedStrokes)) != 0;
}

void publish_default_shape_attributes() {
  switch (spb::current_tool_group()) {
    case spb::ToolGroup::kClosedShape:
      set_data_source_value(kSourcePBDefaultShapeStroke, default_shape_stroked() ? 1 : 0, true);
      set_data_source_value(kSourcePBDefaultShapeFill, default_shape_filled() ? 1 : 0, true);
      break;
    case spb::ToolGroup::kPen:
      set_data_source_value(kSourcePBDefaultShapeStroke, pen_tool_strokes() ? 1 : 0, true);
      set_data_source_value(kSourcePBDefaultShapeFill, pen_tool_fills() ? 1 : 0, true);
      break;
    default:
      break;
  }
  notify_data_source_flag(kSourcePBDefaultShapeFillColour, false);
  notify_data_source_flag(kSourcePBDefaultShapeStrokeColour, false);
}

void reset_shape_defaults() {
  const ShapeColourSlots& slots = spb::colour_slots();
  if (slots.stroke != nullptr) set_default_stroke_colour(slots.stroke());
  if (slots.fill != nullptr) set_default_fill_colour(slots.fill());
  switch (spb::current_tool_group()) {
    case spb::ToolGroup::kClosedShape:
      set_default_filled(true);
      set_default_stroked(false);
      break;
    case spb::ToolGroup::kPen:
      set_default_filled(false);
      set_default_stroked(true);
      break;
    default:
      break;
  }
}

void on_primary_colour_changed(uint32_t colour) {
  if (spb::picker_change_taken(false, colour)) return;
  const spb::ToolGroup g = spb::current_tool_group();
  if (spb::drawing_tool(g))
    set_default_stroke_colour(colour);
  else if (g == spb::ToolGroup::kEditing)
    set_selected_shapes_stroke_colour(colour);
}

void on_secondary_colour_changed(uint32_t colour) {
  if (spb::picker_change_taken(true, colour)) return;
  const spb::ToolGroup g = spb::current_tool_group();
  if (spb::drawing_tool(g))
    set_default_fill_colour(colour);
  else if (g == spb::ToolGroup::kEditing)
    set_selected_shapes_fill_colour(colour);
}

void set_shape_colour_slots(const ShapeColourSlots& slots) {
  spb::colour_slots() = slots;
}

void push_shape_colours_to_picker(uint32_t stroke, uint32_t fill) {
  const ShapeColourSlots& slots = spb::colour_slots();
  if (slots.set == nullptr) return;
  const spb::PushingScope scope;
  slots.set(stroke, fill);
}

bool picker_edits_fill() {
  const ShapeColourSlots& slots = spb::colour_slots();
  return slots.edits_fill != nullptr && slots.edits_fill();
}

void picker_edit(bool fill) {
  const ShapeColourSlots& slots = spb::colour_slots();
  if (slots.edit == nullptr) return;
  const spb::PushingScope scope;
  slots.edit(fill);
}

uint32_t picker_stroke_colour() {
  const ShapeColourSlots& slots = spb::colour_slots();
  return slots.stroke != nullptr ? slots.stroke() : 0;
}

uint32_t picker_fill_colour() {
  const ShapeColourSlots& slots = spb::colour_slots();
  return slots.fill != nullptr ? slots.fill() : 0;
}

void set_picker_colour_listener(PickerColourListener listener) {
  spb::picker_link().listener = listener;
}

void register_shape_property_bar_controls() {
  namespace menus = Quarn::Brushwerk::Menus;
  using Value = menus::PaletteControlValue;
  menus::register_palette_control_case(
      "Toggle PB Shape Stroke", [](const Value& v) { set_selected_shapes_stroked(v.state); });
  menus::register_palette_control_case("Toggle PB Shape Fill",
                                       [](const Value& v) { set_selected_shapes_filled(v.state); });
  menus::register_palette_control_case("Toggle PB Default Shape Stroke",
                                       [](const Value& v) { set_default_stroked(v.state); });
  menus::register_palette_control_case("Toggle PB Default Shape Fill",
                                       [](const Value& v) { set_default_filled(v.state); });
}

void connect_shape_property_bar() {
  Quarn::Brushwerk::Tools::tool_chosen.connect(&spb::on_tool_chosen);
  layer_controls_updated.connect(&spb::on_layer_controls_updated);
}

void reset_shape_property_bar_for_tests() {
  spb::colour_slots() = ShapeColourSlots{};
  spb::picker_link() = spb::PickerLink{};
}
