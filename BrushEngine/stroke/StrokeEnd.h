// The end of every brush engine stroke, classic or brush model.
//
// finish_stroke resets the point smoother, then lets an installed end
// callback finish the stroke; or, for a brush-model variant (dab-type 5 and
// up), asks the current model for the rectangle it changed and reports it
// as the stroke's final damage; or, for a marker pen on a picture with a
// wet-area record, merges the marker plane into the picture.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "BrushEngine/host/PaintContext.h"

// Ends the stroke of `paint`.
void finish_stroke(paint_context& paint);
// The classic path's end: the marker plane of a marker pen stroke.
void finish_marker_stroke(const paint_context& paint);

void reset_stroke_end_for_tests();
