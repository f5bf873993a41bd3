// The two palette controls "Set Shape Fill Color" and "Set Shape Stroke
// Color" (command ids 466 and 467, bound by name to the program rectangles'
// click procedures): a double click gives the selected shapes the default
// shape's fill or stroke colour, undoably (207, 208) and recorded as
// "shape_fill_color" / "shape_stroke_color" (ShapeEditScripts.h). A single
// click changes nothing: a call acts only when it comes within the
// double-click time of the previous one. Main thread only.
#pragma once

#include <cstdint>

// The controls' click: the colour applied only when this call follows the
// previous one by less than the double-click time (unsigned tick
// difference); each call is remembered. Answer 1.
int32_t apply_default_fill_to_shapes();
int32_t apply_default_stroke_to_shapes();

// The work itself, what the recorded commands play: with a current
// document, one undo entry, every selected shape (groups entered) saved and
// given the default colour, redrawn where the colour shows, and the command
// recorded.
void set_selected_shapes_fill_to_default();
void set_selected_shapes_stroke_to_default();

// Binds the two controls' click procedures.
void register_shape_colour_commands();
// Both remembered ticks back to 0.
void reset_shape_colours_for_tests();
