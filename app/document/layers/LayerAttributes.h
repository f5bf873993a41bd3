// The apply steps of the layer attribute controls: opacity, composite
// method and depth method, feather, shape stroke width and fill, mask view
// mode, the name-and-options setter and the liquid-ink options.
//
// Applying a control value to several floaters always goes: one undo entry
// first, then the per-floater setter over the selected floaters (each saves
// what it changes into that entry), then the document marked changed, then
// one script record for the whole change. A group is never changed itself:
// its leaf layers are. When a document that keeps undo cannot make the
// entry, kAlertUndoFailed is shown and nothing changes.
//
// The current values live in LayerControls.h (layer_control_values); the
// opacity is the "layer-opacity" source of the FloaterOpacity listener.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/LegacyPaletteObjects.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/signals.h"

class cruiser;
namespace Quarn::Brushwerk::DataBinding {
template <typename T>
class DataSource;
}

// Script records, nothing without a script writer. A parameter command:
// header {6, the command's index, 10}, then the 16-bit value.
void record_command_int16(int16_t index, int16_t value);
// A plain record of a type with one value: header {type, 0, 10 or 12},
// then the 16-bit or 32-bit value.
void record_plain_int16(int16_t type, int16_t value);
void record_command_int32(int16_t type, int32_t value);

// --- Opacity ---
// Data source 195 told (current value, 1).
void publish_opacity();
// Pushes one entry (kUndoShapeAttributes, kRecordShapeOpacity), applies the
// current opacity to every selected floater and records it (kRecordOpacity,
// the 16.16 value).
void apply_opacity_to_selected();
// A group passes its leaf layers to itself; a shape gets a shape record
// first; then set_floater_opacity with the current opacity.
void apply_opacity_to_layer(cruiser* floater);

// --- Composite method ---
// False (nothing stored) for a method outside 0..25.
bool set_composite_method_value(int16_t method);
// A composite method was chosen while the simplified sketching interface is
// on: its merge-mode key follows.
inline bw::signals::Signal<int16_t> simplified_composite_method_chosen{
    "simplified_composite_method_chosen"};
void set_layer_composite_method(int16_t method);
void apply_composite_method();
void apply_shape_composite_method();
void apply_composite_to_shape(cruiser* floater);
int16_t current_composite_method();
int16_t current_shape_composite_method();
int16_t current_depth_method();
void set_shape_composite_method(int16_t method);

// --- Depth method ---
// False (nothing stored) for a method outside 0..3.
bool set_depth_method_value(int16_t method);
void set_layer_depth_composite_method(int16_t method);
void apply_depth_composite_method();

// --- Feather ---
// 0: the current pixel layer; 1: the document's selection.
void set_feather_target(int16_t target);
void publish_feather();
void set_feather_control(int32_t value);
void apply_feather();

// --- Stroke width and fill ---
void publish_stroke_width();
void apply_stroke_width_to_selected();
void apply_stroke_width_to_shape(cruiser* floater);
void set_shape_fill(bool on);

// --- Mask view mode (the script path): value 1..3 ---
// False for a value outside 1..3 or a floater without mask modes.
bool set_mask_view_mode(cruiser* floater, int16_t value);

// Renames the floater; when (top, left) is not (0, 0) or the method differs
// from a pixel, watercolour or liquid-ink floater's own, the floater is
// moved down by top and right by left and takes the method. Undoable: one
// entry (kUndoLayerAttributes) for the name and position, a second
// (kUndoCompositeMethod) for a new
// method. False, with nothing changed, when a document that keeps undo
// could not make them.
// With `link`, the floater also takes its link text and image-map bits
// (kFloaterMapBits), which the same entry gives back.
struct LayerMapLink {
  TVXStringUTF8 url;
  uint32_t map_flags = 0;
};
bool set_layer_name_and_options(cruiser* floater, const TVXStringUTF8& name, int16_t top,
                                int16_t left, int16_t method, const LayerMapLink* link = nullptr);

// The current liquid-ink layer's threshold and amount, then reshaded over
// its whole area. False when the current floater is no liquid-ink layer.
bool set_liquid_ink_options(float threshold, float amount);

// --- The layer palette's legacy controls ---
// The palette calls these with its own objects; nothing is bound or shown
// for a null control or pop-up.

// The opacity control follows the "layer-opacity" source (a change made
// through it applies the opacity to the selected floaters); the feather
// and stroke-width controls point at the current values.
void bind_opacity_control(LegacyPaletteObjects& palette, void* control);
void bind_feather_control(LegacyPaletteObjects& palette, void* control);
void bind_stroke_width_control(LegacyPaletteObjects& palette, void* control);
// The composite-method pop-up shows item method + 1, the depth pop-up item
// depth method + 1.
void update_composite_method_popup(LegacyPaletteObjects& palette, void* popup);
void update_depth_method_popup(LegacyPaletteObjects& palette, void* popup);
// For control types 7 and 8 the matching attribute slider of the palette is
// redrawn from its bound value; other types do nothing.
void sync_attribute_sliders(LegacyPaletteObjects& palette, void* control, int16_t type);

// The feather target back to 0 (tests).
void reset_layer_attributes_for_tests();
