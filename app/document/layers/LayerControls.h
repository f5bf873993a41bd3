// The layer attribute controls (composite method and depth, opacity,
// feather, mask view mode, the transparency option, shape stroke width and
// fill): their current values, the refresh that loads them from the current
// floater (update_layer_commands), and the per-floater setters that the
// apply steps and the script commands call.
//
// Controls are published as numbered data sources through the application
// services; the opacity control is the "layer-opacity" source of the
// FloaterOpacity listener (DocumentDataSources.h).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/DocumentAlerts.h"
#include "platform/os/signals.h"

class cruiser;
class shape;

// What the brush caution (the current brush cannot paint as it should on
// the current layer with its composite method) depends on may have
// changed: the current layer, its composite method or kind, or the brush's
// method (the brush library emits it too).
inline bw::signals::Signal<> brush_caution_changed{"brush_caution_changed"};

// Numbered data sources of the layer controls.
enum : int32_t {
  kSourceFloaterCompositeDepth = 185,
  kSourceFloaterCompositeMethod = 186,
  kSourceFloaterFeather = 188,
  kSourceFloaterList = 192,
  kSourceFloaterMaskViewMode = 193,
  kSourceFloaterOpacity = 195,
  kSourcePickUpUnderlyingColor = 274,
  kSourcePreserveTransparency = 279,
  kSourceShapeFill = 302,
  kSourceShapeStrokeWidth = 304,
  kSourceToggleFloaterLock = 389,
  kSourceToggleAlignToPath = 396,
};

constexpr int16_t kToolTransform = 3;

// The current control values (one set for the application).
struct LayerControlValues {
  int16_t composite_method = 0;
  int16_t shape_composite_method = 0;
  int16_t depth_method = 0;
  int32_t feather = 0;       // 16.16
  int32_t stroke_width = 0;  // 16.16
  uint8_t shape_fill = 0;
  int16_t mask_view_mode = 1;  // 1..3: the mask-mode choice + 1
  uint8_t mask_available = 0;
  uint8_t mask_shown = 0;
  int16_t transparency = 1;  // tri_state(first flag, not second flag) + 1
  // The shared mask flags (enabled A, shown B) of the current floater.
  uint8_t mask_flags[2] = {0, 0};
  // While set, update_layer_commands stops after its first step.
  uint8_t update_suppressed = 0;
};
LayerControlValues& layer_control_values();
void reset_layer_control_values_for_tests();

// 0 when a is false, else 1 when b is true, else 2.
int16_t tri_state(bool a, bool b);
// Choice 0: A = 0, B = 0; 1: A = 1, B = 1; 2: A = 1, B = 0; other choices
// leave both. True when the choice was one of the three.
bool mask_mode_to_flags(int16_t choice, uint8_t* a, uint8_t* b);

// A floater's mask-mode flags: A enables the layer mask, B shows it.
uint8_t floater_mask_enabled(const cruiser* f);
uint8_t floater_mask_shown(const cruiser* f);
void set_floater_mask_flags(cruiser* f, uint8_t a, uint8_t b);

// The opacity control: the "layer-opacity" value set without applying it,
// then data source 195 told (value, 0).
void set_opacity_control(int32_t value);
int32_t opacity_control();
// The opacity becomes the control's value and is published to data source
// 195, without applying it to any floater.
void publish_layer_opacity(int32_t opacity);
// After Undo or Redo exchanged a layer's opacity: the layer is redrawn and,
// when it is the current floater, its opacity published. Records nothing.
void apply_exchanged_opacity(cruiser* floater);
// The stroke-width control: stored, then data source 304 told (value, 0).
void set_stroke_width_control(int32_t width);

// Loads every control from the current floater after the current floater
// or the layer list changed; with `refresh_list` the layer list is told.
// It first emits autopaint_availability_changed.
void update_layer_commands(bool refresh_list);
// What the underpainting panel and the auto-painting depend on (the current
// layer, the current tool) changed: they check their availability again.
inline bw::signals::Signal<> autopaint_availability_changed{"autopaint_availability_changed"};

// After the layer list of the current picture changed: keeps the list's
// first visible row in range, redraws the list, reports the layer position,
// and enables "Toggle Align to Path" when the document has a shape and the
// brush draw-style flag is clear.
void notify_layers_changed();
// The picture's layer list changed (notify_layers_changed emits it):
// whether it holds a shape layer (the align-to-path option may go off).
inline bw::signals::Signal<bool> layer_list_changed{"layer_list_changed"};

// Per-floater setters.
void set_floater_opacity(cruiser* floater, int32_t value);
// False when refused (kAlertFeatherRefused: the floater has no outline friskets) or
// when no undo entry could be made (kAlertUndoFailed; nothing changes).
bool set_floater_feather(cruiser* floater, int32_t feather, bool with_undo);
void set_shape_stroke_width(cruiser* floater, int32_t width);
// A callback over the selected floaters: a shape's filled flag from the
// shared fill setting, with a shape record in the open undo entry.
void set_shape_filled(cruiser* floater);
void set_floater_mask_mode(int16_t choice);
int16_t sync_mask_mode_control();
// The mask-mode script record: kRecordMaskMode, flags `item`, one 16-bit value.
void record_mask_mode(int16_t item, int16_t value);
