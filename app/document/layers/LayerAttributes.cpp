#include "app/document/layers/LayerAttributes.h"
#include "app/databinding/FeatureSwitches.h"

#include <cstring>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/GroupQueries.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"

using namespace bw::scriptcore;

namespace {

int16_t g_feather_target = 0;

void redraw_row(cruiser* f) {
  layer_row_changed(f, -1);
}
void shape_record(cruiser* f) {
  shape_kind().new_undo_record(static_cast<shape*>(f));
}

// A layer's old composite and depth methods saved in a kUndoCompositeMethod entry.
bool push_method_entry(canvas* document, layer* l) {
  base_undo_stack_entry* entry = nullptr;
  if (!push_layer_undo_entry(document, kUndoCompositeMethod, kRecordLayerMethods, &entry))
    return false;
  if (entry != nullptr) save_floater_values(entry, l, l->composite_method, l->depth_method);
  return true;
}

void record_int32_impl(int16_t type, int32_t value) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(type, 0, 12);
  write(&value, 4, 3);
}
void record_int16_impl(int16_t type, int16_t value) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(type, 0, 10);
  write(&value, 2, 1);
}

}  // namespace

void record_command_int16(int16_t index, int16_t value) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordParameter, index, 10);
  write(&value, 2, 1);
}
void record_plain_int16(int16_t type, int16_t value) {
  record_int16_impl(type, value);
}
void record_command_int32(int16_t type, int32_t value) {
  record_int32_impl(type, value);
}

// --- Opacity ---

void publish_opacity() {
  notify_layer_data_source(kSourceFloaterOpacity, opacity_control(), 1);
}

void apply_opacity_to_layer(cruiser* floater) {
  if (floater == nullptr) return;
  if (floater->kind == kFloaterGroup) {
    for_each_leaf_layer(floater, [](cruiser* leaf) {
      if (leaf->kind != kFloaterGroup) apply_opacity_to_layer(leaf);
    });
    return;
  }
  if (floater->kind == kFloaterShape) shape_record(floater);
  set_floater_opacity(floater, opacity_control());
}

void apply_opacity_to_selected() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  if (!push_layer_undo_entry(document, kUndoShapeAttributes, kRecordShapeOpacity)) return;
  for_each_selected_layer([](cruiser* f) { apply_opacity_to_layer(f); });
  record_command_int32(kRecordOpacity, opacity_control());
}

// --- Composite method ---

bool set_composite_method_value(int16_t method) {
  if (method < 0 || method > 25) return false;
  if (feature_switch_on("Scriblo-UI")) simplified_composite_method_chosen(method);
  layer_control_values().composite_method = method;
  return true;
}

void set_layer_composite_method(int16_t method) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  if (!set_composite_method_value(method)) return;
  cruiser* f = document->current_floater;
  if (f != nullptr) {
    if (f->kind == kFloaterShape)
      layer_control_values().shape_composite_method = method;
    else if (is_pixel_kind(f))
      redraw_row(f);
  }
  set_layer_data_source(kSourceFloaterCompositeMethod, method);
}

void apply_composite_method() {
  canvas* document = get_current_picture();
  cruiser* f = document != nullptr ? document->current_floater : nullptr;
  if (f == nullptr) return;
  LayerControlValues& v = layer_control_values();
  switch (f->kind) {
    case kFloaterPixel:
    case kFloaterWaterColour:
    case kFloaterLiquidInk:
    case kFloaterPlugin: {
      auto* l = dynamic_cast<layer*>(f);
      if (l == nullptr || !push_method_entry(document, l)) return;
      l->composite_method = v.composite_method;
      invalidate_floater(document, f);
      mark_document_changed(document);
      record_command_int16(kRecordCompositeMethod, v.composite_method);
      if (f->kind != kFloaterPlugin) {
        brush_caution_changed();
        redraw_row(f);
      }
      return;
    }
    case kFloaterShape:
      v.shape_composite_method = v.composite_method;
      apply_shape_composite_method();
      return;
    case kFloaterGroup:
      if (group_has_only_shapes(f)) {
        v.shape_composite_method = v.composite_method;
        apply_shape_composite_method();
      }
      return;
    default:
      return;
  }
}

void apply_shape_composite_method() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  if (!push_layer_undo_entry(document, kUndoShapeAttributes, kRecordShapeCompositeMethod)) return;
  for_each_selected_layer([](cruiser* f) { apply_composite_to_shape(f); });
  mark_document_changed(document);
  record_command_int16(kRecordCompositeMethod, layer_control_values().shape_composite_method);
}

