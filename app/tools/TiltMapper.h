// The tilt curve: a stylus tilt (0 upright .. 1 flat) mapped through the
// current variant's transition thresholds, so that a brush turns from its
// upright to its tilted behaviour between them. The curve is a table of 91
// values (0 to 90 degrees), rebuilt only when the thresholds change.
//
// One mapper per process, created on first use; the brush engine reads it
// through its tilt callback. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

struct brush_variant;

namespace Quarn::Brushwerk::Tools {

class CTiltMapper {
 public:
  static constexpr int32_t kPoints = 91;

  // Builds the curve for the thresholds (radians).
  CTiltMapper(double transition_start, double transition_finish);
  virtual ~CTiltMapper();

  void Rebuild(double transition_start, double transition_finish);
  // The curve at a tilt t in 0 .. 1 (entry round(90 t), held to 0 .. 90),
  // first rebuilt when a threshold of `variant` moved by more than 0.00001.
  double Lookup(double t, const brush_variant* variant);

  int32_t count = kPoints;
  double transition_start = -1.0;
  double transition_finish = -1.0;
  // The transition's width on the 0 .. 1 scale the curve was built with.
  double width = 0.0;
  std::vector<double> curve;
};

CTiltMapper& tilt_mapper();
// The engine's tilt callback: the current variant's curve at `tilt`.
double map_tilt(double tilt, double value);

void reset_tilt_mapper_for_tests();

}  // namespace Quarn::Brushwerk::Tools
