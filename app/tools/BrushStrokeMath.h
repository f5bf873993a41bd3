// The arithmetic of the brush tool's freehand stroke and straight lines,
// kept apart from the tool so that each rule is testable on its own:
//
// - what a click means (the stroke mode) from its modifier keys;
// - damping: a new sample is pulled towards the previous one;
// - sub-sampling: four points on the Catmull-Rom span between the middle
//   two of the last four samples, bearing and rotation going the shorter
//   way round the turn;
// - the shift constraint of a freehand stroke (an angle snapped to the
//   multiples of 45 degrees, every point projected onto its line) and of a
//   straight line's rubber band (the offset made horizontal, vertical or
//   diagonal by a table of 16.16 angles);
// - picking the nearest of a few marked points.
//
// Positions are 16.16 pixels; pressure, tilt and wheel 16.16 fractions of
// 0 .. 1.0; bearing and rotation 16.16 fractions of a turn.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "rip/GeometryTypes.h"

namespace Quarn::Brushwerk::Tools {

// What a brush-tool click does.
enum BrushStrokeMode : int16_t {
  kStrokePaint = 0,
  kStrokeTemporaryTool = 1,  // a command click: the temporary tool rule
  kStrokeSampleColour = 2,
  kStrokeInteractiveSize = 3,
  kStrokeCloneSourcePoint = 4,
  kStrokeCloneDestinationPoint = 5,
};

struct StrokeModeInputs {
  uint32_t modifiers = 0;          // kModifier... bits (other bits are ignored)
  bool variant_clones = false;     // clone-sample on, or the clone method
  bool rubber_stamp = false;       // the tool is the rubber stamp
  bool event_delegate = false;     // an effect dialog takes the view's clicks
  bool autopaint_presets = false;  // the "AutoPaintingPresets" feature is on
};
BrushStrokeMode brush_stroke_mode(const StrokeModeInputs& in);
// The variant takes its colour from the clone source: clone-sample on, or
// the clone method (pen type 5). False for no variant.
bool variant_clones_colour(const brush_variant* v);

// The 16.16 damping factor of a variant's damping: the value itself below
// 1.0, else 0.96875.
int32_t stroke_damping_factor(float damping);
// new <- new + f (previous - new) for x and y, truncated towards zero.
void damp_stroke_sample(stroke_point* sample, const stroke_point& previous, int32_t factor);

// The four points at t = 0, 0.25, 0.5 and 0.75 of the span from p[1] to
// p[2] (p oldest first).
void subsample_stroke_span(const stroke_point p[4], stroke_point out[4]);

// The snapped angle (radians) of a shift-constrained stroke for a movement
// at `angle` = atan2(-dy, dx).
double snap_constrain_angle(double angle);
// The point projected onto the line through `start` at `angle` (radians,
// y growing downwards).
void project_onto_constrain_line(stroke_point* point, const stroke_point& start, double angle);

// A straight line's rubber-band offset (view pixels, dy growing downwards)
// made horizontal, vertical or diagonal. An offset with a zero component or
// already diagonal is left as it is.
void constrain_line_offset(int32_t* dx, int32_t* dy);

// The index of the point nearest to `where` at most `limit` pixels away
// (distances truncated to whole pixels; on equal distances the later point
// wins); -1 for none.
int32_t pick_nearest_point(const QDPoint* points, int32_t count, QDPoint where, int32_t limit);

// trunc(x * 65536 + 0.5): the conversion of reals to 16.16 the stroke
// points use (truncating towards zero after the add).
int32_t stroke_fixed(double x);

}  // namespace Quarn::Brushwerk::Tools