void apply_composite_to_shape(cruiser* floater) {
  if (floater == nullptr) return;
  if (floater->kind == kFloaterGroup) {
    for_each_leaf_layer(floater, [](cruiser* leaf) {
      if (leaf->kind != kFloaterGroup) apply_composite_to_shape(leaf);
    });
    return;
  }
  if (floater->kind != kFloaterShape) return;
  shape_record(floater);
  const uint32_t method = static_cast<uint32_t>(layer_control_values().shape_composite_method);
  floater->flags =
      (floater->flags & ~kShapeMethodMask) | ((method << kShapeMethodShift) & kShapeMethodMask);
  invalidate_floater(get_current_picture(), floater);
}

int16_t current_composite_method() {
  return layer_control_values().composite_method;
}
int16_t current_shape_composite_method() {
  return layer_control_values().shape_composite_method;
}
int16_t current_depth_method() {
  return layer_control_values().depth_method;
}
void set_shape_composite_method(int16_t method) {
  layer_control_values().shape_composite_method = method;
}

// --- Depth method ---

bool set_depth_method_value(int16_t method) {
  if (method < 0 || method > 3) return false;
  layer_control_values().depth_method = method;
  return true;
}

void set_layer_depth_composite_method(int16_t method) {
  if (get_current_picture() == nullptr) return;
  if (set_depth_method_value(method))
    set_layer_data_source(kSourceFloaterCompositeDepth, layer_control_values().depth_method);
}

void apply_depth_composite_method() {
  canvas* document = get_current_picture();
  cruiser* f = document != nullptr ? document->current_floater : nullptr;
  if (f == nullptr || (f->kind != kFloaterPixel && f->kind != kFloaterPlugin)) return;
  auto* l = dynamic_cast<layer*>(f);
  if (l == nullptr || !push_method_entry(document, l)) return;
  l->depth_method = layer_control_values().depth_method;
  invalidate_floater(document, f);
  mark_document_changed(document);
  record_command_int16(kRecordDepthMethod, l->depth_method);
}

// --- Feather ---

void set_feather_target(int16_t target) {
  g_feather_target = target;
}

void publish_feather() {
  notify_layer_data_source(kSourceFloaterFeather, layer_control_values().feather, 1);
}

void set_feather_control(int32_t value) {
  layer_control_values().feather = value;
  notify_layer_data_source(kSourceFloaterFeather, value, 1);
}

void apply_feather() {
  canvas* document = get_current_picture();
  const int32_t feather = layer_control_values().feather;
  // Feathering the selection itself waits for the selection commands.
  if (g_feather_target == 1) return;
  if (g_feather_target != 0 || document == nullptr) return;
  cruiser* f = document->current_floater;
  if (f == nullptr || f->kind != kFloaterPixel) return;
  // A refused feather (no outline friskets, or no undo entry) is not
  // recorded: playing it back would do what the user did not see.
  if (set_floater_feather(f, feather, true)) record_command_int32(kRecordFeather, feather);
}

// --- Stroke width and fill ---

void publish_stroke_width() {
  notify_layer_data_source(kSourceShapeStrokeWidth, layer_control_values().stroke_width, 1);
}

void apply_stroke_width_to_shape(cruiser* floater) {
  if (floater == nullptr || floater->kind != kFloaterShape) return;
  shape_record(floater);
  set_shape_stroke_width(floater, layer_control_values().stroke_width);
}

void apply_stroke_width_to_selected() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  if (!push_layer_undo_entry(document, kUndoShapeAttributes, kRecordStrokeWidth)) return;
  for_each_selected_layer([](cruiser* f) { apply_stroke_width_to_shape(f); });
  record_command_int32(kRecordStrokeWidth, layer_control_values().stroke_width);
}

void set_shape_fill(bool on) {
  canvas* document = get_current_picture();
  if (document == nullptr || document->current_floater == nullptr) return;
  if (!push_layer_undo_entry(document, kUndoShapeAttributes, kRecordShapeFill)) return;
  layer_control_values().shape_fill = on ? 1 : 0;
  apply_to_selected_layers([](cruiser* f) { set_shape_filled(f); });
  set_layer_data_source(kSourceShapeFill, on ? 1 : 0);
  mark_document_changed(document);
  record_plain_int16(kRecordShapeFill, on ? 1 : 0);
  command_states_changed();
}

// --- Mask view mode ---

bool set_mask_view_mode(cruiser* floater, int16_t value) {
  if (floater == nullptr || value < 1 || value > 3) return false;
  if (floater->kind == kFloaterGroup || floater->kind == kFloaterShape ||
      floater->kind == kFloaterText)
    return false;
  canvas* document = get_current_picture();
  // Undoable like the control's own path.
  base_undo_stack_entry* entry = nullptr;
  if (!push_layer_undo_entry(document, kUndoLayerMasking, kRecordMaskMode, &entry)) return false;
  if (entry != nullptr)
    save_floater_values(entry, floater, floater_mask_enabled(floater), floater_mask_shown(floater));
  layer_control_values().mask_view_mode = value;
  uint8_t a = 0, b = 0;
  mask_mode_to_flags(static_cast<int16_t>(value - 1), &a, &b);
  set_floater_mask_flags(floater, a, b);
  set_layer_data_source(kSourceFloaterMaskViewMode, sync_mask_mode_control());
  invalidate_floater(document, floater);
  mark_document_changed(document);
  return true;
}

