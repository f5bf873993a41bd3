// The classic dab stroke's deformable brush: for a classic variant with the
// DeformableBrush flag (uses_deformable_dab_brush, ClassicStroke.h) the
// stroke's samples are handed to a CDeformableBitmapBrush, which bends one
// simulated bristle under the pen and writes its tip back into the sample,
// so the dabs follow the tip rather than the pen.
//
// The classic stroke calls create at its first sample, feed at every later
// sample (before spacing the dabs) and release at its end. One brush exists
// at a time, on the thread that paints the stroke.
#pragma once

struct stroke_point;

// Builds the brush from the current variant (its dab type, "oil-profile" and
// seven deformable values) and feeds it `first` as the stroke's first point
// (no angle smoothing). A brush still held from an unfinished stroke is
// released first. Without a current variant nothing is built and `first`
// is left as it is.
void create_deformable_dab_brush(stroke_point* first);
// Moves the bristle to the sample and writes the tip's position into its x
// and y; nothing without a brush.
void feed_deformable_dab_brush(stroke_point* point);
// Releases the brush (nothing when none is held).
void release_deformable_dab_brush();
bool deformable_dab_brush_held();

void reset_deformable_dab_brush_for_tests();
