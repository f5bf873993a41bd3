// Update rectangles widened to the display's sampling step. A zoomed-out
// view with high-quality display reduces each tile in blocks of the step
// (app/document/render/ReducedTiles.h); wet paint applied to a rectangle that
// cut through a block would leave the block's reduced pixel half old. The
// document's wet-paint pass reaches this through
// DocumentViewServices::align_rect_to_display_step, which the views install.
//
// Scales are 16.16 (0x10000 = 100 %). Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/qd.h"

namespace bw::views {

// Whether update rectangles are snapped at all: the display flag of the
// general preferences, bit 0x0800 of the record's first word read in host
// order, which is bit 3 of its option byte (the preferences dialog's
// picture-quality check box; set in the default record).
bool zoom_step_display_flag();

// The sampling step at a view scale: from the inverse scale s (16.16), 5 for
// s in 1.25 .. 1.5 and 3 for 1.5 .. 2, otherwise the step of the integer part
// of s (0 0 2 3 4 5 6 6 8 8 10 10 12 12 12 12, then 16); 0 at 100 % and
// above and for a scale of 0 or less.
int32_t zoom_sampling_step(int32_t zoom);

}  // namespace bw::views

// Widens `rect` (top, left, bottom, right) to whole sampling steps of the
// view scale: top and left down, bottom and right up to a multiple of the
// step, each within 16 bits. Nothing with the display flag clear, a step of
// 0 or a null rectangle.
void snap_rect_to_zoom_step(QDRect* rect, int32_t zoom);
