// Apply Lighting: the paint target lit by coloured spot lights over an
// ambient light, as if it lay flat under lamps. Each light aims at a point
// (fractions of the target's width and height), stands `dist` target widths
// from it along the unit vector (vx, vy, vz) (vz the sine of its
// elevation), and spreads in a cone of half-angle `spread`; its weight at a
// pixel falls with the inverse square of the distance, the incidence on the
// flat surface and linearly to 0 at the cone's edge. Each colour byte
// becomes byte x (ambient + sum of weighted light colours) x exposure, held
// to 0..255; byte 3 is kept. The arithmetic is single precision, the
// reciprocal square root 1 / sqrtf refined by one Newton step, so the bytes
// are the same on every processor.
//
// The state (exposure 1, ambient 0.3 each, no lights) is reset by the
// start-up phase; lights live only while a command runs: a record brings
// them and the run frees them. A light whose weight is no number (a script's
// vz of 0 puts the lamp on the surface) adds nothing, never a stray byte.
//
// Script: "apply_lighting exposure %5.2f ambient red %5.2f green %5.2f blue
// %5.2f lights %d", one "  light x .. y .. dist .. vx .. vy .. vz .. spread
// .. brightness .. color red %d green %d blue %d" line per light, then
// "end_lighting"; record type 62 {exposure, ambient red, green, blue as
// floats, int16 n, then per light x, y, dist, vx, vy, vz, spread,
// brightness as floats and the colour int32}, 26 + 36 n bytes, needing a
// document. Reals that "%5.2f" would not give back print with the digits
// they need, so a printed script lights as the recorded one did.
//
// The menu's entry runs the dialog (LightingDialog.h) with its light
// handles and the presets of the light library (LightingLibrary.h) first.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"

namespace bw::effectsdialogs {

// Entry 176 of string table 1.
inline constexpr int16_t kLightingProgressEntry = 176;
inline constexpr int32_t kLightingMostLights = 1000;

struct LightSource {
  float x = 0.5f;
  float y = 0.5f;
  float dist = 2.0f;
  float vx = 1.0f;
  float vy = 0.0f;
  float vz = 0.0f;
  float spread = 1.5707964f;
  float brightness = 1.0f;
  uint32_t color = 0xFFFFFF;
};

struct LightingState {
  float exposure = 1.0f;
  float ambient[3] = {0.3f, 0.3f, 0.3f};  // red, green, blue
  std::vector<LightSource> lights;        // list order
};
LightingState& lighting_state();

// The start-up phase's work: no lights, exposure 1, ambient 0.3.
void init_lighting();

// `count` pixels of target row y from column x lit by the state, for a
// target rectangle at (left, top) of width x height.
void light_pixel_row(const LightingState& state, int32_t left, int32_t top, int32_t width,
                     int32_t height, int32_t y, int32_t x, uint32_t* row, int32_t count);

// Lights the current paint target with the state under one undo step and
// records it; the lights are freed afterwards, whatever the outcome.
Status do_apply_lighting();

// The command's entry: unless replaying, the dialog over the target first
// (Cancel answers cancelled and frees the lights).
Status apply_lighting_command(bool replaying);

void register_apply_lighting();
void reset_lighting_for_tests();

}  // namespace bw::effectsdialogs
