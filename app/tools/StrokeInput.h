// The stroke input: every stroke loop reads the pointer through it. It pairs
// the tablet's stream of samples with the mouse-down that starts a stroke,
// turns each sample into a stroke point (16.16 position, pressure through
// the pressure curve, tilt, bearing, wheel and rotation), and tells the loop
// when the tablet reports the pen lifted. While `pen_up` is set the loops
// use the mouse.
//
// The pressure curve is the stroke input's own: a table from the tablet's
// pressure levels to stroke pressure, built from a scale and a power. They
// are the brush-tracking pressure values (set_brush_tracking_pressure; the
// brush-tracking settings of the Preferences set them, not built yet), unless
// the current variant brings its own curve.
//
// One object per process, created on first use. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "BrushEngine/host/StrokeRecords.h"
#include "foundation/VXTablet.h"

struct brush_variant;

namespace Quarn::Brushwerk::Tools {

// A stroke sample as the loops and the stroke records pass it.
using StrokePoint = stroke_point;

// Never-built marker of `pressure_last`.
inline constexpr int16_t kPressureTableUnbuilt = -10;

struct StrokeInput {
  bool pen_up = true;
  int16_t pressure_last = kPressureTableUnbuilt;  // entries - 1
  std::vector<int32_t> pressure_table;            // 16.16 by raw pressure level
  // The scale and power the table was last built under: a variant switch
  // asks for it again under the same ones, which gives the same table.
  int32_t pressure_built_scale = 0, pressure_built_power = 0;
  // The brush-tracking pressure scale and power, 16.16: 1.0 and 2.0 until
  // the brush-tracking settings are read.
  int32_t pressure_scale = 65536;
  int32_t pressure_power = 2 * 65536;
  bool sampled = false;
  // Stand-ins for a sample without pressure or wheel (16.16): the brush
  // controls' mouse-pressure and mouse-wheel values; 1.0 until set.
  int32_t mouse_pressure = 65536;
  int32_t mouse_wheel = 65536;
  // The tablet the samples come from; null when there is none.
  TVXTablet* tablet = nullptr;
  // The sample the tablet read last (what peek_tablet_sample reports).
  TVXTabletSample current{};
  bool has_current = false;
};

StrokeInput& get_stroke_input();
void destroy_stroke_input();
// Start-up hands over the process's tablet (null: none).
void set_stroke_input_tablet(TVXTablet* tablet);

// Builds the pressure table for the tablet's level count under a scale and a
// power (16.16). Does nothing without a tablet, or when the level count is
// unchanged and `force` is false.
void build_pressure_table(StrokeInput& input, bool force, int32_t scale, int32_t power);
// The same, forced, under the brush-tracking pressure values.
void rebuild_pressure_table(StrokeInput& input);
// The brush-tracking pressure scale and power (16.16) become the stroke
// input's, and the table is rebuilt from them.
void set_brush_tracking_pressure(int32_t scale, int32_t power);
// A variant became current: the pressure table of the stroke input follows
// its own brush-tracking curve (`own`), or the brush-tracking settings.
void take_variant_pressure_curve(bool own, int32_t scale, int32_t power);

// At mouse-down: `global_h`, `global_v` the event's screen position and
// `event_time` its tick stamp. Rebuilds the pressure table if the tablet's
// level count changed and asks the tablet to begin a stroke there.
void stroke_input_sample(StrokeInput& input, int32_t global_h, int32_t global_v,
                         uint32_t event_time);
bool stroke_input_button_down(const StrokeInput& input);
// The next tablet sample as a stroke point. False without a tablet, while
// the pen is up, or when the tablet has no sample; otherwise true while the
// pen stays down (pen_up follows the sample's button).
bool stroke_input_tablet_sample(StrokeInput& input, StrokePoint* point);
// The tablet's current sample as a stroke point, leaving the queue and
// pen_up alone. False when there is none.
bool peek_tablet_sample(const StrokeInput& input, StrokePoint* point);
void stroke_input_finish(StrokeInput& input);
// At the end of every stroke: a substituted tool's variant swapped in for
// the stroke gives the current variant's place back (VariantSwap.h).
void restore_swapped_variant();

// A sample decoded into a stroke point. `variant` gives the mouse tilt and
// bearing of a sample without tilt (null: 0).
StrokePoint decode_tablet_sample(const StrokeInput& input, const TVXTabletSample& sample,
                                 const brush_variant* variant);

void reset_stroke_input_for_tests();

}  // namespace Quarn::Brushwerk::Tools
