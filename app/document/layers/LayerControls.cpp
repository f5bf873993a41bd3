#include "app/document/layers/LayerControls.h"

#include <cstring>
#include <iterator>

#include "app/document/layers/LayerQueries.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ToolModes.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/BrushSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/selection/FrisketRaster.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"

using namespace bw::scriptcore;

namespace {

LayerControlValues g_controls;

void enable_source(bool enabled, int32_t id) {
  enable_data_source(enabled, id, true);
}

// Pushes an entry and stores the floater's old values in it. False when no
// entry could be made for a document that keeps undo: the change must not
// happen then, or it could not be undone. A document with undo switched
// off changes without an entry.
bool push_floater_undo(canvas* document, int16_t kind, int16_t operation, cruiser* f, int32_t first,
                       int32_t second) {
  base_undo_stack_entry* entry = push_undo_entry_for_layers(document, kind, operation, 0);
  if (entry != nullptr) {
    save_floater_values(entry, f, first, second);
    return true;
  }
  return document != nullptr && document->undo_disabled != 0;
}

bool has_mask_modes(const cruiser* f) {
  return f->kind != kFloaterGroup && f->kind != kFloaterShape && f->kind != kFloaterText;
}

void load_mask_cleared() {
  g_controls.mask_available = 0;
  g_controls.mask_shown = 0;
  g_controls.mask_view_mode = 1;
  g_controls.transparency = 1;
}

void load_transparency(const layer* l) {
  g_controls.transparency =
      static_cast<int16_t>(tri_state(l->masking_options[0] != 0, l->masking_options[1] == 0) + 1);
}

void update_caution_and_shapes(cruiser* floater) {
  layer_controls_updated(floater);
  brush_caution_changed();
}

void write_record_header(int16_t type, int16_t flags, int32_t length) {
  write_script_record_header(type, flags, length);
}

}  // namespace

LayerControlValues& layer_control_values() {
  return g_controls;
}
void reset_layer_control_values_for_tests() {
  g_controls = LayerControlValues{};
}

int16_t tri_state(bool a, bool b) {
  return !a ? 0 : (b ? 1 : 2);
}

bool mask_mode_to_flags(int16_t choice, uint8_t* a, uint8_t* b) {
  // The inverse of tri_state, by choice.
  static constexpr struct { uint8_t a, b; } kFlags[] = {{0, 0}, {1, 1}, {1, 0}};
  if (choice < 0 || choice >= int16_t(std::size(kFlags))) return false;
  *a = kFlags[choice].a;
  *b = kFlags[choice].b;
  return true;
}

uint8_t floater_mask_enabled(const cruiser* f) {
  return f->mask_enabled;
}
uint8_t floater_mask_shown(const cruiser* f) {
  return f->mask_only_view;
}
void set_floater_mask_flags(cruiser* f, uint8_t a, uint8_t b) {
  f->mask_enabled = a;
  f->mask_only_view = b;
}

void set_opacity_control(int32_t value) {
  FloaterOpacity& o = document_data_sources().opacity;
  const uint8_t old = o.suspended;
  o.suspended = 1;
  o.source.SetValue(value);
  o.suspended = old;
  notify_layer_data_source(kSourceFloaterOpacity, value, 0);
}

void publish_layer_opacity(int32_t opacity) {
  set_opacity_control(opacity);
  set_layer_data_source(kSourceFloaterOpacity, opacity);
}

void apply_exchanged_opacity(cruiser* floater) {
  auto* l = dynamic_cast<layer*>(floater);
  if (l == nullptr) return;
  canvas* document = get_current_picture();
  invalidate_floater(document, floater);
  // The controls show the current floater's opacity, not another's.
  if (document != nullptr && document->current_floater == floater)
    publish_layer_opacity(l->layer_opacity);
}

int32_t opacity_control() {
  return document_data_sources().opacity.source.GetValue();
}

void set_stroke_width_control(int32_t width) {
  g_controls.stroke_width = width;
  notify_layer_data_source(kSourceShapeStrokeWidth, width, 0);
}

// --- The refresh ---

