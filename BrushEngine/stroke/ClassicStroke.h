// The classic stroke path: setting a stroke up from the current variant and
// the picture it paints on (begin_dab_stroke), and advancing it sample by
// sample (stroke_to_point), placing classic dabs at even spacing along the
// stroke or handing the stroke to the current brush model, the rake or an
// installed stroke callback.
//
// Spacing: a dab is placed every s = dab size x advance, measured along the
// stroke under the stroke transform (a squeezed, rotated dab is spaced by its
// extent along the direction of travel), and never less than the variant's
// "min-advance". The first dab sits on the first sample, the second one full
// spacing after it; what is left of a segment carries over to the next.
// Positions and distances are 16.16 pixels of the painted picture.
//
// Main thread only: one stroke is painted at a time; its state is the
// caller's paint context. The dab plots may open parallel regions of their
// own.
#pragma once

#include <cstdint>

#include "BrushEngine/host/PaintContext.h"
#include "BrushEngine/host/StrokeRecords.h"

struct brush_variant;

// The variant's dab transform {cos t, h sin t, -sin t, h cos t} (t the base
// angle, h the thinness, each entry from its single-precision value by the
// truncating 16.16 rule): the stroke transform at stroke start.
void variant_dab_transform(const brush_variant& v, int32_t out[4]);

// True when a classic variant bends a deformable dab brush: no stroke
// callback installed, a dab-type below 5, the DeformableBrush behaviour flag
// and the host's straight-line draw style off. Such a stroke's samples are
// moved onto the tip of a simulated bristle (DeformableDabBrush.h) from
// begin_dab_stroke to finish_stroke, so its dabs follow the tip.
bool uses_deformable_dab_brush(const paint_context& paint);

// Sets the stroke up from the context's variant, picture and canvas, fills
// the dab state, prepares the wet planes of the digital-wet and marker
// methods and the stroke's undo, and paints the first dab (or hands the
// stroke to a callback, a brush model or the rake). Nothing happens without
// a variant. `position` is the driver's record of the call (offsets,
// strands), or null.
void begin_dab_stroke(paint_context& paint, stroke_point* first, stroke_context* position,
                      nozzle_info* nozzle, uint8_t model_flag);
// Continues the stroke to the next sample. A sample where the last one was
// paints nothing unless the variant deposits continuously in time (then one
// dab at the last position).
void stroke_to_point(paint_context& paint, stroke_point* sample, stroke_context* position,
                     nozzle_info* nozzle, uint8_t model_flag);
