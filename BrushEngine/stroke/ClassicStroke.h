// The classic stroke path: setting a stroke up from the current variant and
// the picture it paints on (begin_dab_stroke), and advancing it sample by
// sample (stroke_to_point), placing classic dabs at even spacing along the
// stroke or handing the stroke to the current brush model, the rake or an
// installed stroke callback.
//
// Spacing: a dab is placed every s = dab size x advance, measured along the
// stroke under the stroke transform (a squeezed, rotated dab is spaced by its
// extent along the direction of travel), and never less than the variant's
// "min-advance". The first dab sits on the first sample, the second one full
// spacing after it; what is left of a segment carries over to the next.
// Positions and distances are 16.16 pixels of the painted picture.
//
// Main thread only: one stroke is painted at a time and its state is one
// engine-wide record. The dab plots may open parallel regions of their own.
#pragma once

#include <cstdint>

#include "BrushEngine/stroke/StrokeRecords.h"

class picture;
struct brush_variant;

// Optional stroke callbacks a brush plug-in installs (all null normally).
using begin_stroke_callback_t = void (*)(picture* target, const stroke_segment* first);
using segment_callback_t = void (*)(const stroke_segment* segment);
using end_stroke_callback_t = void (*)();
// Moves a dab's point (the segment gives the animators their input).
using dab_position_callback_t = void (*)(stroke_point* point, const stroke_segment* segment);

// The engine-wide state of the stroke in progress. Not cleared at the end of
// a stroke: the next begin_dab_stroke overwrites what it uses.
struct dab_stroke_state {
  stroke_point last_point;   // where the spacing walk placed its last dab
  stroke_point model_point;  // the last sample handed to a brush model
  // The previous segment handed to a brush model, and its point.
  stroke_point model_segment_point;
  stroke_segment model_segment;
  int32_t distance_to_next_dab = 0;  // 16.16 pixels
  // The length of the previous input segment, interpolated along the walk:
  // the speed the "Velocity" animator sees.
  int32_t segment_length = 0;
  bool spacing_started = false;
  // 16.16 rows a, b, c, d: steps are measured under it.
  int32_t stroke_transform[4] = {0x10000, 0, 0, 0x10000};
  // The unit direction (16.16) of the last segment the pen moved along: a
  // dab deposited with the pen held still measures the spacing to the next
  // one along it.
  int32_t moving_dx = 0x10000;
  int32_t moving_dy = 0;
  int32_t taper_distance = 0;       // 16.16, painted so far (tapering resaturation)
  float stroke_direction = 100.0f;  // radians 0 .. 2 pi; 100.0 = none yet
  int32_t stroke_pressure = 0;      // 16.16, of the latest sample
  int32_t stroke_pressure_x10 = 0;
  begin_stroke_callback_t begin_stroke_callback = nullptr;
  segment_callback_t segment_callback = nullptr;
  end_stroke_callback_t end_stroke_callback = nullptr;
  dab_position_callback_t dab_position_callback = nullptr;
  // Read by the brush models while they paint.
  uint8_t model_draws_depth = 0;
  uint8_t model_draws_colour = 1;
  float resaturation_fade = 1.0f;  // the resaturation in force
};
dab_stroke_state& classic_stroke_state();

// The dab placer the spacing walk calls for every classic dab. The dab
// plotting code installs it; null places nothing.
using place_dab_proc_t = void (*)(const stroke_segment* segment, const stroke_context* context,
                                  nozzle_info* nozzle);
void set_place_dab_proc(place_dab_proc_t proc);

// The variant's dab transform {cos t, h sin t, -sin t, h cos t} (t the base
// angle, h the thinness, each entry from its single-precision value by the
// truncating 16.16 rule): the stroke transform at stroke start.
void variant_dab_transform(const brush_variant& v, int32_t out[4]);

// True when a classic variant bends a deformable dab brush: no stroke
// callback installed, a dab-type below 5, the DeformableBrush behaviour flag
// and the host's straight-line draw style off. Such a stroke's samples are
// moved onto the tip of a simulated bristle (DeformableDabBrush.h) from
// begin_dab_stroke to finish_stroke, so its dabs follow the tip.
bool uses_deformable_dab_brush();

// Sets the stroke up from the current variant (host slot 64) and the stroke
// picture and canvas (slots 58, 59), fills the dab state, prepares the wet
// planes of the digital-wet and marker methods and the stroke's undo, and
// paints the first dab (or hands the stroke to a callback, a brush model or
// the rake). Nothing happens without a current variant.
void begin_dab_stroke(stroke_point* first, stroke_context* context, nozzle_info* nozzle,
                      uint8_t model_flag);
// Continues the stroke to the next sample. A sample where the last one was
// paints nothing unless the variant deposits continuously in time (then one
// dab at the last position).
void stroke_to_point(stroke_point* sample, stroke_context* context, nozzle_info* nozzle,
                     uint8_t model_flag);

// Fills the dab-state fields begin_dab_stroke takes from the variant, the
// stroke canvas and the stroke picture again, and prepares the wet planes of
// the digital-wet and marker methods: an effect's own dab (plot_dab) starts
// from the same state as a stroke.
void refill_stroke_dab_state();

void reset_classic_stroke_for_tests();