void update_layer_commands(bool refresh_list) {
  autopaint_availability_changed();
  if (g_controls.update_suppressed != 0) return;
  canvas* document = get_current_picture();
  cruiser* f = document != nullptr ? document->current_floater : nullptr;
  const bool enabled =
      f != nullptr && f->kind != kFloaterText && get_current_tool_id() != kToolTransform;
  for (int32_t id :
       {kSourcePreserveTransparency, kSourcePickUpUnderlyingColor, kSourceFloaterCompositeDepth,
        kSourceFloaterCompositeMethod, kSourceFloaterOpacity})
    enable_source(enabled, id);
  document_data_sources().layer_selected.SetValue(f != nullptr);

  if (f == nullptr) {
    g_controls.composite_method = 0;
    g_controls.depth_method = 0;
    set_opacity_control(65535);
    g_controls.stroke_width = 0;
    g_controls.feather = 0;
    load_mask_cleared();
    set_layer_data_source(kSourceFloaterMaskViewMode, 0);
    set_layer_data_source(kSourceFloaterCompositeMethod, 0);
    set_layer_data_source(kSourceFloaterCompositeDepth, 0);
    set_layer_data_source(kSourceFloaterOpacity, opacity_control());
    if (refresh_list) notify_layers_changed();
    update_caution_and_shapes(nullptr);
    return;
  }

  set_layer_data_source(kSourceToggleFloaterLock, (f->flags & kFloaterLocked) != 0 ? 1 : 0);
  switch (f->kind) {
    case kFloaterGroup:
      g_controls.composite_method = 0;
      g_controls.depth_method = 0;
      set_layer_data_source(kSourceFloaterCompositeMethod, 0);
      set_layer_data_source(kSourceFloaterCompositeDepth, 0);
      set_opacity_control(65535);
      set_layer_data_source(kSourceFloaterOpacity, 65535);
      g_controls.stroke_width = 0;
      g_controls.feather = 0;
      load_mask_cleared();
      break;
    case kFloaterShape: {
      auto* s = static_cast<shape*>(f);
      const int16_t method =
          static_cast<int16_t>((f->flags & kShapeMethodMask) >> kShapeMethodShift);
      g_controls.composite_method = method;
      g_controls.shape_composite_method = method;
      set_layer_data_source(kSourceFloaterCompositeMethod, method);
      g_controls.depth_method = 0;
      set_layer_data_source(kSourceFloaterCompositeDepth, 0);
      set_opacity_control(s->fill_opacity);
      set_layer_data_source(kSourceFloaterOpacity, s->fill_opacity);
      g_controls.stroke_width = s->stroke_width;
      g_controls.feather = 0;
      load_mask_cleared();
      break;
    }
    case kFloaterText:
      text_kind().load_layer_controls(static_cast<text_cruiser*>(f));
      break;
    default: {
      auto* l = dynamic_cast<layer*>(f);
      if (l == nullptr) break;
      set_opacity_control(l->layer_opacity);
      set_layer_data_source(kSourceFloaterOpacity, l->layer_opacity);
      if (l->composite_method >= 0 && l->composite_method <= 25) {
        g_controls.composite_method = l->composite_method;
        set_layer_data_source(kSourceFloaterCompositeMethod, l->composite_method);
      }
      if (l->depth_method >= 0 && l->depth_method <= 3) {
        g_controls.depth_method = l->depth_method;
        set_layer_data_source(kSourceFloaterCompositeDepth, l->depth_method);
      }
      g_controls.feather = l->feather;
      load_transparency(l);
      if (is_pixel_kind(f)) {
        g_controls.mask_available = 1;
        g_controls.mask_shown = floater_mask_shown(f);
        g_controls.mask_view_mode = static_cast<int16_t>(
            tri_state(floater_mask_enabled(f) != 0, floater_mask_shown(f) != 0) + 1);
        if (f->kind != kFloaterPixel) enable_source(false, kSourcePreserveTransparency);
      }
      break;
    }
  }

  layer_controls_updated(f);
  set_layer_data_source(kSourceFloaterMaskViewMode, sync_mask_mode_control());
  if (refresh_list) {
    notify_layers_changed();
  } else {
    layer_info_changed();
  }
  brush_caution_changed();
}

void notify_layers_changed() {
  clamp_list_scroll();
  notify_data_source_flag(kSourceFloaterList, false);
  layer_info_changed();
  canvas* document = get_current_picture();
  cruiser* first_shape = nullptr;
  const bool has_shape = document != nullptr && find_first_shape(document, &first_shape);
  const bool draw_style = tool_modes().brush_draw_style;
  const bool align = has_shape && !draw_style;
  enable_source(align, kSourceToggleAlignToPath);
  if (!align) set_layer_data_source(kSourceToggleAlignToPath, 0);
  layer_list_changed(has_shape);
}

// --- Setters ---

