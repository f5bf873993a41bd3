// The tilt curve: a stylus tilt (0 upright .. 1 flat) mapped through the
// current variant's transition thresholds, so that a brush turns from its
// upright to its tilted behaviour between them. The curve is a table of 91
// values (0 to 90 degrees).
//
// One mapper per process, made by the tools' start-up. The brush engine
// reads it through its tilt callback, from its painting threads too, so a
// look-up only reads the table; the table is rebuilt on the main thread
// when the thresholds change (the two threshold commands, a variant made
// current, a substituted tool's variant swapped in or out) and at the
// start of every stroke, before the engine paints.
#pragma once

#include <cstdint>
#include <string_view>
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
  // Rebuilds when a threshold moved by more than 0.00001 from the ones the
  // table was built for; true when it did. Main thread only.
  bool Follow(double transition_start, double transition_finish);
  // The curve at a tilt t in 0 .. 1 (entry round(90 t), held to 0 .. 90).
  // Reads the table only.
  double Lookup(double t) const;

  int32_t count = kPoints;
  double transition_start = -1.0;
  double transition_finish = -1.0;
  // The transition's width on the 0 .. 1 scale the curve was built with.
  double width = 0.0;
  std::vector<double> curve;
};

// The mapper, made for the current variant's thresholds on the first call
// (the tools' start-up makes that call on the main thread).
CTiltMapper& tilt_mapper();
// The table follows the current variant's thresholds. Main thread only.
void follow_tilt_thresholds();
// The engine's tilt callback: the curve at `tilt`; the tilt itself before
// the mapper exists.
double map_tilt(double tilt, double value);

// The 16.16 value (radians) the slider of each threshold starts at.
inline constexpr int32_t kTransitionStartSliderStart = 0;
inline constexpr int32_t kTransitionFinishSliderStart = 0x1922D;

// "Set Transition Start" and "Set Transition Finish" with the slider's
// 16.16 value (radians): the current variant's threshold takes it and its
// data source (486 start, 487 finish) is told; a threshold passed by the
// other is moved onto it and its source told too. The table follows. False
// for another name.
bool run_tilt_threshold_command(std::string_view name, int32_t value);

void reset_tilt_mapper_for_tests();

}  // namespace Quarn::Brushwerk::Tools
