// Flipping the whole document or the current target: Canvas > Flip Horizontal and Flip Vertical
// (effect entry points "flip_canvas_horizontal" and "flip_canvas_vertical",
// records "flip_canvas_horizontal" 337 and "flip_canvas_vertical" 338) and
// the half turn of Canvas > 180.
//
// The canvas's colour, depth and wet planes are mirrored with every canvas
// pixel keeping its selection byte in place; every pixel layer is mirrored
// whole (transparency too) and moves to the mirrored place, with its layer
// mask; shapes mirror their points, groups their members; the document's
// mask channels, the friskets and the composition grids mirror with them.
// All of it is one undo step (kUndoWholePicture3) that gives back every
// plane byte for byte.
//
// The half turn is both mirrors in one pass, so that the undo step keeps one
// snapshot of each picture: the menu's first step ("flip_canvas_horizontal"
// with 1) makes the whole turn, its second ("flip_canvas_vertical" with 1)
// finds it made, and the last records it as a rotation by 180 degrees.
//
// Layers that draw themselves are turned into pixels first (the user is
// asked when `interactive`); text, watercolour, liquid-ink and reference
// layers are refused before anything changes.
//
// Main thread only.
#pragma once

#include "app/services/Status.h"

namespace fximage {

// Cancelled when the user refused a conversion or cancelled the progress;
// nothing changes and nothing is recorded then.
Status flip_document(bool horizontal, bool vertical, bool interactive);

// Image > Orientation > Flip Horizontal and Flip Vertical (entry points
// "flip_horizontal_command" and "flip_vertical_command", records
// "flip_horizontal" 46 and "flip_vertical" 45): the mask being edited
// inside the target; else the selected layers, each inside its own bounds
// (shapes together about their combined bounds' centre); else the whole
// canvas as a canvas flip does it, without moving the layers. A selection
// on the canvas is first lifted into a layer of its own (its own undo
// step), which then flips. One undo step; recorded unless cancelled.
Status flip_target(bool horizontal, bool replaying);

void register_flip_document();
void reset_flip_document_for_tests();

}  // namespace fximage