void set_floater_opacity(cruiser* floater, int32_t value) {
  if (floater == nullptr) return;
  if (value != opacity_control()) set_opacity_control(value);
  if (floater->kind == kFloaterGroup || floater->kind == kFloaterText) return;
  const int32_t control = opacity_control();
  const uint16_t stored =
      static_cast<uint16_t>(control >= 65536 ? 65535 : (control < 0 ? 0 : control));
  canvas* document = get_current_picture();
  if (floater->kind == kFloaterShape) {
    static_cast<shape*>(floater)->fill_opacity = stored;
  } else {
    auto* l = dynamic_cast<layer*>(floater);
    if (l == nullptr) return;
    if (!push_floater_undo(document, kUndoLayerOpacity, kRecordOpacity, floater, l->layer_opacity,
                           0)) {
      show_document_alert(kAlertUndoFailed);
      return;
    }
    l->layer_opacity = stored;
  }
  invalidate_floater(document, floater);
  mark_document_changed(document);
}

bool set_floater_feather(cruiser* floater, int32_t feather, bool with_undo) {
  auto* p = dynamic_cast<picture*>(floater);
  if (p == nullptr) return false;
  if (p->friskets.next == nullptr || p->friskets.next == &p->friskets) {
    show_document_alert(kAlertFeatherRefused);
    notify_layer_data_source(kSourceFloaterFeather, g_controls.feather, 1);
    return false;
  }
  canvas* document = get_current_picture();
  if (with_undo &&
      !push_floater_undo(document, kUndoLayerFeather, kRecordFeather, floater, p->feather, 0)) {
    show_document_alert(kAlertUndoFailed);
    notify_layer_data_source(kSourceFloaterFeather, g_controls.feather, 1);
    return false;
  }
  p->feathered = 1;
  p->feather = feather;
  set_frisket_feather(p, feather);
  render_friskets_to_mask(floater);
  set_document_cursor(kArrowCursor);
  invalidate_floater(document, floater);
  mark_document_changed(document);
  return true;
}

void set_shape_stroke_width(cruiser* floater, int32_t width) {
  if (width != g_controls.stroke_width) {
    g_controls.stroke_width = width;
    // A 16.16 cell: a short value would keep only the fraction's 16 bits.
    notify_layer_data_source(kSourceShapeStrokeWidth, width, 1);
  }
  if (floater == nullptr) return;
  canvas* document = get_current_picture();
  if (floater->kind == kFloaterShape) {
    auto* s = static_cast<shape*>(floater);
    shape_layer_invalidated(s);
    s->stroke_width = g_controls.stroke_width;
    if (s->stroke_width >= 1)
      s->flags |= kFloaterShapeStroked;
    else
      s->flags &= ~kFloaterShapeStroked;
    shape_kind().compute_bounds(s);
  }
  invalidate_floater(document, floater);
  mark_document_changed(document);
}

void set_shape_filled(cruiser* floater) {
  if (floater == nullptr || floater->kind != kFloaterShape) return;
  auto* s = static_cast<shape*>(floater);
  shape_layer_invalidated(s);
  shape_kind().new_undo_record(s);
  if (g_controls.shape_fill != 0)
    s->flags |= kFloaterShapeFilled;
  else
    s->flags &= ~kFloaterShapeFilled;
  canvas* document = get_current_picture();
  if (document != nullptr && document->current_floater != nullptr)
    invalidate_floater(document, document->current_floater);
}

void set_floater_mask_mode(int16_t choice) {
  g_controls.mask_view_mode = static_cast<int16_t>(choice + 1);
  canvas* document = get_current_picture();
  cruiser* f = document != nullptr ? document->current_floater : nullptr;
  if (f == nullptr || !has_mask_modes(f)) return;
  uint8_t a = floater_mask_enabled(f), b = floater_mask_shown(f);
  if (!mask_mode_to_flags(choice, &a, &b)) return;
  if (!push_floater_undo(document, kUndoLayerMasking, kRecordMaskMode, f, floater_mask_enabled(f),
                         floater_mask_shown(f))) {
    show_document_alert(kAlertUndoFailed);
    return;
  }
  set_floater_mask_flags(f, a, b);
  invalidate_floater(document, f);
  mark_document_changed(document);
  record_mask_mode(1, g_controls.mask_view_mode);
}

int16_t sync_mask_mode_control() {
  canvas* document = get_current_picture();
  cruiser* f = document != nullptr ? document->current_floater : nullptr;
  if (f == nullptr || !has_mask_modes(f)) return 0;
  g_controls.mask_flags[0] = floater_mask_enabled(f);
  g_controls.mask_flags[1] = floater_mask_shown(f);
  const int16_t t = tri_state(g_controls.mask_flags[0] != 0, g_controls.mask_flags[1] != 0);
  g_controls.mask_view_mode = static_cast<int16_t>(t + 1);
  return t;
}

void record_mask_mode(int16_t item, int16_t value) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_record_header(kRecordMaskMode, item, 10);
  write(&value, 2, 1);
}
