// Snapping points to the display grid (the application-wide grid settings
// that the document views draw, app/document/view/ViewOverlays.h), and the
// snap switch.
//
// Process-wide state, main thread only.
#pragma once

#include <cstdint>

bool snap_to_grid();
void set_snap_to_grid(bool snap);

// Moves the 16.16 point (x, y) in place to the nearest grid lines of the
// axes the grid type constrains (x for types 1, 2, 4; y for 1, 3, 4), a tie
// going toward zero; nothing unless the grid is shown, snapping is on and
// the type is below 32. True when the grid snaps (whether the point moved
// or not).
bool snap_point_to_grid(int32_t* x, int32_t* y);

void reset_grid_snapping_for_tests();
