// The gradient palette's angle ring: a click on the ring's picture sets the
// gradient's angle from the pointer's direction about the ring's centre
// (y up, 0 to 2 pi in 16.16 radians); with the command key on a spiral
// gradient the dragged rotation changes the spirality instead, one full
// counter-clockwise turn adding 1.0. The knob sits on the ring at the
// angle, 6 pixels inside its edge.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/qd.h"

inline constexpr int32_t kFullTurn = 411776;  // 2 pi in 16.16
inline constexpr int32_t kHalfTurn = 205889;

// The angle of the pointer at (dx, dy_up) from the centre, 0 to 2 pi.
int32_t ring_angle_at(int32_t dx, int32_t dy_up);
// What a move from angle `from` to angle `to` adds to the spirality: the
// difference brought within half a turn either way, as a share of a turn.
int32_t spirality_step(int32_t from, int32_t to);
// The angle in whole degrees as the palette shows it: rounded, 359 from
// 359.5 degrees up, a negative angle as 0.
int32_t gradient_angle_degrees(int32_t angle);
// Where the knob's centre lies on a ring of that rectangle.
QDPoint angle_knob_centre(const QDRect& ring, int32_t angle);

// Binds the ring's click and knob procedures by their palette name, the
// ramp strip ("Linear Grad") and preview square ("Current Grad") drawings,
// and the preview's spin ("Animate Grad Square"): held down, the preview
// turns by the spirality, 3072/65536 of it a tick, and turns back on
// release.
void bind_gradient_palette_procedures();
