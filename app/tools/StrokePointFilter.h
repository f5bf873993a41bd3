// The stroke point filter between the brush tool's samples and the paint:
// runs of samples that continue a straight line with nearly unchanged
// stylus values are merged, so that the engine paints one long straight
// segment instead of many short ones. A run is closed as soon as the
// direction turns by more than 0.031847 radian, a stylus value changes by
// more than 2 %, or the run grows longer than r x sqrt(boost) (r the
// variant's radius held to 25 .. 100).
//
// Painting goes through the shared stroke (PaintStroke.h): the first point
// starts it, every further point continues it.
//
// Align to path: a point offered with `align` set is moved onto the vector
// path under the stroke (PathAlignment.h); without the shapes area no path
// is ever found and such points are refused.
//
// One filter per process. Main thread only.
#pragma once

#include <cstdint>

#include "BrushEngine/host/StrokeRecords.h"

namespace Quarn::Brushwerk::Tools {

struct StrokePointFilter {
  stroke_point committed;  // the last point painted
  stroke_point run_start;  // the first held point of the run
  stroke_point run_end;    // the newest held point (not painted yet)
  bool pending = false;    // a run is being held
  bool enabled = false;    // points go through the filter
  bool started = false;    // the filtered stroke has begun
};
StrokePointFilter& point_filter_state();

// Path alignment of a point; true when it may be used. With `align` off
// every point may be used as it is.
bool point_filter_begin(stroke_point* point, bool align);
bool point_filter_offer(stroke_point* point, bool align);
bool point_filter_end(stroke_point* point, bool align);

// Starts the filtered stroke with a point (painted at once). False when the
// stroke could not start (no target); nothing is held then.
bool point_filter_start(const stroke_point& point);
// A further point: held while it continues the run, otherwise the run's
// last point is painted and a new run starts with it.
void point_filter_add(const stroke_point& point);
// Paints a held point.
void point_filter_flush();
// Forgets a held point without painting it, and the stroke.
void point_filter_clear();

// True when each stylus value of `point` lies within 2 % of `reference`'s.
bool stroke_samples_alike(const stroke_point& point, const stroke_point& reference);
// True when p2 continues the line p0 -> p1 and the step p1 -> p2 is no
// longer than r x sqrt(boost).
bool continues_straight_run(const stroke_point& p0, const stroke_point& p1, const stroke_point& p2,
                            float radius, float boost);

void reset_point_filter_for_tests();

}  // namespace Quarn::Brushwerk::Tools
