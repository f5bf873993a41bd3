// Auto van Gogh: the whole canvas painted from the clone source with the
// current brush, one dab at each position of a fixed point set repeated
// over a grid of cells, every dab turned along the local contours of the
// clone source's brightness. No dialog: it runs at once from
// "MenuEsoterica|Auto_Quorvel" (entry point "auto_vev_uver_command") and
// from the "auto_vev_uver" script command (record type 106, no arguments).
//
// It runs only on the canvas with no selection limiting it. During the run
// the canvas's selection-mask byte (bits 24-31) holds the smoothed
// luminance of the clone source; it is put back exactly before the run
// ends. The point set is the application's 'PST2' 1. The whole run is one
// undo step; a cancelled or failed run is undone and records nothing, and
// only a run that painted records itself.
//
// Main thread only; the smoothing's OpenMP rows each read the previous
// pass only, so the result is the same at any thread count.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

namespace fximage {

struct VevUverPoint {
  double x = 0, y = 0;  // in [0, 1)
};

// The disc average of radius 4 (49 pixels) over a w x h plane of bytes,
// four passes, reads clamped at the plane's edges.
void smooth_luminance_disc(std::vector<uint8_t>* plane, int32_t w, int32_t h, int32_t radius);

// The dab angle at (x, y) (normalised) from a w x h luminance plane: a
// fraction of a half turn at right angles to the brightness gradient, 0
// where no gradient of 15 or more lies within reach.
uint16_t vev_uver_angle(const std::vector<uint8_t>& plane, int32_t w, int32_t h, double x,
                        double y);

// The run; *painted tells whether any dab was laid.
Status do_auto_vev_uver(bool* painted);

// Tests: the point set in place of the application's (null: the
// application's), and every dab's 16.16 position and angle.
void set_vev_uver_points_for_tests(const std::vector<VevUverPoint>* points);
struct VevUverDab {
  int32_t x = 0, y = 0;
  uint16_t angle = 0;
};
void record_vev_uver_dabs(std::vector<VevUverDab>* into);

void register_auto_vev_uver();
void reset_auto_vev_uver_for_tests();

}  // namespace fximage
