// The marquee drawn in a view: the canvas's outline (MarqueeOutline.h) as
// moving black and white dashes along the border of the mask selection.
//
// The outline is drawn once into a one-bit picture of the visible view (the
// cache, rebuilt when invalidate_view_marquee() was called: the outline
// recomputed, a zoom, a scroll, undo). Each frame composes bands of 40 rows:
// the outline's pixels turn white, and those under a set bit of the ants
// pattern (row y takes entry (phase + y) & 7) black, on the area's surface.
// Frames come from the event loop's idle pass at most every 4 ticks, so the
// dashes move by one pixel at most 15 times a second.
//
// One cache and one phase for the application. Main thread only.
#pragma once

#include <cstdint>

struct EditArea;

// Entry k is 0xF0 rotated left by k bits in every byte; pixels are most
// significant bit first.
inline constexpr uint32_t kAntsPattern[8] = {0xF0F0F0F0, 0xE1E1E1E1, 0xC3C3C3C3, 0x87878787,
                                             0x0F0F0F0F, 0x1E1E1E1E, 0x3C3C3C3C, 0x78787878};
inline constexpr int32_t kAntsBandRows = 40;
inline constexpr uint32_t kAntsFrameTicks = 4;

// One frame for the area: nothing within kAntsFrameTicks of the last one;
// drawn while its document's selection is active and its marquee shown;
// `advance` moves the pattern on (not on a frame that rebuilt the cache).
void animate_marquee(EditArea* area, bool advance);
// The next frame draws at once (a tool that changed the selection).
void request_marquee_frame();
int32_t marquee_ants_phase();
void reset_marquee_ants_for_tests();
