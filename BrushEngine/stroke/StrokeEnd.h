// The end of every brush engine stroke, classic or brush model, and the
// engine's point smoother.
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

// A moving average over the last 25 values: the stylus tilt that picks the
// pen grid's tilt step. The first 25 values after a reset pass through
// unchanged; from the 26th on, Add returns the mean of the window.
class PointSmoother {
 public:
  static constexpr int kWindow = 25;

  PointSmoother() { Reset(); }
  void Reset();
  double Add(double x);
  int32_t count() const { return count_; }

 private:
  double values_[kWindow];  // oldest first
  int32_t count_ = 0;
};

// The engine's one smoother (made on first use).
PointSmoother& point_smoother();

// Ends the stroke of `paint`.
void finish_stroke(paint_context& paint);
// The classic path's end: the marker plane of a marker pen stroke.
void finish_marker_stroke(const paint_context& paint);

void reset_stroke_end_for_tests();
