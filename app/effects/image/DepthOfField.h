// Depth of Field: a variable blur. Every pixel of the target is blurred
// with a radius between a minimum and a maximum chosen per pixel by a
// control value 0..255 from a source ("using"): 1 uniform (255), 2 the
// paper grain, 3 the pixel's luminance (30 R + 59 G + 11 B) / 100, 4 the
// clone source's luminance, 6 and on channel entry using - 5 (its bytes,
// or bits 24-31 for the layer's transparency entry). Control 255 takes the
// minimum radius and 0 the maximum: 256 kernels are built, kernel i with
// radius minimum + (((maximum - minimum) i + 128) >> 8) (16.16), and a
// pixel of control c takes kernel 255 - c. The kernels are the brush
// library's falloff kernels (app/brushes/FalloffKernel.h); the pixel each
// gives is exactly the kernel's own sample.
//
// Reached from "MenuFocus|Depth_Of_Field" (entry point
// "depth_of_field_command") and the script command
// "variable_blur_concentration" (record 257, 18 bytes: maximum and minimum
// 16.16, using 16-bit). Radii are held to 0..100 wherever they come from,
// since a negative radius inverts a kernel's extent and a huge one asks
// for gigabytes.
//
// The pass reads a band of source rows into four byte planes once, then
// computes the band's rows on OpenMP threads (each reads only the planes
// and writes only its own rows), so the bytes are the same at any thread
// count. Settings are process-wide (reset_depth_of_field_for_tests); main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/effects/image/FocusTargets.h"
#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

namespace fximage {

inline constexpr double kVariableBlurMaxRadius = 100.0;

struct VariableBlurSettings {
  double maximum = 20.0;
  double minimum = 1.0;
  int16_t using_source = 3;
};
VariableBlurSettings& variable_blur_settings();

// Kernel i's radius (16.16) between minimum and maximum (16.16).
int32_t variable_blur_radius(int32_t minimum, int32_t maximum, int32_t i);

// Bytes a pass over rows of `width` pixels needs with radii up to `limit`
// (16.16): 9 width + 4 x the largest kernel area + 4 x the sum of the 256
// kernel areas, the radii 1 + (((limit - 1) i + 128) >> 8).
int64_t variable_blur_memory_estimate(int32_t width, int32_t limit);
// The sliders' upper end (16.16) for rows of `width`: 100, cut by tenths
// while the tile store cannot make room for the estimate, never below 20.
int32_t variable_blur_slider_limit(int32_t width);

namespace variable_blur_detail {
class Engine;
}

// One pass's kernels and control source over a target.
class VariableBlurPass {
 public:
  VariableBlurPass();
  ~VariableBlurPass();
  VariableBlurPass(const VariableBlurPass&) = delete;
  VariableBlurPass& operator=(const VariableBlurPass&) = delete;

  // The radii are 16.16. False (with *status saying why) when the source
  // names no channel the document has, or one that gives no control
  // values, or the kernels cannot be had. `f` must outlive the pass.
  bool prepare(const FocusTarget& f, int32_t minimum, int32_t maximum, int16_t using_source,
               Status* status);
  // The largest kernel's reach from its centre, in pixels.
  int32_t extent() const;
  // Rows [y0, y1) over the columns of the target's work rectangle into
  // `rows` (which hold the target's own pixels on entry, lane 0 the
  // channel's sample in channel mode). False without memory or when the
  // tile store cannot serve a source row.
  bool run(int32_t y0, int32_t y1, uint32_t* rows);

 private:
  std::unique_ptr<variable_blur_detail::Engine> engine_;
};

// The effect over the current target with the current settings;
// `interactive` shows the dialog first.
Status run_variable_blur(bool interactive);

void register_depth_of_field();
void reset_depth_of_field_for_tests();

}  // namespace fximage
