// The impasto controls (what a variant draws to, its depth method, and the
// depth, smoothing and plow amounts with the engine's own copies), the
// mouse stand-ins for pen pressure, tilt, bearing and wheel, the airbrush
// spread and flow, the liquid-ink type and the volume and randomness
// controls: what they do beyond the plain slider and switch rows of the one
// brush-control command table (BrushControlMembers.cpp), and the refresh of
// their cells from the current variant.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/signals.h"

// --- Impasto ---

inline constexpr uint16_t kDrawColor = 0x1;
inline constexpr uint16_t kDrawDepth = 0x2;
inline constexpr uint16_t kDrawInvert = 0x4;
inline constexpr uint16_t kDrawSubtract = 0x8;

// The draw-to pop-up's index: 2 colour and depth, 1 depth, else 0.
int16_t impasto_draw_to_index();
// z-drawing-type - 1.
int16_t impasto_depth_method_index();
// Index 0 colour, 1 depth, 2 both (any other index keeps the mask): the
// engine's plotting procedures are chosen again, the depth controls enabled
// by the draw-to rule and the whole mask recorded.
void set_impasto_draw_to_index(int16_t index);
void set_impasto_depth_method_index(int16_t index);
// After a dab-type change: liquid ink, watercolour and the wet classic dab
// types cannot draw depth; for them the depth choices of menu 172 are
// disabled and the variant is put back to colour. Nothing without the menu.
void update_impasto_draw_to_availability();
// The engine's 16.16 and 8.8 copies of the depth or the smoothing.
void set_engine_impasto_depth(int32_t depth);
void set_engine_impasto_smoothing(int32_t smoothing);
void refresh_impasto_control_values();

// --- Mouse, airbrush, liquid ink, randomness ---

// The mouse tilt and bearing fields are fractions of 1.57079 and 6.28318
// radians; their cells hold radians.
float mouse_tilt_from_cell(int32_t cell);
float mouse_bearing_from_cell(int32_t cell);
int32_t cell_from_mouse_tilt(float tilt);
int32_t cell_from_mouse_bearing(float bearing);
// Hands the mouse pressure and wheel cells to the stroke input.
void publish_mouse_stand_ins();
// The mouse controls' pressure and wheel (16.16), which a stylus sample
// without them takes, changed (publish_mouse_stand_ins emits it).
inline bw::signals::Signal<int32_t, int32_t> mouse_stand_ins_changed{"mouse_stand_ins_changed"};

// liquid-ink-type - 1.
int16_t liquid_ink_type_index();
void set_liquid_ink_type_index(int16_t index);

// Only when the variant's dab flags keep the mouse values (0x40).
void refresh_mouse_control_values();
void refresh_airbrush_control_values();
void refresh_ink_and_randomness_control_values();

// "Set Impasto Draw To", "Set Impasto Depth Method" and "Set Brush Liquid
// Ink Type" with the 0-based pop-up item. False for another name.
bool run_brush_media_command(const std::string& name, int32_t value);
