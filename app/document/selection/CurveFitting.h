// The outline-to-curve fitter: a frisket's polygon (16.16 points, the last
// repeating the first) becomes a closed chain of cubic Bézier segments in
// its control points, one ShapeControlPoint per segment.
//
// The polygon is first simplified (points within 1/16 pixel of the next,
// and exactly collinear middle points, go), then each point is classed:
// key points start or end a straight segment (a side longer than a sixth of
// width + height, or a kink between two deviating neighbours), corners break
// the curve, and inflections and x / y extremes end a span. Each stretch
// between breaks is fitted by trying every interior point as the point the
// curve should pass near at t = 1/2 and keeping the handle lengths with the
// smallest error; a span whose best error exceeds 1.5 pixels, whose total
// turn exceeds a quarter circle, or whose handles overshoot the chord is
// split in two and fitted again. The candidate loop is linear in the span,
// so a fit costs O(n log n) for well-spread outlines.
//
// Directions, dot and cross products are single precision (stored back as
// doubles) and positions and lengths double, so a fit is the same on every
// machine built without contraction. Strict mode (the outline widening)
// makes key points only of deviations of at least 2 pixels on both sides.
// Main thread only.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

class canvas;
struct frisket;

// Fits the frisket and, recursively, its children (always in normal mode).
// A group's own points are not fitted, only its members. On success the
// frisket's control points are the curve, its flags gain active, curved and
// closed (the flattened flag is cleared) and its bounds are the curve's.
// When memory runs out the frisket keeps no curve and the out-of-memory
// mark below is set. `document` (may be null) is redrawn where the curve
// lies when a view shows it.
void fit_frisket_curves(frisket* f, canvas* document, bool strict);

// Fits the frisket's own polygon only, its children as they are: for a
// caller that has fitted each child itself (the outline widening fits every
// hole in strict mode as it offsets it).
void fit_frisket_outline(frisket* f, canvas* document, bool strict);

// The mark set by a fit that ran out of memory, kept until cleared; the
// conversion commands report it once as alert 11.
bool curve_fit_ran_out_of_memory();
void clear_curve_fit_out_of_memory();

// Only the simplification step, for the fitter's callers that need the
// points as the fit will see them: 1/16-pixel neighbours and exactly
// collinear middle points removed, the closing repeat kept equal to the
// first point.
void simplify_frisket_points(frisket* f);

// The bounds {left, top, right, bottom} (16.16) of every anchor and control
// point of the curve; false (the rectangle untouched) without control
// points.
bool compute_curve_bounds(const frisket* f, IntRect* out);

void reset_curve_fitting_for_tests();
