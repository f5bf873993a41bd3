// The layer attributes dialogs, opened by a double click in the Layers list
// and from the Layers menu: 128 for any layer or group, 543 for a
// watercolour layer, 542 for a liquid-ink layer (with its threshold and
// amount).
//
// Items of all three: 1 OK (dimmed while the name is empty), 2 Cancel, 3 the
// name, 4 and 5 the top and left edge in document pixels, 6 the link text,
// 7 whether the layer is a clickable image-map region, 8-10 the region's
// shape (rectangle, oval, polygon: only while 7 is on, the polygon only for
// a shape), 14 the link's label, 18-20 the layer mask's mode (off, on,
// shown: only for a layer that has a mask). Dialog 542 adds 22 the
// threshold and 24 the amount.
//
// OK with a name past 31 characters says so (alert 335) and the dialog
// stays, as it does for a position that is no 16-bit whole number or a
// setting outside its range. Then a changed mask mode is applied with its
// own undo entry, and the name, the move and the link with one entry
// (kUndoLayerAttributes), which records 91 (the move, the composite mode of
// a pixel, watercolour or liquid-ink layer, else 0, and the name). A
// watercolour layer's display and a liquid-ink layer's shading are then
// made again; the liquid-ink dialog also records the two settings (record
// 325). Cancel changes nothing.
//
// Main thread only.
#pragma once

#include <cstdint>

class canvas;
class cruiser;

namespace Quarn::Brushwerk::Menus {

inline constexpr int16_t kLayerAttributesDialog = 128;
inline constexpr int16_t kLiquidInkAttributesDialog = 542;
inline constexpr int16_t kWatercolourAttributesDialog = 543;

// True when the user confirmed and the layer took the change.
bool run_layer_attributes(canvas* document, cruiser* floater);
bool run_watercolor_layer_attributes(canvas* document, cruiser* floater);
bool run_liquid_ink_layer_attributes(canvas* document, cruiser* floater);
// The dialog of the floater's kind (watercolour, liquid ink, else the
// general one).
bool run_attributes_dialog_for(canvas* document, cruiser* floater);

// Binds the entry points "run_layer_attributes",
// "run_watercolor_layer_attributes", "run_liquid_ink_layer_attributes" and
// "liquid_ink_layer_options" (the document and the layer in the arguments).
void register_layer_attribute_dialogs();

}  // namespace Quarn::Brushwerk::Menus
