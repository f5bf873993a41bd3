// The stroke and fill of shapes as the property bar, the four shape colour
// selectors and the colour picker change them outside the attributes
// dialog. Which shapes a change reaches follows the current tool: with a
// shape-editing tool (direct selection 16 and 34, scissors 17, add point 18,
// remove point 19, corner point 20) the selected shapes of the current
// document, with a shape-drawing tool (pen 11, quick curve 12, rectangle 13,
// oval 14) the defaults for new shapes; with any other tool nothing.
//
// The values go out through numbered data sources: 302 "Shape Fill", 367 to
// 370 the selected shapes' stroke, fill and their colour wells, 371 to 374
// the defaults'. Main thread only.
#pragma once

#include <cstdint>

class cruiser;

// Numbered data sources of the property bar.
inline constexpr int32_t kSourcePBShapeFillFlag = 302;
inline constexpr int32_t kSourcePBShapeStroke = 367;
inline constexpr int32_t kSourcePBShapeFill = 368;
inline constexpr int32_t kSourcePBShapeStrokeColour = 369;
inline constexpr int32_t kSourcePBShapeFillColour = 370;
inline constexpr int32_t kSourcePBDefaultShapeStroke = 371;
inline constexpr int32_t kSourcePBDefaultShapeFill = 372;
inline constexpr int32_t kSourcePBDefaultShapeStrokeColour = 373;
inline constexpr int32_t kSourcePBDefaultShapeFillColour = 374;

// --- The selected shapes. Each sets the pending value; with a current
// document it also goes to the selected shapes (groups entered) and is
// published. Colours are packed 0xRRGGBB.
void set_selected_shapes_stroked(bool on);
void set_selected_shapes_filled(bool on);
void set_selected_shapes_stroke_colour(uint32_t colour);
void set_selected_shapes_fill_colour(uint32_t colour);
uint32_t pending_stroke_colour();
uint32_t pending_fill_colour();
bool pending_stroked();
bool pending_filled();
// Gathers the attributes of `layer` alone, or without one those of the
// selected layers of the current document, and shows them: with no shape
// among them the controls of 367 to 370 are disabled, otherwise enabled,
// 367 and 368 published and the colour wells told to read again.
void publish_shape_attribute_state(cruiser* layer);

// --- The defaults for new shapes. Filled and stroked go to the default
// shape with the rectangle or oval tool current, to the pen bits of the
// shape settings (fill: bits 0 and 2, stroke: bits 1 and 3) with the pen or
// the quick curve, nowhere with any other tool; their source is published
// either way. The settings keep a copy of what the default shape gets, so
// that it is saved with them.
void set_default_filled(bool on);
void set_default_stroked(bool on);
void set_default_fill_colour(uint32_t colour);
void set_default_stroke_colour(uint32_t colour);
// The default shape's filled and stroked bits.
bool default_shape_filled();
bool default_shape_stroked();
// Whether new pen and quick-curve paths are filled (either fill bit of the
// settings) and stroked (either stroke bit).
bool pen_tool_fills();
bool pen_tool_strokes();
// 371 and 372 from the default shape (rectangle, oval) or the pen bits (pen,
// quick curve), neither for another tool; then the default colour wells are
// told to read again.
void publish_default_shape_attributes();
// The default colours from the colour picker's shape slots (kept when no
// picker supplies them), then filled and not stroked for the rectangle and
// oval tools, stroked and not filled for the pen and the quick curve.
void reset_shape_defaults();

// --- The colour picker's colours as they change: the primary colour is the
// stroke, the secondary colour the fill, of the defaults or of the selected
// shapes as the current tool says.
void on_primary_colour_changed(uint32_t colour);
void on_secondary_colour_changed(uint32_t colour);

// The colour picker's shape colour slots, which the colour area above
// supplies from its install function: the picker's primary colour is the
// stroke's, its secondary colour the fill's. `set` gives the picker both,
// `edits_fill` tells whether it edits the secondary one and `edit` chooses.
struct ShapeColourSlots {
  uint32_t (*stroke)() = nullptr;
  uint32_t (*fill)() = nullptr;
  void (*set)(uint32_t stroke, uint32_t fill) = nullptr;
  bool (*edits_fill)() = nullptr;
  void (*edit)(bool fill) = nullptr;
};
void set_shape_colour_slots(const ShapeColourSlots& slots);

// The shapes' own changes of the picker. They do not come back through
// on_primary_colour_changed and on_secondary_colour_changed as changes of the
// defaults or of the selected shapes. Nothing happens without a picker.
void push_shape_colours_to_picker(uint32_t stroke, uint32_t fill);
bool picker_edits_fill();
void picker_edit(bool fill);
uint32_t picker_stroke_colour();
uint32_t picker_fill_colour();

// While a listener is set (the attributes dialog holds the picker), the
// picker's colour changes go to it instead of the defaults or the selected
// shapes. Null takes it away.
using PickerColourListener = void (*)(bool fill, uint32_t colour);
void set_picker_colour_listener(PickerColourListener listener);

// The property bar's four check boxes ("Toggle PB Shape Stroke", "Toggle PB
// Shape Fill", "Toggle PB Default Shape Stroke", "Toggle PB Default Shape
// Fill") run the setters above with their state.
void register_shape_property_bar_controls();
// The tool choice and the layer-control refresh republish the values.
void connect_shape_property_bar();
void reset_shape_property_bar_for_tests();
