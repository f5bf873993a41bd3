// Zoom Blur: every pixel smeared along the ray through a zoom centre, as if
// the camera zoomed during the exposure. Each output pixel is the mean of
// n samples on the segment from a = c + f1 (p - c) to b = c + f2 (p - c)
// (b itself not sampled), c the centre and p the pixel, with n the
// segment's length rounded and held to 2..120. With "in" the segment runs
// from the point s = 1 - amount of the way to the pixel up to the pixel
// (f1 = s, f2 = 1); without it from the pixel out to 1 / s of the way (10
// at most, also for s below 0.1). Positions are 16.16, worked in 64 bits so
// that a centre far outside the picture cannot overflow them; samples
// beyond the picture take its edges, as the 12-bit samplers do (the pixel
// centre lies half a pixel in from the position's whole number, so amount
// 0 leaves every pixel as it is).
//
// The target rules are Depth of Field's (FocusTargets.h): in the spreading
// modes the colours are weighted by opacity and the layer grows by how far
// its corners' samples reach. The centre is picked by a click on the
// document while the dialog (401) is up (ZoomBlurEventDelegate); unset, it
// is the middle of the target picture.
//
// Reached from "MenuFocus|Zoom_Blur" (entry point "zoom_blur_command") and
// the script command "zoom_blur" (record 258, 30 bytes: amount as a 12-byte
// extended real, in 16-bit, the centre's x and y 16.16).
//
// The source is read into memory once; rows are computed on OpenMP threads
// from it, each writing only its own pixels, so the bytes are the same at
// any thread count. Settings are process-wide (reset_zoom_blur_for_tests);
// main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/effects/image/FocusTargets.h"
#include "app/services/Status.h"
#include "app/views/EventDelegate.h"

namespace fximage {

inline constexpr int32_t kZoomCentreUnset = 0x7FFFFFFF;

struct ZoomBlurSettings {
  double amount = 0.1;
  bool in = false;
  int32_t centre_x = kZoomCentreUnset;  // canvas coordinates, 16.16
  int32_t centre_y = kZoomCentreUnset;
};
ZoomBlurSettings& zoom_blur_settings();

// The near and far factors (16.16) for an amount.
struct ZoomFactors {
  int32_t near = 0x10000;
  int32_t far = 0x10000;
};
ZoomFactors zoom_factors(double amount, bool in);

// c + (p - c) f / 65536 for both factors, each product truncated toward 0.
struct ZoomPoint {
  int64_t x = 0, y = 0;
};
void zoom_point_pair(ZoomPoint p, ZoomPoint c, int32_t f1, int32_t f2, ZoomPoint out[2]);

// How far (pixels: top, left, bottom, right) samples reach beyond
// rectangle r (picture coordinates) with the centre c (the same, 16.16).
void zoom_margins(const QDRect& r, ZoomPoint c, double amount, bool in, int32_t margins[4]);

// A click on the document while the dialog is up makes the point under it
// the zoom centre.
class ZoomBlurEventDelegate : public IEventDelegate {
 public:
  void HandleEvent(const DocEventContext& context) override;
};

// The effect over the current target with the current settings;
// `interactive` shows the dialog first.
Status run_zoom_blur(bool interactive);

void register_zoom_blur();
void reset_zoom_blur_for_tests();

}  // namespace fximage
