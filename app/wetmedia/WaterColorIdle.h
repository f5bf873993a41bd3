// The water of a wet watercolour layer goes on spreading between strokes:
// the event loop's idle pass gives the current picture's current layer its
// time steps while it is wet, each one recorded as "diffuse_water_color_layer"
// so that a played script repeats them (the player's records are the steps
// then; the idle pass does not run while a script plays).
//
// A layer with delayed diffusion waits until its last stroke update is more
// than kDelayedDiffusionTicks old. Steps run only while the newest undo entry
// of the picture is a paint stroke (or a stroke of a selection, or strokes
// replayed at random) on this layer: the steps save the tiles they change
// into that entry, so undoing the stroke also takes back the water it left.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

class canvas;

// Ticks after a delayed stroke's last display update before its water spreads.
inline constexpr uint32_t kDelayedDiffusionTicks = 30;

// One time step of `document`'s current layer when it is due (see above),
// its display rebuilt over what changed. True when a step ran, with
// `canvas_rect` the changed rectangle in canvas pixels.
bool run_pending_watercolor_step(canvas* document, QDRect* canvas_rect);