// --- Name and options ---

namespace {

// A kUndoLayerAttributes entry that gives the floater back its name and moves it back by
// (left, top); everything else it exchanges is stored as it stands, so the
// exchange leaves it alone.
bool push_name_and_position_entry(canvas* document, cruiser* floater, int16_t top, int16_t left,
                                  bool with_link) {
  base_undo_stack_entry* base = nullptr;
  if (!push_layer_undo_entry(document, kUndoLayerAttributes, kRecordNameAndOptions, &base))
    return false;
  auto* e = dynamic_cast<undo_stack_entry*>(base);
  if (e == nullptr) return true;
  e->floater_link = floater;
  e->saved_name = floater->name;
  e->saved_width = left;
  e->saved_height = top;
  if (auto* l = dynamic_cast<layer*>(floater)) {
    e->option_a = l->masking_options[0] != 0 ? 1 : 0;
    e->option_b = l->masking_options[1] != 0 ? 1 : 0;
  }
  if (const TVXStringUTF8* second = floater_kind(floater->kind).second_text(floater))
    e->saved_second_name = *second;
  if (with_link) {
    e->link_saved = true;
    e->saved_link = floater->url;
    e->saved_map_flags = floater->flags & kFloaterMapBits;
  }
  return true;
}

}  // namespace

bool set_layer_name_and_options(cruiser* floater, const TVXStringUTF8& name, int16_t top,
                                int16_t left, int16_t method, const LayerMapLink* link) {
  if (floater == nullptr) return false;
  canvas* document = get_current_picture();
  layer* l = is_pixel_kind(floater) ? dynamic_cast<layer*>(floater) : nullptr;
  const bool method_changed =
      l != nullptr && method != l->composite_method && method >= 0 && method <= 25;
  // Name and position in one entry; a new method in a second one, pushed
  // before anything changes so that a refused entry changes nothing.
  if (!push_name_and_position_entry(document, floater, top, left, link != nullptr)) return false;
  if (method_changed && !push_method_entry(document, l)) return false;
  floater->name = name;
  if (link != nullptr) {
    floater->url = link->url;
    floater->flags = (floater->flags & ~kFloaterMapBits) | (link->map_flags & kFloaterMapBits);
  }
  if (top != 0 || left != 0 || method_changed) {
    invalidate_floater(document, floater);
    // Moved the way undo moves it back.
    if (top != 0 || left != 0) offset_layer(floater, top, left);
    invalidate_floater(document, floater);
    if (method_changed) l->composite_method = method;
  }
  notify_data_source_flag(kSourceFloaterList, false);
  mark_document_changed(document);
  return true;
}

// --- Liquid ink ---

bool set_liquid_ink_options(float threshold, float amount) {
  canvas* document = get_current_picture();
  cruiser* f = document != nullptr ? document->current_floater : nullptr;
  if (f == nullptr || f->kind != kFloaterLiquidInk) return false;
  WetLayerKind& ink = wet_layer_kind(kFloaterLiquidInk);
  if (!ink.set_options(f, threshold, amount)) return false;
  ink.shade_rect(f, nullptr);
  return true;
}

// --- The layer palette's legacy controls ---

void bind_opacity_control(LegacyPaletteObjects& palette, void* control) {
  if (control != nullptr)
    palette.bind_control_source(control, &document_data_sources().opacity.source);
}

void bind_feather_control(LegacyPaletteObjects& palette, void* control) {
  if (control != nullptr) palette.bind_control_value(control, &layer_control_values().feather);
}

void bind_stroke_width_control(LegacyPaletteObjects& palette, void* control) {
  if (control != nullptr) palette.bind_control_value(control, &layer_control_values().stroke_width);
}

void update_composite_method_popup(LegacyPaletteObjects& palette, void* popup) {
  if (popup != nullptr)
    palette.popup_update(popup, static_cast<int16_t>(layer_control_values().composite_method + 1));
}

void update_depth_method_popup(LegacyPaletteObjects& palette, void* popup) {
  if (popup != nullptr)
    palette.popup_update(popup, static_cast<int16_t>(layer_control_values().depth_method + 1));
}

void sync_attribute_sliders(LegacyPaletteObjects& palette, void* control, int16_t type) {
  if (type != 7 && type != 8) return;
  if (void* slider = palette.attribute_slider(control, type))
    palette.slider_sync_from_value(slider);
}

void reset_layer_attributes_for_tests() {
  g_feather_target = 0;
}
