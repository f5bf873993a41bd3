// Quick Warp: the whole paint target (the canvas when no selection limits
// it, or the current layer) distorted by one of five radial warps around
// its centre. Each output pixel's position (fractions u, v of the width
// and height, taken at the pixel's centre) maps to a source position by
// quick_warp_point, and the target is sampled there bilinearly from a
// copy of itself made first: the canvas, and a layer while Preserve
// Transparency is on, keep each pixel's byte 3; a layer otherwise samples
// all four bytes. Sampling at the pixel's centre makes an identity warp
// give back every pixel as it was (the corner would blur the picture by
// half a pixel).
//
// | type | warp   | power P            | angle factor k          |
// | 0    | sphere | the norm's exponent | the angle multiplier    |
// | 1    | bump   | -                  | strength, inside r < 1  |
// | 2    | dent   | -                  | strength, inside r < 1  |
// | 3    | swirl  | -                  | turn, inside r < 1      |
// | 4    | ripple | amplitude          | frequency               |
//
// Values (start-up: sphere, 2, 2) persist between runs. Script:
// "quick_warp type %d power %10.5f angle_factor %10.5f", record type 221
// {type int16, power and angle factor 16.16}, 18 bytes, needing a
// document; a line's type is held to 0..4, the reals to -10..20, which
// hold every value the dialog sets (the swirl's negative ones too). A run
// uses the values as the record stores them, so a replay is the run.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsdialogs {

inline constexpr int16_t kQuickWarpDialog = 207;
// Entries of string table 1: the copy, then the warp.
inline constexpr int16_t kQuickWarpCopyProgressEntry = 547;
inline constexpr int16_t kQuickWarpProgressEntry = 546;

enum : int16_t {
  kWarpSphere = 0,
  kWarpBump = 1,
  kWarpDent = 2,
  kWarpSwirl = 3,
  kWarpRipple = 4,
};

struct QuickWarpValues {
  int16_t type = kWarpSphere;
  double power = 2.0;
  double angle_factor = 2.0;
};
QuickWarpValues& quick_warp_values();

// The warp of output fractions (u, v) to source fractions (*x, *y), in
// double precision; reciprocal is 1 / power (0 for power 0).
void quick_warp_point(int16_t type, double power, double reciprocal, double angle_factor, double u,
                      double v, double* x, double* y);

// The 16.16 a record stores for a value: v x 65536 rounded to nearest.
int32_t quick_warp_fixed(double value);

Status do_quick_warp(bool replaying);
bool run_quick_warp_dialog(Status* status);

// The menu's entry point "quick_warp_command" and the script command.
void register_quick_warp();
void reset_quick_warp_for_tests();

}  // namespace bw::effectsdialogs
