// Brush tracking: how fast strokes are drawn (velocity) and how hard the
// stylus is pressed (pressure), each mapped through a scale and a power
// curve. The four values are application-wide (the velocity pair in the
// brush engine's host values, the pressure pair in the stroke input's
// settings), kept as 'BTST' 0 in the user content's primary resource file
// (four big-endian 16.16 words), and set in the Preferences' Brush Tracking
// panel (named entry point "brush_tracking_preferences", dialog 20), where
// a test stroke fits the scales to its fastest and hardest samples and the
// powers so that the mean reading maps to one half of the scale.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace fximage {

struct BrushTrackingSettings {
  int32_t velocity_scale = 0x40000;  // 4.0
  int32_t velocity_power = 0x16384;  // 1.38873
  int32_t pressure_scale = 0x47AE;   // 0.28
  int32_t pressure_power = 0x23AE1;  // 2.23
};
inline constexpr uint32_t kBrushTrackingType = 0x42545354;  // 'BTST'
inline constexpr int16_t kBrushTrackingId = 0;

void get_brush_tracking_settings(BrushTrackingSettings* out);
// Makes the values current (the stroke input's pressure table rebuilt)
// and saves them.
void set_brush_tracking_settings(const BrushTrackingSettings* in);
// 'BTST' 0 of the primary resource file; false when it cannot be written.
bool save_brush_tracking_settings();
// The stored values become current, or the defaults when none are stored.
void load_brush_tracking_settings();

// One sample of a test stroke: where (pixels), how hard (16.16, 1.0 full)
// and when (ticks).
struct TrackingSample {
  int32_t h = 0, v = 0;
  int32_t pressure = 0;
  uint32_t ticks = 0;
};
// Fits the record to the stroke: a pair is left as it was when its
// readings are constant or there are fewer than two timed samples.
void fit_brush_tracking(const std::vector<TrackingSample>& samples, BrushTrackingSettings* s);

void register_brush_tracking_panel();
void reset_brush_tracking_for_tests();

}  // namespace fximage
