// Placing one classic dab: the per-dab step of a stroke (place_dab) and the
// same step for effects that make their own dabs (plot_dab). Each works out
// the dab's pen, position, colour, grain, opacity and depth from the variant
// and its animators, then stamps the pen through the installed dab-stamp
// procedures at every wrap copy (plot_dab_at), or places an image-hose
// element. Whatever either changes in the dab colour and the host's current
// colour is given back before it returns.
//
// Also here: choosing the pen of the pen grid for a dab, the image-hose
// ranks, angle and scale, the clone colour under a point, the bounds of every
// pen image, and the per-dab resaturation and bleed of the carried colour
// (the rake strokes call these for each bristle's dab).
//
// Main thread only; the stamps may open parallel regions of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PaintContext.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "rip/GeometryTypes.h"

struct pen_record;

// The per-dab step of the classic stroke's spacing walk (ClassicStroke.h),
// on the stroke's picture with its variant; `position` is the driver's
// record of the call, or null. Nothing is painted without a variant, dab
// state and picture.
void place_dab(paint_context& paint, const stroke_segment* segment, const stroke_context* position,
               nozzle_info* nozzle);

// What place_dab was handed, call by call, for the tests and benchmarks
// that follow the spacing walk: while a list is given, every call appends
// its segment (the point as the walk made it, before any strand offset or
// jitter). Null, the default, records nothing.
struct placed_dab {
  stroke_point point;
  int32_t length = 0;
  int32_t dx = 0, dy = 0;
};
void record_placed_dabs(std::vector<placed_dab>* into);

// True when place_dab's dabs may wait in a dab run (PaintTargets.h): the
// variant reads no pixels of the picture between its dabs (no bleed, clone
// colour, colour well or depth plowing, no image hose) and no dab position
// callback but the jitter is installed.
bool dabs_may_share_a_team(const paint_context& paint);

// The animator values an effect chooses for one dab, 16.16 fractions 0..1.
struct plot_dab_values {
  int32_t size = 0x10000;
  int32_t angle = 0;
  int32_t grain = 0x10000;
  int32_t opacity = 0x10000;
  int32_t rank[3] = {0, 0, 0};
  bool keep_angle = false;
};
// One dab at the 16.16 point (x, y) with the caller's animator values; the
// union of the painted rectangles goes to `rect_out` (empty at the point
// when nothing was painted). No resaturation or bleed.
void plot_dab(const paint_context& paint, int32_t x, int32_t y, QDRect* rect_out,
              const plot_dab_values& values, nozzle_info* nozzle);

// The pen of the grid for a dab (null: no dab). Sets the current dab size to
// the pen's; with two or more angle steps the spacing transform of `stroke`
// (when given) becomes the pen's. For an image hose the dab size comes from
// the size animator, the spacing transform is the variant's dab transform
// and the result is null.
const pen_record* choose_pen(const stroke_segment* segment, dab_stroke_state* stroke);

// What stamp_nozzle_element needs besides the position.
struct image_hose_params {
  int32_t rank[3] = {0, 0, 0};  // kNozzleRankCounter for a "Sequential" rank
  uint16_t angle = 0;           // fraction of a turn
  int32_t scale = 0x10000;      // 16.16
};
// False when no element is placed for this dab.
bool image_hose_parameters(const stroke_segment* segment, const nozzle_info* nozzle,
                           image_hose_params* out);
// The element's angle, a 16-bit fraction of a turn.
uint16_t image_hose_angle(const stroke_segment* segment);

// The clone source's colour averaged over the dab size under the 16.16 point
// becomes the dab colour and the host's current colour. False (nothing
// changed) without a clone source or its averaged reader.
bool clone_colour_at_point(int32_t x, int32_t y);

// The union of every phase image's rectangle about the dab point; {0,0,0,0}
// for an image hose or an empty grid.
void pen_grid_bounds(QDRect* rect_out);

// Before a dab at `position` (column << 16 | row): when the variant bleeds,
// keeps the paint under the dab; unless `fade` is 1.0 the dab colour moves
// toward `carried` by the resaturation animator times `fade`.
void resaturate_dab(uint32_t position, int32_t size, EnginePixel carried, float fade,
                    const stroke_segment* segment);
// After the dab: the dab colour moves toward the paint kept before it by the
// bleed animator times the variant's bleed; returns the dab colour.
EnginePixel bleed_dab(const stroke_segment* segment);

void reset_place_dab_for_tests();

// The engine's point smoother, a moving average over the last 25 values:
// the stylus tilt that picks the pen grid's tilt step (place_dab adds each
// dab's tilt; the stroke's end resets it). The first 25 values after a reset
// pass through unchanged; from the 26th on, Add returns the mean of the
// window.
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
