// A shape layer's stroke and fill as the stroker sees them: its outline (its
// own path and every compound member's) walked in picture coordinates,
// flattened at the tolerance of the purpose (stroke_flatness) and handed
// point by point to one ShapeStroker, with the stroke style read from the
// shape (width, cap and join, miter limit, the even-odd bit of its flags).
//
// Main thread only, never inside an OpenMP region: the walks use the shared
// flattening buffers.
#pragma once

#include <cstdint>

#include "app/document/selectionops/ShapeStroke.h"
#include "app/services/Status.h"
#include "rip/AffineTransform.h"
#include "rip/GeometryTypes.h"
#include "rip/Lists.h"

class shape;

// What the stroker reads of the shape.
StrokeStyle shape_stroke_style(const shape* s);

// The extent of every offset point of the stroke (tolerance 4 pixels) into
// {left, top, right, bottom}, 16.16; true when the shape has no segment
// (the stroker's empty accumulator is left).
bool stroke_bounds(shape* s, int32_t bounds[4]);
// Whether the point (16.16 picture) lies on the shape's stroke (tolerance
// 1 pixel), by the shape's fill rule.
bool point_on_stroke(LongPoint p, shape* s);
// Whether the point lies in the area the shape fills (tolerance 1 pixel):
// each path counts its crossings by its own fill rule (an open path closed
// back to its start), and the paths' answers combine over the compound
// members as the containment walk does.
bool point_in_shape(LongPoint p, shape* s);
// Appends the friskets of the shape's stroke (tolerance 0.25 pixel) to `to`;
// a failure leaves `to` as it was and says why.
Status stroke_to_friskets(shape* s, ListLinks* to);
// Draws both offset outlines through the sink (tolerance 0.25 pixel), each
// point mapped through `transform`.
void draw_stroke_outline(shape* s, const fixed_xform& transform, const StrokeLineSink& sink);
